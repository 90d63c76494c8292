// The GUI sweep: drives every control of a window as a restless user would (pointer over it, each
// mouse button pressed and released, the wheel, a short drag, Tab, arrows, Enter, Escape) with real
// input events on the display, answers every dialog of the dialog service with its cancel answer
// (unless a rule answers it), sweeps each modal dialog that opens and then closes it by Escape.
#pragma once

#include "platform/app/Dialogs.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

namespace cvtest {

// "Exit" or "E&xit": the command that ends a program, which a sweep leaves for the end.
bool IsExitCommand(const QAction& command);

struct SweepOptions {
    // Controls left out of the sweep (each with its reason where the test builds the rule).
    std::function<bool(QWidget&)> SkipControl;
    // Menu commands left out of the sweep.
    std::function<bool(QAction&)> SkipCommand;
    // How many levels of modal dialogs are swept before they are closed by Escape; deeper ones are
    // closed at once.
    int DialogDepth = 1;
};

class GuiSweep {
public:
    explicit GuiSweep(SweepOptions options = {});
    ~GuiSweep();
    GuiSweep(const GuiSweep&) = delete;
    GuiSweep& operator=(const GuiSweep&) = delete;

    // A dialog of the dialog service whose kind matches and whose text or caption holds the fragment
    // gets this answer every time, instead of its cancel answer. A later rule goes before an earlier.
    void Answer(vcl::TDialogKind kind, const std::string& fragment, vcl::TDialogAnswer answer);

    // A modal dialog the test plays itself: called for each modal dialog before the sweep takes it;
    // true when the player dealt with it (the dialog must then close). Empty removes the player.
    void Play(std::function<bool(QWidget& modal)> player) { player_ = std::move(player); }

    // Drives every visible control of the window (the window itself included), then leaves a
    // screenshot named name. Windows that opened on their own (not modal) are swept once after it
    // and closed. Modal dialogs are handled while they are open.
    void SweepWindow(QWidget& window, const std::string& name);
    // Opens each menu of the bar (only the one of the menu command only, when given) with a click
    // on its title and clicks every enabled command in it and in its sub-menus, one command per
    // opening; windows a command opens are swept and closed.
    void SweepMenus(QMenuBar& bar, const std::string& name, QAction* only = nullptr);
    // A companion program's window the way its user meets it: every control, then every command of
    // its menu bar (Exit left for the end), then closed by its title bar's close; false when it stayed.
    bool SweepProgramWindow(QWidget& window, const std::string& name);
    // Clicks one command of the bar's menus through the menus, as the user would.
    bool ClickCommand(QMenuBar& bar, QAction& command);

    // What the sweep met: the dialog-service dialogs answered, the modal dialogs and the
    // windows that opened.
    const std::vector<std::string>& Dialogs() const { return dialogs_; }
    const std::vector<std::string>& ModalsClosed() const { return modals_; }
    const std::vector<std::string>& WindowsOpened() const { return opened_; }
    int ControlsDriven() const { return driven_; }
    int CommandsClicked() const { return clicked_; }
    // One paragraph of all of it, for the test's log.
    std::string Summary() const;

    // Waits until no modal dialog or pop-up is open (the watcher closes them), true when none is.
    bool SettleModals(int ms = 20000);

private:
    class Responder;
    void SweepControls(QWidget& window, bool inDialog);
    void DriveControl(QWidget& control, bool inDialog);
    void RightClick(const QPointer<QWidget>& w, QPoint at);
    void HandlePopup(QWidget& popup);
    void Watch();
    void HandleModal(QWidget& modal);
    void SweepNewWindows(int depth);
    void RememberTopLevels();
    bool OpenMenuPath(QMenuBar& bar, const std::vector<QAction*>& path);

    SweepOptions options_;
    std::unique_ptr<Responder> responder_;
    std::function<bool(QWidget&)> player_;
    vcl::DialogResponder* previousResponder_ = nullptr;
    std::unique_ptr<QTimer> watcher_;
    std::vector<QPointer<QWidget>> handling_;
    std::set<QWidget*> known_;
    bool menusOpen_ = false;
    int driven_ = 0, clicked_ = 0, popupCommands_ = 0;
    int reopen_ = 0; // times a program window may be shown again
    std::set<std::string> popupTried_;
    std::vector<std::string> dialogs_, modals_, opened_;
};

} // namespace cvtest
