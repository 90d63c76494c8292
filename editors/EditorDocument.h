// TEditorDocument: what the classic editor window and the tabbed editor frame share: one NC program
// in a text control, its file, the machine context handed to the block wizard, the read position
// kept for the program source, the format settings and the events the program source listens to.
#pragma once

#include "core/data_types.h"
#include "editors/EditorDialogs.h"
#include "editors/EditorFormat.h"
#include "editors/EditorOps.h"
#include "platform/rtl/TextFile.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CNCLineParser;
class QAction;
class QKeyEvent;
class QMenu;
class TMillWizForm;
class TToolOffsets;

namespace vclui {
class TFindDialog;
class TRichEdit;
} // namespace vclui

class TEditorDocument : public QWidget {
public:
    using TLineEvent = std::function<void(void* Sender, int32_t Line)>;
    using TNotify = std::function<void(void* Sender)>;

    explicit TEditorDocument(QWidget* parent = nullptr);
    ~TEditorDocument() override;

    // ---- Operations the program source calls -----------------------------------------------------
    // Sets FMainEditor. The main editor is where the block wizard lives once it exists.
    virtual void Initialise(bool MainEditor);
    void New();
    // Loads a file after offering to save the current document. True when it was loaded; a missing
    // file, a failed read or a save the user wanted but that did not happen leave the document as it
    // was.
    bool LoadFile(const std::string& FileName);
    // Writes the document to current_filename; false (and a message) when that fails.
    virtual bool Save();
    // Asks for a name and saves; the chosen name, or empty when cancelled or not saved.
    std::string SaveAs();
    // Asks whether to save a changed document; false means the caller does not go on.
    virtual bool Closing(bool ShowCancel) = 0;
    virtual void RefreshCaption() = 0;
    virtual int32_t getCurrentLine() = 0;
    virtual void setCurrentLine(int32_t Line) = 0;
    // The caret's column: the classic window counts from 0, the frame from 1.
    virtual int32_t getCurrentColumn();
    virtual void SetTurbo(bool Value) = 0;
    void Setunits(TUnits Value) { FUnits = Value; }
    void SetBilletSize(const TXYZ_Position& Value) { FBilletSize = Value; }

    // ---- Colour formatting, highlighting and value alteration --------------------------------------
    // Colours the whole text by the token list (nothing in a variant whose highlighter colours it);
    // Escape held between lines stops it. False when the formatting failed.
    virtual bool Format(bool All);
    // Resets the whole text to the default colour and style, keeping the caret.
    void all_to_normal();
    void FormatLine(int32_t Line);
    // The coloured token letters in order, "(" and "[" last; SCharDataList holds their data.
    void GetSCharDataList(std::vector<std::string>& Letters);
    // Every occurrence of Letter in Line: coloured (moNone) or its value altered. True when the
    // user cancelled the run.
    bool CheckForTokens(int32_t Line, char Letter, int32_t Colour, int32_t BackColour, TFontStyles Style,
                        Tmodifiers Mode, double Reference, double Amount);
    // "&Hi Light" entry 1 to 12: its letter red and bold in every line.
    virtual void Hilite(int32_t Letter);
    virtual void ShowNormal1Click();
    void UpdateFormat1Click();
    // "&Modify" value alteration, tags 1 (F) to 5 (Z): asks with the "Change " dialog, then runs.
    void AlterFeedRates1Click(int32_t Tag);
    void RunAlteration(int32_t Tag, const TAlterRequest& Request);
    // The lines of the selection; without one, the caret's line to the last line.
    void getselection(int32_t& First, int32_t& Last);
    // The line holding a character position; with AtEnd a position at a line start belongs to the
    // line before.
    int32_t FindEditLine(int32_t Position, bool AtEnd);

    // ---- Bulk line edits (each one undo step) --------------------------------------------------------
    // The selected lines, whole (the whole text without a selection), taken out of the text.
    void GetSel(std::vector<std::string>& Lines);
    // Puts lines back where GetSel took them from.
    void MyInsert(const std::vector<std::string>& Lines);
    void ChangeCase(int32_t Tag);
    void AddPadding1Click(int32_t Tag);
    void AppendLineEndToken1Click();
    void RealAddEndToLine(const std::string& Token);
    void RemoveLineEndToken1Click();
    void LineNumbering1Click();
    void RealLineNumbering(const std::string& Token, int32_t Start, bool Remove, int32_t Width,
                           int32_t Increment);

    // ---- Syntax check ------------------------------------------------------------------------------
    void CheckSyntax1Click();
    void FM_ParserErrorEvent(void* Sender, int32_t LineNumber, const std::string& Detail,
                             const std::string& Message);

    // ---- Menus, find, go to line, printing, help -----------------------------------------------------
    void Edit1Click();
    void PopupMenu1Popup();
    void Show2DDrawElement1Click();
    void Searchfor1Click();
    void FindDialog1Find();
    void GotoLineNumber1Click();
    void PrinterSetup1Click();
    void Print1Click();
    // The keyboard commands: Ctrl+F, F3, Ctrl+F1 code help, F1 help. True when the key was used.
    bool EditorKeyDown(QKeyEvent* Key);
    // Ctrl+F1: the help topic of the code on the caret's line (Mill.chm).
    void CodeHelp();
    // F1 forwarded by the block wizard: the help topic of the wizard's code.
    void WizardHelp(TMillWizForm* Sender);
    // F1 with a menu open: the help of the entry under the mouse or keyboard.
    void MenuHelp(QMenu* Menu);
    vclui::TFindDialog* FindDialog1() { return FFindDialog.get(); }
    // Print jobs sent since the window was made.
    int32_t PrintJobs = 0;

    vclui::TRichEdit* Control() const { return FControl; }
    // Modified since the last load or save, by the variant's own rule.
    virtual bool DocumentChanged() const;

    // ---- Fields ------------------------------------------------------------------------------------
    std::string current_filename;
    uint32_t NumberOfLines = 0;
    bool changing = false;
    bool FormattingInProgress = false;
    bool FMainEditor = false;
    bool FTurbo = false;
    int32_t StoredHeight = 0, StoredWidth = 0;
    TUnits FUnits = Metric;
    std::string FMachineName;
    TXYZ_Position FBilletSize;
    int32_t MaxTools = 0;
    TToolOffsets* ToolOffsets = nullptr; // not owned
    int32_t currentCharIndex = 0;
    int32_t currentLineNumber = 0;
    TEditorFormat FormatData;
    std::string FFormatFile;

    // The block wizard of the main editor and the context menu it adds its entries to (owned by
    // this window).
    TMillWizForm* MillWizForm = nullptr;
    QMenu* WizardPopup = nullptr;
    bool Confirm_changes = false;
    int32_t line = 0;
    int32_t search_pos = 0;
    std::vector<TSingleCharData> SCharDataList;
    int32_t HelpContextValue = 560;

    // The "E&ditor" menu and the popup menu.
    QMenu* EditorMenu = nullptr;
    QMenu* HiLightMenu = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* SearchMenu = nullptr;
    QMenu* ModifyMenu = nullptr;
    QMenu* PreferencesMenu = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ShowNormal1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* PopCopy = nullptr;
    QAction* PopCut = nullptr;
    QAction* PopPaste = nullptr;
    QAction* PopSelectAll = nullptr;
    QAction* UpdateFormat1 = nullptr;
    QAction* PopCheckSyntax = nullptr;
    QAction* Show2DDrawElement1 = nullptr;
    // The block wizard adds or updates its popup entries here.
    TNotify OnPopupMenu;

    TLineEvent OnHiliteOutput;
    TNotify OnEditorChange;
    TLineEvent LineSelectChanged;

protected:
    // The "E&ditor" tree and the popup; Preferences is left for the variant to fill.
    void CreateEditorMenus();
    // False where a highlighter colours the text (the tabbed frame).
    virtual bool ColoursText() const { return true; }
    virtual void SetStatusText(const std::string& Text) { (void)Text; }
    // The line the caret is on for "Highlight in Simulation".
    virtual int32_t HiliteLine() { return getCurrentLine(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The control is created by the variant and parented by its layout.
    void SetControl(vclui::TRichEdit* Control);
    // The text of the control changed (not its colours).
    virtual void TextChanged();
    // Called when a document was loaded or saved: the variant clears its own change marks.
    virtual void DocumentSaved();
    // The "Colour Formatting" check mark follows allow_formatting.
    virtual void FormattingSwitched() {}
    // A save without a file name: the classic window fails, the frame asks for a name.
    virtual bool SaveUnnamed();

private:
    // A value of one occurrence: changed when confirmed; true when the user cancelled.
    bool Confirm(bool& Change);
    void ReplaceRange(int32_t Start, int32_t Length, const std::string& Text);
    void ColourRange(int32_t Start, int32_t Length, int32_t Colour, TFontStyles Style);
    std::unique_ptr<vclui::TFindDialog> FFindDialog;
    std::unique_ptr<CNCLineParser> FHelpParser;
    // The caret at the start of a 0-based line (clamped to the text).
    void CaretToLine(int32_t Line);
    int32_t FSelFirst = 0, FSelLast = -1;
    int32_t FCheckLine = -1;
    bool FReported = false;
    bool WriteLines(const std::string& FileName);
    // The line breaks of the file the document came from.
    vcl::TLineEnds FLineEnds;
    vclui::TRichEdit* FControl = nullptr;
};

// The help context of a menu entry or menu (property "HelpContext").
void SetHelpContext(QObject* Item, int32_t Context);
int32_t HelpContextOf(const QObject* Item);

// Turbo mode's small running view of a window: on stores Frame's size and shrinks it to 350 x 120;
// off gives back each stored size above 0.
void TurboResize(QWidget* Frame, bool On, int32_t& StoredHeight, int32_t& StoredWidth);

// The messages and texts of the editor windows.
inline constexpr const char* FileErrorText = "Error trying to open file";
