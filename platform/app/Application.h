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

    // The help file of the program's windows ("Cutvane6.chm"): HelpContext opens its topics.
    std::string HelpFile = "Cutvane6.chm";
    // Shows context help for the number (F1 and the dialogs' Help buttons): runs OnHelp when set,
    // otherwise opens topic context of HelpFile (HelpTopic).
    void HelpContext(int32_t context);
    // Context-help handler (set by the part of the program that owns the help viewer).
    std::function<void(int32_t context)> OnHelp;
    // Opens a topic of a help file ("Mill.chm", n): runs OnHelpTopic when set; otherwise our page of
    // the topic (HelpTopics.h) opens in the desktop's browser or the program's help window
    // (HelpViewer.h), and a topic without a page, or a page that cannot be shown, is told in one line.
    void HelpTopic(const std::string& file, int32_t topic);
    std::function<void(const std::string& file, int32_t topic)> OnHelpTopic;
    // Opens a named page of a program's help ("Serilink.hlp", "contents") in the same way. The
    // companion tools' Contents, Search and How to Use Help items and the main Help menu call it.
    void HelpPage(const std::string& file, const std::string& page);
    // Shows the context pop-up of a help file's topic at a screen point (the emulated controls'
    // keys): runs OnHelpPopup when set; otherwise the topic's page appears in a pop-up at the point,
    // or, without a page, a one-line note naming the file and the topic. The last call is kept.
    void HelpPopup(const std::string& file, int32_t context, int32_t x, int32_t y);
    std::function<void(const std::string& file, int32_t context, int32_t x, int32_t y)> OnHelpPopup;
    struct THelpPopupCall {
        std::string File;
        int32_t Context = 0, X = 0, Y = 0;
        int32_t Calls = 0;
    };
    const THelpPopupCall& LastHelpPopup() const { return lastPopup_; }
    // The last page the help service looked up without a handler: the help file, the page with its
    // anchor ("editor#find"; empty when the tables have none), the page's file, and whether it was
    // shown. For tests.
    struct THelpShownCall {
        std::string File;
        std::string Page;
        std::string Path;
        bool Shown = false;
        bool Popup = false;
        int32_t Calls = 0;
    };
    const THelpShownCall& LastHelpShown() const { return lastShown_; }

    // Windows-style message box: Flags are MB_* (Dialogs.h), the result an ID* value.
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags = 0);

private:
    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::string title_;
    THelpPopupCall lastPopup_;
    THelpShownCall lastShown_;
    // Looks the page up, records it and shows it; true when shown.
    bool ShowHelp(const std::string& file, const std::string& page, bool popup, int32_t x, int32_t y);
};

// The process-wide application object.
extern TApplication Application;

} // namespace vcl
