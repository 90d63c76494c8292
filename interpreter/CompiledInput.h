// TCompiledInput: the program source that replays a compiled-block file (".XNC") record by record,
// with its small "Compiled Input" progress window.
#pragma once

#include "core/BasicInput.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QStatusBar;

// The progress window: a child window of the owner (an MDI child when the owner holds an MDI area),
// 400 x 65, fixed border, no border icons; a progress bar over a status bar of two panels, the first
// 150 pixels wide.
class TCompiledInputForm : public QWidget {
public:
    explicit TCompiledInputForm(QWidget* owner);

    void SetCaption(const std::string& caption);
    // Closes the window for good, with its frame.
    void Release();

    QProgressBar* progBar = nullptr;
    QStatusBar* LineStatus = nullptr;
    QLabel* Panel0 = nullptr;
    QLabel* Panel1 = nullptr;

private:
    QWidget* FFrame = nullptr;
};

// A block source: GetNextBlock gives the stored records in order. Reading past the last record (or
// a partial record at the end of a damaged file) gives the end-of-program block: the previous
// record's words with G -101, and true, so a recording that was stopped before the end still ends
// its replay. The window exists only in a program with widgets; the reading is the same without it.
class TCompiledInput : public TBasicInput {
public:
    explicit TCompiledInput(QWidget* AOwner);
    ~TCompiledInput() override;

    // Opens a ".XNC" file (any letter case); an empty file part asks with the open dialog. False
    // for any other extension and when the file cannot be opened (no message).
    bool LoadFile(std::string& CNCFileName) override;
    void Rewind() override;
    // False, with G -101, when no file is open.
    bool GetNextBlock(TCNC_dataF& theBlock) override;
    TInputPos GetInputPos() override;

    // Records read since the load or the last rewind.
    int32_t CurrentLineNumber() const { return currentLineNumber; }
    // The first status panel's text ("Current Line = 3").
    const std::string& LineStatusText() const { return FLineStatusText; }
    const std::string& FileName() const { return FFileName; }
    TCompiledInputForm* Form() const { return theForm; }

protected:
    std::unique_ptr<std::ifstream> inStream;
    QPointer<TCompiledInputForm> theForm;
    int32_t currentLineNumber = 0;

private:
    void ShowLineNumber();
    void ShowProgress(uint64_t Position);

    uint64_t FFileSize = 0;
    uint64_t FPosition = 0;
    std::string FFileName;
    std::string FLineStatusText;
};
