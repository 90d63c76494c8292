// The application object: event processing on the user-interface thread, the title used as dialog
// caption, termination and context help.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vcl {

// Lets every pending event and posted message run, then returns (Application.ProcessMessages).
// Does nothing off the user-interface thread or without a QCoreApplication. Handlers that run here may
// call it again (nested); callers must tolerate being re-entered.
void ProcessMessages();

class TApplication {
public:
    // See vcl::ProcessMessages.
    void ProcessMessages() { vcl::ProcessMessages(); }
    // Waits for at least one event and handles what is pending (one step of the main loop). Off the
    // user-interface thread or without a QCoreApplication it only sleeps briefly.
    void HandleMessage();
    // As HandleMessage, but returns after at most MaxWaitMs milliseconds of the program clock when no
    // event comes.
    void HandleMessage(uint32_t MaxWaitMs);
    // Runs the main loop until Terminate (QCoreApplication::exec); returns its exit code.
    int Run();
    // Sets Terminated and asks the main loop to end (QCoreApplication::quit). Safe from any thread.
    void Terminate();
    // True once Terminate was called.
    bool Terminated() const { return terminated_.load(); }

    // The program's title: caption of ShowMessage and custom message dialogs. Empty means the
    // QCoreApplication's application name.
    std::string Title() const;
    void SetTitle(std::string title);
    // Full path of the running program.
    std::string ExeName() const;

    // Shows context help for the number (dialog Help buttons call this): runs OnHelp when set.
    void HelpContext(int32_t context);
    // Context-help handler (set by the part of the program that owns the help viewer).
    std::function<void(int32_t context)> OnHelp;
    // Opens a topic of a help file ("Mill.chm", n): runs OnHelpTopic when set; otherwise the
    // installed page help/<file name without extension>/<topic>.html beside the program opens in the
    // desktop's viewer, and a page that is missing or cannot be opened is told in one line.
    void HelpTopic(const std::string& file, int32_t topic);
    std::function<void(const std::string& file, int32_t topic)> OnHelpTopic;
    // Opens a named page of a program's help ("Serilink.hlp", "contents"): the page
    // help/<file name without extension>/<page>.html of the shipped data folder, in the desktop's
    // viewer; a page that is missing or that no viewer opens is told in one line. The companion
    // tools' Contents, Search and How to Use Help items call it.
    void HelpPage(const std::string& file, const std::string& page);
    // Shows the context pop-up of a help file's topic at a screen point (the emulated controls'
    // keys): runs OnHelpPopup when set; otherwise, as pop-up help files have no viewer here, a
    // one-line note naming the file and the topic appears at the point. The last call is kept.
    void HelpPopup(const std::string& file, int32_t context, int32_t x, int32_t y);
    std::function<void(const std::string& file, int32_t context, int32_t x, int32_t y)> OnHelpPopup;
    struct THelpPopupCall {
        std::string File;
        int32_t Context = 0, X = 0, Y = 0;
        int32_t Calls = 0;
    };
    const THelpPopupCall& LastHelpPopup() const { return lastPopup_; }

    // Windows-style message box: Flags are MB_* (Dialogs.h), the result an ID* value.
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags = 0);

private:
    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::string title_;
    THelpPopupCall lastPopup_;
};

// The process-wide application object.
extern TApplication Application;

} // namespace vcl
