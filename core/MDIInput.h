// TMDIInput: the manual-data-input program source: a memo of up to 100 NC lines on the control panel
// that runs as a program, with its M-code and edit menu.
#pragma once

#include "core/BasicInput.h"
#include "core/data_types.h"
#include "platform/ui/VirtualKeys.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRead_Machinedata_file;
namespace vcl {
class TStringList;
}

inline constexpr int32_t MDILineLimit = 100;
inline constexpr const char* MDILineLimitMessage = "Reached MDI Line Limit";

// The memo's text rules, worked on the text as the reader hands it out: lines separated by carriage
// return and line feed (two characters), positions counted in that text. They need no window.
namespace mdi {

// The memo's lines; an empty last line (the caret below the last line break) is not counted.
std::vector<std::string> Lines(std::string_view Text);
int32_t LineCount(std::string_view Text);

// True when a typed character must be refused: Enter once the memo holds the limit, any character
// that adds text beyond it. Keys that only edit or move (Backspace, Ctrl shortcuts; Delete and the
// arrows type no character) always pass, so an over-full memo can still be cut down.
bool KeyRefused(char32_t Key, int32_t LineCount);

// Where the text beyond the limit starts: the line break that ends the last allowed line; -1 while
// the memo is within the limit.
int32_t LimitCut(std::string_view Text);

// One step of the reader. CharIndex is where the next line starts (-1 after the end), LineCounter
// the lines handed out since the start. Answer is the line's start, or -1 at the end (Line then
// holds the empty or too short rest), after which both counters start again; Restarted tells that
// this step began again at the top after an end.
struct TReadStep {
    int32_t Answer = -1;
    int32_t LineNumber = 0;
    std::string Line;
    bool Restarted = false;
};
TReadStep NextLine(std::string_view Text, int32_t& CharIndex, int32_t& LineCounter);

// Index of the first line holding the token ("N20": the letter's first occurrence followed by the
// whole number), -1 when none. A line whose number is not whole ("N1.5") does not match.
int32_t LineContaining(const std::vector<std::string>& Lines, const std::string& Token);

struct TSelection {
    int32_t Start = 0;
    int32_t Length = 0;
};
// The line starting at CharIndex, without its line break (to the end of the text for the last line).
TSelection LineFrom(std::string_view Text, int32_t CharIndex);
// Line LineIndex (0-based); Length -1 when there is no such line.
TSelection LineSelection(const std::vector<std::string>& Lines, int32_t LineIndex);

} // namespace mdi

// A line source without file, sub-programs or blocks. The control panel creates it while the
// machine is in MDI mode, fills it with the lines of the last MDI use and hands it to the control
// core; the memo's lines outlive it through GetContents. Every stop and every edit makes the next
// run start at the first line.
class TMDIInput : public TBasicInput {
public:
    // The memo and its menu belong to AOwner (the memo's parent); the memo starts hidden.
    explicit TMDIInput(QWidget* AOwner);
    ~TMDIInput() override;

    // Builds the menu (M codes of the machine data, edit commands, clear) and appends Contents.
    void Initialise(const vcl::TStringList& Contents);
    // Places the memo and shows it.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    void GetContents(vcl::TStringList& Lines) const;

    // ---- Memo and menu handlers ----
    void MemoChanged();
    // False discards the typed character (KeyCharOf view).
    bool MemoKeyPress(char32_t Key);
    void MemoKeyUp(uint16_t Key, vclui::TShiftState Shift);
    // Cuts a memo longer than the limit back to its first lines.
    void LimitPaste();
    // 1 undo, 2 cut, 3 copy, 4 paste, 5 delete, 6 select all.
    void EditClick(int32_t Tag);
    // Puts "M" and the code's number at the caret, replacing the selection.
    void MCodeClick(int32_t Tag);
    void MDIPopupPopup();
    void ClearMemo();

    // ---- Program source ----
    void SetCycleState(TCycleState State) override;
    void New() override;
    bool LoadFile(std::string& FileName) override;
    void Save() override;
    void Rewind() override;
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    int32_t GetLineContaining(const std::string& Text) override;
    // The text of memo line Number counted from 0; empty when there is none.
    std::string GetLineNumber(int32_t Number) override;
    TInputPos GetInputPos() override;
    void ShowChar(int32_t CharIndex, int32_t InputSource) override;
    void ShowLine(int32_t LineIndex) override;
    void ShowInput(bool Show) override;
    void ShowExpanded(const std::string& Text) override;
    void HideExpanded() override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;
    void DecrementInput() override;
    void ResetSubProg(int32_t InputSource) override;

    // ---- Properties ----
    NotifyShowMessage& ShowMessage() { return FShowMessage; }
    TRead_Machinedata_file* MachData() const { return FMachData; }
    void SetMachData(TRead_Machinedata_file* Value) { FMachData = Value; }
    // The memo's whole text with CR LF line breaks, as GetNextLine counts positions.
    std::string MemoText() const;
    QPlainTextEdit* Memo() const { return MDIMemo.data(); }
    QMenu* Popup() const { return MDIPopup.data(); }

private:
    void Message(const std::string& Text);
    // Selection in positions of MemoText.
    void Select(int32_t Start, int32_t Length);
    void SelectStart();

    int32_t currentCharIndex = 0;  // start of the next line in MemoText; -1 after the end
    int32_t currentLineNumber = 0; // lines handed out since the start
    QPointer<QMenu> MDIPopup;
    NotifyShowMessage FShowMessage;
    TRead_Machinedata_file* FMachData = nullptr; // not owned
    QPointer<QPlainTextEdit> MDIMemo;
};
