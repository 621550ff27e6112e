#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "Activation.h"
#include "StateFolder.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMilliseconds = 2000;
// A request that has not come whole within this time is given up.
constexpr int kPeerMilliseconds = 1000;
// Requests taken at once; more peers are let go at once.
constexpr int kMaxPeers = 4;

// This user's folder for the claims: the runtime folder, or the state folder without one;
// used only when it is a folder of this user's that nobody else may enter.
std::optional<fs::path> ClaimFolder() {
    std::optional<fs::path> folder = RuntimeFolder();
    if (!folder) {
        folder = StateFolder();
    }
    struct stat status {};
    if (!folder || !MakeOwnFolder(*folder) || ::lstat(folder->c_str(), &status) != 0 ||
        (status.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return folder;
}

// The claim's name: a digest of the progress file's canonical path, which may be longer than a
// socket's path can be.
std::string ClaimName(const fs::path& progressFile) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(progressFile, error);
    const std::string& path = (error ? progressFile : canonical).native();
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(path.data(), static_cast<qsizetype>(path.size())), QCryptographicHash::Sha256);
    return digest.toHex().left(32).toStdString();
}

// Asks the copy that listens on `socket` to come to the front, passing this process's
// activation token on.
void AskToComeToFront(const QString& socket) {
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (peer.waitForConnected(kWaitMilliseconds)) {
        peer.write(ActivationRequest());
        peer.waitForBytesWritten(kWaitMilliseconds);
        peer.disconnectFromServer();
    }
}

}  // namespace

TSingleInstance::TSingleInstance(const fs::path& progressFile) {
    const std::optional<fs::path> folder = ClaimFolder();
    if (!folder) {
        return;
    }
    const std::string name = ClaimName(progressFile);
    const QString socket = QString::fromStdString((*folder / (name + ".socket")).string());
    // Held, and so the claim, until the process ends: the descriptor is never closed.
    const int lock = ::open((*folder / (name + ".lock")).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        return;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        FOtherRunning = errno == EWOULDBLOCK;
        ::close(lock);
        if (FOtherRunning) {
            AskToComeToFront(socket);
        }
        return;
    }
    // A socket left by a copy that was killed is in the way of a new one.
    QLocalServer::removeServer(socket);
    if (FServer.listen(socket)) {
        QObject::connect(&FServer, &QLocalServer::newConnection, &FServer, [this] {
            while (QLocalSocket* peer = FServer.nextPendingConnection()) {
                TakeRequest(peer);
            }
        });
    }
}

void TSingleInstance::TakeRequest(QLocalSocket* peer) {
    if (FPeers >= kMaxPeers) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    ++FPeers;
    peer->setReadBufferSize(kMaxActivationRequest);
    // Ends the request once, at its line's end, at its size limit, when the peer goes, or when
    // it takes too long: the peer is let go, and this copy comes to the front.
    auto ended = std::make_shared<bool>(false);
    const auto end = [this, peer, ended] {
        if (std::exchange(*ended, true)) {
            return;
        }
        const QByteArray request = peer->read(kMaxActivationRequest);
        peer->abort();
        peer->deleteLater();
        --FPeers;
        ComeToFront(request);
    };
    QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, end] {
        if (peer->canReadLine() || peer->bytesAvailable() >= kMaxActivationRequest) {
            end();
        }
    });
    QObject::connect(peer, &QLocalSocket::disconnected, peer, end);
    QTimer::singleShot(kPeerMilliseconds, peer, end);
}

}  // namespace pyramona
