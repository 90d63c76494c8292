/*
 * Carries out the controller and loader calls by sending one text line over TCP and waiting for
 * the line that answers it. Both clients own a TLineLink, which connects, checks the greeting and
 * closes itself when an exchange fails. In TTrioPCClient the commands go through Call, which holds
 * the mutex for the whole exchange and reports a lost link once until the next Open.
 * TTrioLoaderClient has no lock and turns each result into a last-error number instead. Either
 * client has to be opened first, since a request on a closed link fails without being sent.
 */
#include "TrioPC.h"

#include "TrioLine.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

namespace dev {

int32_t SplitHostPort(const std::string& Address, std::string& Host, int32_t Default) {
    const std::size_t colon = Address.rfind(':');
    // Host starts as the whole address and is shortened only when the port is valid. "trio:3241"
    // gives "trio" and 3241; "trio:abc" keeps the full text and returns Default.
    Host = Address;
    if (colon == std::string::npos) return Default;
    const auto port = trioline::ParseNumber(Address.substr(colon + 1));
    // The fraction test matters because ParseNumber accepts any finite number: "80.5" is within
    // the range but is no port.
    if (!port || *port < 1 || *port > 65535 || *port != std::floor(*port)) return Default;
    Host = Address.substr(0, colon);
    return static_cast<int32_t>(*port);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAnswerTimeoutMs = 2000;
constexpr int kConnectTimeoutMs = 2000;

// One connection to the simulator: connect, greeting, request and answer lines.
class TLineLink {
public:
    ~TLineLink() { Close(); }

    bool Connect(const std::string& Host, int32_t Port) {
        Close();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The port is passed as decimal digits, so no service name lookup is wanted.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hints, &found) != 0) return false;
        // The addresses are tried in the order the resolver gave them until one connects. Each
        // attempt may wait up to kConnectTimeoutMs, so a host with several silent addresses takes
        // a multiple of that.
        for (addrinfo* a = found; a != nullptr && FFd < 0; a = a->ai_next) {
            const int fd =
                socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) continue;
            // The socket is non-blocking, so connect normally reports EINPROGRESS and the outcome
            // is known only after the wait in Writable.
            if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && Writable(fd))) {
                FFd = fd;
            } else {
                ::close(fd);
            }
        }
        freeaddrinfo(found);
        if (FFd < 0) return false;
        const int one = 1;
        // Requests are short lines that each wait for an answer; without this option the system
        // may hold small packets back to join them.
        setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A completed TCP connection is not enough: another service may be listening on the port,
        // so the link stays open only if the first line begins with the greeting.
        const auto greeting = ReadLine(kConnectTimeoutMs);
        if (!greeting || !greeting->starts_with(trioline::Greeting)) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
        // A fresh buffer drops half-received lines and the broken mark, so nothing from the old
        // connection can be read as an answer on the next one.
        FBuffer = trioline::TLineBuffer{};
    }

    bool IsOpen() const { return FFd >= 0; }

    // The answer line, or nothing when the link broke or stayed silent (the link is then closed).
    std::optional<std::string> Request(const std::string& Line) {
        if (FFd < 0) return std::nullopt;
        const std::string out = Line + "\n";
        std::size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the line, hence the loop over the rest. MSG_NOSIGNAL
            // turns a connection closed by the peer into an error return; otherwise SIGPIPE would
            // end the process by default.
            const ssize_t n = ::send(FFd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{FFd, POLLOUT, 0};
                if (::poll(&p, 1, kAnswerTimeoutMs) <= 0) break;
            } else {
                break;
            }
        }
        if (sent < out.size()) {
            // Part of the line may already have gone out, and a further request would be joined to
            // that fragment, so the connection cannot be used again.
            Close();
            return std::nullopt;
        }
        auto answer = ReadLine(kAnswerTimeoutMs);
        // Answers carry no number that ties them to a request. If the link stayed open after a
        // timeout, the late answer would be taken for that of the next request.
        if (!answer) Close();
        return answer;
    }

private:
    static bool Writable(int fd) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kConnectTimeoutMs) <= 0) return false;
        // A socket also becomes writable when its connection attempt fails, so the pending error
        // tells success from refusal.
        int error = 0;
        socklen_t len = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }

    std::optional<std::string> ReadLine(int TimeoutMs) {
        // The deadline is fixed once, so a peer that sends a few bytes at a time cannot stretch
        // the wait beyond TimeoutMs.
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            // The buffer is asked before the socket, because one recv may have brought more than
            // one line and poll would not report those bytes again.
            if (auto line = FBuffer.Next()) return line;
            if (FBuffer.Broken()) return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{FFd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
            char bytes[4096];
            const ssize_t n = ::recv(FFd, bytes, sizeof bytes, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Zero bytes mean that the peer has closed the connection.
            if (n <= 0) return std::nullopt;
            FBuffer.Add(std::string_view(bytes, static_cast<std::size_t>(n)));
        }
    }

    int FFd = -1;
    trioline::TLineBuffer FBuffer;
};

// Runs an event on the user-interface thread once the call that noticed it has returned (at once
// when there is no application), so that no handler runs inside a transfer.
void OnUIThread(std::function<void()> Call) {
    // With an application, the call is posted to the thread that app belongs to, even if the
    // caller is already on it. Without one, it runs on the calling thread before this function
    // returns.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        Call();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(Call), Qt::QueuedConnection);
}

// Each value gets a leading blank, so the result can be appended directly to a command word or its
// last argument; an empty list adds nothing.
std::string Numbers(const std::vector<double>& Values) {
    std::string text;
    for (double v : Values) {
        text += ' ';
        text += trioline::Number(v);
    }
    return text;
}

class TTrioPCClient final : public ITrioPC {
public:
    TTrioPCClient() : FAlive(std::make_shared<bool>(true)) {}
    // A posted event holds its own reference to this flag, so it can still read it after the
    // client is gone and then leaves the members alone.
    ~TTrioPCClient() override { *FAlive = false; }

    void SetHostAddress(const std::string& Address) override {
        std::lock_guard lock(FMutex);
        FHost = Address;
    }
    std::string HostAddress() const override {
        std::lock_guard lock(FMutex);
        return FHost;
    }
    bool Open(int32_t PortType, int32_t PortId) override {
        std::lock_guard lock(FMutex);
        if (PortType != 2) return false;
        std::string host;
        const int32_t port = SplitHostPort(FHost, host, PortId);
        // This keeps the caller's PortId, not the port connected to. With host address
        // "trio:3241", Open(2, 3240) connects to 3241 and IsOpen(3240) is then true.
        FPortId = PortId;
        // Opening again, even without success, lets the next loss be reported.
        FLostReported = false;
        return FLink.Connect(host, port);
    }
    bool IsOpen(int32_t PortId) override {
        std::lock_guard lock(FMutex);
        return FLink.IsOpen() && PortId == FPortId;
    }
    void Close() override {
        std::lock_guard lock(FMutex);
        FLink.Close();
    }

    bool SetTable(int32_t Start, int32_t Count, const std::vector<double>& Values) override {
        if (Count < 0 || Count > trioline::MaxValues || Values.size() < static_cast<std::size_t>(Count))
            return false;
        // Values beyond Count are not sent: Start 100, Count 2 and values 1, 2.5, 9 give "SETTABLE
        // 100 1 2.5".
        return Call("SETTABLE " + std::to_string(Start) +
                    Numbers(std::vector<double>(Values.begin(), Values.begin() + Count)));
    }
    bool GetTable(int32_t Start, int32_t Count, std::vector<double>& Values) override {
        if (Count < 0 || Count > trioline::MaxValues) return false;
        trioline::TAnswer a;
        if (!Call("GETTABLE " + std::to_string(Start) + " " + std::to_string(Count), &a)) return false;
        // An answer with too few or too many numbers fails, and Values keeps its former contents.
        if (a.Values.size() != static_cast<std::size_t>(Count)) return false;
        Values = std::move(a.Values);
        return true;
    }
    bool GetVr(int32_t Index, double& Value) override { return One("GETVR " + std::to_string(Index), Value); }
    bool SetVr(int32_t Index, double Value) override {
        return Call("SETVR " + std::to_string(Index) + " " + trioline::Number(Value));
    }
    bool Run(const std::string& Program) override { return Call("RUN " + Program); }
    bool Execute(const std::string& CommandLine) override { return Call("EXECUTE " + CommandLine); }
    bool Stop(const std::string& Program) override {
        if (!PlainName(Program)) return false;
        return Call("STOP " + Program);
    }
    bool Base(const std::vector<int32_t>& Axes) override {
        std::string line = "BASE";
        for (int32_t a : Axes)
            line += " " + std::to_string(a);
        return Call(line);
    }
    bool Cancel(int32_t Mode) override { return Call("CANCEL " + std::to_string(Mode)); }
    bool RapidStop() override { return Call("RAPIDSTOP"); }
    bool MoveAbs(double Target) override { return Call("MOVEABS " + trioline::Number(Target)); }
    bool MoveAbsSP(double Target) override { return Call("MOVEABSSP " + trioline::Number(Target)); }
    bool MoveRelSP(double Distance) override { return Call("MOVERELSP " + trioline::Number(Distance)); }
    bool Datum(int32_t Sequence, int32_t Axis) override {
        return Call("DATUM " + std::to_string(Sequence) + " " + std::to_string(Axis));
    }
    bool Datum(int32_t Sequence) override { return Call("DATUM " + std::to_string(Sequence)); }
    bool MoveRel(int32_t Count, double Distance, int32_t Axis) override {
        // The request has room for one distance and one axis, so any other Count is refused before
        // anything is sent.
        if (Count != 1) return false;
        return Call("MOVEREL " + trioline::Number(Distance) + " " + std::to_string(Axis));
    }
    bool SetAxisVariable(const std::string& Name, int32_t Axis, double Value) override {
        if (!PlainName(Name)) return false;
        return Call("SETAXISVAR " + Name + " " + std::to_string(Axis) + " " + trioline::Number(Value));
    }
    bool GetAxisVariable(const std::string& Name, int32_t Axis, double& Value) override {
        if (!PlainName(Name)) return false;
        return One("GETAXISVAR " + Name + " " + std::to_string(Axis), Value);
    }
    bool SetVariable(const std::string& Name, double Value) override {
        if (!PlainName(Name)) return false;
        return Call("SETVAR " + Name + " " + trioline::Number(Value));
    }
    bool GetVariable(const std::string& Name, double& Value) override {
        if (!PlainName(Name)) return false;
        return One("GETVAR " + Name, Value);
    }
    bool In(int32_t First, int32_t Last, int32_t& Value) override {
        return Bits("IN " + std::to_string(First) + " " + std::to_string(Last), Value);
    }
    bool ReadOp(int32_t First, int32_t Last, int32_t& Value) override {
        return Bits("READOP " + std::to_string(First) + " " + std::to_string(Last), Value);
    }
    bool Op(int32_t Output, int32_t State) override {
        return Call("OP " + std::to_string(Output) + " " + (State != 0 ? "1" : "0"));
    }
    bool Ain(int32_t Channel, double& Value) override { return One("AIN " + std::to_string(Channel), Value); }

private:
    // Names are placed between blanks in the request line, so a blank inside one would shift the
    // arguments after it. Only 1 to 32 ASCII letters, digits and underscores pass.
    static bool PlainName(const std::string& Name) {
        if (Name.empty() || Name.size() > 32) return false;
        for (char c : Name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                return false;
        return true;
    }
    bool One(const std::string& Line, double& Value) {
        trioline::TAnswer a;
        // Exactly one number is required, so a bare "OK" counts as failure and Value is left
        // untouched.
        if (!Call(Line, &a) || a.Values.size() != 1) return false;
        Value = a.Values[0];
        return true;
    }
    bool Bits(const std::string& Line, int32_t& Value) {
        double v = 0;
        // The range is checked first because converting a double that does not fit into int32_t is
        // undefined. The upper limit is the largest int32_t, so a pattern using bit 31 is refused.
        if (!One(Line, v) || v < 0 || v > 2147483647.0) return false;
        Value = static_cast<int32_t>(v);
        return true;
    }
    // One request; a link that breaks or stays silent is lost.
    bool Call(const std::string& Line, trioline::TAnswer* Out = nullptr) {
        // A line break inside the text would make two requests out of one, and every later answer
        // would then belong to the request before.
        if (Line.find('\n') != std::string::npos || Line.find('\r') != std::string::npos) return false;
        bool lost = false;
        trioline::TAnswer a;
        bool ok = false;
        {
            // The lock covers both request and answer, so exchanges from several threads cannot
            // mix. Other members that take the mutex, even HostAddress, wait until the exchange
            // ends.
            std::lock_guard lock(FMutex);
            if (!FLink.IsOpen()) return false;
            const auto answer = FLink.Request(Line);
            // An unreadable answer is treated like silence and closes the link. An "ERR" answer
            // parses well, so that call returns false but the link stays open.
            if (!answer || !trioline::ParseAnswer(*answer, a)) {
                FLink.Close();
                lost = !FLostReported;
                FLostReported = true;
            } else {
                ok = a.Ok;
            }
        }
        // Raised after the lock is released: without an application the handler runs right here,
        // and if it called Open or Close under the lock it would deadlock.
        if (lost) RaiseLost();
        if (ok && Out != nullptr) *Out = std::move(a);
        return ok;
    }
    void RaiseLost() {
        OnUIThread([this, alive = FAlive] {
            if (*alive && OnMessage) OnMessage(this, "Cannot open port");
        });
    }

    mutable std::mutex FMutex;
    std::string FHost = "192.168.0.250";
    int32_t FPortId = 3240;
    bool FLostReported = false;
    TLineLink FLink;
    std::shared_ptr<bool> FAlive;
};

class TTrioLoaderClient final : public ITrioLoader {
public:
    void SetCommLink(const std::string& Link) override { FLink = Link; }
    void SetProjectFile(const std::string& File) override { FProject = File; }
    bool SetOpen(bool Open) override {
        if (!Open) {
            FSocket.Close();
            FLastError = 0;
            // Closing also clears the last error, whatever the operation before it left.
            return true;
        }
        // "ETHERNET:<host>[:port]:23": the simulator serves the loader on its own port.
        std::string address = FLink;
        if (address.starts_with("ETHERNET:")) address.erase(0, 9);
        // The ending must go before SplitHostPort, which takes the text after the last colon as
        // the port. "ETHERNET:trio:3241:23" becomes "trio:3241" and connects to 3241; with the
        // ending left on, it would try port 23.
        if (address.ends_with(":23")) address.resize(address.size() - 3);
        std::string host;
        const int32_t port = SplitHostPort(address, host, 3240);
        const bool ok = FSocket.Connect(host, port);
        FLastError = ok ? 0 : 1;
        return ok;
    }
    bool HaltPrograms() override { return Op("HALT"); }
    bool LoadProject(bool Value) override {
        // A line break in the project name would split the request in two.
        if (FProject.find('\n') != std::string::npos) return Fail();
        return Op(std::string("LOAD ") + (Value ? "1 " : "0 ") + FProject);
    }
    bool CheckProject() override { return Op("CHECK"); }
    bool CompileAll() override { return Op("COMPILE"); }
    bool AutoRun() override { return Op("AUTORUN"); }
    int32_t GetLastError() override { return FLastError; }

private:
    bool Fail() {
        FLastError = 1;
        return false;
    }
    bool Op(const std::string& What) {
        // On a link that is not open, Request returns nothing, so the operation fails with last
        // error 1.
        const auto answer = FSocket.Request("LOADER " + What);
        trioline::TAnswer a;
        if (!answer || !trioline::ParseAnswer(*answer, a)) return Fail();
        if (a.Ok) {
            FLastError = 0;
            return true;
        }
        // The error number is the first word of the text: "ERR 12 halted" sets 12.
        const auto code = trioline::ParseNumber(a.Text.substr(0, a.Text.find(' ')));
        // A missing, unreadable or out-of-range number becomes 1. A failed operation therefore
        // never leaves 0, which GetLastError reserves for success.
        FLastError = code && *code >= 1 && *code < 1e6 ? static_cast<int32_t>(*code) : 1;
        return false;
    }

    std::string FLink, FProject;
    int32_t FLastError = 0;
    TLineLink FSocket;
};

std::function<std::unique_ptr<ITrioLoader>()>& LoaderFactory() {
    // As a local static, the factory is constructed on first use, so it is ready even for a call
    // made while other globals are being initialised.
    static std::function<std::unique_ptr<ITrioLoader>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<ITrioPC> CreateTrioPC() {
    return std::make_unique<TTrioPCClient>();
}

std::unique_ptr<ITrioLoader> CreateTrioLoader() {
    // The factory is looked up at each creation, so replacing it affects later loaders and not
    // those already handed out.
    if (LoaderFactory()) return LoaderFactory()();
    return std::make_unique<TTrioLoaderClient>();
}

void SetTrioLoaderFactory(std::function<std::unique_ptr<ITrioLoader>()> Factory) {
    LoaderFactory() = std::move(Factory);
}

} // namespace dev
