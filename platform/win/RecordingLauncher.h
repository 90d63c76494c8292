// A process launcher for tests: records every start and open, starts nothing, and hands back
// children whose state the test sets (running, ignoring the close request, exit code).
#pragma once

#include "platform/win/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace win {

class TRecordingLauncher final : public IProcessLauncher {
public:
    // The shared state of one recorded child.
    struct TChildState {
        int64_t Id = 0;
        bool Running = true;
        bool IgnoresClose = false;
        bool CloseAsked = false;
        bool Terminated = false;
        int32_t ExitCode = 0;
    };
    struct TOpen {
        std::string File;
        std::string WorkingFolder;
    };

    // Installs itself for its lifetime.
    TRecordingLauncher();
    ~TRecordingLauncher() override;
    TRecordingLauncher(const TRecordingLauncher&) = delete;
    TRecordingLauncher& operator=(const TRecordingLauncher&) = delete;

    std::unique_ptr<TChildProcess> Start(const TStartRequest& Request) override;
    bool Open(const std::string& FileOrUrl, const std::string& WorkingFolder) override;

    // False makes the next starts fail (no child), or the opens.
    bool StartSucceeds = true;
    bool OpenSucceeds = true;
    // Every child started so far ignores SIGTERM when set before its start.
    bool ChildrenIgnoreClose = false;

    std::vector<TStartRequest> Starts;
    std::vector<TOpen> Opens;
    std::vector<std::shared_ptr<TChildState>> Children;

private:
    IProcessLauncher* previous_ = nullptr;
};

} // namespace win
