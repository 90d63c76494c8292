/*
 * Builds and runs a window with three tabs, for work offsets, tooling and the tool library, and
 * edits the records of those lists in place. The lists belong to whoever sets the list pointers; a
 * null one hides its tab once Initialise has run. Grid rows count from 0 and list records from 1,
 * so row + 1 turns up wherever the two meet. An edit goes from a side panel, cell dialog or key
 * into the record, and an Update...Table call then redraws grid and panel from it. FFilling is
 * raised during such refills, so that the change handlers do not write displayed values back. Set
 * the lists first, then call Initialise.
 */
#include "core/WorkOffsetEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <type_traits>

#include "core/CalculatorForm.h"
#include "core/DirBrowse.h"
#include "core/FileUtils.h"
#include "core/FormPosSize.h"
#include "core/GeneralUtils.h"
#include "core/HelpKey.h"
#include "core/NetUtils.h"
#include "core/OffsetBackup.h"
#include "core/OffsetPickers.h"
#include "core/Prnmain.h"
#include "core/Spinsld.h"
#include "core/ToolOffsets.h"
#include "core/ToolPictures.h"
#include "core/WorkOffsets.h"
#include "core/kstrgrid.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Printers.h"

namespace {

// Caption and pattern pairs separated by bars. ChooseFile gives the same filter to the load and
// the save dialogs.
constexpr const char* kOffsetFilter = "Offset Files (*.MOF)|*.MOF|All Files (*.*)|*.*";
// Shared by the work and the tooling grid, whose OnGetCellProps handlers paint the row of the
// current record with it.
const vclui::TColor kCurrentRowColor = vclui::RGB(177, 202, 147);

// The enum value is used as an index into ToolNames. The range check turns a type without a name
// into an empty text instead of a read outside the table.
std::string TypeText(const TToolData& Tool) {
    const int32_t t = static_cast<int32_t>(Tool.ToolType());
    return t >= 0 && t < static_cast<int32_t>(ToolNames.size()) ? ToolNames[t] : "";
}

// An angle only counts for a tapered cutter; other types show a dash whatever angle the record
// holds.
std::string AngleText(const TToolData& Tool) {
    return Tool.ToolType() == ctTapered ? vcl::FloatToStr(Tool.ToolAngle()) : "-";
}

// Cells by the column's own index: the grid's Cells address visible columns only.
void SetCell(TKStringGrid* Grid, int32_t Col, int32_t Row, const std::string& Text) {
    Grid->Columns()[Col]->SetValues(Row, Text);
}

// The column index of a visible place, -1 outside.
int32_t ColumnAt(TKStringGrid* Grid, int32_t Visible) {
    // Needed wherever the grid reports a place, because hidden columns shift the count. In the
    // tooling grid the second column is hidden, so visible place 1 is column index 2, the
    // description.
    TKGridColumnList& cols = Grid->VisibleColumns();
    return Visible >= 0 && Visible < cols.Count() ? cols[Visible]->Index() : -1;
}

// Local time for the print header. The text takes 19 characters plus the terminator, which fits
// the 32 bytes.
std::string FormatDateTimeNow() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", std::localtime(&now));
    return text;
}

// Turns the exception of a failed conversion into false. Value is assigned only on success, so on
// false it still holds what the caller put there.
bool IsNumber(const std::string& Text, double& Value) {
    try {
        Value = vcl::StrToFloat(vcl::Trim(Text));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace OffsetEditorText {

// Gives three text lines and an empty one, each ended by CR and LF. N is the number counted from
// 1, so callers pass row + 1, and the diameter is written in the units asked for. CopyTool and the
// mouse drag both use this text.
std::string ToolClipboard(int32_t N, const TToolData& Tool, TUnits Units) {
    const std::string n = std::to_string(N);
    return "[ToolDef T" + n + " D" + FloatToStrU(Tool.Diameter(), Units) + "\r\n" + "(T" + n +
           " Description: " + Tool.Description() + "\r\n" + "(T" + n + " Type: " + TypeText(Tool) + "\r\n" +
           "\r\n";
}

// The same layout idea for a work offset: a description line, a line with the three axes in the
// chosen units, then an empty line.
std::string WorkOffsetClipboard(const TWorkOffsetData& Offset, TUnits Units) {
    return "(WorkOffset: Description: " + Offset.Description + "\r\n" +
           "(WorkOffset: X=" + FloatToStrU(Offset.OffsetX(), Units) + " " +
           "Y=" + FloatToStrU(Offset.OffsetY(), Units) + " " + "Z=" + FloatToStrU(Offset.OffsetZ(), Units) +
           "\r\n" + "\r\n";
}

// The difference is scaled by 1000 before rounding, so that values less than 1 apart still get a
// sign: 2.5 against 2.4 gives 100, or -100 when descending. Differences below 0.0005 round to 0
// and count as equal, and so does a pair in which either text is no number.
int32_t CompareNumberCells(const std::string& A, const std::string& B, bool Descending) {
    double a = 0, b = 0;
    if (!IsNumber(A, a) || !IsNumber(B, b)) return 0;
    const auto r = static_cast<int32_t>(std::lround((a - b) * 1000));
    return Descending ? -r : r;
}

// The caption of one entry in the swap menu, such as "Tool 4 (Undefined)". An unknown type wins
// over the description, so a slot of unknown type shows as undefined even if it has a text.
std::string SwapEntry(int32_t N, const TToolData& Tool) {
    std::string text = Tool.ToolType() == ctUnknown ? "Undefined"
                       : Tool.Description().empty() ? "No Description"
                                                    : Tool.Description();
    return "Tool " + std::to_string(N) + " (" + text + ")";
}

} // namespace OffsetEditorText

// ---------------------------------------------------------------------------------------------------
// Window life

TWorkOffsetEditor::TWorkOffsetEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("WorkOffsetEditor");
    setWindowTitle("Tool and Offset Editor");
    // The number is taken as it stands in the ini file; SetCurrentPage, called from Initialise,
    // brings it into range and away from a page without a list.
    if (NetUtil != nullptr && NetUtil->MainIni)
        FCurrentPage = NetUtil->MainIni->ReadInteger("Default Settings", "Offset Page", 0);
    // These two records are what the paste commands read. The system clipboard only gets a text
    // beside them, so pasting does not depend on what other programs put there.
    CopyToolData = std::make_unique<TToolData>();
    CopyWorkData = std::make_unique<TWorkOffsetData>();
    // Made here and not on first use, because SetUnits reaches into this form without checking for
    // it.
    OffsetForm = std::make_unique<TWorkOffsetSelect>(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // BuildMenu creates MenuBar, so it has to run before the layout takes the bar.
    BuildMenu();
    layout->setMenuBar(MenuBar);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl, 1);
    // The order of the tabs gives the page numbers 0, 1 and 2 that SetCurrentPage, PageToolList
    // and UpdateStatus rely on.
    PageControl->addTab(BuildWorkPage(), "Work Offsets");
    PageControl->addTab(BuildToolPage(), "Tooling Data");
    PageControl->addTab(BuildLibraryPage(), "Tool Library");
    // Connected after the tabs are added on purpose: the first tab added becomes current and is
    // signalled, which would replace the page number just read from the ini file with 0.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // SetCurrentPage and Initialise raise FFilling while they touch the tabs, so only a change
        // made by the user gets past this line.
        if (FFilling || index < 0) return;
        SetCurrentPage(index);
        UpdateStatus();
    });
    auto* status = new QHBoxLayout;
    FileNameStat = new QLabel(this);
    MachineStat = new QLabel(this);
    // Without this the label would not paint the window colour of its palette, and the red of a
    // virtual machine set in UpdateStatus would not show.
    MachineStat->setAutoFillBackground(true);
    MachineStat->setToolTip(
        "Virtual offsets are NOT the same as the ones for the real machine for safety reasons");
    status->addWidget(FileNameStat, 1);
    status->addWidget(MachineStat);
    layout->addLayout(status);
    new TFormPosSize(this);
    resize(760, 440);
}

// Stores the page under the same section and key that the constructor reads, so the window opens
// next time on the page it was left on.
TWorkOffsetEditor::~TWorkOffsetEditor() {
    if (NetUtil != nullptr && NetUtil->MainIni)
        NetUtil->MainIni->WriteInteger("Default Settings", "Offset Page", FCurrentPage);
}

void TWorkOffsetEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    {
        // Filling an empty combo box selects its first entry and signals it. Unblocked, that
        // signal would reach the handler in BuildToolPage and set the selected tool to the first
        // cutter type.
        const QSignalBlocker block(ChooseCutter);
        ChooseCutter->clear();
        for (const char* name : ToolNames)
            ChooseCutter->addItem(name);
    }
    // Looked up at every showing, so a printer added or removed since the last one is taken into
    // account.
    FHasPrinter = !vclui::Printer().Printers().empty();
    PrintAllItem->setEnabled(FHasPrinter);
    // The refilled combo box has lost its selection; this puts back the type of the selected tool
    // along with the rest of the panel.
    FillToolPanel();
    SizeColumns();
}

// ---------------------------------------------------------------------------------------------------
// Building

void TWorkOffsetEditor::BuildMenu() {
    MenuBar = new QMenuBar(this);
    OffsetsMenu = MenuBar->addMenu("Offsets / Tooling");
    AdvancedItem = OffsetsMenu->addAction("Advanced");
    AdvancedItem->setCheckable(true);
    OffsetsMenu->addSeparator();
    const char* names[3] = {"Work Offsets", "Tooling", "Tool Library"};
    // The loop index is the number LoadList and SaveList take: 0 for work offsets, 1 for tooling,
    // 2 for the library. It is captured by value, so each entry keeps its own.
    for (int i = 0; i < 3; ++i) {
        ListMenus[i] = OffsetsMenu->addMenu(names[i]);
        connect(ListMenus[i]->addAction("Load"), &QAction::triggered, this, [this, i] { LoadList(i); });
        connect(ListMenus[i]->addAction("Save"), &QAction::triggered, this, [this, i] { SaveList(i); });
        ListMenus[i]->menuAction()->setVisible(false);
    }
    OffsetsMenu->addSeparator();
    LoadAllItem = OffsetsMenu->addAction("Load All");
    LoadAllItem->setVisible(false);
    connect(LoadAllItem, &QAction::triggered, this, [this] { LoadAll(); });
    connect(OffsetsMenu->addAction("Save As ..."), &QAction::triggered, this, [this] { SaveAs(); });
    PrintAllItem = OffsetsMenu->addAction("Print All");
    connect(PrintAllItem, &QAction::triggered, this, [this] { PrintAll(); });
    OffsetsMenu->addSeparator();
    connect(OffsetsMenu->addAction("Backup"), &QAction::triggered, this, [this] { Backup(); });
    connect(OffsetsMenu->addAction("Restore"), &QAction::triggered, this, [this] { Restore(); });
    // The tick shows or hides the tooling and library submenus and Load All. It changes visibility
    // only, no data.
    connect(AdvancedItem, &QAction::toggled, this, [this](bool on) {
        ListMenus[1]->menuAction()->setVisible(on);
        ListMenus[2]->menuAction()->setVisible(on);
        LoadAllItem->setVisible(on);
    });
}

// Builds the grid on the left and the panel on the right. The handlers may run before a list is
// set, so they check the pointer and the row each time instead of relying on the state at building
// time.
QWidget* TWorkOffsetEditor::BuildWorkPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    WorkGrid = new TKStringGrid(page);
    struct C {
        const char* Name;
        const char* Caption;
        bool Visible;
    };
    // The order of this table is the column index, so it must agree with the constants wActiveCol
    // to wZOffsetCol that SetCell and EditCell use. Hidden columns are still filled and keep their
    // index.
    for (const C& c : {C{"ActiveCol", "Active", false}, C{"DescriptionCol", "Description", true},
                       C{"XOffsetCol", "X Offset", true}, C{"YOffsetCol", "Y Offset", true},
                       C{"ZOffsetCol", "Z Offset", false}}) {
        TKGridColumn* col = WorkGrid->Columns().Add();
        col->SetName(c.Name);
        col->SetCaption(c.Caption);
        col->SetWidth(90);
        col->SetVisible(c.Visible);
        // Only the description is typed straight into its cell. Numbers go through the dialogs of
        // EditCell, which know about units.
        col->SetReadOnly(std::string(c.Name) != "DescriptionCol");
    }
    // The rows must stay in the order of the list, since row + 1 is taken as the record number
    // everywhere.
    WorkGrid->SetAutoSort(false);
    WorkGrid->SetOptions(WorkGrid->Options() | vclui::goEditing);
    row->addWidget(WorkGrid, 1);

    auto* side = new QVBoxLayout;
    WorkDescription = new QLabel(page);
    side->addWidget(WorkDescription);
    auto* form = new QFormLayout;
    // Addresses of the members, so that the loop can fill ValueX, ValueY and ValueZ and build
    // their rows with one piece of code.
    TSpinSliderEdit** edits[3] = {&ValueX, &ValueY, &ValueZ};
    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        TSpinSliderEdit* edit = NewValueEdit(page, -99999, 99999);
        *edits[axis] = edit;
        UseCalculator(edit);
        // Writes the new value into the record of the selected row. The table refresh that follows
        // fills the panel again from the record, under FFilling, so this handler does not start
        // itself over.
        edit->OnChange = [this, axis](TSpinSliderLogic*) {
            if (FFilling || WorkOffsets == nullptr) return;
            const int32_t row = WorkGrid->Row();
            // An empty list still shows one grid row, so a valid grid row need not have a record
            // behind it.
            if (row < 0 || row >= WorkOffsets->Count()) return;
            TWorkOffsetData* offset = WorkOffsets->Items(row + 1);
            TSpinSliderEdit* e = axis == 0 ? ValueX : axis == 1 ? ValueY : ValueZ;
            const double v = e->ValueFloat();
            if (axis == 0) offset->SetOffsetX(v);
            if (axis == 1) offset->SetOffsetY(v);
            if (axis == 2) offset->SetOffsetZ(v);
            UpdateWorkTable();
        };
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        DatumButt[axis] = new QPushButton("Datum", page);
        DatumButt[axis]->setToolTip(QString("Set %1 Datum to 0 at current position").arg(axes[axis]));
        OffsetButt[axis] = new QPushButton("Offset", page);
        OffsetButt[axis]->setToolTip(
            QString("Set datum offset from current position (%1 axis)").arg(axes[axis]));
        // The axis number, 0 for X, 1 for Y and 2 for Z, is passed on unchanged to the datum
        // handler. FillWorkPanel shows these buttons only while the selected row is the current
        // offset.
        connect(DatumButt[axis], &QPushButton::clicked, this, [this, axis] { SetDatum(axis); });
        connect(OffsetButt[axis], &QPushButton::clicked, this, [this, axis] { OffsetDatum(axis); });
        line->addWidget(DatumButt[axis]);
        line->addWidget(OffsetButt[axis]);
        form->addRow(QString(axes[axis]) + ":", line);
    }
    side->addLayout(form);
    SetAll = new QPushButton("Set All", page);
    SetAll->setToolTip("Set X,Y and Z Datum to 0 at current positions");
    connect(SetAll, &QPushButton::clicked, this, [this] { SetAllDatums(); });
    side->addWidget(SetAll);
    ActivateButt = new QPushButton("< Activate", page);
    connect(ActivateButt, &QPushButton::clicked, this, [this] { ActivateWorkOffset(WorkGrid->Row()); });
    side->addWidget(ActivateButt);
    auto* create = new QPushButton("New", page);
    create->setToolTip("Create new work offset");
    connect(create, &QPushButton::clicked, this, [this] { NewWorkOffset(); });
    auto* remove = new QPushButton("Delete", page);
    remove->setToolTip("Delete current work offset");
    // Holding Shift while clicking skips the question in DeleteWorkOffset. The key state is read
    // at the click, not when the button is built.
    connect(remove, &QPushButton::clicked, this,
            [this] { DeleteWorkOffset(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    auto* copy = new QPushButton("Copy Offset", page);
    connect(copy, &QPushButton::clicked, this, [this] { CopyOffset(); });
    auto* paste = new QPushButton("Paste Offset", page);
    paste->setEnabled(false);
    connect(paste, &QPushButton::clicked, this, [this] { PasteOffset(); });
    WorkPopup = new QMenu(this);
    connect(WorkPopup->addAction("Create Offset"), &QAction::triggered, this, [this] { NewWorkOffset(); });
    connect(WorkPopup->addAction("Copy Offset"), &QAction::triggered, this, [this] { CopyOffset(); });
    PasteOffsetItem = WorkPopup->addAction("Paste Offset");
    connect(PasteOffsetItem, &QAction::triggered, this, [this] { PasteOffset(); });
    // The paste button copies the state of the menu entry whenever that changes, so CopyOffset has
    // to enable only the entry.
    connect(PasteOffsetItem, &QAction::changed, paste,
            [this, paste] { paste->setEnabled(PasteOffsetItem->isEnabled()); });
    PasteOffsetItem->setEnabled(false);
    // Deleting stays with the button and the Delete key, which ask first.
    WorkPopup->addAction("Delete Offset");
    WorkGrid->PopupMenu = WorkPopup;
    for (QPushButton* b : {create, remove, copy, paste, NewHelpButton(page)})
        side->addWidget(b);
    side->addStretch(1);
    row->addLayout(side);

    // The current record is looked up at each call and not remembered, so after a change of the
    // current index it is enough to invalidate the grid.
    WorkGrid->OnGetCellProps = [this](void*, int32_t, int32_t ARow, TKCellProperties& Props) {
        if (WorkOffsets != nullptr && ARow + 1 == WorkOffsets->CurrentIndex()) {
            Props.Font.Style |= vclui::fsBold;
            Props.Color = kCurrentRowColor;
        }
    };
    // The grid reports the visible place of the column, hence ColumnAt before the comparison. Only
    // the record is written here; the table is not refilled.
    WorkGrid->OnSetEditText = [this](void*, int32_t ACol, int32_t ARow, const std::string& Value) {
        if (FFilling || WorkOffsets == nullptr || ColumnAt(WorkGrid, ACol) != wDescriptionCol ||
            ARow >= WorkOffsets->Count())
            return;
        WorkOffsets->Items(ARow + 1)->Description = Value;
    };
    // Both objects are watched: keys go to the grid, while mouse events of a scrolling view arrive
    // at its viewport. The handling itself is in eventFilter.
    WorkGrid->installEventFilter(this);
    WorkGrid->viewport()->installEventFilter(this);
    return page;
}

// Makes the grid for the tooling or the library page. Both have the same columns in the same
// order, which is why FillToolRows and EditCell can serve either of them. Only the library shows
// the angle column.
TKStringGrid* TWorkOffsetEditor::MakeToolGrid(QWidget* parent, bool Library) {
    auto* grid = new TKStringGrid(parent);
    struct C {
        const char* Name;
        const char* Caption;
        bool Visible;
    };
    // As on the work page, the position in this table is the column index and has to match
    // ToolNoCol to ToolAngleCol.
    for (const C& c :
         {C{"ToolNoCol", "No.", true}, C{"ActiveCol", "Active", false},
          C{"DescriptionCol", "Description", true}, C{"ZOffsetCol", "Z Offset", true},
          C{"DiameterCol", "Diameter", true}, C{"TypeCol", "Type", true}, C{"LengthCol", "Length", true},
          C{"FluteCol", "Flute Length", true}, C{"ToolAngleCol", "Angle", Library}}) {
        TKGridColumn* col = grid->Columns().Add();
        col->SetName(c.Name);
        col->SetCaption(c.Caption);
        col->SetWidth(std::string(c.Name) == "ToolNoCol" ? 34 : 80);
        col->SetVisible(c.Visible);
        col->SetReadOnly(std::string(c.Name) != "DescriptionCol");
    }
    grid->SetFixedCols(1);
    // The library sorts on a header click by itself (SortLibrary), so that the list follows the rows.
    grid->SetAutoSort(false);
    grid->SetOptions(grid->Options() | vclui::goEditing);
    // The address of the member and not its present value: the list may be assigned or exchanged
    // after the grid is built, and the handler must see the one in use at that moment.
    TToolOffsets* const* list = Library ? &LibraryOffsets : &ToolOffsets;
    grid->OnSetEditText = [this, list, grid](void*, int32_t ACol, int32_t ARow, const std::string& Value) {
        if (FFilling || *list == nullptr || ColumnAt(grid, ACol) != DescriptionCol ||
            ARow >= (*list)->Count())
            return;
        (*list)->Items(ARow + 1)->SetDescription(Value);
    };
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    return grid;
}

// Builds the tooling grid, the panel for the selected tool and the popup menu. The edits write
// into the record of the selected row, which need not be the tool currently in use.
QWidget* TWorkOffsetEditor::BuildToolPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    ToolGrid = MakeToolGrid(page, false);
    row->addWidget(ToolGrid, 1);
    ToolGrid->OnGetCellProps = [this](void*, int32_t, int32_t ARow, TKCellProperties& Props) {
        if (ToolOffsets != nullptr && ARow + 1 == ToolOffsets->CurrentIndex()) {
            Props.Font.Style |= vclui::fsBold;
            Props.Color = kCurrentRowColor;
        }
    };
    auto* side = new QVBoxLayout;
    ToolNoLabel = new QLabel(page);
    ToolDescription = new QLabel(page);
    side->addWidget(ToolNoLabel);
    side->addWidget(ToolDescription);
    auto* form = new QFormLayout;
    ToolZValue = NewValueEdit(page, -99999, 99999);
    UseCalculator(ToolZValue);
    ToolDiameterValue = NewValueEdit(page, 0, 99999);
    ToolLengthValue = NewValueEdit(page, 0, 99999);
    ToolFluteValue = NewValueEdit(page, 0, 99999);
    // The angle is kept between 1 and 179. SetUnits leaves this edit out, as an angle does not
    // change with the length units.
    ToolAngleValue = NewValueEdit(page, 1, 179);
    ChooseCutter = new QComboBox(page);
    CutterPicture = new QLabel(page);
    form->addRow("Z Offset:", ToolZValue);
    form->addRow("Diameter:", ToolDiameterValue);
    form->addRow("Type:", ChooseCutter);
    form->addRow("Length:", ToolLengthValue);
    form->addRow("Flute Length:", ToolFluteValue);
    form->addRow("Angle:", ToolAngleValue);
    // Kept because ShowCutterPicture needs the form layout to find the label that belongs to the
    // angle edit.
    ToolForm = form;
    side->addLayout(form);
    side->addWidget(CutterPicture);
    // Gives the five number edits the same handler; they differ only in the setter, passed as a
    // pointer to a member function. As on the work page the record is written first and the table
    // refreshed from it.
    const auto bind = [this](TSpinSliderEdit* edit, void (TToolData::*setter)(double)) {
        edit->OnChange = [this, edit, setter](TSpinSliderLogic*) {
            if (FFilling || ToolOffsets == nullptr) return;
            const int32_t row = ToolGrid->Row();
            if (row < 0 || row >= ToolOffsets->Count()) return;
            (ToolOffsets->Items(row + 1)->*setter)(edit->ValueFloat());
            UpdateToolTable();
        };
    };
    bind(ToolZValue, &TToolData::SetZOffset);
    bind(ToolDiameterValue, &TToolData::SetDiameter);
    bind(ToolLengthValue, &TToolData::SetLength);
    bind(ToolFluteValue, &TToolData::SetFluteLength);
    bind(ToolAngleValue, &TToolData::SetAngle);
    // The index in the list is cast straight to the cutter type, so the entries must stay in the
    // order of ToolNames. A negative index means that nothing is selected and is ignored.
    connect(ChooseCutter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FFilling || ToolOffsets == nullptr || index < 0) return;
        const int32_t row = ToolGrid->Row();
        if (row < 0 || row >= ToolOffsets->Count()) return;
        ToolOffsets->Items(row + 1)->SetToolType(static_cast<TCutterTypes>(index));
        ShowCutterPicture(index);
        UpdateToolTable();
    });
    ChangeToolButt = new QPushButton("Change Tool", page);
    connect(ChangeToolButt, &QPushButton::clicked, this, [this] { ChangeToSelectedTool(); });
    ToolDatumButt = new QPushButton("Set Z", page);
    ToolDatumButt->setToolTip("Set tool Z length offset for the current tool at the current position");
    connect(ToolDatumButt, &QPushButton::clicked, this, [this] { SetToolDatum(); });
    auto* insert = new QPushButton("From Library", page);
    insert->setToolTip("Load a predefined tool from the Tool Library");
    connect(insert, &QPushButton::clicked, this, [this] { InsertLibraryTool(); });
    auto* save = new QPushButton("To Library", page);
    save->setToolTip("Save the selected tool to the Tool Library");
    connect(save, &QPushButton::clicked, this, [this] { SaveToolToLibrary(); });
    for (QPushButton* b : {ChangeToolButt, ToolDatumButt, insert, save, NewHelpButton(page)})
        side->addWidget(b);
    side->addStretch(1);
    row->addLayout(side);

    ToolPopup = new QMenu(this);
    connect(ToolPopup->addAction("Change to this tool"), &QAction::triggered, this,
            [this] { ChangeToSelectedTool(); });
    // The record is emptied where it stands and no row is removed, so the other tools keep their
    // numbers.
    connect(ToolPopup->addAction("Clear Tool"), &QAction::triggered, this, [this] {
        const int32_t row = ToolGrid->Row();
        if (ToolOffsets == nullptr || row < 0 || row >= ToolOffsets->Count()) return;
        ToolOffsets->Items(row + 1)->Clear();
        UpdateToolTable();
    });
    connect(ToolPopup->addAction("Copy Tool"), &QAction::triggered, this, [this] { CopyTool(); });
    PasteToolItem = ToolPopup->addAction("Paste Tool");
    PasteToolItem->setEnabled(false);
    connect(PasteToolItem, &QAction::triggered, this, [this] { PasteTool(); });
    connect(ToolPopup->addAction("Insert Library Tool"), &QAction::triggered, this,
            [this] { InsertLibraryTool(); });
    connect(ToolPopup->addAction("Save Tool to Library"), &QAction::triggered, this,
            [this] { SaveToolToLibrary(); });
    SwapMenu = ToolPopup->addMenu("Swap With Tool");
    // The submenu is built anew before each showing, because its entries hold descriptions, types
    // and the selected row, which may all have changed since.
    connect(ToolPopup, &QMenu::aboutToShow, this, [this] { BuildSwapMenu(); });
    ToolGrid->PopupMenu = ToolPopup;
    return page;
}

// Builds the library grid and its buttons. This page has no value panel; numbers and types are
// changed through EditCell, descriptions in the cell itself.
QWidget* TWorkOffsetEditor::BuildLibraryPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    LibraryGrid = MakeToolGrid(page, true);
    row->addWidget(LibraryGrid, 1);
    // Only the first sorted column decides. For description and type Result is left as the grid
    // passed it in; the other columns are compared as numbers, since as text "10" would come
    // before "9".
    LibraryGrid->OnCompareRows = [this](TKGridColumnList* Sorted, int32_t I1, int32_t I2, int32_t& Result) {
        TKGridColumn* col = (*Sorted)[0];
        const int32_t index = col->Index();
        if (index == DescriptionCol || index == TypeCol) return;
        Result =
            OffsetEditorText::CompareNumberCells(col->Values(I1), col->Values(I2), col->SortOrder() == csDsc);
    };
    // The header reports a visible place, while SortLibrary wants the column index.
    LibraryGrid->OnHeaderClick = [this](void*, int32_t Visible) {
        TKGridColumnList& cols = LibraryGrid->VisibleColumns();
        if (Visible >= 0 && Visible < cols.Count()) SortLibrary(cols[Visible]->Index());
    };
    // Selecting a row makes it the current record of the library. FFilling keeps a refill of the
    // table from moving that index.
    LibraryGrid->OnSelectCell = [this](void*, int32_t, int32_t ARow, bool&) {
        if (!FFilling && LibraryOffsets != nullptr && ARow >= 0 && ARow < LibraryOffsets->Count())
            LibraryOffsets->SetCurrentIndex(ARow + 1);
    };
    auto* side = new QVBoxLayout;
    auto* add = new QPushButton("Add Tool", page);
    add->setToolTip("Create a new tool definition in the Tool Library");
    connect(add, &QPushButton::clicked, this, [this] { AddLibraryTool(); });
    auto* remove = new QPushButton("Delete Tool", page);
    remove->setToolTip("Delete currently selected tool");
    connect(remove, &QPushButton::clicked, this,
            [this] { DeleteLibraryTool(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    auto* copy = new QPushButton("Copy Tool", page);
    connect(copy, &QPushButton::clicked, this, [this] { CopyTool(); });
    auto* paste = new QPushButton("Paste Tool", page);
    // Unlike the popup entry this button is not greyed out; PasteTool itself does nothing until a
    // tool has been copied.
    connect(paste, &QPushButton::clicked, this, [this] { PasteTool(); });
    LibraryPopup = new QMenu(this);
    connect(LibraryPopup->addAction("Add Tool"), &QAction::triggered, this, [this] { AddLibraryTool(); });
    connect(LibraryPopup->addAction("Delete Tool"), &QAction::triggered, this,
            [this] { DeleteLibraryTool(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(LibraryPopup->addAction("Copy Tool"), &QAction::triggered, this, [this] { CopyTool(); });
    QAction* pasteItem = LibraryPopup->addAction("Paste Tool");
    connect(pasteItem, &QAction::triggered, this, [this] { PasteTool(); });
    // One clipboard record for both pages: the entry is enabled with the tooling page's.
    connect(LibraryPopup, &QMenu::aboutToShow, this,
            [this, pasteItem] { pasteItem->setEnabled(PasteToolItem->isEnabled()); });
    LibraryGrid->PopupMenu = LibraryPopup;
    for (QPushButton* b : {add, remove, copy, paste, NewHelpButton(page)})
        side->addWidget(b);
    side->addStretch(1);
    row->addLayout(side);
    return page;
}

// ---------------------------------------------------------------------------------------------------
// State

void TWorkOffsetEditor::Initialise() {
    // Hiding the tab on show makes another one current. Without the flag the tab handler would
    // take that for a choice by the user and overwrite the remembered page.
    FFilling = true;
    PageControl->setTabVisible(0, WorkOffsets != nullptr);
    PageControl->setTabVisible(1, ToolOffsets != nullptr);
    PageControl->setTabVisible(2, LibraryOffsets != nullptr);
    FFilling = false;
    UpdateStatus();
    UpdateWorkTable();
    UpdateToolTable();
    UpdateLibraryTable();
    // The list counts from 1 and the grid from 0, so with record 3 current row 2 gets selected.
    if (WorkOffsets != nullptr && WorkOffsets->CurrentIndex() <= WorkGrid->RowCount())
        WorkGrid->SetRow(WorkOffsets->CurrentIndex() - 1);
    // UpdateWorkTable has filled the panel already, but for the row selected before the line above
    // moved it.
    FillWorkPanel();
    FillToolPanel();
    SetCurrentPage(FCurrentPage);
    AllowDelete = true;
}

// Changes only how lengths are shown and typed. The records are not converted: they go to the
// edits as they are, and FloatToStrU forms the cell texts for the units.
void TWorkOffsetEditor::SetUnits(TUnits Value) {
    FUnits = Value;
    const bool inch = Value == Inch;
    // A change notice raised by switching an edit to the other mode is ignored this way and does
    // not reach a record.
    FFilling = true;
    for (TSpinSliderEdit* e :
         {ValueX, ValueY, ValueZ, ToolZValue, ToolDiameterValue, ToolLengthValue, ToolFluteValue})
        e->SetInchMode(inch);
    OffsetForm->SetInch(inch);
    FFilling = false;
    UpdateWorkTable();
    UpdateToolTable();
    UpdateLibraryTable();
}

// Sets the flag and redraws everything that depends on it or on the lists. It loads nothing, so
// the caller has to have put the matching data into the lists.
void TWorkOffsetEditor::SetVROffsets(bool Flag) {
    FVROffsets = Flag;
    UpdateWorkTable();
    UpdateToolTable();
    UpdateLibraryTable();
    UpdateStatus();
}

// Shows a page and makes its grid the current one, moving on when the page has no list. The checks
// run in this order so that one can lead into the next: with only a library set, 0 becomes 1 and
// then 2.
void TWorkOffsetEditor::SetCurrentPage(int32_t N) {
    if (N == 0 && WorkOffsets == nullptr) N = 1;
    if (N == 1 && ToolOffsets == nullptr) N = 2;
    if (N == 2 && LibraryOffsets == nullptr) N = 0;
    // Guards the array access below and the tab index against an odd number in the ini file; 7
    // becomes 2 and -3 becomes 0.
    N = std::clamp(N, 0, 2);
    FCurrentPage = N;
    // The tab handler calls this method, so the change of tab made here must not be answered by
    // it.
    FFilling = true;
    PageControl->setCurrentIndex(N);
    FFilling = false;
    CurrentGrid = N == 0 ? WorkGrid : N == 1 ? ToolGrid : LibraryGrid;
    // One entry for each page number. The property set from it is what keyPressEvent reads when F1
    // is pressed.
    static constexpr int32_t kHelp[3] = {870, 760, 780};
    setProperty("HelpContext", kHelp[N]);
    // The page may have been resized while another one was on show; SizeColumns only treats the
    // current grid, so it is done on arrival.
    SizeColumns();
}

QPushButton* TWorkOffsetEditor::NewHelpButton(QWidget* Page) {
    auto* help = new QPushButton("Help", Page);
    // The button presses F1, which opens the help of the page on show.
    connect(help, &QPushButton::clicked, this, [this] { PressHelpKey(*this); });
    return help;
}

// Takes only a plain F1; with Shift, Ctrl or another modifier the key goes on to the base class,
// as do all other keys. Before SetCurrentPage has set the property the context is 0.
void TWorkOffsetEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        vcl::Application.HelpContext(property("HelpContext").toInt());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives an edit a calculator button. One calculator window, made at the first click, serves all
// the edits that were passed here.
void TWorkOffsetEditor::UseCalculator(TSpinSliderEdit* Edit) {
    Edit->SetCalculator(true);
    Edit->OnCalcClick = [this](TSpinSliderLogic*, int32_t X, int32_t Y, std::string& CurrentText) {
        if (!Calculator) Calculator = std::make_unique<TCalculator>(this);
        // The calculator starts from the text in the edit. CurrentText is a reference, so writing
        // to it hands the result back; after a cancel it stays as it was.
        Calculator->SetDisplay(CurrentText);
        Calculator->move(X, Y);
        if (Calculator->exec() == QDialog::Accepted) CurrentText = Calculator->Display();
    };
}

// Copy and paste use this to pick the list. Any page other than the library gets the tooling list,
// and the result may be null.
TToolOffsets* TWorkOffsetEditor::PageToolList() const {
    return FCurrentPage == 2 ? LibraryOffsets : ToolOffsets;
}

// Shows the file of the page on display, its bare name in the label and the whole text as the
// tooltip. A page without a list shows an empty name. It has to be called after a load, a save or
// a change of page.
void TWorkOffsetEditor::UpdateStatus() {
    std::string file;
    if (FCurrentPage == 0 && WorkOffsets != nullptr) file = WorkOffsets->CurrentFile();
    if (FCurrentPage == 1 && ToolOffsets != nullptr) file = ToolOffsets->CurrentFile();
    if (FCurrentPage == 2 && LibraryOffsets != nullptr) file = LibraryOffsets->CurrentFile();
    FileNameStat->setText(QString::fromStdString(" " + vcl::ExtractFileName(file) + " "));
    FileNameStat->setToolTip(QString::fromStdString(file));
    QPalette palette = MachineStat->palette();
    if (FVROffsets) {
        MachineStat->setText(" Machine: Virtual ");
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::white);
    } else {
        MachineStat->setText(" Machine: Real ");
        // Taking the application's palette anew drops the red and white that an earlier virtual
        // state may have left in the label's own palette.
        palette = QApplication::palette(MachineStat);
    }
    MachineStat->setPalette(palette);
}

// Goes by the stored file name alone, in upper case so that the spelling does not matter. The
// whole text is searched, so a folder with that word in its name counts as well.
bool TWorkOffsetEditor::IsFanucWork() const {
    return WorkOffsets != nullptr &&
           vcl::UpperCase(WorkOffsets->CurrentFile()).find("FANUC") != std::string::npos;
}

// Writes the whole list into the grid and then refreshes the panel. Call it after any change to
// the records or the current index. FFilling is cleared at the end and not restored, so a caller
// cannot keep it raised across this call.
void TWorkOffsetEditor::UpdateWorkTable() {
    if (WorkOffsets == nullptr) return;
    FFilling = true;
    // The grid keeps at least one row even for an empty list; that is why handlers compare the row
    // with Count() and not with the number of rows.
    const int32_t n = std::max<int32_t>(WorkOffsets->Count(), 1);
    if (WorkGrid->RowCount() != n) WorkGrid->SetRowCount(n);
    for (int32_t i = 0; i < WorkOffsets->Count(); ++i) {
        const TWorkOffsetData* w = WorkOffsets->Items(i + 1);
        // The mark goes into the active column, which is hidden on this page; what the user sees
        // is the bold, coloured row.
        SetCell(WorkGrid, wActiveCol, i, i + 1 == WorkOffsets->CurrentIndex() ? "F" : " ");
        SetCell(WorkGrid, wDescriptionCol, i, w->Description);
        SetCell(WorkGrid, wXOffsetCol, i, FloatToStrU(w->OffsetX(), FUnits));
        SetCell(WorkGrid, wYOffsetCol, i, FloatToStrU(w->OffsetY(), FUnits));
        SetCell(WorkGrid, wZOffsetCol, i, FloatToStrU(w->OffsetZ(), FUnits));
    }
    // Offsets of a Fanuc offsets file are not edited here.
    const bool fanuc = IsFanucWork();
    // Set in both directions, so that editing comes back when an ordinary file is loaded after a
    // Fanuc one.
    WorkGrid->SetOptions(fanuc ? WorkGrid->Options() & ~vclui::goEditing
                               : WorkGrid->Options() | vclui::goEditing);
    FFilling = false;
    WorkGrid->InvalidateGrid();
    FillWorkPanel();
}

// Fills either tool grid from its list, which must not be null; the two callers check that. As in
// UpdateWorkTable, FFilling is cleared at the end, whatever it was before.
void TWorkOffsetEditor::FillToolRows(TKStringGrid* Grid, TToolOffsets* List, bool MarkCurrent) {
    FFilling = true;
    const int32_t n = std::max<int32_t>(List->Count(), 1);
    if (Grid->RowCount() != n) Grid->SetRowCount(n);
    for (int32_t i = 0; i < List->Count(); ++i) {
        const TToolData* t = List->Items(i + 1);
        // More than decoration in the library: after a sort LibrarySorted reads this number back
        // to learn which record a row came from.
        SetCell(Grid, ToolNoCol, i, std::to_string(i + 1));
        // The library passes false for MarkCurrent, as its current index is only a selection and
        // not a tool in use.
        SetCell(Grid, ActiveCol, i, MarkCurrent && i + 1 == List->CurrentIndex() ? "F" : " ");
        SetCell(Grid, DescriptionCol, i, t->Description());
        SetCell(Grid, ZOffsetCol, i, FloatToStrU(t->ZOffset(), FUnits));
        SetCell(Grid, DiameterCol, i, FloatToStrU(t->Diameter(), FUnits));
        SetCell(Grid, TypeCol, i, TypeText(*t));
        SetCell(Grid, LengthCol, i, FloatToStrU(t->Length(), FUnits));
        SetCell(Grid, FluteCol, i, FloatToStrU(t->FluteLength(), FUnits));
        SetCell(Grid, ToolAngleCol, i, AngleText(*t));
    }
    FFilling = false;
    Grid->InvalidateGrid();
}

// The panel repeats values of the selected row, so it is refreshed together with the grid.
void TWorkOffsetEditor::UpdateToolTable() {
    if (ToolOffsets == nullptr) return;
    FillToolRows(ToolGrid, ToolOffsets, true);
    FillToolPanel();
}

void TWorkOffsetEditor::UpdateLibraryTable() {
    if (LibraryOffsets == nullptr) return;
    FillToolRows(LibraryGrid, LibraryOffsets, false);
}

// Shows the record of the selected row in the panel. It is called after each refill and also on
// key and mouse release, when the selection may have moved.
void TWorkOffsetEditor::FillWorkPanel() {
    if (WorkOffsets == nullptr || WorkOffsets->Count() == 0) return;
    // The selected row can lie outside the list, for instance after deleting the last record. It
    // is then held to the nearest existing one.
    const int32_t row = std::clamp(WorkGrid->Row(), 0, WorkOffsets->Count() - 1);
    const TWorkOffsetData* w = WorkOffsets->Items(row + 1);
    // The earlier state is put back at the end instead of false, so a call made while a refill is
    // under way does not lift its guard.
    const bool wasFilling = FFilling;
    FFilling = true;
    ValueX->SetValueFloat(w->OffsetX());
    ValueY->SetValueFloat(w->OffsetY());
    ValueZ->SetValueFloat(w->OffsetZ());
    FFilling = wasFilling;
    const bool current = row + 1 == WorkOffsets->CurrentIndex();
    WorkDescription->setText(
        QString::fromStdString(w->Description.empty() ? "(No Description)" : w->Description));
    WorkDescription->setStyleSheet(current ? "color: green" : "color: grey");
    // The datum buttons work on the machine position and are offered only for the current offset;
    // for any other row the Activate button takes their place.
    for (int axis = 0; axis < 3; ++axis) {
        DatumButt[axis]->setVisible(current);
        OffsetButt[axis]->setVisible(current);
    }
    SetAll->setVisible(current);
    ActivateButt->setVisible(!current);
}

// The counterpart of FillWorkPanel for tools, with the same rules for the row and for FFilling.
void TWorkOffsetEditor::FillToolPanel() {
    if (ToolOffsets == nullptr || ToolOffsets->Count() == 0) return;
    const int32_t row = std::clamp(ToolGrid->Row(), 0, ToolOffsets->Count() - 1);
    const TToolData* t = ToolOffsets->Items(row + 1);
    const bool wasFilling = FFilling;
    FFilling = true;
    ToolNoLabel->setText(QString("Tool %1").arg(row + 1));
    ToolZValue->SetValueFloat(t->ZOffset());
    ToolDiameterValue->SetValueFloat(t->Diameter());
    ChooseCutter->setCurrentIndex(static_cast<int>(t->ToolType()));
    ToolLengthValue->SetValueFloat(t->Length());
    ToolFluteValue->SetValueFloat(t->FluteLength());
    ToolAngleValue->SetValueFloat(t->ToolAngle());
    // The handler of the combo box does nothing while FFilling is set, so the picture has to be
    // changed here as well.
    ShowCutterPicture(static_cast<int>(t->ToolType()));
    FFilling = wasFilling;
    // An unknown type is shown as undefined even if a description exists, just as in the swap
    // menu.
    ToolDescription->setText(QString::fromStdString(t->ToolType() == ctUnknown ? "(Undefined)"
                                                    : t->Description().empty() ? "(No Description)"
                                                                               : t->Description()));
    const bool current = row + 1 == ToolOffsets->CurrentIndex();
    const char* colour = current ? "color: green" : "";
    ToolNoLabel->setStyleSheet(colour);
    ToolDescription->setStyleSheet(colour);
    // A tool that is not current can be changed to, and only the current one can have its Z length
    // set. Just one of the two buttons is visible at a time.
    ChangeToolButt->setVisible(!current);
    ToolDatumButt->setVisible(current);
}

void TWorkOffsetEditor::ShowCutterPicture(int Type) {
    // The picture names count from 1 and the types from 0, so type 0 shows "TOOL1".
    CutterPicture->setPixmap(ToolPicture("TOOL" + std::to_string(Type + 1)));
    // The angle, with its label, only for a tapered cutter.
    ToolAngleValue->setVisible(Type == ctTapered);
    if (QWidget* label = ToolForm->labelForField(ToolAngleValue)) label->setVisible(Type == ctTapered);
}

// Fits the columns of the current grid to its width. There is no current grid until SetCurrentPage
// has run, and resize and show events can come before that, hence the check for null.
void TWorkOffsetEditor::SizeColumns() {
    if (FSizing || CurrentGrid == nullptr) return;
    // New column widths can lead to another resize while this one is being worked on; the flag
    // makes such a nested call return at once.
    FSizing = true;
    if (CurrentGrid == LibraryGrid) {
        FillColumnsAfterFirst(*LibraryGrid);
    } else {
        const int32_t col = CurrentGrid == WorkGrid ? int32_t(wDescriptionCol) : int32_t(DescriptionCol);
        // The description column gets what the others leave. With a client width of 500, a grid
        // width of 450 and a description of 90, the others take 360, so the new width is 500 - 2 -
        // 360 = 138. It does not go below 40, even if the grid then has to scroll.
        CurrentGrid->Columns()[col]->SetWidth(
            std::max(40, CurrentGrid->ClientWidth() - 2 -
                             (CurrentGrid->GridWidth() - CurrentGrid->Columns()[col]->Width())));
    }
    FSizing = false;
}

void TWorkOffsetEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeColumns();
}

// ---------------------------------------------------------------------------------------------------
// Work offsets

void TWorkOffsetEditor::ActivateWorkOffset(int32_t Row) {
    // Row comes from the grid, counted from 0, and is ignored when there is no record behind it.
    if (WorkOffsets == nullptr || Row < 0 || Row >= WorkOffsets->Count()) return;
    WorkOffsets->SetCurrentIndex(Row + 1);
    UpdateWorkTable();
}

void TWorkOffsetEditor::NewWorkOffset() {
    if (WorkOffsets == nullptr) return;
    WorkOffsets->AddItem();
    UpdateWorkTable();
}

// Deletes the offset of the selected row, after a question unless Shift is given. The button and
// the Delete key in GridKey both come here.
void TWorkOffsetEditor::DeleteWorkOffset(bool Shift) {
    // Nothing is deleted from a Fanuc file, and the last remaining offset stays, so the list
    // cannot be emptied from here.
    if (WorkOffsets == nullptr || IsFanucWork() || WorkOffsets->Count() <= 1) return;
    const int32_t row = WorkGrid->Row();
    if (row < 0 || row >= WorkOffsets->Count()) return;
    // Only Yes deletes; No, Cancel and closing the question all keep the record.
    if (!Shift && vcl::MessageDlg("Delete Workoffset: " + WorkOffsets->Items(row + 1)->Description + " ?",
                                  vcl::mtConfirmation, vcl::mbYesNoCancel) != vcl::mrYes)
        return;
    WorkOffsets->DestroyItem(row + 1);
    UpdateWorkTable();
}

// Asks the owner of the window for the new datum value of one axis and stores it in the selected
// row. Without a handler there is nobody to ask and nothing happens.
void TWorkOffsetEditor::SetDatum(int32_t Axis) {
    if (!OnDatumNotify) return;
    TSpinSliderEdit* edit = Axis == 0 ? ValueX : Axis == 1 ? ValueY : ValueZ;
    double value = edit->ValueFloat();
    // The value in the edit goes out and the handler's answer comes back in the same variable. The
    // second argument is the distance to apply, 0 here; OffsetDatum passes the one the user chose.
    OnDatumNotify(Axis, 0, false, value);
    edit->SetValueFloat(value);
    // The edit's change writes the row; a value equal to the old one writes nothing, which is the same.
    edit->OnChange(edit);
}

// Takes X, Y and Z one after the other, each with its own call to the handler.
void TWorkOffsetEditor::SetAllDatums() {
    if (!OnDatumNotify) return;
    for (int32_t axis = 0; axis < 3; ++axis)
        SetDatum(axis);
    UpdateWorkTable();
}

void TWorkOffsetEditor::OffsetDatum(int32_t Axis) {
    // The form is made once and kept. Half the diameter of the current tool is therefore offered
    // only at the first use; later openings do not set it again from the tool.
    if (!OffsetOffsetForm) {
        OffsetOffsetForm = std::make_unique<TOffsetOffset>(this);
        const TToolData* tool =
            ToolOffsets != nullptr && ToolOffsets->Count() > 0 ? ToolOffsets->CurrentData() : nullptr;
        OffsetOffsetForm->SlipSize->SetValueFloat(tool != nullptr ? tool->Diameter() / 2 : 0);
    }
    TSpinSliderEdit* slip = OffsetOffsetForm->SlipSize;
    // Done at every opening and not only when the form is made, because the units may have been
    // switched in between.
    slip->SetInchMode(FUnits == Inch);
    slip->SetIncrement(FUnits == Inch ? 1.5875 : 1);
    OffsetOffsetForm->Axis = Axis;
    if (OffsetOffsetForm->exec() != QDialog::Accepted || !OnDatumNotify) return;
    TSpinSliderEdit* edit = Axis == 0 ? ValueX : Axis == 1 ? ValueY : ValueZ;
    double value = edit->ValueFloat();
    // The same exchange as in SetDatum, but with the distance worked out by the dialog. The edit
    // and the record are then brought up to date in the same way.
    OnDatumNotify(Axis, OffsetOffsetForm->Offset, false, value);
    edit->SetValueFloat(value);
    edit->OnChange(edit);
}

// Copies twice: as text to the system clipboard for other programs, and as a record into
// CopyWorkData for PasteOffset.
void TWorkOffsetEditor::CopyOffset() {
    if (WorkOffsets == nullptr) return;
    const int32_t row = WorkGrid->Row();
    if (row < 0 || row >= WorkOffsets->Count()) return;
    const TWorkOffsetData* w = WorkOffsets->Items(row + 1);
    QApplication::clipboard()->setText(
        QString::fromStdString(OffsetEditorText::WorkOffsetClipboard(*w, FUnits)));
    CopyWorkData->CopyFrom(w);
    // Doubles as the sign that CopyWorkData holds something; PasteOffset tests it, and the paste
    // button follows it.
    PasteOffsetItem->setEnabled(true);
}

// Overwrites the selected offset with the copied record. No row is added, so to paste into a new
// offset one has to be created and selected first.
void TWorkOffsetEditor::PasteOffset() {
    if (WorkOffsets == nullptr || !PasteOffsetItem->isEnabled()) return;
    const int32_t row = WorkGrid->Row();
    if (row < 0 || row >= WorkOffsets->Count()) return;
    WorkOffsets->Items(row + 1)->CopyFrom(CopyWorkData.get());
    UpdateWorkTable();
}

// ---------------------------------------------------------------------------------------------------
// Tools and library

void TWorkOffsetEditor::ChangeToSelectedTool() {
    if (ToolOffsets == nullptr) return;
    const int32_t row = ToolGrid->Row();
    if (row < 0 || row >= ToolOffsets->Count()) return;
    // The window takes no input while the current index is being set, so a second click cannot
    // start another change in the middle of the first.
    setEnabled(false);
    ToolOffsets->SetCurrentIndex(row + 1);
    setEnabled(true);
    UpdateToolTable();
}

// The tool counterpart of SetDatum, always for axis 2, which is Z. The button is shown only while
// the selected tool is the current one, so the row written is that of the tool in use.
void TWorkOffsetEditor::SetToolDatum() {
    if (!OnToolDatumNotify) return;
    double value = ToolZValue->ValueFloat();
    OnToolDatumNotify(2, 0, false, value);
    ToolZValue->SetValueFloat(value);
    ToolZValue->OnChange(ToolZValue);
}

// Serves both tool pages; the page on show decides which list and grid are used.
void TWorkOffsetEditor::CopyTool() {
    TToolOffsets* list = PageToolList();
    TKStringGrid* grid = FCurrentPage == 2 ? LibraryGrid : ToolGrid;
    if (list == nullptr) return;
    const int32_t row = grid->Row();
    if (row < 0 || row >= list->Count()) return;
    const TToolData* tool = list->Items(row + 1);
    if (FCurrentPage != 2) QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(
        QString::fromStdString(OffsetEditorText::ToolClipboard(row + 1, *tool, FUnits)));
    // A single record for both pages, so a tool copied in the library can be pasted into the
    // tooling table and the other way round.
    CopyToolData->CopyFrom(tool);
    PasteToolItem->setEnabled(true);
}

// Overwrites the selected tool on the page on show. Until something has been copied the menu entry
// is disabled, and this test stops the library's button as well.
void TWorkOffsetEditor::PasteTool() {
    TToolOffsets* list = PageToolList();
    TKStringGrid* grid = FCurrentPage == 2 ? LibraryGrid : ToolGrid;
    if (list == nullptr || !PasteToolItem->isEnabled()) return;
    const int32_t row = grid->Row();
    if (row < 0 || row >= list->Count()) return;
    list->Items(row + 1)->CopyFrom(CopyToolData.get());
    FCurrentPage == 2 ? UpdateLibraryTable() : UpdateToolTable();
}

// A and B are tool numbers from 1, not rows. Equal or unknown numbers are ignored, so the menu and
// the mouse can pass on what they have without checking it.
void TWorkOffsetEditor::SwapTools(int32_t A, int32_t B) {
    if (ToolOffsets == nullptr || A == B || A < 1 || B < 1 || A > ToolOffsets->Count() ||
        B > ToolOffsets->Count())
        return;
    // The records trade contents and the current index is not touched here, so the current number
    // now stands for the other tool.
    ToolOffsets->Items(A)->SwapFrom(ToolOffsets->Items(B));
    UpdateToolTable();
}

void TWorkOffsetEditor::BuildSwapMenu() {
    SwapMenu->clear();
    if (ToolOffsets == nullptr) return;
    // Fixed when the menu opens and captured by each entry, so the swap concerns the tool the menu
    // was opened for. Its own entry is disabled.
    const int32_t selected = ToolGrid->Row() + 1;
    for (int32_t n = 1; n <= ToolOffsets->Count(); ++n) {
        QAction* entry = SwapMenu->addAction(
            QString::fromStdString(OffsetEditorText::SwapEntry(n, *ToolOffsets->Items(n))));
        entry->setEnabled(n != selected);
        connect(entry, &QAction::triggered, this, [this, n, selected] { SwapTools(selected, n); });
    }
}

// Lets the user pick a library tool and copies it over the selected slot of the tooling table. The
// slot keeps its number, while its former contents are replaced.
void TWorkOffsetEditor::InsertLibraryTool() {
    if (ToolOffsets == nullptr || LibraryOffsets == nullptr || LibraryOffsets->Count() == 0) return;
    const int32_t row = ToolGrid->Row();
    if (row < 0 || row >= ToolOffsets->Count()) return;
    TToolLibSelector selector(this);
    selector.LibraryOffsets = LibraryOffsets;
    selector.Units = FUnits;
    if (selector.exec() != QDialog::Accepted) return;
    const int32_t chosen = selector.Chosen();
    // The answer is a number from 1; anything outside the library, such as no choice at all,
    // leaves the tool as it is.
    if (chosen < 1 || chosen > LibraryOffsets->Count()) return;
    // Makes the chosen tool the library's current record as well.
    LibraryOffsets->SetCurrentIndex(chosen);
    ToolOffsets->Items(row + 1)->CopyFrom(LibraryOffsets->Items(chosen));
    UpdateToolTable();
}

// Adds the selected tool to the library or, with the user's consent, overwrites the entry that has
// the same description.
void TWorkOffsetEditor::SaveToolToLibrary() {
    if (ToolOffsets == nullptr || LibraryOffsets == nullptr) return;
    const int32_t row = ToolGrid->Row();
    if (row < 0 || row >= ToolOffsets->Count()) return;
    const TToolData* tool = ToolOffsets->Items(row + 1);
    // Upper case on both sides, so "End Mill" and "END MILL" count as the same tool. A tool
    // without a description matches another one without.
    const std::string wanted = vcl::UpperCase(tool->Description());
    for (int32_t i = 1; i <= LibraryOffsets->Count(); ++i) {
        if (vcl::UpperCase(LibraryOffsets->Items(i)->Description()) != wanted) continue;
        // Yes overwrites the first match and ends here, No goes on to add a second entry with the
        // same description, and Cancel leaves the library alone. Further matches are not asked
        // about.
        const int answer = vcl::MessageDlg("This tool description already exists\r\rOverwrite existing?",
                                           vcl::mtWarning, vcl::mbYesNoCancel);
        if (answer == vcl::mrYes) {
            LibraryOffsets->Items(i)->CopyFrom(tool);
            UpdateLibraryTable();
            return;
        }
        if (answer != vcl::mrNo) return;
        break;
    }
    LibraryOffsets->AddItem();
    // The new record is expected at the end of the list, so its number equals the count after
    // adding.
    LibraryOffsets->Items(LibraryOffsets->Count())->CopyFrom(tool);
    UpdateLibraryTable();
}

void TWorkOffsetEditor::AddLibraryTool() {
    if (LibraryOffsets == nullptr) return;
    LibraryOffsets->AddItem();
    UpdateLibraryTable();
}

// Works like DeleteWorkOffset, except that the library may be emptied completely.
void TWorkOffsetEditor::DeleteLibraryTool(bool Shift) {
    if (LibraryOffsets == nullptr || LibraryOffsets->Count() == 0) return;
    const int32_t row = LibraryGrid->Row();
    if (row < 0 || row >= LibraryOffsets->Count()) return;
    if (!Shift &&
        vcl::MessageDlg("Delete Library Tool: " + LibraryOffsets->Items(row + 1)->Description() + " ?",
                        vcl::mtConfirmation, vcl::mbYesNoCancel) != vcl::mrYes)
        return;
    LibraryOffsets->DestroyItem(row + 1);
    UpdateLibraryTable();
}

// Sorts by a column index, not a visible place. The grid sorts only its cells; LibrarySorted has
// to follow at once, while the number cells still tell where each row came from.
void TWorkOffsetEditor::SortLibrary(int32_t Col) {
    if (LibraryOffsets == nullptr || LibraryOffsets->Count() == 0 || Col < 0 ||
        Col >= LibraryGrid->Columns().Count())
        return;
    TKGridColumn* column = LibraryGrid->Columns()[Col];
    // Read before the loop clears the order of all columns. An ascending column turns descending;
    // a descending or unsorted one turns ascending.
    const TColumnSorting was = column->SortOrder();
    for (int32_t i = 0; i < LibraryGrid->Columns().Count(); ++i)
        LibraryGrid->Columns()[i]->SetSortOrder(csNone);
    column->SetSortOrder(was == csAsc ? csDsc : csAsc);
    LibraryGrid->Sort();
    LibrarySorted();
}

// Puts the records into the order the grid now shows. If the number cells read 3, 1, 2 after
// sorting, record 1 receives the old record 3, record 2 the old 1 and record 3 the old 2.
void TWorkOffsetEditor::LibrarySorted() {
    if (LibraryOffsets == nullptr || LibraryOffsets->Count() == 0) return;
    const int32_t n = LibraryOffsets->Count();
    if (!OldToolList) OldToolList = std::make_unique<TToolOffsets>();
    OldToolList->SetCount(n);
    // The copying below needs an untouched original: in the example record 1 is overwritten first,
    // yet it is still wanted as the source for record 2.
    for (int32_t i = 1; i <= n; ++i)
        OldToolList->Items(i)->CopyFrom(LibraryOffsets->Items(i));
    for (int32_t row = 0; row < n && row < LibraryGrid->RowCount(); ++row) {
        // A cell without a readable number stands for its own row, which leaves that record where
        // it was.
        const int32_t from = vcl::StrToIntDef(LibraryGrid->Columns()[ToolNoCol]->Values(row), row + 1);
        if (from >= 1 && from <= n) LibraryOffsets->Items(row + 1)->CopyFrom(OldToolList->Items(from));
    }
    // Numbers the rows from 1 again, so that the next sort starts from cells that match the list.
    UpdateLibraryTable();
}

// ---------------------------------------------------------------------------------------------------
// Cells, keys and the mouse

void TWorkOffsetEditor::EditCell(TKStringGrid* Grid, int32_t Col, int32_t Row, char Key) {
    // The place of the cell on the screen, so that the dialog opens over it. A hidden column has
    // no visible place and counts as the first one.
    const QRect cell = [&] {
        int32_t place = Grid->VisibleColumns().IndexOf(Grid->Columns()[Col]);
        const vclui::TRect r = Grid->CellRect(std::max(place, 0), Row);
        return QRect(Grid->viewport()->mapToGlobal(QPoint(r.Left, r.Top)),
                     QSize(r.Right - r.Left, r.Bottom - r.Top));
    }();
    if (Grid == WorkGrid) {
        if (WorkOffsets == nullptr || Row < 0 || Row >= WorkOffsets->Count()) return;
        if (Col == wActiveCol) {
            ActivateWorkOffset(Row);
            return;
        }
        // Columns before the X offset have no value dialog; the description is typed in the cell.
        if (Col < wXOffsetCol) return;
        // Gives 0 for X, 1 for Y and 2 for Z. This relies on the three offset columns standing
        // next to each other in that order.
        const int32_t axis = Col - wXOffsetCol;
        TWorkOffsetData* w = WorkOffsets->Items(Row + 1);
        OffsetForm->AxisType = axis;
        OffsetForm->KeyDown = Key;
        // Passed on at each opening, so the form uses the handler set at that moment.
        OffsetForm->OnDatumNotify = OnDatumNotify;
        OffsetForm->Value->SetValueFloat(axis == 0 ? w->OffsetX() : axis == 1 ? w->OffsetY() : w->OffsetZ());
        // The radius of the current tool is offered only while the field is 0; a radius entered
        // earlier stays for the next cell.
        if (OffsetForm->ToolRadEdit->ValueFloat() == 0 && ToolOffsets != nullptr && ToolOffsets->Count() > 0)
            OffsetForm->ToolRadEdit->SetValueFloat(ToolOffsets->CurrentData()->Diameter() / 2);
        OffsetForm->adjustSize();
        // For Z the dialog starts at the right edge of the cell, for X and Y at the left.
        OffsetForm->move(axis == 2 ? cell.topRight() : cell.topLeft());
        if (OffsetForm->exec() != QDialog::Accepted) return;
        OffsetForm->Value->Confirm();
        const double v = OffsetForm->Value->ValueFloat();
        if (axis == 0) w->SetOffsetX(v);
        if (axis == 1) w->SetOffsetY(v);
        if (axis == 2) w->SetOffsetZ(v);
        UpdateWorkTable();
        return;
    }
    TToolOffsets* list = Grid == LibraryGrid ? LibraryOffsets : ToolOffsets;
    if (list == nullptr || Row < 0 || Row >= list->Count()) return;
    TToolData* tool = list->Items(Row + 1);
    // The type is chosen from a list; a dialog closed without a selection leaves it alone.
    if (Col == TypeCol) {
        TCutterSelect cutter(this);
        cutter.InitialType = static_cast<int32_t>(tool->ToolType());
        cutter.KeyDown = Key;
        cutter.move(cell.topLeft());
        if (cutter.exec() == QDialog::Accepted && cutter.CutterSelect->currentIndex() >= 0)
            tool->SetToolType(static_cast<TCutterTypes>(cutter.CutterSelect->currentIndex()));
    } else if (Col == ZOffsetCol || Col == DiameterCol || Col == LengthCol || Col == FluteCol ||
               (Col == ToolAngleCol && tool->ToolType() == ctTapered)) {
        TValueSelect value(this);
        const bool angle = Col == ToolAngleCol;
        // The edit is shared by lengths and angles, and an angle must not be treated as inches.
        value.Value->SetInchMode(!angle && FUnits == Inch);
        const double now = Col == ZOffsetCol    ? tool->ZOffset()
                           : Col == DiameterCol ? tool->Diameter()
                           : Col == LengthCol   ? tool->Length()
                           : Col == FluteCol    ? tool->FluteLength()
                                                : tool->ToolAngle();
        value.Value->SetValueFloat(now);
        value.KeyDown = Key;
        value.move(cell.topLeft());
        if (value.exec() != QDialog::Accepted) return;
        value.Value->Confirm();
        const double v = value.Value->ValueFloat();
        if (Col == ZOffsetCol) tool->SetZOffset(v);
        if (Col == DiameterCol) tool->SetDiameter(v);
        if (Col == LengthCol) tool->SetLength(v);
        if (Col == FluteCol) tool->SetFluteLength(v);
        if (angle) tool->SetAngle(v);
    } else if (Col == ActiveCol && Grid == ToolGrid) {
        return;
    } else {
        return;
    }
    // Reached after an accepted value and also after the type dialog, cancelled or not; in that
    // last case it just redraws the same data.
    Grid == LibraryGrid ? UpdateLibraryTable() : UpdateToolTable();
}

// Decides what a key does in a grid; true means that it is used up and the grid must not see it.
bool TWorkOffsetEditor::GridKey(TKStringGrid* Grid, QKeyEvent* Key) {
    // While a cell is being typed in, all keys belong to that editor. Otherwise Delete would
    // remove a whole record instead of a character.
    AllowDelete = !Grid->EditorMode();
    if (!AllowDelete) return false;
    const bool shift = Key->modifiers() & Qt::ShiftModifier;
    if (Key->key() == Qt::Key_Insert) {
        if (Grid == WorkGrid) NewWorkOffset();
        if (Grid == LibraryGrid) AddLibraryTool();
        // The tooling table does not grow or shrink by key, so there Insert, and Delete below, go
        // on to the grid itself.
        return Grid != ToolGrid;
    }
    if (Key->key() == Qt::Key_Delete) {
        if (Grid == WorkGrid) DeleteWorkOffset(shift);
        if (Grid == LibraryGrid) DeleteLibraryTool(shift);
        return Grid != ToolGrid;
    }
    const int32_t col = ColumnAt(Grid, Grid->Col()), row = Grid->Row();
    const bool description = Grid == WorkGrid ? col == wDescriptionCol : col == DescriptionCol;
    // Left to the grid, whose own editor handles the description.
    if (description) return false;
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
        EditCell(Grid, col, row, 0);
        return true;
    }
    // A character that can begin a value opens the dialog and is handed over to it; for other keys
    // the result is 0 and the grid gets them.
    if (const char c = ValueKeyChar(Key->text().toStdString())) {
        EditCell(Grid, col, row, c);
        return true;
    }
    return false;
}

// Follows the mouse over a grid, chiefly to drag a tool by its number: dropped on another number
// it swaps the two, taken out of the grid it becomes a drag for other windows. The events must
// come from the viewport, since positions are read in its coordinates.
void TWorkOffsetEditor::GridMouse(TKStringGrid* Grid, QEvent* Event) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint pos = mouse->position().toPoint();
    vclui::TGridCoord at = Grid->MouseCoord(pos.x(), pos.y());
    // From here on X is a column index, or -1 outside the columns, and so can be compared with the
    // column constants.
    at.X = ColumnAt(Grid, at.X);
    const int32_t row = at.Y;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // A drag can begin only with the left button on a number cell of the tooling grid. Until
        // the pointer has moved far enough it is still an ordinary click.
        if (Grid == ToolGrid && mouse->button() == Qt::LeftButton && at.X == ToolNoCol && row >= 0) {
            FDragRow = row;
            FDragStart = pos;
            FDragging = false;
        }
        break;
    case QEvent::MouseMove:
        // The tool goes onto the clipboard only once a drag has really started.
        if (FDragRow >= 0 && !FDragging &&
            (pos - FDragStart).manhattanLength() >= QApplication::startDragDistance() &&
            ToolOffsets != nullptr && FDragRow < ToolOffsets->Count()) {
            FDragging = true;
            QApplication::clipboard()->setText(QString::fromStdString(
                OffsetEditorText::ToolClipboard(FDragRow + 1, *ToolOffsets->Items(FDragRow + 1), FUnits)));
            Grid->viewport()->setCursor(Qt::DragMoveCursor);
        }
        // Leaving the grid, the tool goes on as a drag other windows take (the editors insert it).
        if (FDragging && !Grid->viewport()->rect().contains(pos)) {
            Grid->viewport()->unsetCursor();
            // The state is cleared before the drag is handed over, so that a later button release
            // does not swap tools.
            FDragRow = -1;
            FDragging = false;
            Grid->BeginDrag();
        }
        break;
    case QEvent::MouseButtonRelease:
        // From row 0 to row 4 this swaps tools 1 and 5. Dropping on another column or on the
        // starting row changes nothing.
        if (FDragging && at.X == ToolNoCol && row >= 0 && row != FDragRow) SwapTools(FDragRow + 1, row + 1);
        if (FDragging) Grid->viewport()->unsetCursor();
        // Cleared at every release, also after a plain click; otherwise the next mouse move would
        // count as a drag from the old row.
        FDragRow = -1;
        FDragging = false;
        // The panel is refreshed on release and not on press, because the filter sees the press
        // before the grid has moved its selection.
        if (Grid == WorkGrid) FillWorkPanel();
        if (Grid == ToolGrid) FillToolPanel();
        break;
    case QEvent::MouseButtonDblClick:
        if (Grid == ToolGrid && at.X == ActiveCol) ChangeToSelectedTool();
        break;
    default:
        break;
    }
}

bool TWorkOffsetEditor::eventFilter(QObject* watched, QEvent* event) {
    for (TKStringGrid* grid : {WorkGrid, ToolGrid, LibraryGrid}) {
        // The filter is already at work on the first grid while the later pages are being built,
        // so a grid may still be missing here.
        if (grid == nullptr || (watched != grid && watched != grid->viewport())) continue;
        switch (event->type()) {
        case QEvent::KeyPress:
            // Only a key press can be held back from the grid; the other events are looked at and
            // then passed on.
            if (GridKey(grid, static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::KeyRelease:
            // By the time the key is released the grid has handled the press, so a move with the
            // arrow keys is reflected in the panel.
            if (grid == WorkGrid) FillWorkPanel();
            if (grid == ToolGrid) FillToolPanel();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (watched == grid->viewport()) GridMouse(grid, event);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Menu "Offsets / Tooling"

bool TWorkOffsetEditor::ChooseFile(bool Save, const std::string& Title, const std::string& Start,
                                   std::string& File) {
    // Both dialogs are held through the open dialog's type, so one set of lines prepares either.
    std::unique_ptr<vcl::TOpenDialog> dialog =
        Save ? std::make_unique<vcl::TSaveDialog>() : std::make_unique<vcl::TOpenDialog>();
    dialog->Title = Title;
    dialog->Filter = kOffsetFilter;
    dialog->DefaultExt = "MOF";
    // Start is split into folder and name, so the dialog opens where the current file lies.
    dialog->InitialDir = vcl::ExtractFilePath(Start);
    dialog->FileName = vcl::ExtractFileName(Start);
    // After a cancel File is left untouched, and callers must stop there.
    if (!dialog->Execute()) return false;
    File = dialog->FileName;
    return true;
}

namespace {

// Saves a list, telling the user when the file could not be written.
template <class List> bool SaveListTo(List* L, const std::string& File, const char* Name) {
    // Name tells the lists apart within a file, so saving and loading a list must use the same
    // one: WORKOFFSETS, TOOLS or LIBRARY. That is how a single file can hold all three.
    const bool ok = L->SaveTo(File, Name);
    if (!ok)
        vcl::MessageDlg("Cannot write to: " + File + " Check permissions !", vcl::mtWarning, {vcl::mbOK});
    return ok;
}

} // namespace

// Loads one list, chosen by the numbers used in BuildMenu. The file is asked for first, so a
// cancel neither saves nor loads anything. If saving the old list fails the user is told, and the
// loading goes on.
void TWorkOffsetEditor::LoadList(int32_t Which) {
    static const char* titles[3] = {"Select a Work Offset File to Load", "Select a Tooling File to Load",
                                    "Select a Tool Library File to Load"};
    std::string file;
    if (Which == 0 && WorkOffsets != nullptr) {
        if (!ChooseFile(false, titles[0], WorkOffsets->CurrentFile(), file)) return;
        // The list goes back to the file it came from before it is replaced.
        if (!WorkOffsets->CurrentFile().empty())
            SaveListTo(WorkOffsets, WorkOffsets->CurrentFile(), "WORKOFFSETS");
        WorkOffsets->LoadFrom(file, "WORKOFFSETS");
        UpdateWorkTable();
    } else if (Which == 1 && ToolOffsets != nullptr) {
        if (!ChooseFile(false, titles[1], ToolOffsets->CurrentFile(), file)) return;
        if (!ToolOffsets->CurrentFile().empty()) SaveListTo(ToolOffsets, ToolOffsets->CurrentFile(), "TOOLS");
        ToolOffsets->LoadFrom(file, "TOOLS", false);
        UpdateToolTable();
    } else if (Which == 2 && LibraryOffsets != nullptr) {
        if (!ChooseFile(false, titles[2], LibraryOffsets->CurrentFile(), file)) return;
        if (!LibraryOffsets->CurrentFile().empty())
            SaveListTo(LibraryOffsets, LibraryOffsets->CurrentFile(), "LIBRARY");
        LibraryOffsets->LoadFrom(file, "LIBRARY", true);
        UpdateLibraryTable();
    }
    UpdateStatus();
}

// Writes one list to a file of the user's choice. A list that is not set is skipped without a
// message.
void TWorkOffsetEditor::SaveList(int32_t Which) {
    static const char* titles[3] = {"Select a Work Offset File to Save", "Select a Tooling File to Save",
                                    "Select a Tooling Library File to Save"};
    std::string file;
    if (Which == 0 && WorkOffsets != nullptr) {
        if (ChooseFile(true, titles[0], WorkOffsets->CurrentFile(), file))
            SaveListTo(WorkOffsets, file, "WORKOFFSETS");
    } else if (Which == 1 && ToolOffsets != nullptr) {
        if (ChooseFile(true, titles[1], ToolOffsets->CurrentFile(), file))
            SaveListTo(ToolOffsets, file, "TOOLS");
    } else if (Which == 2 && LibraryOffsets != nullptr) {
        if (ChooseFile(true, titles[2], LibraryOffsets->CurrentFile(), file))
            SaveListTo(LibraryOffsets, file, "LIBRARY");
    }
    UpdateStatus();
}

// Loads the three lists from one file, starting the dialog at the work offset file.
void TWorkOffsetEditor::LoadAll() {
    std::string file;
    if (!ChooseFile(false, "Load All Tooling and Offset Data",
                    WorkOffsets != nullptr ? WorkOffsets->CurrentFile() : "", file))
        return;
    // All lists are saved before the first is loaded. The chosen file may be one of those being
    // written, and it is then read with the latest changes in it.
    if (WorkOffsets != nullptr && !WorkOffsets->CurrentFile().empty())
        SaveListTo(WorkOffsets, WorkOffsets->CurrentFile(), "WORKOFFSETS");
    if (ToolOffsets != nullptr && !ToolOffsets->CurrentFile().empty())
        SaveListTo(ToolOffsets, ToolOffsets->CurrentFile(), "TOOLS");
    if (LibraryOffsets != nullptr && !LibraryOffsets->CurrentFile().empty())
        SaveListTo(LibraryOffsets, LibraryOffsets->CurrentFile(), "LIBRARY");
    if (WorkOffsets != nullptr) WorkOffsets->LoadFrom(file, "WORKOFFSETS");
    if (ToolOffsets != nullptr) ToolOffsets->LoadFrom(file, "TOOLS", false);
    if (LibraryOffsets != nullptr) LibraryOffsets->LoadFrom(file, "LIBRARY", true);
    UpdateWorkTable();
    UpdateToolTable();
    UpdateLibraryTable();
    UpdateStatus();
}

// Writes all lists into one file and shows the reason if that fails. The result lets Backup stop
// before it offers a second copy.
bool TWorkOffsetEditor::BackupOffsetsTo(const std::string& FileName) {
    std::string error;
    if (OffsetBackup::BackupOffsetsTo(FileName, WorkOffsets, ToolOffsets, LibraryOffsets, error)) return true;
    vcl::MessageDlg(error, vcl::mtWarning, {vcl::mbOK});
    return false;
}

void TWorkOffsetEditor::SaveAs() {
    std::string file;
    if (!ChooseFile(true, "Save All Tooling and Offset Data",
                    WorkOffsets != nullptr ? WorkOffsets->CurrentFile() : "", file))
        return;
    BackupOffsetsTo(file);
    UpdateStatus();
}

// Asks for the serial number, writes a local backup named after machine and serial, and then
// offers a copy elsewhere.
void TWorkOffsetEditor::Backup() {
    std::string serial = MachSNO.empty() ? std::string(OffsetBackup::kNoSerial) : MachSNO;
    // Repeats until the serial is accepted or the user cancels. The text stays in the variable, so
    // a rejected entry can be corrected and need not be typed again.
    for (;;) {
        if (!vcl::InputQuery("Backup", "Enter machine serial number:", serial)) return;
        if (OffsetBackup::NormaliseSerial(serial)) break;
        vcl::MessageDlg(
            "A serial number is one letter, five digits, \"/\" and up to three digits (H00000/000)",
            vcl::mtWarning, {vcl::mbOK});
    }
    const std::string name = OffsetBackup::BackupFileName(MachineName, serial);
    const std::string local = OffsetBackup::BackupFolder() + name;
    // The local file comes first, because the copy to another drive is made from it. Whatever
    // happens further down, this one remains.
    if (!BackupOffsetsTo(local)) return;
    if (vcl::MessageDlg("Backup file to another drive ?", vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes) {
        vcl::ShowMessage("Offsets backed up to: " + local);
        return;
    }
    std::string folder;
    if (!ShowBrowser(this, "", "Location for backup", false, folder) || folder.empty()) return;
    std::string target;
    // The target name is filled in by the call and used in both messages; on failure the message
    // also names the local backup, which still exists.
    if (OffsetBackup::CopyBackup(local, folder, name, target))
        vcl::ShowMessage("Offsets backed up to: " + target);
    else
        vcl::MessageDlg("Cannot write to: " + target +
                            " Check permissions !\r\rOffsets backed up to: " + local,
                        vcl::mtWarning, {vcl::mbOK});
}

void TWorkOffsetEditor::Restore() {
    // Restoring is left to the owner of the window through this handler; without one the menu
    // entry does nothing.
    if (OnRestoreOffsets) OnRestoreOffsets(this);
}

// Prints one report: header, work offsets in the right half, library and tooling below each other
// in the left half, and the three file names at the end.
void TWorkOffsetEditor::PrintAll() {
    vclui::TPrintDialog dialog;
    if (!dialog.Execute()) return;
    TPrintObject report;
    report.FReal = true;
    vclui::Printer().Title = "Machine Tool and Offset Data";
    report.Start();
    // Without a canvas there is nothing to draw on, so the report ends here.
    if (report.FCanvas == nullptr) return;
    report.SetMargins(0.5f, 0.5f, 0.5f, 0.5f);
    // Taken from the work offset list itself and not from FVROffsets, so the header describes the
    // data being printed. Without that list it says real.
    const std::string values = WorkOffsets != nullptr && WorkOffsets->VROffsets()
                                   ? "Virtual (VR) Machine Values"
                                   : "Real Machine Values";
    report.SetHeaderInformation(1, 0.35f, MachineName + " Tool and Offset Data", 0, "Arial", 14,
                                vclui::fsBold);
    report.SetHeaderInformation(2, 0.7f,
                                GetVersionNumber() + "  |  " + FormatDateTimeNow() + "  |  Units:" +
                                    UnitsToStr(FUnits) + "  |  User:" + GetUser() + "  |  " + values,
                                0, "Arial", 8, 0);
    report.SetPageNumberInformation(10.25f, "Page: %d", 2, "Arial", 9, 0);
    // The body runs from 1.3 to 10 inches, which leaves room for the header lines above it and the
    // page number at 10.25 below.
    report.SetDetailTopBottom(1.3f, 10.0f);
    report.SetTopOfPage();
    // Columns 1 to 5 belong to the tool tables and 6 to 9 to the work offsets. Each starts where
    // the one before ends, such as 0.45 + 1.55 = 2.0; only between 5 and 6 is a gap, from 4.3 to
    // 4.5.
    report.CreateColumn(1, 0.25f, 0.2f);
    report.CreateColumn(2, 0.45f, 1.55f);
    report.CreateColumn(3, 2.0f, 0.7f);
    report.CreateColumn(4, 2.7f, 0.85f);
    report.CreateColumn(5, 3.55f, 0.75f);
    report.CreateColumn(6, 4.5f, 1.7f);
    report.CreateColumn(7, 6.2f, 0.6f);
    report.CreateColumn(8, 6.8f, 0.6f);
    report.CreateColumn(9, 7.4f, 0.6f);
    // Prints one tool table from the line cursor on, so it can be used for library and tooling in
    // turn.
    const auto toolTable = [&](const char* Title, TToolOffsets* List) {
        report.SetFontInformation("Arial", 10, vclui::fsBold | vclui::fsItalic);
        report.WriteLine(0.25f, -1, Title);
        report.SetFontInformation("Arial", 9, 0);
        // A cell's box is drawn at the line cursor, so the cursor goes to each row before its cells.
        const float y = report.GetYPosition() + report.GetLineHeightInches();
        const char* heads[5] = {"No.", "Description", "Z Offset", "Diameter", "Tool type"};
        report.SetYPosition(y);
        for (int c = 0; c < 5; ++c)
            report.WriteLineColShaded(c + 1, y, heads[c]);
        // A missing list still gets its title and headings, just no rows.
        if (List == nullptr) return;
        for (int32_t i = 1; i <= List->Count(); ++i) {
            const TToolData* t = List->Items(i);
            // Worked out from the cursor for each row, so a row always follows the one printed
            // before it.
            const float row = report.GetYPosition() + report.GetLineHeightInches();
            report.SetYPosition(row);
            report.WriteLineColumn(1, row, std::to_string(i));
            report.WriteLineColumn(2, row, t->Description());
            report.WriteLineColumn(3, row, FloatToStrU(t->ZOffset(), FUnits));
            report.WriteLineColumn(4, row, FloatToStrU(t->Diameter(), FUnits));
            report.WriteLineColumn(5, row, TypeText(*t));
        }
    };
    // The right half first, then the left half from the same top.
    if (WorkOffsets != nullptr) {
        report.SetFontInformation("Arial", 10, vclui::fsBold | vclui::fsItalic);
        report.WriteLine(4.7f, 1.3f, "Work Offsets:");
        report.SetFontInformation("Arial", 9, 0);
        // The right half keeps its own height in y, starting one line below the title.
        float y = 1.3f + report.GetLineHeightInches();
        const char* heads[4] = {"Description", "X Offset", "Y Offset", "Z Offset"};
        report.SetYPosition(y);
        // The four headings go to columns 6 to 9, hence c + 6.
        for (int c = 0; c < 4; ++c)
            report.WriteLineColShaded(c + 6, y, heads[c]);
        for (int32_t i = 1; i <= WorkOffsets->Count(); ++i) {
            const TWorkOffsetData* w = WorkOffsets->Items(i);
            y += report.GetLineHeightInches();
            report.SetYPosition(y);
            report.WriteLineColumn(6, y, w->Description);
            report.WriteLineColumn(7, y, FloatToStrU(w->OffsetX(), FUnits));
            report.WriteLineColumn(8, y, FloatToStrU(w->OffsetY(), FUnits));
            report.WriteLineColumn(9, y, FloatToStrU(w->OffsetZ(), FUnits));
        }
    }
    // Back to the top of the body, so that the left half starts level with the work offsets and
    // not below them.
    report.SetYPosition(1.3f);
    toolTable("Tool Library:", LibraryOffsets);
    report.NextLine();
    toolTable("Tooling Data:", ToolOffsets);
    report.NextLine();
    report.SetFontInformation("Arial", 8, 0);
    // The file names follow the left half. A list that is not set gives empty brackets.
    report.WriteLine(0.25f, -1,
                     "Library file: [" + (LibraryOffsets ? LibraryOffsets->CurrentFile() : "") + "]");
    report.WriteLine(0.25f, -1,
                     "Work offset file: [" + (WorkOffsets ? WorkOffsets->CurrentFile() : "") + "]");
    report.WriteLine(0.25f, -1,
                     "Tooling data file: [" + (ToolOffsets ? ToolOffsets->CurrentFile() : "") + "]");
    report.Quit();
}
