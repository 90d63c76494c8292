// TBasicInput: the program source the control core reads a part program from, line by line or block
// by block, with the source's open dialog and the file-type filter built from the offered sources.
#pragma once

#include "core/data_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TDOpenPictureDialog;
class TExpanded;

// Where a source's reader stands: nothing read yet, inside the program, at or next to its last line.
enum TInputPos : int32_t { csBegin, csMiddle, csEnd };

// A program line named to the core or to an output (highlighting, caret moves).
using TLineNotify = std::function<void(void* Sender, int32_t Line)>;

// The virtual operations below are the one contract between the control core and whatever holds a
// program: editors, emulated controls, files, compiled and EdgeCAM files, the MDI memo. They are
// declared in the order the core relies on. Program windows are numbered from 0 (the main program)
// upward (sub-programs opened by M98, in order of opening); that number travels with every line.
//
// GetNextLine gives the next line of the current window, its 1-based number and the window number;
// its answer is a character position of 0 or more, -1 when the main program has ended and -2 when a
// sub-program has ended. GetNextBlock (block sources) fills the next stored block; a block with G -101
// ends the program, false dispatches nothing.
class TBasicInput {
public:
    // The owner is only passed on to the source's dialogs and windows (it may be null).
    explicit TBasicInput(QWidget* AOwner);
    virtual ~TBasicInput();
    TBasicInput(const TBasicInput&) = delete;
    TBasicInput& operator=(const TBasicInput&) = delete;

    virtual void SetOnHilite(TLineNotify Proc);
    virtual void SetCycleState(TCycleState State);
    virtual void SetLineSelectChanged(TLineNotify Proc);
    // The line under the editor caret.
    virtual int32_t GetCurrentLine();
    // The program window in use.
    virtual int32_t GetActiveEditor();
    // (The constructor is the fifth operation of the contract.)
    // Starts an empty program.
    virtual void New();
    // Loads the program. An empty file-name part asks for a file with OpenDialog and writes the choice
    // back. False when nothing was loaded, in particular for a file of another source's type.
    virtual bool LoadFile(std::string& FileName);
    virtual void Save();
    // Saves under a new name and returns it.
    virtual std::string SaveAs();
    // Back to the first line of the main program; sub-program windows close.
    virtual void Rewind();
    virtual int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource);
    // The next line of the current window is the one with this 0-based index.
    virtual void SetNextLine(int32_t LineIndex);
    virtual bool GetNextBlock(TCNC_dataF& Block);
    // 0-based index of the first line of the current window holding the token (N120), -1 when none.
    virtual int32_t GetLineContaining(const std::string& Text);
    // The text of line Number, counted from 1.
    virtual std::string GetLineNumber(int32_t Number);
    virtual TInputPos GetInputPos();
    // Highlights the line starting at character CharIndex of window InputSource.
    virtual void ShowChar(int32_t CharIndex, int32_t InputSource);
    // Highlights the line with this 0-based index.
    virtual void ShowLine(int32_t LineIndex);
    // False hides the expanded-code window.
    virtual void ShowInput(bool Show);
    virtual void ShowExpanded(const std::string& Text);
    virtual void HideExpanded();
    // Opens a new program window for a sub-program called from window InputSource and makes it
    // current; the following LoadFile loads into it.
    virtual bool ShowSubProgram(int32_t InputSource);
    virtual void HideSubProgram(int32_t WhichOne);
    // The main program's window is current again.
    virtual void DecrementInput();
    // Window WhichEditor is current again (return from a sub-program).
    virtual void SetEditorInput(int32_t WhichEditor);
    // Window InputSource goes back to its first line (next repetition of a sub-program).
    virtual void ResetSubProg(int32_t InputSource);

    // ---- The open dialog's file-type filter ----------------------------------------------------
    // One entry per distinct extension of the given sources ("Fanuc Miller file (*.fnc)|*.FNC|");
    // the list of known extensions starts again with them.
    void CreateFilter(const std::vector<TInputs>& Inputs);
    // Appends one entry for several extensions; answers its 1-based filter index, or 0 (and changes
    // nothing) when no extension is given.
    int32_t AddFilter(const std::string& ExtentName, const std::vector<std::string>& Extents);
    std::string GetFilter() const;
    void SetFilter(const std::string& Value);
    int32_t GetFilterIndex() const;
    void SetFilterIndex(int32_t Value);
    // True when Extent (".XNC", with its dot) belongs to a listed type other than Default ("fnc").
    bool MatchExtent(const std::string& Extent, const std::string& Default) const;
    // True when the extension (without dot) is listed, in any case.
    bool InExtentList(const std::string& Extent) const;

    // ---- Properties ------------------------------------------------------------------------------
    bool Visible() const { return isVisible; }
    const TLineNotify& OnHilite() const { return FOnHilite; }
    TCycleState CycleState() const { return FCycleState; }
    const TLineNotify& LineSelectChanged() const { return FLineSelectChanged; }
    int32_t LineCount() const { return FLineCount; }
    int32_t CurrentActiveLine() { return GetCurrentLine(); }
    int32_t CurrentActiveEditor() { return GetActiveEditor(); }
    int32_t GetFilterCount() const { return FilterCount; }
    bool CanSave() const { return canSave; }
    const std::string& GetSavedFilename() const { return SavedFilename; }
    // The extensions (without dot) known to the filter, in filter order; the core carries them and
    // the filter text over to the next source.
    const std::vector<std::string>& GetExtentList() const { return ExtentList; }
    void SetExtentList(std::vector<std::string> Value) { ExtentList = std::move(Value); }
    TDOpenPictureDialog& GetOpenDialog() const { return *OpenDialog; }

protected:
    // The open step of the stored-block sources: when FileName has no file part, the open dialog
    // (starting in FileName's folder, else the default folder) asks for one and FileName takes the
    // choice. False when the dialog was cancelled.
    bool ChooseFileWhenNoName(std::string& FileName, const std::string& DefaultExt, const std::string& Title);

    int32_t FilterCount = 0;
    // The expanded-code window: none here; editor sources create and release their own.
    TExpanded* Expanded = nullptr;
    bool isVisible = false;
    std::unique_ptr<TDOpenPictureDialog> OpenDialog;
    TLineNotify FLineSelectChanged;
    int32_t FLineCount = 0;
    TCycleState FCycleState = csStopped;
    bool canSave = false;
    TLineNotify FOnHilite;
    std::string SavedFilename;
    std::vector<std::string> ExtentList;
};
