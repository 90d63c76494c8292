/*
 * Pumps Qt events together with the program's own posted messages, keeps the application's title
 * and termination flag, and routes help requests to a hook or the built-in viewer. The pumping
 * calls do their work only on the UI thread and once a Qt application exists; elsewhere they
 * return or sleep briefly. Help calls that no hook takes resolve a page and meet in ShowHelp,
 * whose result decides whether the caller reports a failure.
 */
#include "platform/app/Application.h"

#include "platform/app/Dialogs.h"
#include "platform/app/HelpTopics.h"
#include "platform/app/HelpViewer.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPoint>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vcl {

TApplication Application;

void ProcessMessages() {
    if (QCoreApplication::instance() == nullptr || !IsUIThread()) return;
    // Dispatching on both sides of the Qt pass also delivers messages that its event handlers
    // post, before the caller goes on.
    DispatchPostedMessages();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DispatchPostedMessages();
}

void TApplication::HandleMessage() {
    if (QCoreApplication::instance() == nullptr || !IsUIThread()) {
        // The sleep keeps a caller that loops on this method from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // Messages already posted must go out before the next call, which may block until a Qt event
    // arrives.
    DispatchPostedMessages();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    DispatchPostedMessages();
}

void TApplication::HandleMessage(uint32_t MaxWaitMs) {
    if (QCoreApplication::instance() == nullptr || !IsUIThread()) {
        // A scaled wait of 3 ms sleeps 3 ms, one of 50 ms only 10, so callers must check their own
        // deadline.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<uint32_t>(10, ScaledInterval(MaxWaitMs))));
        return;
    }
    // The timer's own event ends the wait when nothing else arrives first.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(ScaledInterval(MaxWaitMs)));
    HandleMessage();
}

int TApplication::Run() {
    // After Terminate the flag stays set, so a later Run returns 0 without entering the loop.
    if (QCoreApplication::instance() == nullptr || terminated_) return 0;
    return QCoreApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    // Queued, so that a Terminate before the main loop starts still ends it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

std::string TApplication::Title() const {
    {
        // The lock covers title_ alone and is released before Qt is asked for the fallback name.
        std::lock_guard lock(mutex_);
        if (!title_.empty()) return title_;
    }
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationName().toStdString();
    return {};
}

void TApplication::SetTitle(std::string title) {
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
}

std::string TApplication::ExeName() const {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    // If the link cannot be read, the error code form returns an empty path instead of throwing.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

void TApplication::HelpContext(int32_t context) {
    if (OnHelp) {
        OnHelp(context);
        return;
    }
    // Context 0 opens nothing here, though an OnHelp hook does receive it.
    if (context != 0) HelpTopic(HelpFile, context);
}

bool TApplication::ShowHelp(const std::string& file, const std::string& page, bool popup, int32_t x,
                            int32_t y) {
    const std::string path = page.empty() ? std::string() : HelpPageFile(file, page);
    // For page "setup#tools" the hash is at 5 and the anchor is "tools"; without a hash the anchor
    // is empty.
    const size_t hash = page.find('#');
    const std::string anchor = hash == std::string::npos ? std::string() : page.substr(hash + 1);
    bool shown = false;
    if (!path.empty()) shown = popup ? ShowHelpPopup(path, anchor, x, y) : ShowHelpPage(path, anchor);
    // Failed attempts are recorded and counted too, including those with an empty page.
    lastShown_ = THelpShownCall{file, page, path, shown, popup, lastShown_.Calls + 1};
    return shown;
}

void TApplication::HelpTopic(const std::string& file, int32_t topic) {
    if (OnHelpTopic) {
        OnHelpTopic(file, topic);
        return;
    }
    if (!ShowHelp(file, HelpTopicPage(file, topic), false, 0, 0))
        ShowMessage("Help topic " + std::to_string(topic) + " of " + HelpFolder(file) +
                    " could not be opened.");
}

void TApplication::HelpPage(const std::string& file, const std::string& page) {
    if (!ShowHelp(file, HelpNamedPage(file, page), false, 0, 0))
        ShowMessage("The help page " + page + ".html of " + HelpFolder(file) + " could not be opened.");
}

void TApplication::HelpPopup(const std::string& file, int32_t context, int32_t x, int32_t y) {
    // Recorded ahead of the hook, so popups that the hook handles count as well.
    lastPopup_ = THelpPopupCall{file, context, x, y, lastPopup_.Calls + 1};
    if (OnHelpPopup) {
        OnHelpPopup(file, context, x, y);
        return;
    }
    // Tooltips need a QApplication; with a plain QCoreApplication the request ends silently.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (ShowHelp(file, HelpTopicPage(file, context), true, x, y)) return;
    const QString note = QString::fromStdString("Help topic " + std::to_string(context) + " of " +
                                                std::filesystem::path(file).filename().string());
    QToolTip::showText(QPoint(x, y), note);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    // The vcl:: qualifier is required: unqualified, the name would find this member and recurse.
    return vcl::MessageBox(text, caption, flags);
}

} // namespace vcl
