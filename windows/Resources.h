#pragma once
// The ids of pyramona.exe's resources, shared by pyramona.rc and the code that loads them: plain
// macros, which the resource compiler reads as the compiler does.

// The program's icon (Explorer, the taskbar, the window): the first icon in the file.
#define PYRAMONA_ICON_ID 1
