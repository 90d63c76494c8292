// The tabbed editor: TModernEditorFrame, one NC program in a syntax-highlighting text control with a
// line-number gutter and the running-line colours, and TfrmModernEditorHolder, the MDI child whose
// tabs hold the frames.
#pragma once

#include "editors/EditorDocument.h"
#include "platform/ui/RichEdit.h"

#include <map>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TSynSampleSyn;

namespace vclui {
class TSynHighlighterAdapter;
}

// The text control of a frame: the gutter at the left, and behind the visible rows the running row
// (yellow) and the rows already run (light grey).
class TSynEditControl : public vclui::TRichEdit {
public:
    explicit TSynEditControl(QWidget* parent = nullptr);

    // The running row counted from 1; -1 for none.
    int32_t highlightLineNumber = -1;
    int GutterWidth() const;
    // The first visible row, counted from 1; setting it scrolls (at least row 1).
    int32_t TopLine() const;
    void SetTopLine(int32_t Row);
    // Where a row (counted from 1) lies in the viewport.
    QRectF RowRect(int32_t Row) const;
    // The background the row (counted from 1) is painted with: yellow, light grey or none (clNone).
    int32_t RowBackground(int32_t Row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintGutter(QPaintEvent* event);
    QWidget* FGutter;
    friend class TGutter;
};

class TModernEditorFrame : public TEditorDocument {
public:
    explicit TModernEditorFrame(QWidget* parent = nullptr);
    ~TModernEditorFrame() override;

    void Initialise(bool MainEditor) override;
    bool Closing(bool ShowCancel) override;
    void RefreshCaption() override;
    int32_t getCurrentLine() override;
    void setCurrentLine(int32_t Line) override;
    int32_t getCurrentColumn() override { return TEditorDocument::getCurrentColumn() + 1; }
    void SetTurbo(bool Value) override;
    // Changed since the load or save, and not undone back to it.
    bool DocumentChanged() const override;

    // The status line: a negative line means the caret row.
    void updateLineInfo(int32_t Line);

    TSynEditControl* SynEdit() const { return FSynEdit; }
    // The running row, counted from 1 (-1: none); the control paints it.
    int32_t highlightLineNumber() const { return FSynEdit->highlightLineNumber; }
    void SetHighlightLineNumber(int32_t Row);

    bool changed = false;
    std::unique_ptr<TSynSampleSyn> HLHighlighter;
    QStatusBar* StatusBar1;
    QFrame* LinesPanel;
    QLabel* lblTurbo;

    // "&Hi Light" in the frame: the letter's class in the highlighter switches between a yellow
    // background and its own one.
    void Hilite(int32_t Letter) override;
    // "Show &Normal": every class highlighted gets its own background back.
    void ShowNormal1Click() override;

protected:
    bool ColoursText() const override { return false; }
    void SetStatusText(const std::string& Text) override;
    int32_t HiliteLine() override { return getCurrentLine(); }
    void TextChanged() override;
    void DocumentSaved() override;
    bool SaveUnnamed() override;

private:
    void CaretMoved();
    TSynEditControl* FSynEdit;
    std::unique_ptr<vclui::TSynHighlighterAdapter> FAdapter;
    // Classes shown yellow, with the background each had before.
    std::map<vclui::TSynHighlighterAttributes*, int32_t> FHilited;
};

// The holder of the tabbed editor frames: an MDI child without border icons, one tab per frame, the
// "Close" button at the top right of the tabs.
class TfrmModernEditorHolder : public QWidget {
public:
    explicit TfrmModernEditorHolder(QWidget* owner);
    ~TfrmModernEditorHolder() override;

    QTabWidget* pgcEditorFrames;
    QPushButton* btnClose;
    QWidget* Frame() const { return FFrame; }
    // Turbo mode: the holder shrinks to its small running view and comes back.
    void SetTurbo(bool Value);

private:
    QWidget* FFrame = nullptr;
    bool FTurbo = false;
    int32_t StoredHeight = 0, StoredWidth = 0;
};
