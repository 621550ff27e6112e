#pragma once
// The program's title, its message boxes, and the net that catches a failure escaping an
// event handler and shows it to the user instead.

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pyramona {

// The application title: the caption of the main window and of every message box.
inline const QString kProgramTitle = QStringLiteral("Pyramona");

// Shows a modal box with `text`, `icon` and one OK button, captioned with the application
// title and centred on the screen, and returns when the user has closed it.
void ShowMessage(const QString& text, QMessageBox::Icon icon);

// The text of the error box for a failure's message: the message, with "." appended when its
// last character sorts after ".".
QString ErrorBoxText(const QString& message);

// Shows the error box for a failure that escaped a handler: error icon, ErrorBoxText.
void ShowException(const std::exception& failure);

// Runs an event handler; a failure escaping it is shown in the error box, and the program
// goes on. Every handler of the program runs through this, as Qt may not be unwound.
template <typename Handler>
void Dispatch(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& failure) {
        ShowException(failure);
    } catch (...) {
        ShowException(std::runtime_error("Unknown failure"));
    }
}

// The application object: QApplication, with the error box as the last net for a failure
// that escapes event delivery itself.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pyramona
