// Dynamic data exchange between programs of one user: a server registers a service name and answers
// conversations (connect, request, advise loops, poke) through one callback on the user-interface
// thread; a client connects to a service and a topic and runs transactions. Each registered service
// listens on a local socket in the private runtime folder; only peers of the same user are served.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The transactions a server's callback answers, with their exchange meanings.
enum class TDdeXType : uint8_t {
    Connect,        // a client asks for the service and topic: answer Ok to accept
    WildConnect,    // service or topic (or both) empty: answer the pairs served
    ConnectConfirm, // the conversation Conv is open
    Request,        // the client reads Item: answer Data
    AdvReq,         // an advise loop on Item wants the current value (after PostAdvise): answer Data
    AdvStart,       // the client opens an advise loop on Item: answer Ok to accept
    AdvStop,        // the client closes its advise loop on Item: answer Ok
    Poke,           // the client writes Data into Item: answer Ok (acknowledged) or not processed
    Disconnect,     // the conversation Conv has ended
};

// The error codes of service registration, as the exchange library numbers them.
inline constexpr int32_t DdeNoError = 0;
inline constexpr int32_t DdeNotInitialized = 16387;
inline constexpr int32_t DdeDllUsage = 16388;
inline constexpr int32_t DdeInvalidParameter = 16390;

// The clipboard format of plain 8-bit text.
inline constexpr uint32_t DdeTextFormat = 1;

struct TDdeServiceTopic {
    std::string Service, Topic;
    bool operator==(const TDdeServiceTopic&) const = default;
};

struct TDdeCall {
    TDdeXType Type = TDdeXType::Connect;
    uint32_t Conv = 0; // the conversation, numbered from 1 by the server
    std::string Service, Topic, Item;
    uint32_t Format = DdeTextFormat;
    std::string Data; // the poked bytes
};

struct TDdeAnswer {
    bool Ok = false;
    std::optional<std::string> Data;     // Request and AdvReq: the value; none: not served
    std::vector<TDdeServiceTopic> Pairs; // WildConnect
};

// One frame of the wire: a kind and a list of byte strings. Frames are at most MaxDdeFrame bytes.
inline constexpr uint32_t MaxDdeFrame = 64 * 1024;
// Program-clock milliseconds within which a frame the server has begun to receive must end; a
// conversation whose frame stops half-way is dropped.
inline constexpr uint32_t DdeFrameTimeoutMs = 5000;
struct TDdeFrame {
    uint8_t Kind = 0;
    std::vector<std::string> Fields;
};
// Reads one frame from the front of Bytes: its length with Frame filled once it is whole, 0 while
// more bytes are due, -1 when the bytes are no frame (wrong mark, too long, fields that do not fit).
int64_t DecodeDdeFrame(std::string_view Bytes, TDdeFrame& Frame);
// The bytes of a frame; empty when it would be longer than MaxDdeFrame.
std::string EncodeDdeFrame(const TDdeFrame& Frame);
// The socket path of a service (names compare without regard to case); "" without a runtime folder.
std::string DdeServiceSocketPath(const std::string& Service);

class TDdeServer {
public:
    using TCallback = std::function<TDdeAnswer(const TDdeCall& Call)>;

    explicit TDdeServer(TCallback Callback);
    ~TDdeServer();
    TDdeServer(const TDdeServer&) = delete;
    TDdeServer& operator=(const TDdeServer&) = delete;

    // Initialisation: false (LastError DdeNotInitialized) when there is no private runtime folder.
    bool Initialize();
    // The instance number (non-zero once initialised).
    uint32_t Instance() const;
    // Registers the service name: DdeNoError, DdeNotInitialized before Initialize, DdeInvalidParameter
    // for an empty name, DdeDllUsage when a live server of this user already holds the name.
    int32_t RegisterService(const std::string& Service);
    // Unregisters the name; open conversations go on.
    void UnregisterService();
    bool Registered() const;
    int32_t LastError() const;
    // Every advise loop on Topic and Item (compared without regard to case) asks the callback for
    // the value (AdvReq) and sends it to its client.
    void PostAdvise(const std::string& Topic, const std::string& Item);
    // Open conversations.
    int32_t ConversationCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class TDdeClient {
public:
    TDdeClient();
    ~TDdeClient();
    TDdeClient(const TDdeClient&) = delete;
    TDdeClient& operator=(const TDdeClient&) = delete;

    // Waits of the transactions (milliseconds); the events of this thread are processed meanwhile,
    // so a server of the same program answers.
    int32_t TimeoutMs = 5000;

    // Opens a conversation; false when no server of this user offers the service or it refused.
    bool Connect(const std::string& Service, const std::string& Topic);
    // The service and topic pairs the servers offer; an empty service asks every registered one.
    std::vector<TDdeServiceTopic> WildConnect(const std::string& Service, const std::string& Topic);
    bool Connected() const;
    void Disconnect();
    // The item's value; none when the server does not serve it or the conversation ended.
    std::optional<std::string> Request(const std::string& Item, uint32_t Format = DdeTextFormat);
    bool StartAdvise(const std::string& Item, uint32_t Format = DdeTextFormat);
    bool StopAdvise(const std::string& Item);
    // True when the server acknowledged the poke.
    bool Poke(const std::string& Item, const std::string& Data, uint32_t Format = DdeTextFormat);
    // Runs this thread's events for up to Ms milliseconds, delivering advise data that arrives.
    void ProcessFor(int32_t Ms);

    // Raised for each value an advise loop delivers.
    std::function<void(void* Sender, const std::string& Topic, const std::string& Item,
                       const std::string& Data)>
        OnAdvise;
    // Raised when the server ends the conversation.
    std::function<void(void* Sender)> OnDisconnect;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace win
