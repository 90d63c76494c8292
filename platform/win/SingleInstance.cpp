/*
 * Hands one payload from a process to another of the same user over a local socket, whose path
 * comes from the window class. SendCopyData connects, writes one frame and waits for eight answer
 * bytes. On the listening side Accept checks the peer, Read waits until DecodeCopyDataFrame
 * reports a whole frame, and Drain runs OnCopyData and writes its result. Each connection carries
 * one request. The listening state has no lock and is driven by Qt signals, so it belongs to the
 * thread running the server's event loop; the sending side blocks instead.
 */
#include "platform/win/SingleInstance.h"

#include "platform/app/Waits.h"
#include "platform/win/ShellFolders.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace win {
namespace {

// Wire form of one hand-over: "CVCD", dwData (8 bytes), byte count (4 bytes), the bytes; the answer
// is the handler's result (8 bytes). Numbers little-endian.
constexpr char Magic[4] = {'C', 'V', 'C', 'D'};
// 4 + 8 + 4 bytes: the magic at offset 0, dwData at 4 and the byte count at 12, the offsets
// DecodeCopyDataFrame reads.
constexpr int HeaderSize = 16;

// Low byte first whatever the machine's own order: 0x1234 in 4 bytes goes out as 34 12 00 00.
void PutLE(QByteArray& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must make sure that offset + bytes lies within the input. The cast to unsigned char
// keeps bytes from 0x80 up from being sign-extended into the higher bits.
uint64_t GetLE(std::string_view in, size_t offset, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return value;
}

// A folder we may put a socket in: a real folder (no link) of this user that nobody else can enter.
bool PrivateFolder(const std::string& path) {
    struct stat st {};
    // lstat examines a link itself, where stat would follow it and report the folder it points to.
    if (lstat(path.c_str(), &st) != 0) return false;
    // The mask covers all group and other bits: 0700 passes, 0750 leaves 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The folder, created 0700 when missing; "" when it is not (or cannot be made) private.
std::string EnsurePrivateFolder(const std::string& path) {
    // An existing folder is no failure here, but it still has to pass the check below, since
    // someone else may have made it. mkdir makes one level only, so the parent must exist.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(path) ? path : std::string();
}

bool Below(const std::string& path, const std::string& root) {
    // The slash test keeps "/r2/run" from counting as below "/r"; the root itself does not count
    // either.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Only plain name characters go into a socket name.
std::string SafeName(const std::string& name) {
    std::string out;
    // Slashes and dots are replaced too, so the name cannot lead out of the folder. "Main.Form"
    // and "Main_Form" give the same result and so share a socket. The cast is needed because
    // isalnum is undefined for negative char values.
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out;
}

} // namespace

bool PeerIsSameUser(intptr_t fd) {
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    // Credentials that cannot be read count as those of another user.
    if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(static_cast<int>(fd), &uid, &gid) != 0) return false;
    return uid == getuid();
#endif
}

std::string RuntimeFolder() {
    const std::string root = CutvaneRoot();
    const std::string xdg = StripSlash(Env("XDG_RUNTIME_DIR"));
    if (!root.empty()) {
        // The XDG folder is only checked, not created; one that fails falls through to a folder
        // made here.
        if (!xdg.empty() && Below(xdg, root) && PrivateFolder(xdg)) return xdg;
        return EnsurePrivateFolder(root + "/run");
    }
    if (!xdg.empty() && xdg[0] == '/' && PrivateFolder(xdg)) return xdg;
    // The user number keeps the folders of different users apart in the shared /tmp.
    return EnsurePrivateFolder("/tmp/cutvane6-" + std::to_string(getuid()));
}

std::string RuntimeSocketPath(const std::string& Prefix, const std::string& Name) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder + "/" + Prefix + SafeName(Name) + ".sock";
}

std::string InstanceSocketPath(const std::string& windowClass) {
    return RuntimeSocketPath("cutvane-", windowClass);
}

int64_t DecodeCopyDataFrame(std::string_view Bytes, TCopyData& Data) {
    if (Bytes.size() < static_cast<size_t>(HeaderSize)) {
        // A frame that cannot be ours is refused as soon as its first bytes show it.
        const size_t shown = std::min(Bytes.size(), sizeof(Magic));
        // Compares only what has arrived: "CV" may still become a frame and gives 0, "GE" gives -1
        // at once.
        return std::memcmp(Bytes.data(), Magic, shown) == 0 ? 0 : -1;
    }
    if (std::memcmp(Bytes.data(), Magic, 4) != 0) return -1;
    const uint64_t size = GetLE(Bytes, 12, 4);
    // Checked before waiting for the payload, so an oversized request is refused on its header
    // alone.
    if (size > TInstanceServer::MaxPayload) return -1;
    // A 5-byte payload needs 21 bytes in all. Data stays untouched until they are there.
    if (Bytes.size() < HeaderSize + size) return 0;
    Data.dwData = static_cast<uintptr_t>(GetLE(Bytes, 4, 8));
    Data.Bytes.assign(Bytes.data() + HeaderSize, static_cast<size_t>(size));
    return static_cast<int64_t>(HeaderSize + size);
}

// ---- Listening side -------------------------------------------------------------------------------

struct TInstanceServer::Impl {
    TInstanceServer* owner = nullptr;
    std::string windowClass;
    std::unique_ptr<QLocalServer> server;
    struct Pending {
        // Becomes null when the socket is deleted, so a request whose sender has left is still
        // handled but not answered.
        QPointer<QLocalSocket> socket;
        TCopyData data;
    };
    std::deque<Pending> queue;
    bool handling = false;

    void Accept() {
        // One signal may stand for several waiting connections, so the loop takes them all.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            // Connected before the peer check so that a socket aborted there is deleted as well.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsSameUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, server.get(),
                             [this, socket] { Read(socket); });
            // A client that never completes its request must not hold the connection.
            auto* limit = new QTimer(socket);
            limit->setSingleShot(true);
            // The timer is the socket's child and goes with it. A request already taken is spared,
            // however long its handler runs.
            QObject::connect(limit, &QTimer::timeout, socket, [socket] {
                if (!socket->property("cv_taken").toBool()) socket->abort();
            });
            limit->start(static_cast<int>(vcl::ScaledInterval(TInstanceServer::RequestTimeoutMs)));
            // Bytes that came before readyRead was connected might bring no further signal.
            if (socket->bytesAvailable() > 0) Read(socket);
        }
    }

    void Read(QLocalSocket* socket) {
        if (socket->property("cv_taken").toBool()) return;
        // Peeking leaves a partial frame in the buffer, so the next call decodes again from its
        // start. The limit is the largest valid frame, 16 + 65536 bytes.
        const QByteArray arrived = socket->peek(HeaderSize + TInstanceServer::MaxPayload);
        Pending p;
        const int64_t length = DecodeCopyDataFrame(
            std::string_view(arrived.constData(), static_cast<size_t>(arrived.size())), p.data);
        if (length < 0) {
            socket->abort();
            return;
        }
        if (length == 0) return;
        socket->read(length);
        // Ends reading on this connection and disarms the time limit set in Accept.
        socket->setProperty("cv_taken", true);
        p.socket = socket;
        queue.push_back(std::move(p));
        Drain();
    }

    // One hand-over at a time: a handler that processes messages must not see the next one inside.
    void Drain() {
        // A handler that runs an event loop can get here again through Read. The new entry then
        // just stays queued, and the outer loop takes it once the handler returns.
        if (handling) return;
        handling = true;
        while (!queue.empty()) {
            // Moved out before the handler runs, because the handler may cause the queue to grow.
            Pending p = std::move(queue.front());
            queue.pop_front();
            const intptr_t result = owner->OnCopyData ? owner->OnCopyData(p.data) : 0;
            if (p.socket) {
                QByteArray answer;
                // Widened with its sign, so -1 is sent as eight 0xFF bytes even where intptr_t is
                // 32 bits; SendCopyData reverses this.
                PutLE(answer, static_cast<uint64_t>(static_cast<int64_t>(result)), 8);
                p.socket->write(answer);
                p.socket->flush();
                // Closes only after pending bytes are written; the disconnected signal then
                // deletes the socket.
                p.socket->disconnectFromServer();
            }
        }
        handling = false;
    }
};

TInstanceServer::TInstanceServer(std::string windowClass) : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->windowClass = std::move(windowClass);
}

TInstanceServer::~TInstanceServer() {
    if (impl_->server) impl_->server->close();
}

bool TInstanceServer::Listen() {
    if (Listening()) return true;
    const std::string path = InstanceSocketPath(impl_->windowClass);
    if (path.empty()) return false;
    // A live instance answers on the socket; the server below would otherwise take its name over.
    if (FindInstanceWindow(impl_->windowClass)) return false;
    auto server = std::make_unique<QLocalServer>();
    // Must be set before listen, which applies it to the socket file.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(path);
    if (!server->listen(name)) {
        // Relies on the probe above having found no listener; otherwise this would take the name
        // from a running instance.
        QLocalServer::removeServer(name); // left behind by an instance that ended without closing it
        if (!server->listen(name)) return false;
    }
    impl_->server = std::move(server);
    QObject::connect(impl_->server.get(), &QLocalServer::newConnection, impl_->server.get(),
                     [this] { impl_->Accept(); });
    return true;
}

bool TInstanceServer::Listening() const {
    return impl_->server && impl_->server->isListening();
}

// ---- Sending side ---------------------------------------------------------------------------------

bool FindInstanceWindow(const std::string& windowClass) {
    const std::string path = InstanceSocketPath(windowClass);
    if (path.empty()) return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    // Only the connection counts. Nothing is sent, so the listening side runs no handler for it.
    const bool found = socket.waitForConnected(2000);
    socket.abort();
    return found;
}

std::optional<intptr_t> SendCopyData(const std::string& windowClass, const TCopyData& data,
                                     int32_t timeoutMs) {
    const std::string path = InstanceSocketPath(windowClass);
    // The receiver would refuse a larger payload, so it is not sent at all.
    if (path.empty() || data.Bytes.size() > TInstanceServer::MaxPayload) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(2000)) return std::nullopt;

    QByteArray request(Magic, 4);
    PutLE(request, static_cast<uint64_t>(data.dwData), 8);
    PutLE(request, data.Bytes.size(), 4);
    request.append(data.Bytes.data(), static_cast<qsizetype>(data.Bytes.size()));
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;

    QElapsedTimer clock;
    // Started after the write, so the answer gets the full timeoutMs on top of the connecting and
    // writing waits.
    clock.start();
    // The answer may come in pieces, so each wait gets only the time that is left.
    while (socket.bytesAvailable() < 8) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState) break;
        socket.waitForReadyRead(static_cast<int>(left));
    }
    // Judged by the bytes and not the connection, because the server closes right after answering.
    if (socket.bytesAvailable() < 8) return std::nullopt;
    const QByteArray answer = socket.read(8);
    socket.disconnectFromServer();
    return static_cast<intptr_t>(static_cast<int64_t>(
        GetLE(std::string_view(answer.constData(), static_cast<size_t>(answer.size())), 0, 8)));
}

} // namespace win
