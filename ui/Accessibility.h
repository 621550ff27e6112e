#pragma once
// What assistive technology is told about the main window beyond what Qt tells by itself.

#include <QWidget>

namespace pyramona {

// Makes `window`, a top-level widget, present itself as a window (a plain top-level widget
// would be a "filler"). Call before it is shown; on the user interface thread only.
void PresentAsWindow(QWidget* window);

}  // namespace pyramona
