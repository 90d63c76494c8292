#include "platform/app/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QVariant>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Messages wait in a queue of our own rather than as Qt posted events: Qt does not deliver posted
// events inside an event loop nested in a posted event's handler, but a handler here may wait
// (Delay, CheckForEscape) for the next message a protocol thread posts. Each post also posts a Qt
// wake-up that drains the queue from the main loop; the waits drain it themselves.

namespace vcl {
namespace {

// A SendMessage from another thread, waiting for its answer.
struct SendWait {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    LRESULT result = 0;

    void Answer(LRESULT value) {
        std::lock_guard lock(mutex);
        result = value;
        answered = true;
        done.notify_all();
    }
};

struct Queued {
    HWND handle;
    TMessage message;
    std::shared_ptr<SendWait> send;
};

// Handlers are held by shared_ptr so that a handler that frees its own handle (or one freed from
// another thread while it runs) stays alive until its call returns.
struct MessageState {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<TWndMethod>> handlers;
    HWND next = 1;
    std::deque<Queued> queue;
    bool cleanupRegistered = false;
    std::map<uintptr_t, std::shared_ptr<TMessageHook>> hooks; // in the order they were added
    uintptr_t nextHook = 1;
};

MessageState& State() {
    static MessageState* const own = new MessageState; // never freed: see ProcessWideState
    return *static_cast<MessageState*>(ProcessWideState("cutvane.messageState", own));
}

// Adds an entry under the next number of its kind.
template <class Map, class Value> uintptr_t Register(Map& map, uintptr_t& next, Value value) {
    MessageState& s = State();
    std::lock_guard lock(s.mutex);
    const uintptr_t id = next++;
    map.emplace(id, std::make_shared<Value>(std::move(value)));
    return id;
}

// Takes an entry out; what it holds (and what that captured) is destroyed by the caller, outside
// the lock. Null when there is no such entry.
template <class Map> typename Map::mapped_type TakeOut(Map& map, uintptr_t id) {
    MessageState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = map.find(id);
    if (it == map.end()) return nullptr;
    typename Map::mapped_type taken = std::move(it->second);
    map.erase(it);
    return taken;
}

// True when a hook took the message.
bool Hooked(HWND handle, TMessage& message) {
    std::vector<std::shared_ptr<TMessageHook>> hooks;
    {
        MessageState& s = State();
        std::lock_guard lock(s.mutex);
        for (auto& h : s.hooks)
            hooks.push_back(h.second);
    }
    bool handled = false;
    for (auto& h : hooks) {
        if (*h) (*h)(handle, message, handled);
        if (handled) return true;
    }
    return false;
}

std::shared_ptr<TWndMethod> FindHandler(HWND handle) {
    MessageState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.handlers.find(handle);
    return it == s.handlers.end() ? nullptr : it->second;
}

LRESULT Deliver(HWND handle, TMessage message) {
    std::shared_ptr<TWndMethod> handler = FindHandler(handle);
    if (!handler || !*handler) return 0;
    (*handler)(message);
    return message.Result;
}

// When the application object goes, nobody will deliver the queue: drop it and release senders.
void DropQueueAtShutdown() {
    std::deque<Queued> dropped;
    {
        MessageState& s = State();
        std::lock_guard lock(s.mutex);
        dropped.swap(s.queue);
        s.cleanupRegistered = false;
    }
    for (Queued& q : dropped)
        if (q.send) q.send->Answer(0);
}

bool Enqueue(Queued item) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    {
        MessageState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.handlers.find(item.handle) == s.handlers.end()) return false;
        s.queue.push_back(std::move(item));
        if (!s.cleanupRegistered) {
            qAddPostRoutine(DropQueueAtShutdown);
            s.cleanupRegistered = true;
        }
    }
    QMetaObject::invokeMethod(
        app, [] { DispatchPostedMessages(); }, Qt::QueuedConnection);
    return true;
}

} // namespace

void* ProcessWideState(const char* key, void* own) {
    static std::mutex findMutex;
    static std::unordered_map<std::string, std::pair<QCoreApplication*, void*>> found;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return own;
    std::lock_guard lock(findMutex);
    auto& entry = found[key];
    if (entry.first != app) {
        const QVariant v = app->property(key);
        entry.second = v.isValid() ? reinterpret_cast<void*>(v.value<quintptr>()) : own;
        if (!v.isValid()) app->setProperty(key, QVariant::fromValue(reinterpret_cast<quintptr>(own)));
        entry.first = app;
    }
    return entry.second;
}

HWND AllocateHWnd(TWndMethod handler) {
    MessageState& s = State();
    return Register(s.handlers, s.next, std::move(handler));
}

void DeallocateHWnd(HWND handle) {
    TakeOut(State().handlers, handle);
}

bool IsWindow(HWND handle) {
    return FindHandler(handle) != nullptr;
}

bool IsUIThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void DispatchPostedMessages() {
    if (QCoreApplication::instance() == nullptr || !IsUIThread()) return;
    // One message at a time, so that a handler that dispatches again (nested) continues the queue in
    // order instead of seeing messages twice.
    for (;;) {
        Queued item;
        {
            MessageState& s = State();
            std::lock_guard lock(s.mutex);
            if (s.queue.empty()) return;
            item = std::move(s.queue.front());
            s.queue.pop_front();
        }
        if (Hooked(item.handle, item.message)) {
            if (item.send) item.send->Answer(0);
            continue;
        }
        const LRESULT result = Deliver(item.handle, item.message);
        if (item.send) item.send->Answer(result);
    }
}

int AddMessageHook(TMessageHook hook) {
    MessageState& s = State();
    return int(Register(s.hooks, s.nextHook, std::move(hook)));
}

void RemoveMessageHook(int id) {
    TakeOut(State().hooks, uintptr_t(id));
}

bool PostMessage(HWND handle, UINT msg, WPARAM wparam, LPARAM lparam) {
    return Enqueue(Queued{handle, TMessage{msg, wparam, lparam, 0}, nullptr});
}

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(handle)) return 0;
    if (IsUIThread()) return Deliver(handle, TMessage{msg, wparam, lparam, 0});
    auto wait = std::make_shared<SendWait>();
    if (!Enqueue(Queued{handle, TMessage{msg, wparam, lparam, 0}, wait})) return 0;
    std::unique_lock lock(wait->mutex);
    wait->done.wait(lock, [&] { return wait->answered; });
    return wait->result;
}

} // namespace vcl
