#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "Activation.h"
#include "Bounds.h"
#include "ClaimLock.h"
#include "RuntimeFolder.h"
#include "StateFolder.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMilliseconds = 2000;
constexpr int kClaimRetryMilliseconds = 50;
// The running copy's answer: it has taken the request.
constexpr char kAnswer = '\n';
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

// The time each step of a request may take: kWaitMilliseconds, or what is left to `deadline`.
int StepMilliseconds(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::min<qint64>(kWaitMilliseconds, deadline.remainingTime()));
}

// Asks the copy that listens on `socket` to come to the front, passing this process's
// activation token on, by `deadline`. True once that copy has answered that it took the request.
bool AskToComeToFront(const QString& socket, const QDeadlineTimer& deadline) {
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (!peer.waitForConnected(StepMilliseconds(deadline))) {
        return false;
    }
    peer.write(ActivationRequest());
    char answer = 0;
    const bool answered = peer.waitForBytesWritten(StepMilliseconds(deadline)) &&
                          peer.waitForReadyRead(StepMilliseconds(deadline)) &&
                          peer.read(&answer, 1) == 1 && answer == kAnswer;
    peer.abort();
    return answered;
}

}  // namespace

TSingleInstance::TSingleInstance(const fs::path& progressFile, std::function<QWidget*()> window)
    : FWindow(std::move(window)) {
    const std::optional<fs::path> folder = ClaimFolder();
    if (!folder) {
        return;
    }
    const std::string name = ClaimName(progressFile);
    const QString socket = QString::fromStdString((*folder / (name + ".socket")).string());
    const fs::path lockPath = *folder / (name + ".lock");
    int lock = LockClaim(lockPath);
    bool held = lock < 0 && errno == EWOULDBLOCK;
    if (held) {
        // The request and the wait for the claim share the one bound.
        const QDeadlineTimer deadline(kClaimWait);
        if (AskToComeToFront(socket, deadline)) {
            FOutcome = TClaimOutcome::OtherRunning;
            return;
        }
        // Nobody answers for the claim: its copy is closing, or hangs. Once it has ended, this
        // copy runs in its place.
        while (held && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kClaimRetryMilliseconds));
            lock = LockClaim(lockPath);
            held = lock < 0 && errno == EWOULDBLOCK;
        }
        if (held) {
            FOutcome = TClaimOutcome::Unanswered;
            std::fprintf(stderr, "pyramona: %s\n", UnansweredText(progressFile).c_str());
            return;
        }
    }
    if (lock < 0) {
        return;
    }
    FLock = lock;
    FLockPath = lockPath;
    FOutcome = TClaimOutcome::Claimed;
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

TSingleInstance::~TSingleInstance() {
    if (FLock < 0) {
        return;
    }
    // The socket first, as a copy that claims the file next makes its own under the same name;
    // then the lock file, while the lock is still held, so that no lock file is left behind.
    FServer.close();
    ::unlink(FLockPath.c_str());
    ::close(FLock);
}

void TSingleInstance::StopAnswering() {
    FAnswering = false;
    FServer.close();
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
        if (FAnswering) {
            peer->write(&kAnswer, 1);
            peer->flush();
        }
        peer->abort();
        peer->deleteLater();
        --FPeers;
        if (FAnswering) {
            ComeToFront(request, FWindow());
        }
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
