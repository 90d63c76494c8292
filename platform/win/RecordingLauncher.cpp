/*
 * Logs process starts and opens instead of carrying them out. The constructor installs the
 * launcher and the destructor puts the previous one back, so nested launchers must end in reverse
 * order. A started child is just a state object shared by Children and the returned handle, so a
 * test's change shows in the handle's next call.
 */
#include "platform/win/RecordingLauncher.h"

namespace win {
namespace {

class TRecordedChild final : public TChildProcess {
public:
    explicit TRecordedChild(std::shared_ptr<TRecordingLauncher::TChildState> state)
        : state_(std::move(state)) {}
    int64_t Id() const override { return state_->Id; }
    bool Running() override { return state_->Running; }
    int32_t ExitCode() override { return state_->Running ? -1 : state_->ExitCode; }
    void Close() override {
        state_->CloseAsked = true;
        if (!state_->IgnoresClose) state_->Running = false;
    }
    void Terminate() override {
        state_->Terminated = true;
        state_->Running = false;
        state_->ExitCode = -1;
    }
    // Answers at once whatever the timeout: a child still running counts as a wait that timed out.
    bool WaitForExit(int32_t) override { return !state_->Running; }

private:
    std::shared_ptr<TRecordingLauncher::TChildState> state_;
};

} // namespace

TRecordingLauncher::TRecordingLauncher() {
    previous_ = SetProcessLauncher(this);
}

TRecordingLauncher::~TRecordingLauncher() {
    SetProcessLauncher(previous_);
}

std::unique_ptr<TChildProcess> TRecordingLauncher::Start(const TStartRequest& Request) {
    // Logged before the success check, so refused starts are recorded too.
    Starts.push_back(Request);
    if (!StartSucceeds) return nullptr;
    auto state = std::make_shared<TChildState>();
    // Ids follow the number of earlier children: the third child gets 1002.
    state->Id = 1000 + static_cast<int64_t>(Children.size());
    state->IgnoresClose = ChildrenIgnoreClose;
    Children.push_back(state);
    return std::make_unique<TRecordedChild>(state);
}

bool TRecordingLauncher::Open(const std::string& FileOrUrl, const std::string& WorkingFolder) {
    Opens.push_back({FileOrUrl, WorkingFolder});
    return OpenSucceeds;
}

} // namespace win
