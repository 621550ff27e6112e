#pragma once
// The program's title and its modal message boxes.

#include <QMessageBox>
#include <QString>

namespace pyramona {

// The application title: the caption of the main window and of every message box.
inline const QString kProgramTitle = QStringLiteral("Pyramona");

// Shows a modal box with `text`, `icon` and one OK button, captioned with the application
// title, and returns when the user has closed it. The box belongs to the main window while
// that is shown, is centred on the screen all the same, and is wide enough for its title.
void ShowMessage(const QString& text, QMessageBox::Icon icon);

}  // namespace pyramona
