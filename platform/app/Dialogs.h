// The dialog service: message dialogs, message boxes, input queries and file and folder choosers.
// Every dialog goes through one place, which consults the installed DialogResponder first (tests
// answer dialogs with a ScriptedResponder), then shows the real modal Qt dialog on the user-interface
// thread, or, in a program without widgets, writes the message to stderr and returns the cancel answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace vcl {

// ---- Message dialogs ---------------------------------------------------------------------------

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};

// A set of TMsgDlgBtn.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons)
            bits_ |= Bit(b);
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TMsgDlgButtons operator+(TMsgDlgButtons other) const { return FromBits(bits_ | other.bits_); }
    constexpr TMsgDlgButtons operator+(TMsgDlgBtn b) const { return FromBits(bits_ | Bit(b)); }
    constexpr TMsgDlgButtons operator-(TMsgDlgBtn b) const { return FromBits(bits_ & ~Bit(b)); }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;
    constexpr uint32_t Bits() const { return bits_; }

private:
    static constexpr uint32_t Bit(TMsgDlgBtn b) { return 1u << static_cast<unsigned>(b); }
    static constexpr TMsgDlgButtons FromBits(uint32_t bits) {
        TMsgDlgButtons s;
        s.bits_ = bits;
        return s;
    }
    uint32_t bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Modal results (the values of the run-time library; mrOk..mrNo equal IDOK..IDNO).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

// The modal result of a button (mrNone for mbHelp, which shows help and leaves the dialog open).
int ModalResultOf(TMsgDlgBtn button);
// The answer a dialog gives when it is closed without a choice (Escape, no display, unexpected in a
// test): mrCancel when Cancel is offered, else mrNo when No is, else mrOk when OK is, else mrAbort
// when Abort is, else mrCancel.
int CancelResultOf(TMsgDlgButtons buttons);
// True when one of the buttons gives this modal result.
bool ButtonsOffer(TMsgDlgButtons buttons, int modalResult);

// MessageDlg: caption by type ("Warning", "Error", "Information", "Confirm"; the application title for
// mtCustom), the buttons given, default button OK, else Yes, else Retry, else the first; Escape gives the
// cancel result (CancelResultOf); "\r" and "\r\n" in the text
// break lines. Returns the chosen mr* value. HelpCtx is passed to Application.HelpContext by mbHelp.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpCtx = 0);
// MessageDlg with an explicit caption (the form the Parts use when they name a caption).
int MessageDlgCaption(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, int32_t helpCtx = 0);
// MessageDlgCaption with a check box (CheckText) under the text; Checked tells how it was left.
int MessageDlgChecked(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, const std::string& checkText, bool& checked);
// ShowMessage: the text with an OK button, captioned with the application title.
void ShowMessage(const std::string& msg);

// ---- Message boxes (Application.MessageBox) ----------------------------------------------------

inline constexpr uint32_t MB_OK = 0x00000000;
inline constexpr uint32_t MB_OKCANCEL = 0x00000001;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr uint32_t MB_YESNOCANCEL = 0x00000003;
inline constexpr uint32_t MB_YESNO = 0x00000004;
inline constexpr uint32_t MB_RETRYCANCEL = 0x00000005;
inline constexpr uint32_t MB_ICONHAND = 0x00000010;
inline constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr uint32_t MB_ICONQUESTION = 0x00000020;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x00000030;
inline constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr uint32_t MB_ICONASTERISK = 0x00000040;
inline constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x00000000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x00000100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x00000200;
inline constexpr uint32_t MB_APPLMODAL = 0x00000000;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x00001000;
inline constexpr uint32_t MB_TASKMODAL = 0x00002000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x00010000;
inline constexpr uint32_t MB_TOPMOST = 0x00040000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// MessageBox(Text, Caption, Flags): the button set and icon of Flags (MB_DEFBUTTONn picks the default);
// returns ID* (IDCANCEL when closed without a choice and Cancel is offered; the cancel rule of
// CancelResultOf otherwise). An empty caption means "Error", as the Windows call gives.
int MessageBox(const std::string& text, const std::string& caption, uint32_t flags = MB_OK);

// ---- Input ---------------------------------------------------------------------------------------

// InputQuery: a one-line edit preset with value; true and the edited value on OK, false (value
// unchanged) on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// InputBox: the edited text on OK, defaultValue on Cancel.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

// ---- File and folder choosers --------------------------------------------------------------------

// One entry of a VCL filter text "Name|*.a;*.b|All files|*.*".
struct TFileFilter {
    std::string Name;
    std::vector<std::string> Patterns;
};
// Splits a VCL filter text into its entries (a trailing name without patterns gets "*").
std::vector<TFileFilter> ParseFilter(const std::string& filter);

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};

// A set of TOpenOption.
class TOpenOptions {
public:
    TOpenOptions() = default;
    TOpenOptions(std::initializer_list<TOpenOption> options) {
        for (TOpenOption o : options)
            Include(o);
    }
    bool Contains(TOpenOption o) const { return (bits_ & (1u << static_cast<unsigned>(o))) != 0; }
    void Include(TOpenOption o) { bits_ |= 1u << static_cast<unsigned>(o); }
    void Exclude(TOpenOption o) { bits_ &= ~(1u << static_cast<unsigned>(o)); }

private:
    uint32_t bits_ = 0;
};

// TOpenDialog / TSaveDialog: set the properties, call Execute; on true FileName (and Files for
// multi-select) hold the choice and FilterIndex the chosen filter (1-based); a chosen name without an
// extension gets DefaultExt. Filter patterns ignore letter case ("*.FNC" lists "a.fnc").
// ofFileMustExist and ofAllowMultiSelect shape the open chooser, ofOverwritePrompt the save chooser.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    std::string FileName;
    std::vector<std::string> Files;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};

    virtual bool Execute();

protected:
    bool ExecuteAs(bool save);
    // Called with the real chooser before it is set up and run, never when a responder answers:
    // dialogs that extend the chooser add their controls here.
    virtual void DoShow(QFileDialog& dialog) { (void)dialog; }
};

// Puts a pane of one's own at the right of Qt's own file dialog (the desktop's takes none), over
// its whole height: what a DoShow that extends the chooser calls.
void AddChooserPane(QFileDialog& dialog, QWidget* pane);

class TSaveDialog : public TOpenDialog {
public:
    bool Execute() override;
};

// PromptForFileName: open (or save) chooser preset with fileName; true and the chosen path on OK.
bool PromptForFileName(std::string& fileName, const std::string& filter = "",
                       const std::string& defaultExt = "", const std::string& title = "",
                       const std::string& initialDir = "", bool saveDialog = false);
// SelectDirectory: folder chooser starting at directory (or root); true and the chosen folder on OK.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);

// ---- Colour and font choosers ---------------------------------------------------------------------

// ChooseColor: the colour dialog preset with color (a TColor value, 0x00BBGGRR); custom, when given,
// holds the 16 custom colours the dialog offers and receives them as the user left them. True and the
// chosen colour on OK; on Cancel nothing changes.
bool ChooseColor(uint32_t& color, std::array<uint32_t, 16>* custom = nullptr, const std::string& title = "");

// A font as the font dialog edits it.
struct TFontSpec {
    std::string Name;
    int32_t Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontSpec&) const = default;
};
// ChooseFont: the font dialog preset with font; true and the chosen font on OK.
bool ChooseFont(TFontSpec& font, const std::string& title = "");

// ---- The service and its responder ---------------------------------------------------------------

enum class TDialogKind { Message, Input, OpenFile, SaveFile, Folder, Color, Font, Print };
// "message", "input", "open file", "save file", "folder", "colour", "font" or "print": for
// diagnostics.
const char* DialogKindName(TDialogKind kind);

// What a dialog asks: everything the real dialog would show.
struct TDialogRequest {
    TDialogKind Kind = TDialogKind::Message;
    std::string Caption;
    std::string Text;                   // message, input prompt, or chooser title
    TMsgDlgType Type = mtCustom;        // Message
    TMsgDlgButtons Buttons{mbOK};       // Message
    int DefaultResult = mrOk;           // Message: the default button's result
    int32_t HelpCtx = 0;                // Message
    std::string CheckText;              // Message: a check box under the text, none when empty
    std::string Value;                  // Input: preset text; choosers: preset path
    std::string Filter;                 // choosers: VCL filter text
    int FilterIndex = 1;                // choosers
    std::string InitialDir;             // choosers
    std::string DefaultExt;             // choosers
    TOpenOptions Options;               // choosers
    uint32_t Color = 0;                 // Color: the preset colour (TColor)
    std::vector<uint32_t> CustomColors; // Color: the custom colours offered
    TFontSpec Font;                     // Font: the preset font
    // Choosers: called with the real Qt dialog before it is set up and run (see TOpenDialog::DoShow).
    std::function<void(QFileDialog&)> Prepare;
};

// How it was answered.
struct TDialogAnswer {
    int ModalResult = mrCancel;         // Message: mr*; others: mrOk or mrCancel
    bool Checked = false;               // Message: the check box was ticked when the box closed
    std::string Value;                  // Input text, chosen path or folder
    std::vector<std::string> Files;     // multi-select choice (Value is the first)
    int FilterIndex = 0;                // chooser: chosen filter, 0 = unchanged
    uint32_t Color = 0;                 // Color: the chosen colour
    std::vector<uint32_t> CustomColors; // Color: the custom colours as left (empty = unchanged)
    TFontSpec Font;                     // Font: the chosen font
    int Copies = 1;                     // Print: the number of copies asked for
    bool Accepted() const { return ModalResult != mrCancel && ModalResult != mrNone; }
};
// An answer with a modal result and, for inputs and choosers, its text.
TDialogAnswer AnswerWith(int modalResult, std::string value = {});

// Consulted before any real dialog is shown. Called on the thread that asked for the dialog.
class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    // The answer, or nothing to let the real dialog (or the headless fallback) answer.
    virtual std::optional<TDialogAnswer> Respond(const TDialogRequest& request) = 0;
};

// Installs the responder (nullptr removes it) and returns the one it replaces. Not owned.
DialogResponder* SetDialogResponder(DialogResponder* responder);
DialogResponder* GetDialogResponder();

// Shows one dialog through the service: every dialog function above ends here.
TDialogAnswer ShowDialog(const TDialogRequest& request);
// ShowDialog for a dialog of the caller's own: recorded and offered to the responder like any other,
// and shown by `real` (on the user-interface thread) when the responder leaves it open. An empty
// `real` shows the standard dialog.
TDialogAnswer ShowDialogWith(const TDialogRequest& request,
                             const std::function<TDialogAnswer(const TDialogRequest&)>& real);
// The answer a dialog gives when nobody chooses: the cancel result for messages, Cancel otherwise.
TDialogAnswer CancelAnswerFor(const TDialogRequest& request);

// Every dialog shown through the service since the last clear, in order (answered or not); only the
// latest MaxShownDialogs are kept.
inline constexpr std::size_t MaxShownDialogs = 1000;
std::vector<TDialogRequest> ShownDialogs();
void ClearShownDialogs();
// True when a shown dialog's text or caption contains the fragment.
bool DialogWasShown(const std::string& fragment);

// One-line description of a request for logs and failure messages.
std::string DescribeDialog(const TDialogRequest& request);

} // namespace vcl
