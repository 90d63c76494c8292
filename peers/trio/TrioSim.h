// TrioSim: a simulated Trio Motion Coordinator over the shared controller model. It serves the TrioPC
// and TrioMCLoader line protocol (platform/devices/TrioLine.h) on a loopback TCP port and the
// controller's RS232 command line on a pseudo-terminal, and runs the controller program the Trio
// drivers expect: TABLE cells 0..255 are the comms locations, rows from cell 1000 + cell 998 up to
// cell 999 are consumed as moves, completed moves are counted in cell 200, positions go to 110..113,
// changed locations are announced one at a time in 108, and 100 becomes 7 a set time after the
// program "MAIN" is run.
#pragma once

#include "peers/controller/ControllerModel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace win {
class TPseudoTerminal;
}

namespace peers {

struct TTrioSimConfig {
    double Version = 12;          // VR 0 of the program on the controller; 0 for a blank controller
    bool ProgramRunning = true;   // the program runs at start (cell 100 is 7)
    uint32_t StartDelayMs = 1000; // program-clock time from "MAIN" started to cell 100 = 7
    int TableSize = 501112;       // cells
    // The system values "CONTROL", "VERSION" and "SERIAL_NUMBER".
    double ControlType = 464, FirmwareVersion = 2.0267, SerialNumber = 10423;
};

class TrioSim {
public:
    static constexpr int TrioPort = 3240;

    explicit TrioSim(ControllerModel& Model, TTrioSimConfig Config = {});
    ~TrioSim();
    TrioSim(const TrioSim&) = delete;
    TrioSim& operator=(const TrioSim&) = delete;

    // Serves the line protocol on 127.0.0.1:Port (0: an ephemeral port); false when it cannot listen.
    bool Listen(int Port = 0);
    int Port() const { return FPort; }
    // Serves the RS232 command line on the controller end of a pseudo-terminal.
    bool StartSerial(win::TPseudoTerminal& Line);
    // Ends every connection and thread.
    void Stop();

    // ---- The controller's memory ------------------------------------------------------------------
    double Table(int Cell) const;
    void SetTable(int Cell, double Value);
    double VR(int Index) const;
    void SetVR(int Index, double Value);
    double AxisParameter(int Axis, const std::string& Name) const;
    void SetAxisParameter(int Axis, const std::string& Name, double Value);
    int BaseAxis() const;
    bool ProgramStarted() const; // cell 100 is 7
    // Moves taken from the TABLE so far (motion rows), and feed changes.
    int RowsExecuted() const;
    std::vector<std::string> Log() const; // requests received, oldest first
    void ClearLog();

    // ---- The machine around the controller ----------------------------------------------------------
    // "MSPEEDF" of Axis follows the spindle's drive ("DAC" of axis 0) on the line Slope * DAC +
    // Intercept; without a line (ClearSpindle, the default) every axis reads a still spindle.
    void SetSpindleLine(int Axis, double Slope, double Intercept);
    void ClearSpindle();
    // The value "AIN" answers for a channel (0..1 and 32..33; a quarter of the channel number until set).
    void SetAnalogue(int Channel, double Value);
    // The program "COUNTMARKERPULSE" is running: it adds one marker pulse to TABLE 123 every 100 ms of
    // the program clock (cleared when it starts).
    bool MarkerCountRunning() const;

    // ---- Loader -----------------------------------------------------------------------------------
    int LoaderPasses() const;              // AUTORUN calls
    void SetLoaderErrorPasses(int Passes); // that many passes end with an error
    void SetLoadFailures(int Count);       // that many LoadProject calls fail

    // ---- Faults -----------------------------------------------------------------------------------
    void DropLinks();                       // every open connection is closed
    void SetSilent(bool On);                // requests get no answer, new links no greeting
    void CorruptReadBacks(int Count);       // that many reads of the move area come back altered
    void SetConsumption(int CellsPer100ms); // below 0 (default) as fast as the buffer takes moves
    void SetRefuseConnections(bool On);
    // The answers of the command line and of the Ethernet link go out in pieces of that many bytes,
    // a short pause between them (0, the default: each answer whole).
    void SetSerialPieces(int Bytes);

private:
    struct TClient {
        int Fd = -1;
        std::thread Thread;
    };
    void AcceptLoop();
    void Serve(int Fd);
    void ProgramLoop();
    void SerialLoop();
    std::string Answer(const std::string& Line);
    std::string AnswerLoader(const std::string& Rest);
    std::string SerialAnswer(const std::string& Line);
    // Under FMutex.
    double CellLocked(int Cell) const;
    void SetCellLocked(int Cell, double Value, bool Host);
    void ConsumeLocked();
    void ProgramTickLocked(uint64_t Now);
    void StartProgramLocked(uint64_t Now);
    // A parameter of the axes given: Value set writes it, else the answer carries it.
    std::string VariableLocked(const std::string& Name, const std::vector<int>& Axes,
                               const std::optional<double>& Value);

    ControllerModel& FModel;
    TTrioSimConfig FConfig;
    mutable std::mutex FMutex;
    std::vector<double> FTable; // cells 256 and above (0..255 are the model's)
    std::map<int, double> FVRs; // above the model's 20
    std::array<std::map<std::string, double>, 4> FAxisParams;
    std::vector<int> FBase{0};
    std::vector<std::string> FLog;
    bool FStarting = false;
    uint64_t FStartDue = 0, FLastTick = 0, FLastSlowConsume = 0, FCloseDue = 0;
    bool FClosing = false;
    int64_t FIssued = 0;
    uint64_t FDoneSeen = 0;
    bool FHoming = false;
    int FRows = 0;
    std::array<int32_t, 4> FLastTarget{};
    std::deque<int> FEvents;
    std::optional<std::array<double, 3>> FSpindle; // axis, slope, intercept
    std::map<int, double> FAnalogues;
    bool FMarkerCount = false;
    uint64_t FLastMarker = 0;
    int FLoaderPasses = 0, FLoaderErrorPasses = 0, FLoadFailures = 0;
    int FCorrupt = 0, FConsumption = -1;
    std::atomic<bool> FSilent{false}, FRefuse{false}, FStop{false};
    std::atomic<int> FSerialPieces{0};

    int FListenFd = -1, FPort = 0;
    std::thread FAcceptThread, FProgramThread, FSerialThread;
    std::mutex FClientsMutex;
    std::vector<TClient> FClients;
    win::TPseudoTerminal* FLine = nullptr;
};

} // namespace peers
