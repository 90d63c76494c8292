// Starting programs with an argument list and a working folder (never a shell string), keeping the
// child's handle, and opening files with the desktop's handler (xdg-open). Tests swap the launcher
// for a recording one (RecordingLauncher.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win {

// What to start: the program file, its arguments one by one, and the folder it starts in ("" for
// the caller's).
struct TStartRequest {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string WorkingFolder;
};

// A child this process started. Only our own children are ever closed or terminated, so a reused
// process id can never hit a stranger. The child keeps running when the handle goes.
class TChildProcess {
public:
    virtual ~TChildProcess() = default;
    virtual int64_t Id() const = 0;
    virtual bool Running() = 0;
    // The exit code once it has ended; -1 while it runs or when it was killed by a signal.
    virtual int32_t ExitCode() = 0;
    // Asks the child to end (SIGTERM, the close message of a desktop program).
    virtual void Close() = 0;
    // Ends it at once (SIGKILL).
    virtual void Terminate() = 0;
    // Waits up to Milliseconds for the end; true when it has ended.
    virtual bool WaitForExit(int32_t Milliseconds) = 0;
};

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // The started child, or nullptr when the program could not be started.
    virtual std::unique_ptr<TChildProcess> Start(const TStartRequest& Request) = 0;
    // Hands one file (or address) to the desktop's handler for its kind; false when that failed.
    virtual bool Open(const std::string& FileOrUrl, const std::string& WorkingFolder) = 0;
};

// Through the installed launcher (the real one unless a test installed its own).
std::unique_ptr<TChildProcess> StartProcess(const TStartRequest& Request);
bool ShellOpen(const std::string& FileOrUrl, const std::string& WorkingFolder = "");

// Installs a launcher (not owned; nullptr puts the real one back) and answers the previous one.
IProcessLauncher* SetProcessLauncher(IProcessLauncher* Launcher);
// The real launcher: children by posix_spawn, files through "xdg-open" with the file as its one
// argument.
IProcessLauncher& RealProcessLauncher();

} // namespace win
