// TTrioThread: the move thread of the Trio Ethernet driver. It owns the TrioPC control, takes up to
// sixteen queued moves, arcs and feed changes at a time, writes them as rows into the controller's
// TABLE from cell 1000 + the write index (cell 999), checks them by reading them back, and polls the
// position cells 110..113 every 100 ms. Every call into the control, from either thread, is made under
// the table lock; the queue has a lock of its own.
#pragma once

#include "platform/app/Thread.h"
#include "platform/devices/TrioPC.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum TAxisMoveType : int32_t { axXY, axXZ, axYZ, axLinear, axNone };

// The largest number of queue entries written in one batch.
inline constexpr int32_t MAXMOVEHEAP = 16;
inline constexpr int32_t TrioEthernetPort = 3240;

// TABLE cells of the move area.
inline constexpr int32_t TrioReadIndexCell = 998;
inline constexpr int32_t TrioWriteIndexCell = 999;
inline constexpr int32_t TrioMoveAreaCell = 1000;
inline constexpr int32_t TrioWrapIndex = 500000;

// A queue entry writes its TABLE row.
class TTrioQueueEntry {
public:
    virtual ~TTrioQueueEntry() = default;
    virtual void AppendRow(std::vector<double>& Row) const = 0;
    virtual bool IsMotion() const { return true; }
};

class TMove : public TTrioQueueEntry {
public:
    float x = 0, y = 0, z = 0, iv = 0;
    void AppendRow(std::vector<double>& Row) const override;
};

class TRapidMove : public TTrioQueueEntry {
public:
    float x = 0, y = 0, z = 0, iv = 0;
    void AppendRow(std::vector<double>& Row) const override;
};

class TArc : public TTrioQueueEntry {
public:
    int32_t end1 = 0, end2 = 0, centre1 = 0, centre2 = 0, direction = 0;
    TAxisMoveType axisType = axXY;
    void AppendRow(std::vector<double>& Row) const override;
};

class TNewSpeed : public TTrioQueueEntry {
public:
    float newSpeed = 0;
    void AppendRow(std::vector<double>& Row) const override;
    bool IsMotion() const override { return false; }
};

class TTrioThread : public vcl::TThread {
public:
    explicit TTrioThread(bool CreateSuspended);
    ~TTrioThread() override;

    bool openTrio(const std::string& Host);
    void closeTrio();
    bool IsOpen();
    void addMove(int32_t x, int32_t y, int32_t z, int32_t iv);
    void addRapidMove(int32_t x, int32_t y, int32_t z, int32_t iv);
    // End and centre absolute in the plane's two axes; queued relative to the last end point.
    void addArc(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2, int32_t direction,
                TAxisMoveType axisType);
    void addNewSpeed(float newSpeed);
    // Empties the queue and both indexes (a stop); under the table lock, so no batch follows it.
    void purgeMoves();
    // TABLE cell as a double; 9e9 without a control, 0 when the read fails.
    double ReadComms(int32_t index);
    // Runs Call with the control under the table lock; false without a control.
    bool WithControl(const std::function<bool(dev::ITrioPC& Control)>& Call);
    dev::ITrioPC* Control() const { return FaxPC.get(); }
    size_t QueueLength() const;

    std::atomic<bool> canMove{true};
    std::atomic<int32_t> posX{0}, posY{0}, posZ{0}, posIV{0};
    int32_t LastX = 0, LastY = 0, LastZ = 0, LastIV = 0;
    // Raised on the user-interface thread when the read-back keeps failing (the link is then closed).
    std::function<void()> OnLinkLost;
    // Read-backs of one batch before the link counts as lost.
    static constexpr int MaxWriteAttempts = 3;

protected:
    void Execute() override;

private:
    void PollPosition();
    void WriteBatch();
    void Wrap(int32_t Index);
    // Waits, polling every 100 ms, until Done holds, the link closes or the thread is asked to stop.
    bool WaitForCells(const std::function<bool()>& Done);
    void Append(std::unique_ptr<TTrioQueueEntry> Entry);

    std::unique_ptr<dev::ITrioPC> FaxPC;
    std::recursive_mutex usingTable;
    mutable std::mutex FQueueLock;
    std::deque<std::unique_ptr<TTrioQueueEntry>> moves;
    std::atomic<bool> purged{false};
    int64_t FRowsWritten = 0; // motion rows written since the last purge (under the table lock)
    uint64_t FLastPoll = 0;
};
