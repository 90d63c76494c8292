#include "platform/app/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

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
};

MessageState& State() {
    static MessageState state;
    return state;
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

HWND AllocateHWnd(TWndMethod handler) {
    MessageState& s = State();
    std::lock_guard lock(s.mutex);
    HWND handle = s.next++;
    s.handlers.emplace(handle, std::make_shared<TWndMethod>(std::move(handler)));
    return handle;
}

void DeallocateHWnd(HWND handle) {
    std::shared_ptr<TWndMethod> released;
    {
        MessageState& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.handlers.find(handle);
        if (it == s.handlers.end()) return;
        released = std::move(it->second);
        s.handlers.erase(it);
    }
    // The handler (and what it captured) is destroyed here, outside the lock.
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
        const LRESULT result = Deliver(item.handle, item.message);
        if (item.send) item.send->Answer(result);
    }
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
