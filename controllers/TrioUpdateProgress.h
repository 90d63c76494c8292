// TfrmTrioUpdateProgress: reloads the controller program onto a Trio controller through the loader
// control (halt, load, check, compile, start), showing the seven steps in a small borderless window.
// Without a window system it runs the same steps unseen.
#pragma once

#include "platform/devices/TrioPC.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QWidget;

class TfrmTrioUpdateProgress {
public:
    TfrmTrioUpdateProgress();
    ~TfrmTrioUpdateProgress();
    TfrmTrioUpdateProgress(const TfrmTrioUpdateProgress&) = delete;
    TfrmTrioUpdateProgress& operator=(const TfrmTrioUpdateProgress&) = delete;

    // Runs the update; false once the loader has failed MaxPasses passes in a row.
    bool startUpdate(QWidget* Disable = nullptr);
    void updateProgress(int Step, const std::string& Caption);

    // Every step shown, in order.
    std::vector<std::pair<int, std::string>> Steps;
    int Position() const { return FPosition; }
    const std::string& ProgressText() const { return FText; }
    QWidget* Window() const { return FWindow.get(); }

    static constexpr int MaxPasses = 3;
    static constexpr int MaxLoadAttempts = 3;
    static constexpr uint32_t PassWaitMs = 4000;

    std::unique_ptr<dev::ITrioLoader> TrioMCLoader;
    // The controller's address (the settings' at creation).
    std::string ControllerAddress;
    // Shown at every step; tests keep the picture of a step here.
    std::function<void(TfrmTrioUpdateProgress& Form)> OnStep;

private:
    bool LoadProject();
    std::unique_ptr<QWidget> FWindow;
    QLabel* lblUpdatingServerCode = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    int FPosition = 0;
    std::string FText = "Progress...";
};
