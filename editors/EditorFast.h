// TEditorFast: the program source for large programs. The program is a plain list of lines; a window
// of a few one-line edits shows some of them, every edit goes back into the list with a bounded undo
// list, and the core reads the list one line at a time. Sub-programs get a buffer and a window each.
// The buffers are program slots: the slots and the moves they make are TSlotsInput's (FastFileInput).
#pragma once

#include "core/BasicInput.h"
#include "editors/EditorFastForm.h"
#include "interpreter/FastFileInput.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CNCLineParser;

// One undo record.
struct TEditChanges {
    std::string OldString;
    std::string NewString;
    int32_t LineNumber = 0;
    TEditType ChangeType = etEdit;
};

class TEditorFast : public TSlotsInput {
public:
    // The undo list never holds more records than this.
    static constexpr size_t MaxEditChanges = 501;
    // Edits per window when the configured number is outside 3..49.
    static constexpr int32_t DefaultNumLines = 11;
    // Files of other sources, never loaded here.
    static bool BelongsToOtherSource(const std::string& FileName);

    explicit TEditorFast(QWidget* AOwner);
    ~TEditorFast() override;

    // ---- The program-source contract ----------------------------------------------------------------
    void SetCycleState(TCycleState State) override;
    int32_t GetCurrentLine() override;
    int32_t GetActiveEditor() override;
    void New() override;
    bool LoadFile(std::string& FileName) override;
    void Save() override;
    std::string SaveAs() override;
    void Rewind() override;
    // Hands out the line text and returns the running sum of the lengths of the lines before it;
    // after the last line -1 (main program) or -2 (sub-program) with an empty line.
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    std::string GetLineNumber(int32_t Number) override;
    // The 1-based line of the running block: shown one edit above the middle.
    void ShowLine(int32_t LineIndex) override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;
    void DecrementInput() override;
    void SetEditorInput(int32_t WhichEditor) override;

    // ---- Further operations ---------------------------------------------------------------------------
    void SetNumLines(int32_t n);
    void SetColorScheme(int32_t n);
    // The core has put a generated program and its name into the current buffer.
    void GerberLoaded();
    // Writes the number of edits and the scheme into the active machine's definition.
    void SaveParams();
    // Rewinds and makes these lines the current buffer's text.
    void SetText(const std::vector<std::string>& Lines);
    void DisplayLines();
    void SetCanSave(bool Value) { canSave = Value; }
    void SetModified(bool Value);
    bool Modified() const { return FModified; }

    // ---- Handlers of the window's events --------------------------------------------------------------
    void ScrollTheEditor(void* Sender, int32_t Amount, bool Down, bool Absolute);
    void EditChanged(void* Sender, TEditType Change, int32_t Line, const std::string& Text);
    void FindText(void* Sender, const std::string& Text, bool Up);
    void ReplaceTextEvent(void* Sender, const std::string& Find, const std::string& Replace, bool All,
                          bool FromBeginning);
    void ItemHelp(void* Sender, const std::string& Block);
    void UndoClick();
    // Closing the first window: offers to save a changed program; false keeps the window.
    bool CloseQuery();

    // The first line at or after From (at or before it when Up) holding Text in any case; -1 when none.
    int32_t TextSearchFrom(const std::string& Text, int32_t From, bool Up) const;
    // The same, starting one line after (before) From.
    int32_t TextSearch(const std::string& Text, int32_t From, bool Up) const;

    // ---- State ------------------------------------------------------------------------------------------
    TEditorFastForm* Form() const { return theForm; }
    TEditorFastForm* FormAt(int32_t Index) const;
    // The current buffer (null for an emptied slot).
    TFastFileObj* File() const { return FSlots.theFile; }
    TProgramLines* Buffer() const;
    int32_t BufferCount() const { return FSlots.Count(); }
    int32_t DisplayLine() const { return FDisplayLine; }
    int32_t GetMidLine() const { return MidLine; }
    int32_t NumLines() const { return FNumLines; }
    int32_t ColorScheme() const { return FColorScheme; }
    const std::deque<TEditChanges>& EditChangesList() const { return FEditChanges; }

    // The text or its modified state changed; the core sets this to its OnEditorChange.
    std::function<void(void* Sender)> FOnInputChange;
    std::function<void(void* Sender)>& OnInputChange() { return FOnInputChange; }

private:
    TEditorFastForm* MakeForm(QWidget* Owner);
    // Edits per window for the configured number.
    int32_t EditCount() const;
    void CreateEditChange(TEditType Change, int32_t Line, const std::string& Text);
    void DoReplace(int32_t Line, const std::string& Find, const std::string& Replace);
    void ClearUndo();
    void LinesChanged();
    void ShowCaption();
    void ChangeNotify();
    void SelectCurrent();
    int32_t Count() const;
    // Makes sure the current buffer has a line list.
    TProgramLines& Lines();
    void ReleaseForm(size_t Index);

    TEditorFastForm* theForm = nullptr;
    std::vector<TEditorFastForm*> FormList; // owned; same index as the buffers, null once emptied
    int32_t MidLine = 0;
    int32_t FDisplayLine = 0;
    std::deque<TEditChanges> FEditChanges;
    bool FModified = false;
    int32_t FColorScheme = 0;
    int32_t FNumLines = 0;
    bool SetFocus = false;
    bool FDisplaying = false;
    bool FScrolling = false;
    std::unique_ptr<CNCLineParser> FHelpParser;
};
