/*
 * Carries DDE-style conversations between processes of one user over local sockets, with
 * length-prefixed frames in both directions. On the server, bytes from a socket become frames, the
 * frames go into one queue, and the queue is handled one at a time: a frame becomes a call to the
 * owner's callback, and its answer is sent back. The client writes a frame and runs an event loop
 * until the answer, a lost connection or the time-out; advise data is told apart by its kind and
 * goes to an event handler. A server must be initialized before it registers a name, and a
 * conversation must be opened before its transactions are accepted.
 */
#include "platform/win/Dde.h"

#include "platform/app/Waits.h"
#include "platform/rtl/Strings.h"
#include "platform/win/SingleInstance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace win {
namespace {

// Wire form: "CVDE", the kind (1 byte), the body's length (4 bytes), then each field as its length
// (4 bytes) and its bytes. Numbers little-endian.
constexpr char Magic[4] = {'C', 'V', 'D', 'E'};
// 4 + 1 + 4: the kind is at offset 4, the body's length at offset 5, and the first field's length
// at offset 9.
constexpr size_t HeaderSize = 9;
// Used both to build a socket's path and to pick service sockets out of the folder in WildConnect,
// so the two must agree.
constexpr const char* SocketPrefix = "cutvane-dde-";

// Client to server.
constexpr uint8_t kConnect = 'C', kWild = 'W', kRequest = 'R', kAdvStart = 'A', kAdvStop = 'S', kPoke = 'P',
                  kDisconnect = 'D';
// Server to client: the answer of a transaction, advise data, the pairs of a wildcard connect.
constexpr uint8_t kReply = 'K', kAdvise = 'V', kList = 'L';

// The caller must have checked that four bytes exist at the offset. The cast through unsigned char
// keeps a byte such as 0x80 from being sign-extended to 0xFFFFFF80 and spoiling the higher bytes.
uint32_t GetLE32(std::string_view in, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    return v;
}

void PutLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Upper(const std::string& s) {
    return vcl::UpperCase(s);
}

bool SameText(const std::string& a, const std::string& b) {
    return vcl::SameText(a, b);
}

// Reads a decimal number up to 65535. Anything else gives 0: "65535" is kept, while "65536", "-1"
// and "12a" become 0, as does an empty string. The limit is tested after each digit, so v cannot
// overflow.
uint32_t NumberOf(const std::string& s) {
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<uint32_t>(c - '0');
        if (v > 0xFFFF) return 0;
    }
    return v;
}

// A field the peer left out reads as empty, so handlers can ask for a field by position without
// checking the count first.
std::string Field(const TDdeFrame& f, size_t i) {
    return i < f.Fields.size() ? f.Fields[i] : std::string();
}

// Takes the whole frames that have arrived on a socket.
std::vector<TDdeFrame> ReadFrames(QLocalSocket& socket, QByteArray& pending, bool& refused) {
    // The pending bytes belong to one connection and keep an unfinished frame between calls.
    // Frames decoded ahead of a malformed one are still returned, with refused set, so the caller
    // handles both.
    std::vector<TDdeFrame> frames;
    pending += socket.readAll();
    while (!pending.isEmpty()) {
        TDdeFrame frame;
        const int64_t n =
            DecodeDdeFrame(std::string_view(pending.constData(), static_cast<size_t>(pending.size())), frame);
        if (n < 0) {
            refused = true;
            pending.clear();
            break;
        }
        // The frame is incomplete: its bytes stay pending and are decoded again from the start
        // when more arrive.
        if (n == 0) break;
        pending.remove(0, static_cast<qsizetype>(n));
        frames.push_back(std::move(frame));
    }
    return frames;
}

// A frame too long to encode is dropped with nothing written. The flush hands the bytes to the
// system now instead of waiting for the event loop.
void Send(QLocalSocket& socket, uint8_t kind, std::vector<std::string> fields) {
    const std::string bytes = EncodeDdeFrame({kind, std::move(fields)});
    if (bytes.empty()) return;
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket.flush();
}

// Starts at 1 because an instance of 0 means the server is not initialized.
std::atomic<uint32_t> NextInstance{1};

} // namespace

// Returns the frame's length in bytes, 0 when more bytes are needed, or -1 when the bytes can
// never become a valid frame. Frame is assigned only on success.
int64_t DecodeDdeFrame(std::string_view Bytes, TDdeFrame& Frame) {
    // Compares only as much of the signature as has arrived: "CV" passes and waits for more, while
    // "CX" is refused at once.
    const size_t shown = std::min(Bytes.size(), sizeof(Magic));
    if (std::memcmp(Bytes.data(), Magic, shown) != 0) return -1;
    if (Bytes.size() < HeaderSize) return 0;
    const uint32_t body = GetLE32(Bytes, 5);
    // Checked before waiting for the body, so an oversized length is refused from the header alone
    // instead of letting the pending bytes grow towards it.
    if (body > MaxDdeFrame - HeaderSize) return -1;
    if (Bytes.size() < HeaderSize + body) return 0;
    TDdeFrame f;
    f.Kind = static_cast<uint8_t>(Bytes[4]);
    size_t at = HeaderSize;
    const size_t end = HeaderSize + body;
    while (at < end) {
        // The fields must fill the body exactly; one to three bytes left over cannot hold a
        // length, so the frame is refused.
        if (end - at < 4) return -1;
        const uint32_t len = GetLE32(Bytes, at);
        at += 4;
        // Compared with the space that remains rather than by adding to the position, so a huge
        // length cannot wrap around and pass.
        if (len > end - at) return -1;
        f.Fields.emplace_back(Bytes.substr(at, len));
        at += len;
    }
    Frame = std::move(f);
    return static_cast<int64_t>(end);
}

// The inverse of DecodeDdeFrame. Fields "a" and "bc" give a body of (4 + 1) + (4 + 2) = 11 bytes
// and a frame of 20. An empty result means the frame would exceed MaxDdeFrame; it cannot be
// mistaken for a frame, since even one without fields has 9 bytes.
std::string EncodeDdeFrame(const TDdeFrame& Frame) {
    size_t body = 0;
    for (const std::string& f : Frame.Fields)
        body += 4 + f.size();
    if (HeaderSize + body > MaxDdeFrame) return {};
    std::string out(Magic, 4);
    out += static_cast<char>(Frame.Kind);
    PutLE32(out, static_cast<uint32_t>(body));
    for (const std::string& f : Frame.Fields) {
        PutLE32(out, static_cast<uint32_t>(f.size()));
        out += f;
    }
    return out;
}

// Upper-casing makes names that differ only in case share one socket. Callers treat an empty path
// as failure.
std::string DdeServiceSocketPath(const std::string& Service) {
    return RuntimeSocketPath(SocketPrefix, Upper(Service));
}

// ---- Server ----------------------------------------------------------------------------------------

struct TDdeServer::Impl {
    struct Conversation {
        uint32_t Id = 0;
        // Goes null when the socket is destroyed, so it is tested again after a callback that may
        // have run events.
        QPointer<QLocalSocket> Socket;
        QByteArray Pending;
        QPointer<QTimer> PartLimit; // runs while a frame has begun but not ended
        bool Open = false;          // connected and confirmed
        std::string Service, Topic;
        struct Link {
            std::string Item; // as the client named it
            uint32_t Format = DdeTextFormat;
        };
        // Keyed in upper case so that starting or stopping a link ignores case, while the link
        // keeps the client's own spelling for the data sent back.
        std::map<std::string, Link> Advise; // by upper-cased item
        bool Ended = false;
    };
    // Names the conversation by id, not by pointer, because it may have been erased by the time
    // the frame is handled.
    struct Queued {
        uint32_t Conv;
        TDdeFrame Frame;
    };

    TCallback Callback;
    uint32_t Instance = 0;
    int32_t LastError = DdeNoError;
    std::string Service;
    std::unique_ptr<QLocalServer> Server;
    std::map<uint32_t, Conversation> Convs;
    uint32_t NextConv = 1;
    std::deque<Queued> Queue;
    bool Handling = false;

    TDdeAnswer Ask(TDdeCall call) { return Callback ? Callback(call) : TDdeAnswer{}; }

    void Accept() {
        while (QLocalSocket* socket = Server->nextPendingConnection()) {
            if (!PeerIsSameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // A conversation outlives the registration of the name: its socket is ours, not the listener's.
            socket->setParent(nullptr);
            // Ids only count up, so a frame still queued for an erased conversation does not reach
            // a newer one by reusing its id.
            const uint32_t id = NextConv++;
            Conversation& c = Convs[id];
            c.Id = id;
            c.Socket = socket;
            c.Service = Service;
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, id] { Read(id); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, id] { Ended(id); });
            // Owned by the socket, so it is destroyed with it and cannot fire for a socket that is
            // gone.
            c.PartLimit = new QTimer(socket);
            c.PartLimit->setSingleShot(true);
            QObject::connect(c.PartLimit, &QTimer::timeout, socket, [socket] { socket->abort(); });
            // Bytes that came in before readyRead was connected would raise no signal here, so
            // they are read now.
            if (socket->bytesAvailable() > 0) Read(id);
        }
    }

    void Read(uint32_t id) {
        auto it = Convs.find(id);
        if (it == Convs.end() || !it->second.Socket) return;
        bool refused = false;
        for (TDdeFrame& f : ReadFrames(*it->second.Socket, it->second.Pending, refused))
            Queue.push_back({id, std::move(f)});
        if (refused) {
            it->second.Socket->abort();
        } else if (QTimer* limit = it->second.PartLimit) {
            // The rest of a frame that has begun must follow within the time-out, counted from its
            // first byte, or the conversation is dropped.
            if (it->second.Pending.isEmpty())
                limit->stop();
            else if (!limit->isActive())
                limit->start(static_cast<int>(vcl::ScaledInterval(DdeFrameTimeoutMs)));
        }
        Drain();
    }

    // A lost socket is queued as a disconnect frame, behind the frames already received, so those
    // are still handled first. After an explicit disconnect from the client this second one finds
    // no conversation and does nothing.
    void Ended(uint32_t id) {
        Queue.push_back({id, TDdeFrame{kDisconnect, {}}});
        Drain();
    }

    // One transaction at a time: a callback that processes events must not see the next one inside.
    void Drain() {
        // A nested call returns at once; what it queued is picked up by the loop already running
        // further out.
        if (Handling) return;
        Handling = true;
        while (!Queue.empty()) {
            Queued q = std::move(Queue.front());
            Queue.pop_front();
            Handle(q.Conv, q.Frame);
        }
        Handling = false;
    }

    void Reply(Conversation& c, bool ok, const std::optional<std::string>& data = std::nullopt) {
        if (!c.Socket) return;
        std::vector<std::string> fields{ok ? "1" : "0"};
        if (data) fields.push_back(*data);
        Send(*c.Socket, kReply, std::move(fields));
    }

    // Turns one frame into callback calls and replies. Connect, wildcard and disconnect frames are
    // handled first, as they need no open conversation; the remaining kinds are refused unless it
    // is open.
    void Handle(uint32_t id, const TDdeFrame& f) {
        auto it = Convs.find(id);
        if (it == Convs.end()) return;
        // This reference stays valid across callbacks: frames are handled one at a time and only a
        // disconnect erases an entry, so nothing can erase it while this call runs.
        Conversation& c = it->second;
        TDdeCall call;
        call.Conv = id;
        call.Service = c.Service;
        call.Topic = c.Topic;
        switch (f.Kind) {
        case kConnect: {
            // A second connect on an open conversation is answered with a refusal but leaves the
            // conversation as it was.
            if (c.Open || Service.empty()) return Reply(c, false);
            call.Type = TDdeXType::Connect;
            call.Service = Field(f, 0);
            call.Topic = Field(f, 1);
            if (!SameText(call.Service, Service) || !Ask(call).Ok) {
                Reply(c, false);
                if (c.Socket) c.Socket->disconnectFromServer();
                return;
            }
            c.Topic = call.Topic;
            c.Open = true;
            // The client gets its answer before the callback hears the confirmation, whose result
            // is not used.
            Reply(c, true);
            call.Type = TDdeXType::ConnectConfirm;
            Ask(call);
            return;
        }
        case kWild: {
            call.Type = TDdeXType::WildConnect;
            call.Service = Field(f, 0);
            call.Topic = Field(f, 1);
            // Pairs are flattened as service, topic, service, topic. The list is sent even when
            // empty, so that the client need not wait out its time-out, and the conversation is
            // not opened by it.
            std::vector<std::string> fields;
            if (!Service.empty())
                for (const TDdeServiceTopic& p : Ask(call).Pairs) {
                    fields.push_back(p.Service);
                    fields.push_back(p.Topic);
                }
            if (c.Socket) Send(*c.Socket, kList, std::move(fields));
            return;
        }
        case kDisconnect: {
            if (c.Ended) return;
            // Set before the callback runs, so that during it the conversation is no longer
            // counted and gets no advise data.
            c.Ended = true;
            if (c.Open) {
                call.Type = TDdeXType::Disconnect;
                Ask(call);
            }
            if (c.Socket) {
                c.Socket->disconnectFromServer();
                // Deleted later rather than here, because this may be running inside one of the
                // socket's own signals.
                c.Socket->deleteLater();
            }
            Convs.erase(id);
            return;
        }
        default:
            break;
        }
        if (!c.Open) return Reply(c, false);
        call.Item = Field(f, 0);
        // A frame without a format field means text; a format that is not a number up to 65535
        // becomes 0.
        call.Format = f.Fields.size() > 1 ? NumberOf(f.Fields[1]) : DdeTextFormat;
        switch (f.Kind) {
        case kRequest: {
            call.Type = TDdeXType::Request;
            const TDdeAnswer a = Ask(call);
            // Success depends on data being present, not on its length: an empty string is
            // answered as "1" with an empty field.
            return Reply(c, a.Data.has_value(), a.Data);
        }
        case kAdvStart: {
            call.Type = TDdeXType::AdvStart;
            const bool ok = Ask(call).Ok;
            // Starting a link again for the same item, in whatever case, replaces the earlier
            // spelling and format.
            if (ok) c.Advise[Upper(call.Item)] = {call.Item, call.Format};
            return Reply(c, ok);
        }
        case kAdvStop: {
            call.Type = TDdeXType::AdvStop;
            // The callback is asked only when the link exists. The link is erased afterwards even
            // if the callback refuses, though the reply then reports failure.
            const bool ok = c.Advise.count(Upper(call.Item)) > 0 && Ask(call).Ok;
            c.Advise.erase(Upper(call.Item));
            return Reply(c, ok);
        }
        case kPoke: {
            call.Type = TDdeXType::Poke;
            call.Data = Field(f, 2);
            return Reply(c, Ask(call).Ok);
        }
        default:
            return Reply(c, false);
        }
    }

    // Asks the callback for fresh data once per linked conversation and sends it. It does not go
    // through the queue, so a callback may call it while handling a poke; the advise data then
    // leaves before the poke's reply, and the client sorts the two by kind.
    void PostAdvise(const std::string& topic, const std::string& item) {
        // Ids are collected first, because a callback that runs events can add or erase
        // conversations and so upset a loop over the map.
        std::vector<uint32_t> ids;
        for (auto& [id, c] : Convs)
            if (c.Open && !c.Ended && SameText(c.Topic, topic) && c.Advise.count(Upper(item)))
                ids.push_back(id);
        for (uint32_t id : ids) {
            auto it = Convs.find(id);
            if (it == Convs.end() || !it->second.Socket) continue;
            TDdeCall call;
            call.Type = TDdeXType::AdvReq;
            call.Conv = id;
            call.Service = it->second.Service;
            call.Topic = it->second.Topic;
            // A copy, so the item's spelling and format remain usable after the callback even if
            // the link or its conversation goes away meanwhile.
            const Conversation::Link link = it->second.Advise[Upper(item)];
            call.Item = link.Item;
            call.Format = link.Format;
            const TDdeAnswer a = Ask(call);
            it = Convs.find(id); // the callback may have run events
            if (a.Data && it != Convs.end() && it->second.Socket)
                Send(*it->second.Socket, kAdvise, {it->second.Topic, link.Item, *a.Data});
        }
    }
};

TDdeServer::TDdeServer(TCallback Callback) : impl_(std::make_unique<Impl>()) {
    impl_->Callback = std::move(Callback);
}

// The name goes first so that no new connection comes in. Signals are then cut before each abort,
// since otherwise the disconnected signal would call back into the conversations being torn down.
TDdeServer::~TDdeServer() {
    UnregisterService();
    for (auto& [id, c] : impl_->Convs)
        if (c.Socket) {
            c.Socket->disconnect();
            c.Socket->abort();
            delete c.Socket.data();
        }
    impl_->Convs.clear();
}

// Calling it again after success changes nothing. It fails when there is no runtime folder to hold
// the sockets.
bool TDdeServer::Initialize() {
    if (impl_->Instance != 0) return true;
    if (RuntimeFolder().empty()) {
        impl_->LastError = DdeNotInitialized;
        return false;
    }
    impl_->Instance = NextInstance++;
    impl_->LastError = DdeNoError;
    return true;
}

uint32_t TDdeServer::Instance() const {
    return impl_->Instance;
}

// Returns the error code and also keeps it for LastError. The previous name is given up before the
// new one is tried, so a failure after that point leaves no name registered; it also keeps this
// server's own old socket from answering the probe.
int32_t TDdeServer::RegisterService(const std::string& Service) {
    Impl& d = *impl_;
    if (d.Instance == 0) return d.LastError = DdeNotInitialized;
    if (Service.empty()) return d.LastError = DdeInvalidParameter;
    UnregisterService();
    const std::string path = DdeServiceSocketPath(Service);
    if (path.empty()) return d.LastError = DdeNotInitialized;
    const QString name = QString::fromStdString(path);
    {
        // A live server of the name answers; the socket of one that died is taken over.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return d.LastError = DdeDllUsage;
        }
    }
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Reached only after the probe found nobody answering, so the removal does not take the
        // name from a server that answered. If listening fails again, the name counts as in use.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) return d.LastError = DdeDllUsage;
    }
    d.Server = std::move(server);
    d.Service = Service;
    QObject::connect(d.Server.get(), &QLocalServer::newConnection, d.Server.get(),
                     [this] { impl_->Accept(); });
    return d.LastError = DdeNoError;
}

void TDdeServer::UnregisterService() {
    // The conversations keep their sockets; only the name goes.
    if (impl_->Server) impl_->Server->close();
    impl_->Server.reset();
}

bool TDdeServer::Registered() const {
    return impl_->Server && impl_->Server->isListening();
}

int32_t TDdeServer::LastError() const {
    return impl_->LastError;
}

void TDdeServer::PostAdvise(const std::string& Topic, const std::string& Item) {
    impl_->PostAdvise(Topic, Item);
}

// Sockets that have connected but not completed the connect transaction are left out.
int32_t TDdeServer::ConversationCount() const {
    int32_t n = 0;
    for (const auto& [id, c] : impl_->Convs)
        if (c.Open && !c.Ended) ++n;
    return n;
}

// ---- Client ----------------------------------------------------------------------------------------

struct TDdeClient::Impl {
    TDdeClient* Owner = nullptr;
    std::unique_ptr<QLocalSocket> Socket;
    QByteArray Pending;
    std::string Topic;
    bool Open = false;
    std::optional<TDdeFrame> Answer;
    // The innermost event loop now waiting for an answer, or null when no transaction is running.
    QEventLoop* Waiting = nullptr;

    void Read() {
        if (!Socket) return;
        bool refused = false;
        for (TDdeFrame& f : ReadFrames(*Socket, Pending, refused)) {
            if (f.Kind == kAdvise) {
                if (Owner->OnAdvise) Owner->OnAdvise(Owner, Field(f, 0), Field(f, 1), Field(f, 2));
            } else {
                Answer = std::move(f);
                // Storing the answer is not enough: the loop in Transact tests it only after exec
                // returns.
                if (Waiting) Waiting->quit();
            }
        }
        if (refused) Socket->abort();
    }

    // Open is cleared before the handler runs, so the handler sees the client as disconnected. A
    // connection lost while Connect is still waiting raises no OnDisconnect, because Open is not
    // yet set.
    void Lost() {
        const bool was = Open;
        Open = false;
        if (Waiting) Waiting->quit();
        if (was && Owner->OnDisconnect) Owner->OnDisconnect(Owner);
    }

    // Sends a frame and waits for the server's answer, running this thread's events meanwhile.
    std::optional<TDdeFrame> Transact(uint8_t kind, std::vector<std::string> fields, int32_t timeoutMs) {
        if (!Socket || Socket->state() != QLocalSocket::ConnectedState) return std::nullopt;
        // Clears any answer left from before, such as one that came after its time-out, so it is
        // not taken for this one.
        Answer.reset();
        const std::string bytes = EncodeDdeFrame({kind, std::move(fields)});
        if (bytes.empty()) return std::nullopt; // longer than a frame may be
        Socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        Socket->flush();
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        // A handler run by the loop may start a transaction of its own. The outer loop is put back
        // afterwards; otherwise Waiting would point to a loop that no longer exists.
        QEventLoop* outer = Waiting;
        Waiting = &loop;
        // The one timer covers the whole wait, however often the loop is left and entered again.
        // The socket is tested for null too, because a handler may call Disconnect meanwhile.
        while (!Answer && timer.isActive() && Socket && Socket->state() == QLocalSocket::ConnectedState)
            loop.exec();
        Waiting = outer;
        std::optional<TDdeFrame> a = std::move(Answer);
        Answer.reset();
        return a;
    }

    bool Attach(const std::string& service, int32_t timeoutMs) {
        const std::string path = DdeServiceSocketPath(service);
        if (path.empty()) return false;
        Socket = std::make_unique<QLocalSocket>();
        QObject::connect(Socket.get(), &QLocalSocket::readyRead, Socket.get(), [this] { Read(); });
        QObject::connect(Socket.get(), &QLocalSocket::disconnected, Socket.get(), [this] { Lost(); });
        Socket->connectToServer(QString::fromStdString(path));
        return Socket->waitForConnected(timeoutMs);
    }

    // Signals are cut before the abort so that it does not reach Lost. Pending is cleared so that
    // part of an old frame cannot be joined to the first bytes of the next connection.
    void Drop() {
        if (!Socket) return;
        Socket->disconnect();
        Socket->abort();
        Socket.reset();
        Pending.clear();
        Open = false;
    }

    static bool Ok(const std::optional<TDdeFrame>& a) {
        return a && a->Kind == kReply && Field(*a, 0) == "1";
    }
};

TDdeClient::TDdeClient() : impl_(std::make_unique<Impl>()) {
    impl_->Owner = this;
}

TDdeClient::~TDdeClient() {
    Disconnect();
}

// Ends any present conversation first, even if the new one then fails. A connected socket is not
// enough: Open is set only after the server accepts the service and topic.
bool TDdeClient::Connect(const std::string& Service, const std::string& Topic) {
    Disconnect();
    if (!impl_->Attach(Service, TimeoutMs)) {
        impl_->Drop();
        return false;
    }
    if (!Impl::Ok(impl_->Transact(kConnect, {Service, Topic}, TimeoutMs))) {
        impl_->Drop();
        return false;
    }
    impl_->Topic = Topic;
    impl_->Open = true;
    return true;
}

// Asks one named service, or each one found, for its service and topic pairs. Services that cannot
// be reached are skipped, and the waits add up: each may use the time-out once to connect and once
// to answer.
std::vector<TDdeServiceTopic> TDdeClient::WildConnect(const std::string& Service, const std::string& Topic) {
    std::vector<std::string> services;
    if (!Service.empty()) {
        services.push_back(Service);
    } else {
        // Every service socket of this user in the runtime folder.
        const std::string any = DdeServiceSocketPath("x");
        if (any.empty()) return {};
        const std::filesystem::path folder = std::filesystem::path(any).parent_path();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            const std::string prefix = SocketPrefix;
            // Requires at least one character between prefix and suffix. For
            // "cutvane-dde-DATA.sock", 21 characters less 12 and 5 leaves the 4 of "DATA".
            if (name.size() > prefix.size() + 5 && name.compare(0, prefix.size(), prefix) == 0 &&
                name.compare(name.size() - 5, 5, ".sock") == 0)
                services.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 5));
        }
        std::sort(services.begin(), services.end());
    }
    std::vector<TDdeServiceTopic> pairs;
    for (const std::string& s : services) {
        // A separate connection for each query, so this client's own conversation is left alone.
        // Owner must be set because reading uses it to deliver advise data.
        Impl probe;
        probe.Owner = this;
        if (!probe.Attach(s, TimeoutMs)) continue;
        // Sends the service as the caller gave it, so the server's callback sees an empty name
        // when every service was asked for.
        const std::optional<TDdeFrame> a = probe.Transact(kWild, {Service, Topic}, TimeoutMs);
        if (a && a->Kind == kList)
            for (size_t i = 0; i + 1 < a->Fields.size(); i += 2)
                pairs.push_back({a->Fields[i], a->Fields[i + 1]});
        probe.Drop();
    }
    return pairs;
}

bool TDdeClient::Connected() const {
    return impl_->Open && impl_->Socket && impl_->Socket->state() == QLocalSocket::ConnectedState;
}

void TDdeClient::Disconnect() {
    if (!impl_->Socket) return;
    if (Connected()) {
        Send(*impl_->Socket, kDisconnect, {});
        // Waits up to 200 ms for the message to leave, because the abort in Drop discards bytes
        // not yet written.
        impl_->Socket->waitForBytesWritten(200);
    }
    impl_->Drop();
}

// Empty optional on refusal, time-out or lost connection; an item whose data is empty comes back
// as an empty string instead.
std::optional<std::string> TDdeClient::Request(const std::string& Item, uint32_t Format) {
    const std::optional<TDdeFrame> a = impl_->Transact(kRequest, {Item, std::to_string(Format)}, TimeoutMs);
    if (!Impl::Ok(a) || a->Fields.size() < 2) return std::nullopt;
    return a->Fields[1];
}

bool TDdeClient::StartAdvise(const std::string& Item, uint32_t Format) {
    return Impl::Ok(impl_->Transact(kAdvStart, {Item, std::to_string(Format)}, TimeoutMs));
}

bool TDdeClient::StopAdvise(const std::string& Item) {
    return Impl::Ok(impl_->Transact(kAdvStop, {Item}, TimeoutMs));
}

bool TDdeClient::Poke(const std::string& Item, const std::string& Data, uint32_t Format) {
    return Impl::Ok(impl_->Transact(kPoke, {Item, std::to_string(Format), Data}, TimeoutMs));
}

// Runs this thread's events for the given time, which lets advise data and disconnects reach their
// handlers in a program without a running event loop.
void TDdeClient::ProcessFor(int32_t Ms) {
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace win
