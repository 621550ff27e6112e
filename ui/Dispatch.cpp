#include "Dispatch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <stdexcept>

namespace pyramona {
namespace {

// A message box that puts itself in the middle of the screen once its size is known; without
// a window manager Qt would otherwise place it by a guess of the frame.
class TCentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    }
};

}  // namespace

void ShowMessage(const QString& text, QMessageBox::Icon icon) {
    TCentredMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void ShowException(const std::exception& failure) {
    ShowMessage(ErrorBoxText(QString::fromUtf8(failure.what())), QMessageBox::Critical);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Dispatch([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace pyramona
