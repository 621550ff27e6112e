#pragma once
// The program's one main window, for the code that works on it without its class: the message
// boxes' owner, the window that comes to the front. Set by the entry (and the widget tests)
// through uMain's MainForm.

#include <QWidget>

namespace pyramona {

// The main window while there is one, else nullptr. On the user interface thread only.
QWidget* MainWindow();

}  // namespace pyramona
