// TEditorInput: the classic editor windows as the program source: the main program's window and one
// window per sub-program called, the read position of each, and the running-line display.
#pragma once

#include "editors/EditorSource.h"

class TEditorForm;

class TEditorInput : public TEditorSource {
public:
    explicit TEditorInput(QWidget* AOwner);
    ~TEditorInput() override;

    void New() override;
    bool LoadFile(std::string& FileName) override;
    void Rewind() override;
    int32_t GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) override;
    void SetNextLine(int32_t LineIndex) override;
    void ShowChar(int32_t CharIndex, int32_t InputSource) override;
    void ShowLine(int32_t LineIndex) override;
    bool ShowSubProgram(int32_t InputSource) override;
    void HideSubProgram(int32_t WhichOne) override;

    void Initialise() override;
    TEditorForm* CreateEditWindow();
    TEditorForm* Window(int32_t Index) const;

private:
    // Closes and frees window Index after its closing check (Yes or No only); its slot stays empty.
    void ReleaseWindow(int32_t Index);
    // The read position follows an edit made while a program waits in its pause.
    void FollowEdit(TEditorDocument* Window, int Position, int Removed, int Added);
    bool FBlinking = false;
};
