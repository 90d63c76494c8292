// TFileInput: the program source that reads NC text files, showing a small progress window for the
// main program and for each sub-program file it enters. Its slots and the moves the slots make are
// TSlotsInput's (FastFileInput).
#pragma once

#include "core/BasicInput.h"
#include "interpreter/FastFileInput.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class TFastFileInputForm;

// The reading and the sub-program slots are those of TFastFileInput (TProgramSlots); the answer of
// an ordinary line is the character position of its start. Progress windows exist only in a program
// with widgets; without them the source reads the same way.
class TFileInput : public TSlotsInput {
public:
    explicit TFileInput(QWidget* AOwner);
    ~TFileInput() override;

    bool LoadFile(std::string& FileName) override;
    void Rewind() override;
    // The last line comes with its position; the call after it gives an empty line and the end mark
    // (-1 in the main program, -2 in a sub-program), and so does every further call until the
    // window is set back.
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    // Lines 1 to the last of the slot read last; empty text for any other number.
    std::string GetLineNumber(int32_t Number) override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;

    // Rewinds and makes a copy of the lines the main program.
    void SetText(const vcl::TStringList& NewProg);
    // Appends a progress window and makes it theForm (none without widgets).
    TFastFileInputForm* CreateFileWindow();

    // The progress window of slot Index, null when it has none.
    TFastFileInputForm* Window(int32_t Index) const;
    int32_t WindowCount() const { return static_cast<int32_t>(FormList.size()); }

protected:
    QPointer<TFastFileInputForm> theForm;
    std::vector<QPointer<TFastFileInputForm>> FormList;
    int32_t currentUpdate = 0;

private:
    void ReleaseWindow(int32_t Index);
    void ShowLoaded();
    void ShowProgress(const TProgramSlots::TLineRead& Read, int32_t LineNumber, const std::string& Line);
};
