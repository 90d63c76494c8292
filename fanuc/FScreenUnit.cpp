/*
 * Lays a token list out in rows and pages of labels and moves a cursor or a block highlight over
 * them. DoPageDown and DoPageUp choose the page, CreateList drops the old labels and makes new
 * ones through the sink, and SetCursor or DoLine then colours the current place. Pages holds the
 * first token of each page reached so far and the running count of blocks, so paging forward fills
 * it and paging back reads it. Edits change the list itself and then lay the page out again, which
 * makes earlier label pointers invalid.
 */
#include "fanuc/FScreenUnit.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {
// A row is closed before a token that would take it to this many characters (tokens plus one
// separator each).
constexpr int32_t RowCharacters = 40;
} // namespace

TCharLine CharLine(int32_t Char, int32_t Line) {
    return TCharLine{Char, Line};
}

// ---- Headless sink --------------------------------------------------------------------------------

void* THeadlessFScreenSink::NewLabel(const std::string& Text, int32_t Left, int32_t Top) {
    auto label = std::make_unique<Label>();
    label->Text = Text;
    label->Left = Left;
    label->Top = Top;
    // Held by pointer so that handles given out stay valid when the vector grows or another label
    // is erased.
    Labels.push_back(std::move(label));
    MaxLiveLabels = std::max(MaxLiveLabels, Labels.size());
    return Labels.back().get();
}

void THeadlessFScreenSink::FreeLabel(void* L) {
    auto it = std::find_if(Labels.begin(), Labels.end(), [L](const auto& p) { return p.get() == L; });
    if (it != Labels.end()) Labels.erase(it);
}

void THeadlessFScreenSink::SetLabelColors(void* L, int32_t TextColor, int32_t BackColor) {
    auto* label = static_cast<Label*>(L);
    label->TextColor = TextColor;
    label->BackColor = BackColor;
}

void THeadlessFScreenSink::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Color) {
    Rects.push_back(Rect{Left, Top, Right, Bottom, Color});
}

// ---- TFScreen -------------------------------------------------------------------------------------

TFScreen::TFScreen(IFScreenSink& Owner) : Sink(Owner) {
    ResetPageArray();
}

TFScreen::~TFScreen() {
    Reset();
}

int32_t TFScreen::Count() const {
    return FStringList != nullptr ? FStringList->Count() : 0;
}

void TFScreen::Reset() {
    // The sink's labels are freed while their handles are still known; the two row lists hold
    // plain pointers into the bins and must be emptied with them.
    for (auto& label : LabelBin)
        Sink.FreeLabel(label->Handle);
    LabelBin.clear();
    LabelListBin.clear();
    FRowList.clear();
    LineList.clear();
}

void TFScreen::ResetPageArray() {
    PageCount = 1;
    // One before the first page: the next DoPageDown steps to page 0, and with LastIndex false it
    // answers true.
    PageIndex = -1;
    LastIndex = false;
    Pages.assign(1, CharLine(0, 0));
}

void TFScreen::LoadStringList(vcl::TStringList* List) {
    FStringList = List;
    ResetPageArray();
    DoPageDown(true);
    CursorPos = TPos{};
    LastRow = 0;
    SetCursor();
}

int32_t TFScreen::AddLabel(TLabelList& Row, int32_t Index, int32_t X, int32_t RowNumber) {
    auto label = std::make_unique<TFLabel>();
    label->Tag = Index;
    label->Text = (*FStringList)[Index];
    label->Height = Sink.LabelHeight();
    label->Width = Sink.TextWidth(label->Text);
    label->Top = RowNumber * label->Height + FBorder;
    label->Left = X + FBorder;
    label->Handle = Sink.NewLabel(label->Text, label->Left, label->Top);
    Sink.SetLabelColors(label->Handle, FTextColor, FBkGndColor);
    Row.Labels.push_back(label.get());
    // The border is in Left already and is added again for the next label. With 8-pixel characters
    // and a block space of 8, "G01" at X 0 has Left 2 and width 24, so this gives 34 and the next
    // label starts at 36.
    const int32_t next = label->Left + label->Width + FBlockSpace;
    LabelBin.push_back(std::move(label));
    return next;
}

TCharLine TFScreen::CreateList() {
    const int32_t count = Count();
    TCharLine result = CharLine(count - 1, 0);
    // No such page: the labels on show stay as they are, which DoPageDown relies on when it steps
    // past the last page.
    if (PageIndex >= PageCount || PageIndex < 0) {
        FExhausted = true;
        return result;
    }
    Reset();
    // Blocks are counted on from the page before, so Line is a running total: if page 0 ended 8
    // blocks, page 1 starts at 8.
    int32_t blocks = PreviousPageLine();
    const int32_t rowsPerPage = ListSize[FSize];
    auto newRow = [this]() {
        LabelListBin.push_back(std::make_unique<TLabelList>());
        return LabelListBin.back().get();
    };
    TLabelList* row = newRow();
    int32_t x = 0, rowCount = 0;
    FExhausted = true;
    for (int32_t i = Pages[static_cast<size_t>(PageIndex)].Char; i < count; ++i) {
        if (static_cast<int32_t>(FRowList.size()) >= rowsPerPage) {
            // The first token not laid out starts the next page. When the page fills up exactly at
            // the end of the list this is not reached, so no empty page follows.
            result.Char = i;
            FExhausted = false;
            break;
        }
        const std::string& token = (*FStringList)[i];
        int32_t chars = rowCount + static_cast<int32_t>(token.size());
        // A row holds up to 39 characters: with 36 counted, a 3-character token stays and a
        // 4-character one wraps. The second test keeps an overlong token from closing an empty
        // row.
        if (chars > RowCharacters - 1 && !row->Labels.empty()) {
            row->LongLine = true;
            FRowList.push_back(row);
            row = newRow();
            x = 0;
            chars = static_cast<int32_t>(token.size());
        }
        x = AddLabel(*row, i, x, static_cast<int32_t>(FRowList.size()));
        rowCount = chars + 1;
        if (token == ";" || i == count - 1) {
            FRowList.push_back(row);
            ++blocks;
            row = newRow();
            x = 0;
            rowCount = 0;
        }
    }
    // A row the page ended in (a block wrapped on its last row) is shown all the same.
    if (!row->Labels.empty()) FRowList.push_back(row);
    result.Line = blocks;
    return result;
}

int32_t TFScreen::PreviousPageLine() const {
    return PageIndex > 0 && PageIndex - 1 < static_cast<int32_t>(Pages.size())
               ? Pages[static_cast<size_t>(PageIndex - 1)].Line
               : 0;
}

bool TFScreen::DoPageDown(bool Update) {
    // Taken before the move: whether a page follows the one on show. The cursor keys and LineDown
    // go to the new page only on true.
    const bool result = !LastIndex;
    if (PageIndex < PageCount) ++PageIndex;
    const bool laidOut = PageIndex < PageCount;
    const TCharLine r = CreateList();
    if (FExhausted) {
        if (PageIndex == PageCount) --PageIndex;
        // Pages past the end (left over from a longer list before an edit) are forgotten.
        PageCount = PageIndex + 1;
        Pages.resize(static_cast<size_t>(PageCount));
        LastIndex = true;
    } else {
        // An entry is added only when the next page is not known yet; its start is stored either
        // way, as an edit on this page may have moved it.
        if (PageIndex == PageCount - 1) {
            Pages.push_back(CharLine(0, 0));
            ++PageCount;
        }
        Pages[static_cast<size_t>(PageIndex + 1)].Char = r.Char;
        LastIndex = false;
    }
    // Past the last page nothing is laid out and r.Line is 0, so the total stored for that page
    // must not be overwritten.
    if (laidOut) Pages[static_cast<size_t>(PageIndex)].Line = r.Line;
    if (FVisible && Update) Sink.Repaint();
    return result;
}

bool TFScreen::DoPageUp() {
    bool result = false;
    if (PageIndex >= 1) {
        --PageIndex;
        result = true;
    }
    // Runs on the first page too, so the labels are new ones in normal colours and the caller has
    // to set the cursor again.
    CreateList();
    if (FVisible) Sink.Repaint();
    LastIndex = FExhausted;
    return result;
}

void TFScreen::Rebuild() {
    // DoPageDown steps forward again, so the same page is laid out and the start of the next one
    // is renewed.
    --PageIndex;
    DoPageDown(true);
}

TFLabel* TFScreen::LabelAt(TPos Pos) const {
    if (Pos.X < 0 || Pos.X >= static_cast<int32_t>(FRowList.size())) return nullptr;
    const TLabelList* row = FRowList[static_cast<size_t>(Pos.X)];
    if (Pos.Y < 0 || Pos.Y >= static_cast<int32_t>(row->Labels.size())) return nullptr;
    return row->Labels[static_cast<size_t>(Pos.Y)];
}

bool TFScreen::CursorOnLabel() const {
    return LabelAt(CursorPos) != nullptr;
}

void TFScreen::SetCursor() {
    TFLabel* label = LabelAt(CursorPos);
    if (label == nullptr) return;
    Sink.SetLabelColors(label->Handle, FBkGndColor, FTextColor);
    FBlockIndex = label->Tag;
    if ((LastRow == 0 || LastRow != CursorPos.X) && FLineChange) {
        // The handler gets the row's first text if it holds an N, such as N10, and an empty string
        // otherwise.
        const std::string& first = FRowList[static_cast<size_t>(CursorPos.X)]->Labels.front()->Text;
        FLineChange(this, first.find('N') != std::string::npos ? first : std::string());
    }
    LastRow = CursorPos.X;
}

// Must run before CursorPos changes, as it finds the label to put back by the old position.
void TFScreen::ResetCursor() {
    if (TFLabel* label = LabelAt(CursorPos)) Sink.SetLabelColors(label->Handle, FTextColor, FBkGndColor);
}

void TFScreen::ClampCursor() {
    if (FRowList.empty()) {
        CursorPos = TPos{};
        return;
    }
    CursorPos.X = std::clamp(CursorPos.X, 0, static_cast<int32_t>(FRowList.size()) - 1);
    // Rows enter FRowList with at least one label, so the upper bound is never below 0.
    const int32_t labels = static_cast<int32_t>(FRowList[static_cast<size_t>(CursorPos.X)]->Labels.size());
    CursorPos.Y = std::clamp(CursorPos.Y, 0, labels - 1);
}

void TFScreen::SetSize(TSize Size) {
    FSize = Size;
    // Page starts depend on the rows per page, so the pages are built anew up to the token last
    // under the cursor.
    SetCursorAtIndex(FBlockIndex);
}

void TFScreen::SetMode(TMode Mode) {
    if (Mode == mAuto) {
        ResetCursor();
        FMode = mAuto;
        DoLine(false);
        return;
    }
    if (FMode == mEdit) return;
    DoLine(true);
    FMode = mEdit;
    CursorPos.Y = 0;
    SetCursor();
}

void TFScreen::SetVisible(bool Visible) {
    FVisible = Visible;
    Sink.SetVisible(Visible);
    if (Visible && FMode == mAuto) DoLine(false);
}

void TFScreen::SetBlockSpace(int32_t Space) {
    FBlockSpace = Space;
    Rebuild();
    ClampCursor();
    Sink.Repaint();
    if (FMode == mAuto)
        DoLine(false);
    else
        SetCursor();
}

void TFScreen::SetBkGndColor(int32_t Color) {
    if (Color == FBkGndColor) return;
    FBkGndColor = Color;
    ChangeColor();
}

void TFScreen::SetTextColor(int32_t Color) {
    if (Color == FTextColor) return;
    FTextColor = Color;
    ChangeColor();
}

void TFScreen::ChangeColor() {
    for (const TLabelList* row : FRowList)
        for (const TFLabel* label : row->Labels)
            Sink.SetLabelColors(label->Handle, FTextColor, FBkGndColor);
    if (FMode == mAuto)
        DrawLine(false);
    else
        SetCursor();
}

// ---- Cursor and pages -----------------------------------------------------------------------------

void TFScreen::CursorRight() {
    if (FMode == mAuto || FRowList.empty()) return;
    ResetCursor();
    const int32_t rowLabels = static_cast<int32_t>(FRowList[static_cast<size_t>(CursorPos.X)]->Labels.size());
    if (CursorPos.Y + 1 < rowLabels)
        ++CursorPos.Y;
    else if (CursorPos.X + 1 < static_cast<int32_t>(FRowList.size()))
        CursorPos = TPos{CursorPos.X + 1, 0};
    else if (DoPageDown(true))
        CursorPos = TPos{};
    ClampCursor();
    SetCursor();
}

void TFScreen::CursorLeft() {
    if (FMode == mAuto || FRowList.empty()) return;
    ResetCursor();
    if (CursorPos.Y > 0) {
        --CursorPos.Y;
    } else if (CursorPos.X > 0) {
        --CursorPos.X;
        CursorPos.Y = static_cast<int32_t>(FRowList[static_cast<size_t>(CursorPos.X)]->Labels.size()) - 1;
    } else if (DoPageUp() && !FRowList.empty()) {
        CursorPos.X = static_cast<int32_t>(FRowList.size()) - 1;
        CursorPos.Y = static_cast<int32_t>(FRowList.back()->Labels.size()) - 1;
    }
    ClampCursor();
    SetCursor();
}

void TFScreen::CursorUp() {
    if (FMode == mAuto) return;
    // The text is used up by one key press whether or not it was found, so the next press moves
    // the cursor again.
    if (!FSearchStr.empty()) {
        Search(true);
        FSearchStr.clear();
        return;
    }
    if (FRowList.empty()) return;
    ResetCursor();
    if (CursorPos.X > 0)
        CursorPos = TPos{CursorPos.X - 1, 0};
    else if (DoPageUp() && !FRowList.empty())
        CursorPos = TPos{static_cast<int32_t>(FRowList.size()) - 1, 0};
    else
        CursorPos.Y = 0;
    ClampCursor();
    SetCursor();
}

void TFScreen::CursorDown() {
    if (FMode == mAuto) return;
    if (!FSearchStr.empty()) {
        Search(false);
        FSearchStr.clear();
        return;
    }
    if (FRowList.empty()) return;
    ResetCursor();
    if (CursorPos.X + 1 < static_cast<int32_t>(FRowList.size()))
        CursorPos = TPos{CursorPos.X + 1, 0};
    else if (DoPageDown(true))
        CursorPos = TPos{};
    else
        CursorPos.Y = 0;
    ClampCursor();
    SetCursor();
}

void TFScreen::PageUp() {
    if (FMode == mAuto) return;
    DoPageUp();
    CursorPos = TPos{};
    SetCursor();
}

void TFScreen::PageDown() {
    if (FMode == mAuto) return;
    DoPageDown(true);
    CursorPos = TPos{};
    SetCursor();
}

// ---- Editing --------------------------------------------------------------------------------------

void TFScreen::Add(const std::string& Text) {
    if (FMode == mAuto || FStringList == nullptr || Count() == 0) return;
    const TFLabel* label = LabelAt(CursorPos);
    // New text goes after the cursor's token but never behind the terminator. In N10 G01 ; % with
    // the cursor on G01 it is inserted at 2; on %, at 3, and % moves to 4.
    const int32_t at = label == nullptr || IsTerminator(label->Tag) ? Count() - 1 : label->Tag + 1;
    FStringList->Insert(at, Text);
    Rebuild();
    ClampCursor();
    CursorRight();
}

void TFScreen::AddToEnd(const std::string& Text) {
    if (FMode == mAuto || FStringList == nullptr || Count() == 0) return;
    FStringList->Insert(Count() - 1, Text);
    Rebuild();
    ClampCursor();
    CursorRight();
    CursorRight();
}

void TFScreen::Alter(const std::string& Text) {
    if (FMode == mAuto || FStringList == nullptr) return;
    const TFLabel* label = LabelAt(CursorPos);
    if (label == nullptr || label->Tag < 0 || IsTerminator(label->Tag)) {
        Add(Text);
        return;
    }
    FStringList->Put(label->Tag, Text);
    Rebuild();
    ClampCursor();
    SetCursor();
}

void TFScreen::Delete() {
    if (FMode == mAuto || FRowList.empty()) return;
    const TFLabel* label = LabelAt(CursorPos);
    // Refusing the terminator also keeps the list from becoming empty.
    if (label == nullptr || IsTerminator(label->Tag)) return;
    FStringList->Delete(label->Tag);
    Rebuild();
    // The next token has moved into the deleted one's place; the position is off the labels only
    // if the row or page got shorter.
    if (!CursorOnLabel()) ClampCursor();
    SetCursor();
}

// ---- Auto mode ------------------------------------------------------------------------------------

int32_t TFScreen::BlockRows(int32_t Row) const {
    int32_t rows = 1;
    while (Row + rows - 1 < static_cast<int32_t>(FRowList.size()) - 1 &&
           FRowList[static_cast<size_t>(Row + rows - 1)]->LongLine)
        ++rows;
    return rows;
}

void TFScreen::DoLine(bool ResetIt) {
    if (FRowList.empty()) return;
    ClampCursor();
    // A block is always highlighted from its first row on the page.
    while (CursorPos.X > 0 && FRowList[static_cast<size_t>(CursorPos.X - 1)]->LongLine)
        --CursorPos.X;
    const int32_t first = CursorPos.X;
    const int32_t rows = BlockRows(first);
    LineList.assign(FRowList.begin() + first, FRowList.begin() + first + rows);
    DrawLine(ResetIt);
    // The block number counts the blocks that end in the rows above, so wrapped blocks count once.
    int32_t above = 0;
    for (int32_t r = 0; r < first; ++r)
        if (!FRowList[static_cast<size_t>(r)]->LongLine) ++above;
    // Numbers start at 0. With 8 blocks ended on earlier pages, a two-row block in rows 0 and 1
    // and a single one in row 2, row 3 gives 8 + 2 = 10. A block cut by the page end keeps its
    // number on the next page.
    FLineNumber = PreviousPageLine() + above;
}

void TFScreen::DrawLine(bool ResetIt) {
    if (LineList.empty()) return;
    const int32_t first = CursorPos.X;
    const int32_t fill = ResetIt ? FBkGndColor : FTextColor;
    for (const TLabelList* row : LineList) {
        if (row->Labels.empty()) continue;
        const TFLabel* last = row->Labels.back();
        // One rectangle up to the right edge of the last label also colours the gaps between the
        // labels.
        Sink.FillRect(FBorder, last->Top, last->Left + last->Width, last->Top + last->Height, fill);
        for (const TFLabel* label : row->Labels) {
            if (ResetIt)
                Sink.SetLabelColors(label->Handle, FTextColor, FBkGndColor);
            else
                Sink.SetLabelColors(label->Handle, FBkGndColor, FTextColor);
        }
    }
    if (ResetIt) {
        // Left on the block's last row, so that LineDown's step of one row reaches the next block.
        CursorPos = TPos{first + static_cast<int32_t>(LineList.size()) - 1, 0};
    } else {
        CursorPos = TPos{first, 0};
        SetCursor();
    }
}

void TFScreen::LineDown() {
    if (FRowList.empty()) return;
    DoLine(true);
    if (CursorPos.X + 1 < static_cast<int32_t>(FRowList.size()))
        CursorPos = TPos{CursorPos.X + 1, 0};
    else if (DoPageDown(true))
        CursorPos = TPos{};
    // Wipes the old rectangles before the new highlight. At the end of the list the cursor is
    // still in the last block, which is highlighted again.
    Sink.Repaint();
    DoLine(false);
}

void TFScreen::ResetLine() {
    CursorPos = TPos{};
    ResetPageArray();
    DoPageDown(true);
    Sink.Repaint();
    DoLine(false);
}

int32_t TFScreen::GetLineIndex() const {
    return FMode == mAuto ? FLineNumber : -1;
}

// ---- Rewind, repaint, search ----------------------------------------------------------------------

void TFScreen::Rewind() {
    if (FMode == mAuto) {
        ResetLine();
        return;
    }
    ResetPageArray();
    DoPageDown(true);
    CursorPos = TPos{};
    SetCursor();
}

void TFScreen::Repaint() {
    Sink.Repaint();
    // The repaint wiped the rectangles, so the highlight is drawn again from the rows DoLine
    // stored.
    if (FMode == mAuto)
        DrawLine(false);
    else
        SetCursor();
}

void TFScreen::Search(bool Up) {
    if (FStringList == nullptr) return;
    // Whole tokens are compared in capitals: n10 finds N10 but not N100. The search leaves out the
    // current token and stops at the list's end, with the cursor unmoved if nothing matches.
    const std::string wanted = vcl::UpperCase(FSearchStr);
    if (Up) {
        for (int32_t i = FBlockIndex - 1; i >= 0; --i)
            if (vcl::UpperCase((*FStringList)[i]) == wanted) return SetCursorAtIndex(i);
    } else {
        for (int32_t i = FBlockIndex + 1; i < Count(); ++i)
            if (vcl::UpperCase((*FStringList)[i]) == wanted) return SetCursorAtIndex(i);
    }
}

void TFScreen::SetCursorAtIndex(int32_t Index) {
    ResetPageArray();
    CursorPos = TPos{};
    for (;;) {
        // Walks from the first page because each page's start comes from laying out the one
        // before; false saves a repaint per page.
        DoPageDown(false);
        bool found = false;
        for (size_t r = 0; r < FRowList.size() && !found; ++r)
            for (size_t l = 0; l < FRowList[r]->Labels.size(); ++l)
                if (FRowList[r]->Labels[l]->Tag == Index) {
                    CursorPos = TPos{static_cast<int32_t>(r), static_cast<int32_t>(l)};
                    found = true;
                    break;
                }
        // The order matters: an entry for the next page exists only when LastIndex is false. With
        // page starts 0, 40 and 85, index 50 passes page 0 and is found on page 1. An index that
        // is not found leaves the cursor at the top of the page reached.
        if (found || LastIndex || Index < Pages[static_cast<size_t>(PageIndex + 1)].Char) break;
    }
    Sink.Repaint();
    if (FMode == mAuto)
        DoLine(false);
    else
        SetCursor();
}

std::string TFScreen::CurrentLine() const {
    std::string line;
    if (CursorPos.X < 0 || CursorPos.X >= static_cast<int32_t>(FRowList.size())) return line;
    for (const TFLabel* label : FRowList[static_cast<size_t>(CursorPos.X)]->Labels)
        line += label->Text;
    return line;
}
