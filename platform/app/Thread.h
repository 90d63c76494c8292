// TThread, a worker thread with the VCL class's life cycle (created suspended, Resume, Suspend,
// Terminate, WaitFor, Synchronize), and TMultiReadExclusiveWriteSynchronizer, the shared lock of the
// protocol threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vcl {

struct TSyncCall;

enum TThreadPriority : int32_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A thread that runs Execute once. Rules:
// - Created suspended, it starts on the first Resume; otherwise it starts at once.
// - Suspend asks the body to stop at its next safe point (SafePoint, or Synchronize) and returns once it
//   stands there (at once before the start, after the end, or when called by the body itself, which
//   then parks inside the call). Resume lets it go on; Suspend and Resume do not nest.
// - Terminate only sets Terminated; the body looks at it. WaitFor waits until Execute has returned and
//   answers ReturnValue; on the user-interface thread it keeps delivering posted messages meanwhile, so a
//   body inside Synchronize finishes. The destructor terminates, resumes and waits.
// - Priority is best effort: raising it needs rights the process may not have, and then nothing changes.
// - OnTerminate runs on the user-interface thread once Execute has returned (posted; dropped when the
//   thread object is gone by then).
// Subclasses must call WaitFor (or Terminate and WaitFor) in their own destructor when Execute uses
// their members: the base destructor runs after theirs.
class TThread {
public:
    explicit TThread(bool CreateSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Suspend();
    void Terminate();
    uint32_t WaitFor();

    bool Terminated() const;
    bool Suspended() const;
    bool Finished() const;
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority Value);

    int32_t ReturnValue = 0;
    std::function<void(void* Sender)> OnTerminate;

protected:
    virtual void Execute() = 0;
    // Runs Method on the user-interface thread and returns when it has run (directly when called there).
    // A safe point for Suspend. Skipped once Terminated is set while no user-interface thread can answer.
    void Synchronize(const std::function<void()>& Method);
    // A place where the body may be parked by Suspend; answers Terminated.
    bool SafePoint();

private:
    void Start();
    void Run();
    void ApplyPriority();
    // Runs the method a Synchronize call handed over, if any (user-interface thread).
    void RunPendingSync();
    // Waits (FMutex held by lock) until done, running what the body hands over meanwhile.
    void WaitAnswering(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::thread FThread;
    bool FStarted = false, FFinished = false, FTerminated = false;
    bool FSuspendWanted = false, FParked = false;
    TThreadPriority FPriority = tpNormal;
    int FNativeId = 0;          // the kernel's thread id, for priorities
    TSyncCall* FSync = nullptr; // the Synchronize call waiting for the user-interface thread
    uintptr_t FHandle = 0;
};

// Many readers or one writer. The writer may take the write side again and the read side too (both
// nest); a reader may take the read side again. Taking the write side while holding only the read side
// waits for the other readers to leave; two threads doing that at once would wait for each other, so
// the protocol threads never do. Writers are preferred over new readers.
class TMultiReadExclusiveWriteSynchronizer {
public:
    void BeginRead();
    void EndRead();
    // True when no other writer held the lock since the call began.
    bool BeginWrite();
    void EndWrite();

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::map<std::thread::id, int> FReaders; // read depth by thread
    std::thread::id FWriter;
    int FWriteDepth = 0;
    int FWritersWaiting = 0;
    uint64_t FWriteCount = 0; // write sections entered so far
};

} // namespace vcl
