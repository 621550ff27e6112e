#include "SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <QWidget>

#include "uMain.h"

namespace pyramona {
namespace {

constexpr int kWaitMilliseconds = 2000;

// The socket's name: a digest of the folder's canonical path, which may be longer than a
// socket name can be.
QString ServerName(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    const std::string& path = (error ? folder : canonical).native();
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(path.data(), static_cast<qsizetype>(path.size())), QCryptographicHash::Sha256);
    return QStringLiteral("pyramona-") + QString::fromLatin1(digest.toHex().left(32));
}

// Tells the copy that listens on `name` to come to the front; false when none listens.
bool AskToComeToFront(const QString& name) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(kWaitMilliseconds)) {
        return false;
    }
    socket.write("front\n");
    socket.waitForBytesWritten(kWaitMilliseconds);
    socket.disconnectFromServer();
    return true;
}

// What this copy shows on top: a message box while one is up, else the main window.
void ComeToFront() {
    QWidget* shown = QApplication::activeModalWidget();
    if (shown == nullptr) {
        shown = MainForm;
    }
    if (shown != nullptr) {
        shown->showNormal();
        shown->raise();
        shown->activateWindow();
    }
}

}  // namespace

TSingleInstance::TSingleInstance(const std::filesystem::path& folder) {
    const QString name = ServerName(folder);
    FServer.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    // Two copies started at once may both find no server; the one whose listen fails then
    // finds the other's.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (AskToComeToFront(name)) {
            FOtherRunning = true;
            return;
        }
        if (FServer.listen(name)) {
            QObject::connect(&FServer, &QLocalServer::newConnection, &FServer, [this] {
                while (QLocalSocket* peer = FServer.nextPendingConnection()) {
                    QObject::connect(peer, &QLocalSocket::disconnected, peer,
                                     &QObject::deleteLater);
                }
                ComeToFront();
            });
            return;
        }
    }
}

}  // namespace pyramona
