#pragma once
// What assistive technology is told about the main window beyond what Qt tells by itself.

namespace pyramona {

// Makes the main window present itself as a window (a plain top-level widget would be a
// "filler"). Safe to call more than once; takes effect for windows made afterwards.
void PresentMainFormAsWindow();

}  // namespace pyramona
