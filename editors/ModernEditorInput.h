// TModernEditorInput: the tabbed editor as the program source: one frame per tab of the holder
// window, the tabs kept in the main INI between runs of the program, and the running-line colours.
#pragma once

#include "editors/EditorSource.h"

#include <set>

class TModernEditorFrame;
class TfrmModernEditorHolder;

class TModernEditorInput : public TEditorSource {
public:
    // Makes the holder window and one tab per file of the main INI's "LoadedFiles" (or one empty tab).
    explicit TModernEditorInput(QWidget* AOwner);
    // Writes the files of the tabs to "LoadedFiles" and frees the frames and the holder.
    ~TModernEditorInput() override;

    void SetCycleState(TCycleState State) override;
    void New() override;
    bool LoadFile(std::string& FileName) override;
    void Rewind() override;
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    void SetNextLine(int32_t LineIndex) override;
    void ShowChar(int32_t CharIndex, int32_t InputSource) override;
    void ShowLine(int32_t LineIndex) override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;
    void SetTurbo(bool Value) override;

    void Initialise() override;
    TModernEditorFrame* CreateEditWindow();
    TModernEditorFrame* Frame(int32_t Index) const;
    TfrmModernEditorHolder* Holder() const { return theEditorHolder; }

    // The active tab changed; while a program runs the reading stays on its own frame.
    void pgcEditorFramesChange();
    // The "Close" button: the current tab goes, after its closing check.
    void closeEditorClick();

protected:
    void OnEditInputChange(void* Sender) override;

private:
    int32_t TabOf(const TEditorDocument* Frame) const;
    void ActivateTab(int32_t Index);
    void EnableClose();
    TfrmModernEditorHolder* theEditorHolder = nullptr;
    // Tabs opened for sub-programs since the last rewind: their end returns to the caller.
    std::set<int32_t> FSubTabs;
    // The tab ShowSubProgram made for the file that is loaded next, -1 when none.
    int32_t FPendingSubTab = -1;
};
