// The TrioPC control (a Trio Motion Coordinator over Ethernet) and the TrioMCLoader control (loading,
// compiling and starting a controller project). Every call answers true on success and false where
// the control would fail; nothing is thrown across them.
//
// No vendor library exists on this platform: the one implementation of each is a client of the Trio
// simulator (peers/trio) in the line protocol of TrioLine.h. The host address may carry ":port"
// (default 3240). A link counts as open only once the simulator's greeting came; a closed socket or a
// request unanswered within 2 s closes the link and raises OnMessage "Cannot open port", delivered on
// the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dev {

using TTrioMessageEvent = std::function<void(void* Sender, const std::string& Message)>;

class ITrioPC {
public:
    virtual ~ITrioPC() = default;

    // ---- Link --------------------------------------------------------------------------------------
    virtual void SetHostAddress(const std::string& Address) = 0;
    virtual std::string HostAddress() const = 0;
    // Port type 2 is Ethernet; PortId the controller's port (3240).
    virtual bool Open(int32_t PortType, int32_t PortId) = 0;
    virtual bool IsOpen(int32_t PortId) = 0;
    virtual void Close() = 0;
    TTrioMessageEvent OnMessage;

    // ---- TABLE memory and variables ----------------------------------------------------------------
    virtual bool SetTable(int32_t Start, int32_t Count, const std::vector<double>& Values) = 0;
    virtual bool GetTable(int32_t Start, int32_t Count, std::vector<double>& Values) = 0;
    virtual bool GetVr(int32_t Index, double& Value) = 0;
    virtual bool SetVr(int32_t Index, double Value) = 0;

    // ---- Programs ----------------------------------------------------------------------------------
    virtual bool Run(const std::string& Program) = 0;
    virtual bool Execute(const std::string& CommandLine) = 0;
    // Halts a program stored on the controller.
    virtual bool Stop(const std::string& Program) = 0;

    // ---- Axes: Base selects the axes the following commands apply to -------------------------------
    virtual bool Base(const std::vector<int32_t>& Axes) = 0;
    virtual bool Cancel(int32_t Mode) = 0;
    virtual bool RapidStop() = 0;
    virtual bool MoveAbs(double Target) = 0;
    virtual bool MoveAbsSP(double Target) = 0;
    virtual bool MoveRelSP(double Distance) = 0;
    virtual bool Datum(int32_t Sequence, int32_t Axis) = 0;
    // The homing sequence on the base axis.
    virtual bool Datum(int32_t Sequence) = 0;
    // A relative move of one axis (Count is the number of axes, 1).
    virtual bool MoveRel(int32_t Count, double Distance, int32_t Axis) = 0;
    virtual bool SetVariable(const std::string& Name, double Value) = 0;
    virtual bool GetVariable(const std::string& Name, double& Value) = 0;
    // A parameter of the given axis, whatever the base.
    virtual bool SetAxisVariable(const std::string& Name, int32_t Axis, double Value) = 0;
    virtual bool GetAxisVariable(const std::string& Name, int32_t Axis, double& Value) = 0;

    // ---- Inputs and outputs: channels First..Last as one bit pattern (bit 0 = First) ---------------
    virtual bool In(int32_t First, int32_t Last, int32_t& Value) = 0;
    virtual bool ReadOp(int32_t First, int32_t Last, int32_t& Value) = 0;
    // Switches one digital output (State 0 off, else on).
    virtual bool Op(int32_t Output, int32_t State) = 0;
    virtual bool Ain(int32_t Channel, double& Value) = 0;
};

class ITrioLoader {
public:
    virtual ~ITrioLoader() = default;
    // "ETHERNET:<address>:23"; the address may carry ":port" of the simulator.
    virtual void SetCommLink(const std::string& Link) = 0;
    virtual void SetProjectFile(const std::string& File) = 0;
    // True connects, false disconnects.
    virtual bool SetOpen(bool Open) = 0;
    virtual bool HaltPrograms() = 0;
    virtual bool LoadProject(bool Value) = 0;
    virtual bool CheckProject() = 0;
    virtual bool CompileAll() = 0;
    virtual bool AutoRun() = 0;
    // 0 when the last operation succeeded.
    virtual int32_t GetLastError() = 0;
};

std::unique_ptr<ITrioPC> CreateTrioPC();
std::unique_ptr<ITrioLoader> CreateTrioLoader();
// Tests may put their own loader in place; an empty factory restores the simulator client.
void SetTrioLoaderFactory(std::function<std::unique_ptr<ITrioLoader>()> Factory);

// The TCP port a host address names (after its last ":"), else Default; the host part in Host.
int32_t SplitHostPort(const std::string& Address, std::string& Host, int32_t Default);

} // namespace dev
