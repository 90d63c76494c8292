// TFastFileInput: the program source that reads NC text held in memory, without any window; also the
// control core's pre-scan reader. TFastFileObj and TProgramSlots are the program slots it shares with
// the file source and the fast editor, and TSlotsInput the part of a program source that those three
// sources share.
#pragma once

#include "core/BasicInput.h"
#include "interpreter/ProgramLines.h"
#include "interpreter/ProgramText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TOpenDialog;
}

// One open program.
struct TFastFileObj {
    // The program text: editable lines (the fast editor's), or the text the file sources read,
    // held as one buffer; neither until a text is set. The lines win when both are there.
    std::unique_ptr<TProgramLines> StringBuffer;
    std::unique_ptr<TProgramText> Text;
    // Characters handed out so far, line breaks not counted.
    int32_t currentCharIndex = 0;
    // 0-based index of the next line to read.
    int32_t currentLineNumber = 0;
    // The file the text came from ("" for a text set directly).
    std::string FileName;
    // The line breaks of that file, which the fast editor writes the lines back with.
    vcl::TLineEnds LineEnds;

    bool HasText() const { return StringBuffer || Text; }
    int32_t LineTotal() const { return StringBuffer ? StringBuffer->Count() : Text ? Text->Count() : 0; }
    // Line Index (0-based, below LineTotal) without its line break.
    std::string_view Line(int32_t Index) const {
        return StringBuffer ? StringBuffer->View(Index) : (*Text)[Index];
    }
    // Every line followed by CR LF.
    std::string AllText() const {
        return StringBuffer ? StringBuffer->Text() : Text ? Text->Text() : std::string();
    }
};

// The open programs of a file source, one slot per program window: slot 0 is the main program,
// slots 1, 2, ... the sub-program files in the order they were opened. The slot number is the
// InputSource that travels with every line.
//
// A sub-program file that is entered again after it has returned gets its earlier slot back, so a
// program that calls a sub-program in a loop keeps a fixed number of slots. A slot still on the call
// chain (a sub-program calling itself, directly or through others) is never reused.
class TProgramSlots {
public:
    TProgramSlots();

    std::vector<std::unique_ptr<TFastFileObj>> FileInputList;
    int32_t CurrentFileInput = 0;
    // The slot read last (or loaded next); may be null after HideSubProgram of the current slot.
    TFastFileObj* theFile = nullptr;

    int32_t Count() const { return static_cast<int32_t>(FileInputList.size()); }
    // The slot with this number, null when there is none.
    TFastFileObj* Slot(int32_t Index) const {
        if (Index < 0 || Index >= Count()) return nullptr;
        return FileInputList[static_cast<size_t>(Index)].get();
    }

    // Appends an empty slot called from window Caller (-1: none) and makes it theFile.
    int32_t CreateFileInput(int32_t Caller);
    // A new slot for a sub-program called from window InputSource; it becomes current and awaits
    // its file.
    int32_t OpenSubProgram(int32_t InputSource);
    // True while the slot opened by OpenSubProgram has not been loaded.
    bool SubProgramPending() const { return FPending >= 0; }
    int32_t PendingSlot() const { return FPending; }
    // The pending slot is settled without a file of its own (its text came some other way).
    void ClearPending() { FPending = -1; }
    // For the pending slot: an earlier slot that holds the same file and has returned, or -1.
    int32_t ReusableSlot(const std::string& FileName) const;
    // Drops the pending slot and makes slot Reuse current in its place.
    void ReuseSlot(int32_t Reuse);
    // Reads the file into theFile (a fresh text, reading position at the start). False, with an
    // empty text, when the file cannot be read.
    bool LoadIntoCurrent(const std::string& FileName);
    // Replaces slot 0's text (the reading position goes back to the start).
    void SetMainText(std::unique_ptr<TProgramText> Lines);

    // One step of GetNextLine on the current slot: Line gets its text (empty past the end),
    // LineNumber its 1-based number; Start and End are the character counts before and after it,
    // Total the slot's line count (0 without a slot).
    struct TLineRead {
        bool Ended = false;
        int32_t Index = -1;
        int32_t Start = 0;
        int32_t End = 0;
        int32_t Total = 0;
    };
    TLineRead ReadLine(std::string& Line, int32_t& LineNumber);
    // The same without a copy: Line views the slot's text, valid until that text is replaced or
    // freed (LoadIntoCurrent, SetMainText, HideSubProgram, Rewind of a sub-program slot).
    TLineRead ReadLine(std::string_view& Line, int32_t& LineNumber);
    // The end mark of the current window: -1 for the main program, -2 for a sub-program.
    int32_t EndMark() const { return CurrentFileInput == 0 ? -1 : -2; }

    void SetNextLine(int32_t LineIndex);
    int32_t GetLineContaining(const std::string& Text);
    TInputPos GetInputPos() const;
    void ResetSubProg(int32_t InputSource);
    void SetEditorInput(int32_t WhichEditor);
    void DecrementInput();
    // Frees sub-program slot WhichOne (its entry stays, empty); false when nothing was freed.
    bool HideSubProgram(int32_t WhichOne);
    // Frees every sub-program slot; slot 0 is current and at its start.
    void Rewind();

    // The path a program file name stands for (Windows text resolved, case rule applied).
    static std::string ProgramPath(const std::string& FileName);
    // Asks for a program file with the source's open dialog when FileName has no file part; false
    // when the user cancels. The choice is written back into FileName.
    static bool ChooseProgramFile(vcl::TOpenDialog& Dialog, std::string& FileName);
    // Program sources read NC text only; a compiled-block file belongs to its own source.
    static bool IsCompiledFile(const std::string& FileName);

private:
    bool OnCallChain(int32_t Slot, int32_t From) const;

    std::vector<int32_t> FCaller; // the calling window of each slot, -1 for the main program
    int32_t FPending = -1;
};

// Inline: it runs once for every line of a program.
inline TProgramSlots::TLineRead TProgramSlots::ReadLine(std::string_view& Line, int32_t& LineNumber) {
    TLineRead read;
    Line = {};
    theFile = Slot(CurrentFileInput);
    if (!theFile) {
        read.Ended = true;
        LineNumber = 0;
        return read;
    }
    TFastFileObj& file = *theFile;
    read.Total = file.LineTotal();
    const int32_t r = file.currentLineNumber;
    read.Start = file.currentCharIndex;
    if (r >= 0 && r < read.Total) {
        Line = file.Line(r);
        read.Index = r;
        file.currentLineNumber = r + 1;
        file.currentCharIndex += static_cast<int32_t>(Line.size());
    } else {
        // Past the end the reader stays one line beyond the last, however often it is asked.
        read.Ended = true;
        file.currentLineNumber = read.Total + 1;
    }
    read.End = file.currentCharIndex;
    LineNumber = file.currentLineNumber;
    return read;
}

// A program source over program slots (TFastFileInput, the file source TFileInput and the fast editor
// TEditorFast): its owner, its slots, and the moves of the reading position and of the current
// window, which the slots make.
class TSlotsInput : public TBasicInput {
public:
    void SetNextLine(int32_t LineIndex) override;
    int32_t GetLineContaining(const std::string& Text) override;
    TInputPos GetInputPos() override;
    void DecrementInput() override;
    void SetEditorInput(int32_t WhichEditor) override;
    void ResetSubProg(int32_t InputSource) override;

    // Appends an empty slot and makes it the one read next.
    int32_t CreateFileInput();

    const TProgramSlots& Slots() const { return FSlots; }

protected:
    explicit TSlotsInput(QWidget* AOwner) : TBasicInput(AOwner), theOwner(AOwner) {}

    QWidget* theOwner = nullptr;
    TProgramSlots FSlots;
};

class TFastFileInput : public TSlotsInput {
public:
    explicit TFastFileInput(QWidget* AOwner);
    ~TFastFileInput() override;

    int32_t GetActiveEditor() override;
    bool LoadFile(std::string& FileName) override;
    void Rewind() override;
    // The answer of an ordinary line is the character position of its end. The last line comes
    // with its position; the call after it gives an empty line and the end mark, and so does every
    // further call until the window is set back.
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    // GetNextLine without copying the line: Line views the program text, valid until the next
    // LoadFile, SetText, Rewind or HideSubProgram (the parser reads it in place).
    int32_t GetNextLineView(std::string_view& Line, int32_t& LineNumber, int32_t& InputSource);
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;

    // Rewinds and makes the text (split at line breaks) the main program.
    void SetText(const std::string& NewProg);
};

// Inline, as ReadLine: it runs once for every line of a program.
inline int32_t TFastFileInput::GetNextLineView(std::string_view& Line, int32_t& LineNumber,
                                               int32_t& InputSource) {
    const TProgramSlots::TLineRead read = FSlots.ReadLine(Line, LineNumber);
    FLineCount = read.Total;
    InputSource = FSlots.CurrentFileInput;
    return read.Ended ? FSlots.EndMark() : read.End;
}
