// TFanuc21Input: the program source of the emulated 21i control: the control core reads the stored
// program (or, in MDI mode, the MDI program) from the control's memory line by line, and the block
// being executed is highlighted on the character screen.
#pragma once

#include "core/BasicInput.h"
#include "platform/app/Dialogs.h"

#include <cstdint>
#include <functional>
#include <string>

class TFanucMemory;

class TFanuc21Input : public TBasicInput {
public:
    // The memory belongs to the owning screen and outlives the source.
    TFanuc21Input(QWidget* AOwner, TFanucMemory& Screen);
    ~TFanuc21Input() override;

    void New() override;
    bool LoadFile(std::string& FileName) override;
    std::string SaveAs() override;
    void Rewind() override;
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    void SetNextLine(int32_t LineIndex) override;
    bool GetNextBlock(TCNC_dataF& Block) override;
    int32_t GetLineContaining(const std::string& Text) override;
    std::string GetLineNumber(int32_t Number) override;
    TInputPos GetInputPos() override;
    void ShowChar(int32_t CharIndex, int32_t InputSource) override;
    void ShowLine(int32_t LineIndex) override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;
    void DecrementInput() override;
    void ResetSubProg(int32_t InputSource) override;

    void Initialise();
    // Open: the open dialog. Save: the save dialog.
    void LoadNotify();
    void SaveNotify();
    // The current character screen and the source back to the start.
    void FullRewind();
    void EditInputChange();
    // Lines of the active program, and its counter (never below 0).
    int32_t ActiveLineCount() const;
    int32_t CurrentLine() const;

    int32_t currentCharIndex = 0;
    vcl::TSaveDialog SaveDialog;
    std::function<void(void* Sender)> FOnInputChange;
    TFanucMemory* theScreen;
    bool MDIMode = false;
    int32_t HighlightedLine = 0;

    // The core has rewound the program (at its end, M30, or on a rewind command) while the block
    // highlight still stands further down.
    bool RewoundBehindHighlight() const { return FRewoundBehindHighlight; }

private:
    int32_t& ActiveCounter() const;
    bool FRewoundBehindHighlight = false;
};
