// TFScreen: the Fanuc character display of a token list: fixed-pitch labels by rows, a token cursor
// (edit mode) or a block highlight (auto mode), paging, token edits and whole-token search. The labels
// themselves live in a sink, so the logic runs without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TStringList;
}

// Where TFScreen's labels are realised: one label per token on the owner panel, and the block
// rectangles painted behind them. Colours are 0x00BBGGRR values.
class IFScreenSink {
public:
    virtual ~IFScreenSink() = default;
    // A new label at (Left, Top) with the text; the answer identifies it in the calls below.
    virtual void* NewLabel(const std::string& Text, int32_t Left, int32_t Top) = 0;
    virtual void FreeLabel(void* Label) = 0;
    virtual void SetLabelColors(void* Label, int32_t TextColor, int32_t BackColor) = 0;
    // The width of a label that shows the text (labels size themselves) and the height of every label.
    virtual int32_t TextWidth(const std::string& Text) = 0;
    virtual int32_t LabelHeight() = 0;
    // Paints a rectangle on the owner behind the labels; a repaint of the owner wipes them all.
    virtual void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Color) = 0;
    virtual void Repaint() = 0;
    virtual void SetVisible(bool Visible) = 0;
};

// A sink without a window: fixed-pitch text 8 pixels a character and 16 high; keeps the labels and
// rectangles so that tests and benchmarks can look at them.
class THeadlessFScreenSink : public IFScreenSink {
public:
    struct Label {
        std::string Text;
        int32_t Left = 0, Top = 0, TextColor = 0, BackColor = 0;
    };
    struct Rect {
        int32_t Left, Top, Right, Bottom, Color;
    };
    void* NewLabel(const std::string& Text, int32_t Left, int32_t Top) override;
    void FreeLabel(void* Label) override;
    void SetLabelColors(void* Label, int32_t TextColor, int32_t BackColor) override;
    int32_t TextWidth(const std::string& Text) override { return 8 * static_cast<int32_t>(Text.size()); }
    int32_t LabelHeight() override { return 16; }
    void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Color) override;
    void Repaint() override { Rects.clear(); }
    void SetVisible(bool Visible) override { FVisible = Visible; }

    size_t LiveLabels() const { return Labels.size(); }
    size_t MaxLiveLabels = 0;
    std::vector<std::unique_ptr<Label>> Labels;
    std::vector<Rect> Rects;
    bool FVisible = false;
};

struct TCharLine {
    int32_t Char = 0; // a token index
    int32_t Line = 0; // a block count
};
TCharLine CharLine(int32_t Char, int32_t Line);

enum TSize : int32_t { s4Row, s8Row, s11Row };
inline constexpr int32_t ListSize[] = {4, 8, 11};

enum TMode : int32_t { mEdit, mAuto };

using TLineChange = std::function<void(void* Sender, const std::string& NNumber)>;

// One token's label as the screen knows it; Tag is the token's index in the list.
struct TFLabel {
    void* Handle = nullptr;
    int32_t Tag = 0;
    std::string Text;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// One display row; LongLine: the block goes on in the next row.
struct TLabelList {
    std::vector<TFLabel*> Labels;
    bool LongLine = false;
};

class TFScreen {
public:
    // The sink is not owned and must outlive the screen.
    explicit TFScreen(IFScreenSink& Owner);
    ~TFScreen();
    TFScreen(const TFScreen&) = delete;
    TFScreen& operator=(const TFScreen&) = delete;

    // Shows the list (not owned) from its start. Its last item is the terminator.
    void LoadStringList(vcl::TStringList* List);
    void SetSize(TSize Size);
    void SetMode(TMode Mode);
    void SetVisible(bool Visible);
    void SetBlockSpace(int32_t Space);
    void SetBkGndColor(int32_t Color);
    void SetTextColor(int32_t Color);

    void CursorLeft();
    void CursorRight();
    void CursorUp();
    void CursorDown();
    void PageUp();
    void PageDown();

    void Add(const std::string& Text);
    void AddToEnd(const std::string& Text);
    void Alter(const std::string& Text);
    void Delete();

    void LineDown();
    void ResetLine();
    // The highlighted block's number in auto mode, else -1.
    int32_t GetLineIndex() const;

    void Rewind();
    void Repaint();
    void Search(bool Up);
    void SetCursorAtIndex(int32_t Index);
    // The cursor row's texts joined without separators.
    std::string CurrentLine() const;

    // ---- Properties -----------------------------------------------------------------------------
    int32_t BlockIndex() const { return FBlockIndex; }
    int32_t BlockSpace() const { return FBlockSpace; }
    int32_t BkGndColor() const { return FBkGndColor; }
    int32_t TextColor() const { return FTextColor; }
    TSize Size() const { return FSize; }
    TMode Mode() const { return FMode; }
    bool Visible() const { return FVisible; }
    TLineChange& OnLineChange() { return FLineChange; }
    // Set by the owner before a cursor up or down: that moves to the next match instead.
    std::string FSearchStr;

    // What is on show, for the owner and for tests.
    const std::vector<TLabelList*>& Rows() const { return FRowList; }
    int32_t CursorRow() const { return CursorPos.X; }
    int32_t CursorLabel() const { return CursorPos.Y; }
    int32_t Page() const { return PageIndex; }
    int32_t PagesKnown() const { return PageCount; }
    bool OnLastPage() const { return LastIndex; }
    vcl::TStringList* StringList() const { return FStringList; }

private:
    struct TPos {
        int32_t X = 0, Y = 0;
    };
    void Reset();
    void ResetPageArray();
    TCharLine CreateList();
    bool DoPageDown(bool Update);
    bool DoPageUp();
    // Lays the page on show out again (after an edit).
    void Rebuild();
    int32_t AddLabel(TLabelList& Row, int32_t Index, int32_t X, int32_t RowNumber);
    void SetCursor();
    void ResetCursor();
    void ChangeColor();
    bool CursorOnLabel() const;
    TFLabel* LabelAt(TPos Pos) const;
    int32_t Count() const;
    bool IsTerminator(int32_t Index) const { return Index == Count() - 1; }
    void DoLine(bool ResetIt);
    void DrawLine(bool ResetIt);
    // The rows of the block whose first row is Row.
    int32_t BlockRows(int32_t Row) const;
    int32_t PreviousPageLine() const;
    void ClampCursor();

    IFScreenSink& Sink;
    std::vector<TLabelList*> FRowList;
    vcl::TStringList* FStringList = nullptr;
    TSize FSize = s8Row;
    TPos CursorPos;
    int32_t FBlockIndex = 0;
    std::vector<TCharLine> Pages;
    int32_t PageIndex = -1, PageCount = 0;
    bool LastIndex = false;
    bool FExhausted = false; // the last layout reached the end of the list
    int32_t FBlockSpace = 8;
    TMode FMode = mEdit;
    int32_t FBorder = 2;
    int32_t FLineNumber = 0;
    std::vector<TLabelList*> LineList;
    bool FVisible = false;
    std::vector<std::unique_ptr<TLabelList>> LabelListBin;
    std::vector<std::unique_ptr<TFLabel>> LabelBin;
    int32_t FBkGndColor = 14803425;
    int32_t FTextColor = 0;
    TLineChange FLineChange;
    int32_t LastRow = 0;
};
