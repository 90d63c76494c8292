// TMainForm: the network-user set-up window: the install and quit buttons, the status line with the
// hint of the control under the mouse, the File and Help menus and the installation itself.
#pragma once

#include "tools/netroster/UserDirectory.h"

#include <QMainWindow>

#include <string>

class QLabel;
class QPushButton;

namespace netroster {

class TMainForm : public QMainWindow {
public:
    // ProgramFolder: the folder the program was started in (the current directory).
    explicit TMainForm(std::string ProgramFolder, QWidget* parent = nullptr);

    // ---- Handlers (the form's own names) --------------------------------------------------------
    void FormCreate();
    void FormShow();
    void InstallVrButtClick();
    void Button1Click(const std::string& Folder);
    void QuitClick();
    void FileExit();
    void HelpContents();
    void HelpSearch();
    void HelpHowToUse();
    void ShowHint(const std::string& Hint);

    // ---- Operations ------------------------------------------------------------------------------
    // False when a step failed (said in an error box) or the shortcut name was cancelled.
    bool InstallUserDirectory(const std::string& D);

    // ---- What the window holds, for the program and its tests -------------------------------------
    const std::string& ProgramFolder() const { return FProgramFolder; }
    const std::string& Destination() const { return FDestination; }
    bool UsingDefaults() const { return FUseDefaults; }
    const TRosterSettings& Settings() const { return FSettings; }

    QPushButton *InstallVrButt, *Quit;
    QLabel* StatusLine;

protected:
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    std::string FProgramFolder;
    std::string FDestination;
    bool FUseDefaults = false;
    TRosterSettings FSettings;
    bool FShown = false;
};

// The help file of the set-up (its pages lie in help/Netroster/ of the data folder).
inline constexpr const char* kHelpFile = "Netroster.hlp";

} // namespace netroster
