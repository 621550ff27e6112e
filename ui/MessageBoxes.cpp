#include "MessageBoxes.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>

#include "MainWindow.h"

namespace pyramona {
namespace {

// Room a window manager's title bar takes beside the title: the window's buttons and margins.
constexpr int kTitleBarRoom = 120;

// A message box that puts itself in the middle of the screen once its size is known; without
// a window manager Qt would otherwise place it by a guess of the frame, and with one beside
// its owner.
class TCentredMessageBox : public QMessageBox {
  public:
    TCentredMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* owner)
        : QMessageBox(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                      owner) {
        // QMessageBox sizes itself to its text alone; a spacer across the bottom keeps it
        // wide enough for the title bar to show the whole title.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            QFont titleFont = font();
            titleFont.setBold(true);
            const int width =
                QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarRoom;
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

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
    QWidget* const window = MainWindow();
    QWidget* const owner = window != nullptr && window->isVisible() ? window : nullptr;
    TCentredMessageBox box(icon, text, owner);
    box.exec();
}

}  // namespace pyramona
