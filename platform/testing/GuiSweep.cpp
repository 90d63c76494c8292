/*
 * Drives a window's controls and menu commands with synthesized input and deals with whatever
 * opens in response. The work runs on two tracks: the sweep methods send events in plain sequence,
 * while a 50 ms timer calls Watch, which also runs inside the nested event loop of a dialog, menu
 * or drag that blocks the sweep's own call. Watch cancels drags, clicks or closes pop-ups and
 * hands modal dialogs to HandleModal, which sweeps them through the same SweepControls. The tracks
 * share menusOpen_, handling_ and popupCommands_, which tell each what the other is busy with. Any
 * event can hide or delete its target, so widgets are held by QPointer and checked with Shown
 * between events.
 */
#include "platform/testing/GuiSweep.h"

#include "platform/testing/Artifacts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDrag>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <ranges>

namespace cvtest {
namespace {

// Runs the event loop until the condition holds or the time is up, so timers, the watcher among
// them, go on firing during the wait. A condition that already holds returns without handling any
// event, and the last call to done decides the result.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::string Describe(const QWidget& w) {
    std::string text = w.metaObject()->className();
    if (!w.objectName().isEmpty()) text += " " + w.objectName().toStdString();
    if (!w.windowTitle().isEmpty()) text += " \"" + w.windowTitle().toStdString() + "\"";
    return text;
}

// Replaces each character that isn't a letter or digit, so QDialog "Open" becomes QDialog__Open_.
// The cut at 60 keeps file names short; the cast is needed because isalnum is undefined for
// negative char values.
std::string FileNamePart(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return out.substr(0, 60);
}

// False for a deleted widget too, since its QPointer has turned null; this makes it the one test
// needed before touching a widget again.
bool Shown(const QPointer<QWidget>& w) {
    return w && w->isVisible() && w->window()->isVisible();
}

// A button the sweep pressed may have gone with its window: the next pointer move must not drag.
void ForgetHeldButtons() {
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
}

// CV_SWEEP_TRACE=1 names each control and command before it is driven: the last line before a
// crash names the one that brought it.
bool Tracing() {
    // Read once, at the first call; setting the variable later in the process has no effect.
    static const bool trace = qEnvironmentVariableIsSet("CV_SWEEP_TRACE");
    return trace;
}

// Leaves out pop-ups, tool tips and splash screens, which SweepNewWindows must not take for
// windows a command opened.
bool IsWindowKind(const QWidget& w) {
    const Qt::WindowType type = w.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// QTest reports every mouse event a control leaves unhandled: most of the sweep's are.
QtMessageHandler previousHandler = nullptr;
// Only that one warning is swallowed; the rest goes to the handler found at installation. Qt takes
// a plain function here, so that handler is kept in a file-level variable and not in the sweep
// object.
void QuietUnhandledMouse(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Mouse event \""))) return;
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

// Answers every dialog of the service: the rules first, else the answer of a dialog closed
// without a choice. Keeps a line for each.
class GuiSweep::Responder : public vcl::DialogResponder {
public:
    // Matches when the kind is equal and the fragment occurs, case included, in the text or the
    // caption. An empty fragment therefore matches each dialog of its kind.
    struct Rule {
        vcl::TDialogKind Kind;
        std::string Fragment;
        vcl::TDialogAnswer Answer;
    };
    std::vector<Rule> Rules;
    // Points at the sweep's dialogs_ and must be set before the responder is installed, because
    // Respond writes through it unchecked.
    std::vector<std::string>* Log = nullptr;
    std::mutex Mutex;

    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest& request) override {
        std::lock_guard lock(Mutex);
        Log->push_back(vcl::DescribeDialog(request));
        if (Tracing()) std::fprintf(stderr, "sweep: dialog %s\n", Log->back().c_str());
        // Walks from the newest rule to the oldest, so a test can add a broad rule first and a
        // narrower one later: with "Save" and then "Save changes", a text holding both gets the
        // second answer.
        for (const Rule& rule : std::ranges::reverse_view(Rules))
            if (rule.Kind == request.Kind && (request.Text.find(rule.Fragment) != std::string::npos ||
                                              request.Caption.find(rule.Fragment) != std::string::npos))
                return rule.Answer;
        return vcl::CancelAnswerFor(request);
    }
};

GuiSweep::GuiSweep(SweepOptions options)
    : options_(std::move(options)), responder_(std::make_unique<Responder>()) {
    responder_->Log = &dialogs_;
    // Qt 6.4's text controls end the program when they paste from an X11 clipboard nobody owns (no
    // copy yet since the desktop started): the sweep pastes what a desktop usually holds, a line of
    // text, into every text control it meets.
    QGuiApplication::clipboard()->setText("G1 X10 Y10 F100", QClipboard::Clipboard);
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText("G1 X10 Y10 F100", QClipboard::Selection);
    previousResponder_ = vcl::SetDialogResponder(responder_.get());
    previousHandler = qInstallMessageHandler(QuietUnhandledMouse);
    // The timer ticks whenever events are processed, also inside a dialog's exec(). That is what
    // frees the sweep when one of its clicks opens a dialog and doesn't return until the dialog
    // closes.
    watcher_ = std::make_unique<QTimer>();
    watcher_->setInterval(50);
    QObject::connect(watcher_.get(), &QTimer::timeout, [this] { Watch(); });
    watcher_->start();
}

// Stops the timer first so that no tick meets a half-dismantled sweep, and puts the former
// responder back while the sweep's own still exists.
GuiSweep::~GuiSweep() {
    watcher_->stop();
    qInstallMessageHandler(previousHandler);
    vcl::SetDialogResponder(previousResponder_);
}

void GuiSweep::Answer(vcl::TDialogKind kind, const std::string& fragment, vcl::TDialogAnswer answer) {
    std::lock_guard lock(responder_->Mutex);
    responder_->Rules.push_back({kind, fragment, std::move(answer)});
}

// The snapshot of top-level windows must come before the first event: SweepNewWindows regards as
// new whatever is visible at the end and not in it.
void GuiSweep::SweepWindow(QWidget& window, const std::string& name) {
    RememberTopLevels();
    QPointer<QWidget> w(&window);
    SweepControls(window, qobject_cast<QDialog*>(&window) != nullptr);
    if (Shown(w)) SaveScreenshot(*w, "sweep-" + FileNamePart(name));
    SweepNewWindows(0);
}

void GuiSweep::SweepControls(QWidget& window, bool inDialog) {
    // Controls that earlier ones brought up (a page, a pad, a panel) get their turn in a later pass.
    std::set<QWidget*> done;
    QPointer<QWidget> self(&window);
    // Later passes take up widgets created since the last collection. A child enters done when it
    // is collected, whether or not it is visible at its turn, so no control is driven twice in one
    // call.
    for (int pass = 0; pass < 3 && Shown(self); ++pass) {
        std::vector<QPointer<QWidget>> controls;
        if (done.insert(&window).second) controls.emplace_back(&window);
        for (QWidget* child : window.findChildren<QWidget*>())
            if (done.insert(child).second) controls.emplace_back(child);
        if (controls.empty()) return;
        for (const QPointer<QWidget>& control : controls) {
            // A program's window that one of its buttons closed is started again for the rest.
            if (self && !self->isVisible() && reopen_ > 0 && self->isWindow()) {
                // The allowance is zero except during SweepProgramWindow; without it, a window
                // that closes ends its sweep at the next check.
                --reopen_;
                self->show();
                (void)QTest::qWaitForWindowExposed(self, 5000);
            }
            if (!Shown(self)) return;
            // findChildren also returns the contents of dialogs and windows owned by this one.
            // They have a different top-level window and are left to Watch and SweepNewWindows.
            if (!Shown(control) || control->window() != window.window()) continue;
            if (control->width() <= 0 || control->height() <= 0) continue;
            if (options_.SkipControl && options_.SkipControl(*control)) continue;
            DriveControl(*control, inDialog);
        }
    }
}

// Sends the whole series of events to one control: pointer, three buttons, double click, wheel,
// drag, keys. Each step may destroy the control or run a dialog to its end before returning, hence
// the check before nearly every call.
void GuiSweep::DriveControl(QWidget& control, bool inDialog) {
    ++driven_;
    if (Tracing())
        std::fprintf(stderr, "sweep: %s in %s\n", Describe(control).c_str(),
                     Describe(*control.window()).c_str());
    QPointer<QWidget> w(&control);
    const QPoint centre = control.rect().center();
    // The pointer comes in at one corner and crosses to the middle, as a hand moves onto it.
    const QPoint corner(std::min(2, control.width() - 1), std::min(2, control.height() - 1));
    // For a control of 101 by 21 pixels the points are (2,2), (26,6) and (50,10). In a control one
    // pixel wide the corner's x drops to 0, so it stays inside.
    for (const QPoint& at : {corner, (corner + centre) / 2, centre}) {
        if (!Shown(w)) return;
        QTest::mouseMove(w, at);
    }
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!Shown(w)) break;
        if (button == Qt::RightButton) {
            // The right button goes its own way because it may bring up a menu whose commands are
            // to be clicked one after another.
            RightClick(w, centre);
            continue;
        }
        QTest::mousePress(w, button, {}, centre);
        if (Shown(w)) QTest::mouseRelease(w, button, {}, centre);
        ForgetHeldButtons();
    }
    if (Shown(w)) {
        // Press, release, double click, release is the order in which a widget meets a real double
        // click, so each button-down has its release.
        QTest::mousePress(w, Qt::LeftButton, {}, centre);
        if (Shown(w)) QTest::mouseRelease(w, Qt::LeftButton, {}, centre);
        if (Shown(w)) QTest::mouseDClick(w, Qt::LeftButton, {}, centre);
        if (Shown(w)) QTest::mouseRelease(w, Qt::LeftButton, {}, centre);
        ForgetHeldButtons();
    }
    // One notch is 120 in Qt's units, and the four add up to zero. A control at 5 that moves by
    // one per notch goes 6, 5, 4, 5; one already at its maximum of 10 goes 10, 9, 8, 9 and ends
    // one lower.
    for (int delta : {120, -120, -120, 120}) {
        if (!Shown(w)) break;
        QWheelEvent wheel(QPointF(centre), QPointF(w->mapToGlobal(centre)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    }
    if (Shown(w)) {
        QTest::mousePress(w, Qt::LeftButton, {}, centre);
        // The steps lie 5, 10 and 15 pixels from the centre, counted as x plus y, which takes the
        // pointer past Qt's default start-drag distance of 10. If a drag begins, the call may
        // block until Watch cancels it.
        for (const QPoint step : {QPoint(3, 2), QPoint(6, 4), QPoint(9, 6)})
            if (Shown(w)) QTest::mouseMove(w, centre + step);
        if (Shown(w)) QTest::mouseRelease(w, Qt::LeftButton, {}, centre + QPoint(9, 6));
        ForgetHeldButtons();
    }
    // In a dialog Enter and Escape end it; the dialog gets its Escape when the sweep is through.
    std::vector<Qt::Key> keys{Qt::Key_Tab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    if (!inDialog) keys.insert(keys.end(), {Qt::Key_Return, Qt::Key_Escape});
    for (Qt::Key key : keys) {
        if (!Shown(w)) break;
        QTest::keyClick(w, key);
    }
    // Lets queued work of this control run before the caller judges whether the next one is still
    // shown.
    QCoreApplication::processEvents();
}

// A right click as the display gives it: press, release and the context-menu request. While it
// brings up a pop-up menu with a command not yet clicked, it is clicked again for the next one.
void GuiSweep::RightClick(const QPointer<QWidget>& w, QPoint at) {
    // With three untried commands, rounds one to three click one each; the fourth finds none, the
    // menu is closed by Escape, the counter stands still and the loop ends. Twenty rounds are the
    // limit for menus that keep offering new entries.
    for (int round = 0; round < 20 && Shown(w); ++round) {
        const int before = popupCommands_;
        QTest::mousePress(w, Qt::RightButton, {}, at);
        if (Shown(w)) QTest::mouseRelease(w, Qt::RightButton, {}, at);
        ForgetHeldButtons();
        if (Shown(w)) {
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
            QApplication::sendEvent(w, &request);
        }
        // A menu shown without blocking is still open here; this waits until the watcher has dealt
        // with it and with any dialog its command opened.
        SettleModals();
        if (popupCommands_ == before) return;
    }
}

// A pop-up menu: its first command not clicked before is clicked, or it is closed by Escape.
void GuiSweep::HandlePopup(QWidget& popup) {
    auto* menu = qobject_cast<QMenu*>(&popup);
    if (menu) {
        // Commands are remembered by names and not by pointer, since a menu may be built anew for
        // each click. Menu "pm" without a title and its action "actCopy" reading "Copy" give
        // "pm//actCopy/Copy".
        const QString where = menu->objectName() + "/" + menu->title() + "/";
        for (QAction* a : menu->actions()) {
            // Entries that open a sub-menu are passed over, so only the first level of a pop-up is
            // clicked.
            if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled()) continue;
            if (options_.SkipCommand && options_.SkipCommand(*a)) continue;
            if (!popupTried_.insert((where + a->objectName() + "/" + a->text()).toStdString()).second)
                continue;
            // Tells RightClick that this round found something new and another is worthwhile;
            // clicked_ is only for the report.
            ++popupCommands_;
            ++clicked_;
            if (Tracing())
                std::fprintf(stderr, "sweep: pop-up command %s\n", a->text().toStdString().c_str());
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            ForgetHeldButtons();
            return;
        }
    }
    // Reached when every command was tried or skipped, and for pop-ups that aren't menus, such as
    // a combo box's list.
    QTest::keyClick(&popup, Qt::Key_Escape);
}

// Handles at most one thing per tick, in the order drag, pop-up, modal dialog, because a drag or
// pop-up lies above the dialog it came from and has to go first.
void GuiSweep::Watch() {
    // A drag that a press and a move started waits for the display's button release: Escape
    // cancels it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (QDrag* drag = top->findChild<QDrag*>()) {
            QWidget* source = qobject_cast<QWidget*>(drag->parent());
            QTest::keyClick(source ? source : top, Qt::Key_Escape);
            return;
        }
    QWidget* popup = QApplication::activePopupWidget();
    // While OpenMenuPath walks the menu bar, the open menu is its own; handling it here would
    // click or close it halfway.
    if (popup && !menusOpen_) {
        HandlePopup(*popup);
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || popup) return;
    // A dialog already in hand is still the active modal one, so without this check each tick
    // would begin another sweep of it.
    for (const QPointer<QWidget>& h : handling_)
        if (h == modal) return;
    HandleModal(*modal);
}

void GuiSweep::HandleModal(QWidget& modal) {
    // The watcher's own timer does not fire again while this runs inside its tick: dialogs that open
    // from this one need a timer of their own.
    QTimer nested;
    nested.setInterval(50);
    QObject::connect(&nested, &QTimer::timeout, [this] { Watch(); });
    nested.start();
    QPointer<QWidget> m(&modal);
    handling_.push_back(m);
    // Taken now because the failure messages below need the name when the dialog may already be
    // deleted.
    const std::string name = Describe(modal);
    modals_.push_back(name);
    // With a DialogDepth of 1, the first dialog makes the list one long and is swept; a dialog
    // opened from it makes it two and is only closed.
    const bool sweep = int(handling_.size()) <= options_.DialogDepth;
    (void)QTest::qWaitForWindowExposed(&modal, 5000);
    if (Shown(m))
        SaveScreenshot(*m, "sweep-modal-" + std::to_string(modals_.size()) + "-" + FileNamePart(name));
    // The player comes before the sweep. If it returns true the dialog has five seconds to close;
    // if false, the dialog is swept as usual.
    if (player_ && Shown(m) && player_(*m)) {
        if (!WaitUntil([&] { return !m || !m->isVisible(); }, 5000)) ADD_FAILURE() << name << " stayed open";
    } else if (sweep && Shown(m)) {
        SweepControls(*m, true);
    }
    if (Shown(m)) QTest::keyClick(m, Qt::Key_Escape);
    // A dialog that ignores Escape fails the test but is then closed by force, since the sweep
    // call that opened it may be waiting for its end.
    if (!WaitUntil([&] { return !m || !m->isVisible(); }, 5000)) {
        ADD_FAILURE() << name << " stayed open after Escape";
        if (auto* dialog = qobject_cast<QDialog*>(m.data()))
            dialog->reject();
        else if (m)
            m->close();
    }
    // If the dialog was deleted, m and its entry have both turned null, so the search still finds
    // an equal element to erase.
    handling_.erase(std::find(handling_.begin(), handling_.end(), m));
}

void GuiSweep::RememberTopLevels() {
    known_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) known_.insert(w);
}

// Collects the new windows before touching one, because sweeping and closing them changes the list
// of top-level widgets. Modal ones are left to Watch.
void GuiSweep::SweepNewWindows(int depth) {
    std::vector<QPointer<QWidget>> fresh;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && IsWindowKind(*w) && !known_.count(w) && !w->isModal()) fresh.emplace_back(w);
    for (const QPointer<QWidget>& w : fresh) {
        if (!Shown(w)) continue;
        opened_.push_back(Describe(*w));
        known_.insert(w);
        // The callers start at depth 0, so only a DialogDepth of 0 makes this record and close the
        // windows without sweeping them.
        if (depth < options_.DialogDepth) {
            SweepControls(*w, qobject_cast<QDialog*>(w.data()) != nullptr);
            if (Shown(w))
                SaveScreenshot(*w, "sweep-window-" + std::to_string(opened_.size()) + "-" +
                                       FileNamePart(opened_.back()));
        }
        if (w) w->close();
    }
}

bool GuiSweep::SettleModals(int ms) {
    // The dialogs being swept stay open until their sweep is through.
    return WaitUntil(
        [this] {
            // A dialog in handling_ counts as settled. Otherwise a right click inside a dialog
            // being swept would wait the full time for that same dialog to close.
            QWidget* modal = QApplication::activeModalWidget();
            const bool handled = std::any_of(handling_.begin(), handling_.end(),
                                             [modal](const QPointer<QWidget>& h) { return h == modal; });
            return (!modal || handled) && !QApplication::activePopupWidget();
        },
        ms);
}

// Gathers the path to each command first and clicks afterwards, since a command may rebuild the
// menus. The paths hold QPointers, so a command whose action or parent entry has been deleted
// meanwhile is noticed and passed over.
void GuiSweep::SweepMenus(QMenuBar& bar, const std::string& name, QAction* only) {
    std::vector<std::vector<QPointer<QAction>>> leaves;
    std::function<void(QMenu*, std::vector<QPointer<QAction>>)> collect = [&](QMenu* menu, auto path) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // Each branch extends its own copy of the path: File, Recent, Clear becomes one entry
            // of three actions, and the next command under File starts again from File alone.
            auto next = path;
            next.emplace_back(a);
            if (a->menu())
                collect(a->menu(), next);
            else
                leaves.push_back(next);
        }
    };
    for (QAction* top : bar.actions())
        if (top->menu() && top->isVisible() && (!only || top == only)) collect(top->menu(), {top});
    QPointer<QWidget> b(&bar);
    for (const auto& leaf : leaves) {
        if (!Shown(b)) break;
        if (std::any_of(leaf.begin(), leaf.end(), [](const QPointer<QAction>& a) { return !a; })) continue;
        if (options_.SkipCommand && options_.SkipCommand(*leaf.back())) continue;
        std::vector<QAction*> path(leaf.begin(), leaf.end());
        // Taken anew for each command, so that only windows opened by this one are swept and
        // closed after it.
        RememberTopLevels();
        if (OpenMenuPath(bar, path)) SweepNewWindows(0);
        SettleModals();
    }
    if (Shown(b)) SaveScreenshot(*b->window(), "sweep-menus-" + FileNamePart(name));
}

// Searches the menus depth first and builds the path from its end as the recursion returns:
// {Clear}, then {Recent, Clear}, then {File, Recent, Clear}. False when the command isn't in the
// bar's menus or can't be reached through them.
bool GuiSweep::ClickCommand(QMenuBar& bar, QAction& command) {
    std::vector<QAction*> path{&command};
    std::function<bool(QMenu*)> find = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a == &command) return true;
            if (a->menu() && find(a->menu())) {
                path.insert(path.begin(), a);
                return true;
            }
        }
        return false;
    };
    for (QAction* top : bar.actions())
        if (top->menu() && find(top->menu())) {
            path.insert(path.begin(), top);
            return OpenMenuPath(bar, path);
        }
    return false;
}

// Expects a path that begins with a menu title and ends with a plain command. Returns whether the
// command was clicked; a hidden or disabled entry anywhere on the path stops it before the first
// click.
bool GuiSweep::OpenMenuPath(QMenuBar& bar, const std::vector<QAction*>& path) {
    for (QAction* a : path)
        if (!a->isVisible() || !a->isEnabled()) return false;
    menusOpen_ = true;
    QMenu* menu = path.front()->menu();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(path.front()).center());
    bool open = WaitUntil([&] { return menu->isVisible(); }, 5000);
    // Opens the sub-menus between title and command. A path of three runs this once, for index 1;
    // a path of two doesn't run it.
    for (size_t i = 1; open && i + 1 < path.size(); ++i) {
        const QPoint at = menu->actionGeometry(path[i]).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        menu = path[i]->menu();
        open = WaitUntil([&] { return menu->isVisible(); }, 5000);
    }
    if (open) {
        QPointer<QMenu> last(menu);
        const QPoint at = menu->actionGeometry(path.back()).center();
        QTest::mouseMove(menu, at);
        // Must be cleared before the click: the command may open a pop-up or dialog that blocks
        // inside it, and Watch would leave a pop-up alone while the flag is set.
        menusOpen_ = false;
        ++clicked_;
        if (Tracing())
            std::fprintf(stderr, "sweep: command %s\n", path.back()->objectName().toStdString().c_str());
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        ForgetHeldButtons();
        if (!WaitUntil([&] { return !last || !last->isVisible(); }, 5000))
            ADD_FAILURE() << "the menu stayed open after its command " << path.back()->text().toStdString();
    }
    menusOpen_ = false;
    // Closes menus left open when a step failed, one level per Escape, with a limit in case one
    // doesn't react.
    for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    return open;
}

bool IsExitCommand(const QAction& command) {
    // Works on the copy that text() returns, so the action keeps its ampersand. The whole text has
    // to match: "Exit program" doesn't count.
    return command.text().remove('&').trimmed().compare("Exit", Qt::CaseInsensitive) == 0;
}

bool GuiSweep::SweepProgramWindow(QWidget& window, const std::string& name) {
    QPointer<QWidget> w(&window);
    // Lets buttons that close the window do so up to 20 times during the control sweep. The
    // allowance ends before the menus, where a closed window stops the sweep.
    reopen_ = 20;
    SweepWindow(window, name);
    reopen_ = 0;
    // Asks for menuWidget() because menuBar() would create an empty bar in a window that has none.
    if (auto* main = qobject_cast<QMainWindow*>(w.data()); main && main->menuWidget()) {
        const auto skip = options_.SkipCommand;
        // Adds the exit command to the test's own rule for the menu sweep only; the former rule is
        // held by copy and put back afterwards.
        options_.SkipCommand = [skip](QAction& a) { return IsExitCommand(a) || (skip && skip(a)); };
        if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget())) SweepMenus(*bar, name);
        options_.SkipCommand = skip;
    }
    SettleModals();
    if (w) w->close();
    // The wait also gives the watcher time to deal with a question the window asks on closing.
    return WaitUntil([&] { return !w || !w->isVisible(); }, 5000);
}

std::string GuiSweep::Summary() const {
    std::string text =
        std::to_string(driven_) + " controls driven, " + std::to_string(clicked_) + " menu commands clicked";
    // Writes the count with its heading and then each item on an indented line; an empty list
    // still shows its heading with 0.
    const auto list = [&text](const char* what, const std::vector<std::string>& items) {
        text += "\n" + std::to_string(items.size()) + " " + what;
        for (const std::string& item : items)
            text += "\n  " + item;
    };
    list("dialogs answered:", dialogs_);
    list("modal windows closed by Escape:", modals_);
    list("windows opened:", opened_);
    return text;
}

} // namespace cvtest
