// TEditorDocument: what the classic editor window and the tabbed editor frame share: one NC program
// in a text control, its file, the machine context handed to the block wizard, the read position
// kept for the program source, the format settings and the events the program source listens to.
#pragma once

#include "core/data_types.h"
#include "editors/EditorFormat.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class TToolOffsets;

namespace vclui {
class TRichEdit;
}

class TEditorDocument : public QWidget {
public:
    using TLineEvent = std::function<void(void* Sender, int32_t Line)>;
    using TNotify = std::function<void(void* Sender)>;

    explicit TEditorDocument(QWidget* parent = nullptr);
    ~TEditorDocument() override;

    // ---- Operations the program source calls -----------------------------------------------------
    // Sets FMainEditor. The main editor is where the block wizard lives once it exists.
    virtual void Initialise(bool MainEditor);
    void New();
    // Loads a file after offering to save the current document. True when it was loaded; a missing
    // file, a failed read or a save the user wanted but that did not happen leave the document as it
    // was.
    bool LoadFile(const std::string& FileName);
    // Writes the document to current_filename; false (and a message) when that fails.
    virtual bool Save();
    // Asks for a name and saves; the chosen name, or empty when cancelled or not saved.
    std::string SaveAs();
    // Asks whether to save a changed document; false means the caller does not go on.
    virtual bool Closing(bool ShowCancel) = 0;
    virtual void RefreshCaption() = 0;
    virtual int32_t getCurrentLine() = 0;
    virtual void setCurrentLine(int32_t Line) = 0;
    // The caret's column: the classic window counts from 0, the frame from 1.
    virtual int32_t getCurrentColumn();
    virtual void SetTurbo(bool Value) = 0;
    void Setunits(TUnits Value) { FUnits = Value; }
    void SetBilletSize(const TXYZ_Position& Value) { FBilletSize = Value; }

    // ---- Colour formatting -------------------------------------------------------------------------
    // Colours the whole text by the token list; false when the formatting failed. The colouring of
    // the words is added with the editor operations; until then the text stays plain.
    virtual bool Format(bool All);
    // Resets the whole text to the default colour and style, keeping the caret.
    void all_to_normal();

    vclui::TRichEdit* Control() const { return FControl; }
    // Modified since the last load or save, by the variant's own rule.
    virtual bool DocumentChanged() const;

    // ---- Fields ------------------------------------------------------------------------------------
    std::string current_filename;
    uint32_t NumberOfLines = 0;
    bool changing = false;
    bool FormattingInProgress = false;
    bool FMainEditor = false;
    bool FTurbo = false;
    int32_t StoredHeight = 0, StoredWidth = 0;
    TUnits FUnits = Metric;
    std::string FMachineName;
    TXYZ_Position FBilletSize;
    int32_t MaxTools = 0;
    TToolOffsets* ToolOffsets = nullptr; // not owned
    int32_t currentCharIndex = 0;
    int32_t currentLineNumber = 0;
    TEditorFormat FormatData;
    std::string FFormatFile;

    TLineEvent OnHiliteOutput;
    TNotify OnEditorChange;
    TLineEvent LineSelectChanged;

protected:
    // The control is created by the variant and parented by its layout.
    void SetControl(vclui::TRichEdit* Control);
    // The text of the control changed (not its colours).
    virtual void TextChanged();
    // Called when a document was loaded or saved: the variant clears its own change marks.
    virtual void DocumentSaved();
    // The "Colour Formatting" check mark follows allow_formatting.
    virtual void FormattingSwitched() {}
    // A save without a file name: the classic window fails, the frame asks for a name.
    virtual bool SaveUnnamed();

private:
    bool WriteLines(const std::string& FileName);
    vclui::TRichEdit* FControl = nullptr;
};

// Turbo mode's small running view of a window: on stores Frame's size and shrinks it to 350 x 120;
// off gives back each stored size above 0.
void TurboResize(QWidget* Frame, bool On, int32_t& StoredHeight, int32_t& StoredWidth);

// The messages and texts of the editor windows.
inline constexpr const char* FileErrorText = "Error trying to open file";
