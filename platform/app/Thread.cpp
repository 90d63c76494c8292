/*
 * Runs a thread body whose suspension is cooperative, and provides a re-entrant lock for many
 * readers or one writer. Thread state sits under FMutex, and waiters sleep on FChanged until a
 * flag changes. Synchronize leaves a call record in FSync and posts a message; the user-interface
 * thread runs it from that message or while it waits in WaitFor or Suspend. The end of the body is
 * posted to the same handle, which leads to OnTerminate. The lock class keeps a depth per reading
 * thread and one for the writer.
 */
#include "platform/app/Thread.h"

#include "platform/app/Messages.h"

#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace vcl {
namespace {

constexpr UINT kRunSynchronized = WM_USER;
constexpr UINT kTerminated = WM_USER + 1;

// The table is indexed by the enumerator's value, so its order must follow the enum: 0 gives nice
// 19, the weakest, and 6 gives -20, the strongest.
int NiceOf(TThreadPriority p) {
    static constexpr int nice[] = {19, 10, 5, 0, -5, -10, -20};
    return nice[static_cast<int>(p)];
}

} // namespace

// ---- TThread ---------------------------------------------------------------------------------------

// What a Synchronize call hands to the user-interface thread; it lives on the calling thread's stack.
struct TSyncCall {
    const std::function<void()>* Method = nullptr;
    bool Done = false;
};

TThread::TThread(bool CreateSuspended) {
    FHandle = AllocateHWnd([this](TMessage& message) {
        if (message.Msg == kRunSynchronized) {
            RunPendingSync();
        } else if (message.Msg == kTerminated && OnTerminate) {
            OnTerminate(this);
        }
    });
    if (!CreateSuspended) Start();
}

// The order matters. Clearing the suspend request wakes a parked body, and WaitFor answers its
// Synchronize calls, which a bare join on the user-interface thread would leave blocked. Joining
// before the handle is freed lets Run finish its last post.
TThread::~TThread() {
    Terminate();
    {
        std::lock_guard lock(FMutex);
        FSuspendWanted = false;
    }
    FChanged.notify_all();
    WaitFor();
    if (FThread.joinable()) FThread.join();
    DeallocateHWnd(FHandle);
}

void TThread::Start() {
    std::lock_guard lock(FMutex);
    if (FStarted) return;
    FStarted = true;
    // The new thread's first step in Run takes FMutex, so it cannot go on before FThread is
    // assigned.
    FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
    {
        std::lock_guard lock(FMutex);
        FNativeId = static_cast<int>(gettid());
    }
    ApplyPriority();
    Execute();
    {
        std::lock_guard lock(FMutex);
        // Set before the post, so OnTerminate already finds Finished() true.
        FFinished = true;
        FParked = false;
    }
    FChanged.notify_all();
    PostMessage(FHandle, kTerminated);
}

void TThread::Resume() {
    bool start = false;
    {
        std::lock_guard lock(FMutex);
        FSuspendWanted = false;
        start = !FStarted;
    }
    FChanged.notify_all();
    // Called after the lock is released because Start takes the same non-recursive mutex; Start
    // checks FStarted again.
    if (start) Start();
}

void TThread::Suspend() {
    std::unique_lock lock(FMutex);
    if (!FStarted || FFinished) return;
    // This is only a request: the body parks at its next SafePoint, which Synchronize also passes
    // on its way out.
    FSuspendWanted = true;
    if (FThread.get_id() == std::this_thread::get_id()) {
        FParked = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FSuspendWanted; });
        FParked = false;
        return;
    }
    // The body may sit in Synchronize waiting for this thread: keep answering it.
    WaitAnswering(lock, [this] { return FParked || FFinished || !FSuspendWanted; });
}

void TThread::Terminate() {
    {
        std::lock_guard lock(FMutex);
        FTerminated = true;
    }
    FChanged.notify_all();
}

uint32_t TThread::WaitFor() {
    std::unique_lock lock(FMutex);
    if (!FStarted) return static_cast<uint32_t>(ReturnValue);
    // A body waiting for its own end would never return, so it gets the present ReturnValue.
    if (FThread.get_id() == std::this_thread::get_id()) return static_cast<uint32_t>(ReturnValue);
    WaitAnswering(lock, [this] { return FFinished; });
    return static_cast<uint32_t>(ReturnValue);
}

bool TThread::Terminated() const {
    std::lock_guard lock(FMutex);
    return FTerminated;
}

bool TThread::Suspended() const {
    std::lock_guard lock(FMutex);
    return !FStarted || FParked;
}

bool TThread::Finished() const {
    std::lock_guard lock(FMutex);
    return FFinished;
}

TThreadPriority TThread::Priority() const {
    std::lock_guard lock(FMutex);
    return FPriority;
}

void TThread::SetPriority(TThreadPriority Value) {
    {
        std::lock_guard lock(FMutex);
        FPriority = Value;
    }
    ApplyPriority();
}

void TThread::ApplyPriority() {
    int id = 0;
    TThreadPriority priority = tpNormal;
    {
        std::lock_guard lock(FMutex);
        // The id is 0 until Run has stored it; a priority set earlier is kept and applied when the
        // thread starts.
        id = FNativeId;
        priority = FPriority;
    }
    // Linux keeps a nice value per thread; a raise without the right fails and is left at that.
    if (id != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(id), NiceOf(priority));
}

bool TThread::SafePoint() {
    std::unique_lock lock(FMutex);
    if (FSuspendWanted) {
        FParked = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FSuspendWanted; });
        FParked = false;
    }
    return FTerminated;
}

void TThread::Synchronize(const std::function<void()>& Method) {
    if (IsUIThread()) {
        Method();
        return;
    }
    TSyncCall call;
    call.Method = &Method;
    std::unique_lock lock(FMutex);
    // Stored before posting, otherwise the message could be handled while FSync is still null and
    // this thread would wait for good.
    FSync = &call;
    lock.unlock();
    if (!PostMessage(FHandle, kRunSynchronized)) {
        // No user-interface thread will answer (the application is going).
        lock.lock();
        FSync = nullptr;
        return;
    }
    lock.lock();
    FChanged.wait(lock, [&] { return call.Done; });
    lock.unlock();
    SafePoint();
}

void TThread::WaitAnswering(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    while (!done()) {
        if (FSync != nullptr && IsUIThread()) {
            lock.unlock();
            RunPendingSync();
            lock.lock();
            continue;
        }
        // The wait is timed because Synchronize sets FSync without notifying FChanged; a new call
        // is noticed within about 5 ms.
        FChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void TThread::RunPendingSync() {
    TSyncCall* call = nullptr;
    {
        std::lock_guard lock(FMutex);
        call = FSync;
        // Taking the record out makes the method run once: if a waiting thread has answered it,
        // the message still queued finds null and does nothing.
        FSync = nullptr;
    }
    if (call == nullptr) return;
    (*call->Method)();
    {
        std::lock_guard lock(FMutex);
        // Once Done is set and the lock released, the caller may return and its stack record
        // vanish, so call must not be touched afterwards.
        call->Done = true;
    }
    FChanged.notify_all();
}

// ---- TMultiReadExclusiveWriteSynchronizer ----------------------------------------------------------

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    auto it = FReaders.find(me);
    if (FWriteDepth > 0 && FWriter == me) {
        ++FReaders[me];
        return;
    }
    // A thread already reading gets in even while a writer waits; that writer is waiting for it to
    // leave, so blocking here would deadlock both.
    if (it != FReaders.end()) {
        ++it->second;
        return;
    }
    // New readers also hold back for waiting writers, so a steady stream of them cannot keep a
    // writer out.
    FChanged.wait(lock, [this] { return FWriteDepth == 0 && FWritersWaiting == 0; });
    FReaders[me] = 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard lock(FMutex);
        auto it = FReaders.find(me);
        if (it == FReaders.end()) return;
        if (--it->second > 0) return;
        FReaders.erase(it);
    }
    FChanged.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    if (FWriteDepth > 0 && FWriter == me) {
        ++FWriteDepth;
        return true;
    }
    const uint64_t before = FWriteCount;
    ++FWritersWaiting;
    FChanged.wait(lock, [&] {
        if (FWriteDepth > 0) return false;
        const size_t own = FReaders.count(me);
        // The caller's own read entry does not count against it: own is 0 or 1, and the sizes
        // match only when no other thread reads.
        return FReaders.size() == own;
    });
    --FWritersWaiting;
    FWriter = me;
    FWriteDepth = 1;
    // True means nobody else wrote during the wait. With a count of 5 before, direct entry makes
    // it 6 and gives true; one writer in between makes it 7 and gives false, so data read earlier
    // may be stale.
    return ++FWriteCount == before + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    {
        std::lock_guard lock(FMutex);
        if (FWriteDepth == 0 || FWriter != std::this_thread::get_id()) return;
        if (--FWriteDepth > 0) return;
        FWriter = std::thread::id();
    }
    FChanged.notify_all();
}

} // namespace vcl
