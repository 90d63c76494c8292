/*
 * Builds a scrolling table with one row per tool and edits each tool's length and diameter in
 * place. Initialise takes the tool table and creates the boxes, so it comes before any key. The
 * boxes lie in one flat vector, first the lengths and then the diameters, and GetIndex, GetOffset
 * and GetBoxType convert between a position there and a tool with its column. A keyed-in value
 * goes into the selected box's text first, and UpdateOffset then reads that text back into the
 * tool.
 */
#include "fanuc/FanucOffsets.h"

#include "core/GeneralUtils.h"
#include "core/ToolOffsets.h"
#include "fanuc/FScreenLabels.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>

#include <QLabel>

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

TFanucOffs::TFanucOffs(QWidget* Parent) : TFanucValuePage(Parent) {
    const QPalette palette = this->palette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Heading = new QLineEdit("NO.      GEOM(H)    GEOM(D)", this);
    Heading->setReadOnly(true);
    Heading->setFrame(false);
    Heading->setFont(FanucScreenFont());
    Heading->setFixedHeight(qMax(12, Heading->fontMetrics().height()));
    Heading->setPalette(palette);
    layout->addWidget(Heading);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setPalette(palette);
    FContent = new QWidget;
    FContent->setAutoFillBackground(true);
    FContent->setPalette(palette);
    ScrollBox->setWidget(FContent);
    layout->addWidget(ScrollBox);
}

TFanucOffs::~TFanucOffs() = default;

void TFanucOffs::Initialise(TToolOffsets* Tooling, TUnits Units) {
    FMachineTooling = Tooling;
    FUnits = Units;
    MaxOffsets = Tooling != nullptr ? Tooling->Count() : 0;
    CreateOffsets();
}

void TFanucOffs::CreateOffsets() {
    const int rowHeight = 14;
    for (int32_t t = 1; t <= MaxOffsets; ++t) {
        const int y = 1 + rowHeight * (t - 1);
        auto* number = new QLabel(QString::fromStdString(vcl::Format("%.2d", t)), FContent);
        number->setFont(FanucScreenFont());
        number->move(8, y);
        Labels.push_back(number);
    }
    // The vector gets its full size before it is filled, because the two boxes of one tool lie
    // MaxOffsets apart: with 3 tools, tool 2 fills places 1 and 4.
    OffsetBoxes.assign(static_cast<size_t>(2 * MaxOffsets), nullptr);
    for (int32_t t = 1; t <= MaxOffsets; ++t) {
        const int y = 1 + rowHeight * (t - 1);
        QLabel* length = NewFanucValueBox(FContent, 70, y);
        QLabel* diameter = NewFanucValueBox(FContent, 160, y);
        OffsetBoxes[static_cast<size_t>(GetIndex(t, btLength))] = length;
        OffsetBoxes[static_cast<size_t>(GetIndex(t, btDiam))] = diameter;
        const TToolData* tool = FMachineTooling->Items(t);
        // A tool whose diameter is -1 gets -1 in both columns here, whatever its ZOffset holds.
        if (tool->Diameter() == -1) {
            length->setText(QString::fromStdString(FloatToStrU(-1, FUnits)));
            diameter->setText(QString::fromStdString(FloatToStrU(-1, FUnits)));
        } else {
            length->setText(QString::fromStdString(FloatToStrU(tool->ZOffset(), FUnits)));
            diameter->setText(QString::fromStdString(FloatToStrU(tool->Diameter(), FUnits)));
        }
    }
    // The scroll area doesn't size its content itself, so the height is worked out from the rows:
    // 20 tools give 2 + 14 * 20 + 16 = 298.
    FContent->resize(240, 2 + rowHeight * MaxOffsets + 16);
    // Both go back to 0 before HighLight, since Select first restores the box at LastSelected, and
    // an index kept from a longer table could lie past the end.
    CurrentSelected = 0;
    LastSelected = 0;
    if (MaxOffsets > 0) {
        int32_t first = 0;
        HighLight(first);
    }
}

void TFanucOffs::UpdateDisplay() {
    for (int32_t t = 1; t <= MaxOffsets; ++t) {
        const TToolData* tool = FMachineTooling->Items(t);
        OffsetBoxes[static_cast<size_t>(GetIndex(t, btLength))]->setText(
            QString::fromStdString(FloatToStrU(tool->ZOffset(), FUnits)));
        OffsetBoxes[static_cast<size_t>(GetIndex(t, btDiam))]->setText(
            QString::fromStdString(FloatToStrU(tool->Diameter(), FUnits)));
    }
}

// Tools count from 1 and boxes from 0. With 20 tools, the length of tool 3 is at 3 + 0 - 1 = 2 and
// its diameter at 3 + 20 - 1 = 22.
int32_t TFanucOffs::GetIndex(int32_t Tool, TBoxType Type) const {
    return Tool + Type * MaxOffsets - 1;
}

// The reverse of GetIndex for the tool number: with 20 tools, box 22 gives 22 % 20 + 1 = 3.
// Without tools it gives 0, which also avoids dividing by zero.
int32_t TFanucOffs::GetOffset(int32_t Index) const {
    return MaxOffsets > 0 ? Index % MaxOffsets + 1 : 0;
}

TBoxType TFanucOffs::GetBoxType(int32_t Index) const {
    return MaxOffsets > 0 && Index >= MaxOffsets ? btDiam : btLength;
}

// Wraps by one table length and writes the result back to the caller's variable. With 40 boxes, 45
// becomes 5 and -1 becomes 39; the clamp catches an index that is still outside after one wrap.
void TFanucOffs::HighLight(int32_t& Index) {
    const int32_t count = static_cast<int32_t>(OffsetBoxes.size());
    if (count == 0) return;
    if (Index >= count) Index -= count;
    if (Index < 0) Index += count;
    Index = std::clamp(Index, 0, count - 1);
    Select(Index);
    ScrollBox->ensureWidgetVisible(OffsetBoxes[static_cast<size_t>(Index)], 0, 4);
}

double TFanucOffs::GetValue(int32_t Index) const {
    return StrToFloatU(OffsetBoxes[static_cast<size_t>(Index)]->text().toStdString(), FUnits);
}

bool TFanucOffs::CheckData(TBoxType, double Value) {
    return InRange(Value);
}

void TFanucOffs::MyKeyPress(int32_t Code, const std::string& Text) {
    if (MaxOffsets == 0) return;
    // A refused value leaves both the box and the tool as they were. For an accepted one the text
    // has to be set before UpdateOffset, which takes the value from the box and not from here.
    auto set = [&](bool add) {
        const double value = KeyInValue(Text, add);
        const TBoxType type = GetBoxType(CurrentSelected);
        if (!CheckData(type, value)) return;
        OffsetBoxes[static_cast<size_t>(CurrentSelected)]->setText(
            QString::fromStdString(FloatToStrU(value, FUnits)));
        UpdateOffset(GetOffset(CurrentSelected), type);
    };
    if (OffsetEntryOf(Code) != oeMove) {
        set(OffsetEntryOf(Code) == oeAdd);
        return;
    }
    // Page up and left move a column left, page down and right a column right, up and down a row.
    const TMove moves[] = {{33, -MaxOffsets}, {37, -MaxOffsets}, {34, MaxOffsets},
                           {39, MaxOffsets},  {38, -1},          {40, 1}};
    // With 20 tools, page up from box 5 gives -15, which HighLight wraps to 25: the same tool in
    // the other column. Down from box 19, the last length, goes to box 20, the first diameter.
    if (std::optional<int32_t> index = MovedIndex(Code, moves)) HighLight(*index);
}

// The texts are rewritten from the tools and not converted from the old texts. GetValue parses
// them in FUnits, so the unit and the texts have to change together.
void TFanucOffs::SetUnits(TUnits Units) {
    FUnits = Units;
    if (MaxOffsets > 0) UpdateDisplay();
}

void TFanucOffs::UpdateOffset(int32_t Tool, TBoxType Type) {
    TToolData* tool = FMachineTooling->Items(Tool);
    const double value = GetValue(GetIndex(Tool, Type));
    if (Type == btLength)
        tool->SetZOffset(value);
    else
        tool->SetDiameter(value);
}
