// TEditorSource: what the two editor program sources share: the list of editor windows or frames
// with the one being addressed and the one being read, the machine context handed to every window,
// and the operations that act on the current window alike in both.
#pragma once

#include "core/BasicInput.h"
#include "editors/EditorDocument.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TEditorSource : public TBasicInput {
public:
    explicit TEditorSource(QWidget* AOwner);
    ~TEditorSource() override;

    // ---- Operations of the program-source contract alike in both --------------------------------
    void SetOnHilite(TLineNotify Proc) override;
    void SetCycleState(TCycleState State) override;
    void SetLineSelectChanged(TLineNotify Proc) override;
    int32_t GetCurrentLine() override;
    void Save() override;
    std::string SaveAs() override;
    int32_t GetLineContaining(const std::string& Text) override;
    std::string GetLineNumber(int32_t Number) override;
    TInputPos GetInputPos() override;
    void DecrementInput() override { CurrentEditor = 0; }
    void SetEditorInput(int32_t WhichEditor) override { CurrentEditor = WhichEditor; }
    void ResetSubProg(int32_t InputSource) override;

    // ---- Further operations ------------------------------------------------------------------------
    virtual void Initialise() = 0;
    // Every window hears the machine context, the ones opened from the settings list at start too.
    void Setunits(TUnits Value);
    void SetMachineName(const std::string& Value);
    void SetBilletSize(const TXYZ_Position& Value);
    void SetMaxTools(int32_t Value);
    void SetToolOffsets(TToolOffsets* Value);
    virtual void SetTurbo(bool Value);
    std::vector<std::string> GetCurrentText();
    std::string GetText();
    TEditorDocument* GetEditor() const { return theEditor; }
    int32_t GetLineCount();
    int32_t GetCurrentColumn();
    void SetCurrentLine(int32_t Line);
    const std::vector<TEditorDocument*>& Editors() const { return EditorList; }
    int32_t CurrentEditorIndex() const { return CurrentEditor; }
    bool Turbo() const { return FTurbo; }

    // The text of a window changed; the core sets this to its OnEditorChange.
    std::function<void(void* Sender)> FOnInputChange;
    std::function<void(void* Sender)>& OnInputChange() { return FOnInputChange; }

protected:
    // Asks for a file when Name has no file part (the open dialog in the name's folder); false when
    // the name's extension belongs to another kind of source.
    bool PrepareLoad(std::string& Name);
    // Hands the source's context to a new window; First: it is the main program's window.
    void SetUpWindow(TEditorDocument* Window, bool First);
    virtual void OnEditInputChange(void* Sender);
    // The window at Index, or nullptr for an emptied slot or an index outside the list.
    TEditorDocument* EditorAt(int32_t Index) const;
    // Puts the expanded-code window at the bottom of Window.
    void DockExpanded(TEditorDocument* Window);
    void ReleaseExpanded();

    std::vector<TEditorDocument*> EditorList; // owned; a slot is null once emptied
    TEditorDocument* theEditor = nullptr;
    QWidget* theOwner = nullptr;
    int32_t CurrentEditor = 0;
    bool GotStartLine = false;
    TUnits FUnits = Metric;
    std::string FMachineName;
    TXYZ_Position FBilletSize;
    int32_t FMaxTools = 0;
    TToolOffsets* FToolOffsets = nullptr;
    bool FTurbo = false;
};
