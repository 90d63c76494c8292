/*
 * Shows the materials table in an editable grid, and lets the user pick one material from a combo
 * box. Text typed in a cell is first held as pending, then cleaned and limited by the
 * MaterialCells functions, stored in the list and shown again by FillGrid. Leaving the cell,
 * adding a material or pressing OK commits pending text; deleting a material drops it. Both
 * dialogs work directly on a list they do not own, so its pointer and the units have to be set
 * before they are shown. Grid rows count from 0, list items from 1.
 */
#include "core/MaterialEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/GeneralUtils.h"
#include "core/MaterialList.h"
#include "core/OffsetPickers.h"
#include "core/kstrgrid.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Colors.h"

namespace MaterialCells {

namespace {
double Read(const std::string& Text, double Fallback) {
    return vcl::StrToFloatDef(StrToValidNumber(Text), Fallback);
}
} // namespace

double StepDown(const std::string& Text) {
    const double v = Read(Text, 1);
    // 0 is stored as 1 and 3000 as 2000; fractions such as 12.5 are kept.
    return std::clamp(v, 1.0, 2000.0);
}

double Feed(const std::string& Text, TUnits Units, double MinF, double MaxF) {
    double v = Read(Text, MinF);
    // The limits are in mm/min, so the conversion comes before the clamp: 10 inch/min becomes 254.
    if (Units == Inch) v *= 25.4;
    return std::clamp(v, std::min(MinF, MaxF), std::max(MinF, MaxF));
}

double Speed(const std::string& Text, double MinS, double MaxS) {
    // std::clamp needs its lower bound first; the min and max keep that true even if the limits
    // are set the wrong way round, so 5000 and 100 still mean 100 to 5000.
    const double v = std::clamp(Read(Text, MinS), std::min(MinS, MaxS), std::max(MinS, MaxS));
    // Rounds halves up: 1200.5 gives floor(1201.0) = 1201.
    return std::floor(v + 0.5);
}

} // namespace MaterialCells

// ---------------------------------------------------------------------------------------------------

TMaterialEditor::TMaterialEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Material Editor");
    auto* layout = new QVBoxLayout(this);
    MatGrid = new TKStringGrid(this);
    struct Col {
        const char* Name;
        const char* Caption;
        int Width;
    };
    // The order must match DescriptionCol to StepDownCol, because cells are filled and edits are
    // told apart by column index.
    for (const Col& c :
         {Col{"Description", "Material Name", 250}, Col{"Feed", "Feed Rate", 97},
          Col{"Speed", "Spindle Speed", 100}, Col{"StepDown", "Step down (% of tool diam)", 195}}) {
        TKGridColumn* col = MatGrid->Columns().Add();
        col->SetName(c.Name);
        col->SetCaption(c.Caption);
        col->SetWidth(c.Width);
    }
    MatGrid->SetOptions(MatGrid->Options() | vclui::goEditing);
    // Row r has to stay material r + 1; a sorted grid would send edits and deletions to the wrong
    // material.
    MatGrid->SetAutoSort(false);
    // The text is just held here, the latest replacing the one before. Storing it at once would
    // limit a half-typed number and refill the grid around the open editor.
    MatGrid->OnSetEditText = [this](void*, int32_t ACol, int32_t ARow, const std::string& Value) {
        FPendingCol = ACol;
        FPendingRow = ARow;
        FPendingText = Value;
    };
    // Selecting a cell ends the edit of the previous one. The bool is left as it came, so a commit
    // does not itself refuse the move.
    MatGrid->OnSelectCell = [this](void*, int32_t, int32_t, bool&) { CommitPending(); };
    MatGrid->OnGetCellProps = [this](void*, int32_t, int32_t ARow, TKCellProperties& Props) {
        // Marks the current material: with CurrentIndex() 3, row 2 is drawn bold on green.
        if (Materials != nullptr && ARow + 1 == Materials->CurrentIndex()) {
            Props.Font.Style |= vclui::fsBold;
            Props.Color = vclui::RGB(177, 202, 147);
        }
    };
    // Keys go to the grid but mouse events to its viewport, so both are watched.
    MatGrid->installEventFilter(this);
    MatGrid->viewport()->installEventFilter(this);
    layout->addWidget(MatGrid, 1);

    auto* buttons = new QHBoxLayout;
    AddButton = new QPushButton("Add", this);
    DeleteButton = new QPushButton("Delete", this);
    OKButton = new QPushButton("OK", this);
    CancelButton = new QPushButton("Cancel", this);
    for (QPushButton* b : {AddButton, DeleteButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {OKButton, CancelButton})
        buttons->addWidget(b);
    // Buttons in a QDialog are auto-default; left so, an Enter meant for a cell could press one of
    // them.
    for (QPushButton* b : {AddButton, DeleteButton, OKButton, CancelButton})
        b->setAutoDefault(false);
    layout->addLayout(buttons);
    auto* statusRow = new QHBoxLayout;
    FileNameStat = new QLabel(this);
    Status = new QLabel(this);
    statusRow->addWidget(FileNameStat);
    statusRow->addWidget(Status, 1);
    layout->addLayout(statusRow);

    connect(AddButton, &QPushButton::clicked, this, [this] { AddMaterial(); });
    // clicked carries no key state, so Shift is read from the application at that moment.
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { DeleteMaterial(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Text still in the open cell reaches the list just through this call, as no other cell is
        // selected before the dialog closes.
        CommitPending();
        // With an empty list the grid still has one row, so Row() can be 0 while there is no item
        // 1.
        if (Materials != nullptr && MatGrid->Row() >= 0 && MatGrid->Row() < Materials->Count())
            Materials->SetCurrentIndex(MatGrid->Row() + 1);
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 360);
}

// The widgets go with their parent dialog; Materials is a borrowed pointer and is not deleted.
TMaterialEditor::~TMaterialEditor() = default;

// Call this before showing: the hint changes at once, but the feed cells take the new unit at the
// next FillGrid.
void TMaterialEditor::SetUnits(TUnits Value) {
    FUnits = Value;
    UpdateStatus();
}

void TMaterialEditor::SetFileName(const std::string& Value) {
    FFileName = Value;
    UpdateStatus();
}

void TMaterialEditor::FillGrid() {
    if (Materials == nullptr) {
        vcl::ShowMessage("Materials do not exist !");
        return;
    }
    const int32_t n = std::max<int32_t>(Materials->Count(), 1);
    MatGrid->SetRowCount(n);
    for (int32_t i = 0; i < Materials->Count(); ++i) {
        const TMaterialData* m = Materials->Items(i + 1);
        MatGrid->SetCells(DescriptionCol, i, m->Description());
        MatGrid->SetCells(FeedCol, i, FloatToStrU(m->Feed(), FUnits));
        MatGrid->SetCells(SpeedCol, i, vcl::FloatToStr(m->Speed()));
        MatGrid->SetCells(StepDownCol, i, vcl::FloatToStr(m->StepDown()));
    }
    // The clamp keeps the row inside the grid if the current index is 0 or past the end.
    if (Materials->Count() > 0) MatGrid->SetRow(std::clamp(Materials->CurrentIndex() - 1, 0, n - 1));
    MatGrid->InvalidateGrid();
}

void TMaterialEditor::CellEdited(int32_t Col, int32_t Row, const std::string& Text) {
    // Row 0 exists even for an empty list, so an edit there has no material to go to.
    if (Materials == nullptr || Row < 0 || Row >= Materials->Count()) return;
    TMaterialData* m = Materials->Items(Row + 1);
    switch (Col) {
    case DescriptionCol:
        m->SetDescription(Text);
        break;
    case StepDownCol:
        m->SetStepDown(MaterialCells::StepDown(Text));
        break;
    case FeedCol:
        m->SetFeed(MaterialCells::Feed(Text, FUnits, MinF, MaxF));
        break;
    case SpeedCol:
        m->SetSpeed(MaterialCells::Speed(Text, MinS, MaxS));
        break;
    default:
        break;
    }
    // Shows what was stored in place of what was typed: a step-down of 5000 comes back as 2000.
    FillGrid();
}

void TMaterialEditor::CommitPending() {
    if (FPendingCol < 0) return;
    const int32_t col = FPendingCol, row = FPendingRow;
    const std::string text = FPendingText;
    // Cleared before CellEdited, whose FillGrid sets the grid's row. Should that raise
    // OnSelectCell, the nested call finds nothing pending and returns.
    FPendingCol = FPendingRow = -1;
    CellEdited(col, row, text);
}

void TMaterialEditor::AddMaterial() {
    if (Materials == nullptr) return;
    // Committed while the row numbers still fit the list and before FillGrid overwrites the cells.
    CommitPending();
    MatGrid->HideEditor();
    Materials->AddItem();
    TMaterialData* m = Materials->Items(Materials->Count());
    m->SetDescription("New Material");
    m->SetFeed(0);
    m->SetSpeed(0);
    m->SetStepDown(100);
    FillGrid();
    // FillGrid has put the row on the current material, so the new last one is selected
    // afterwards.
    MatGrid->SetRow(Materials->Count() - 1);
}

void TMaterialEditor::DeleteMaterial(bool Shift) {
    if (Materials == nullptr || Materials->Count() == 0) return;
    // Pending text belongs to the row about to be asked about; a cell edit is left as it stands.
    MatGrid->HideEditor();
    // Kept, this text would later be written to whichever material had moved up into the deleted
    // one's row.
    FPendingCol = FPendingRow = -1;
    const int32_t row = MatGrid->Row();
    if (row < 0 || row >= Materials->Count()) return;
    // No and Cancel both keep the material; Shift skips the question.
    if (!Shift && vcl::MessageDlg("Delete Material: " + Materials->Items(row + 1)->Description() + " ?",
                                  vcl::mtConfirmation, vcl::mbYesNoCancel) != vcl::mrYes)
        return;
    Materials->DestroyItem(row + 1);
    FillGrid();
}

void TMaterialEditor::UpdateStatus() {
    FileNameStat->setText(QString::fromStdString(" " + vcl::ExtractFileName(FFileName) + " "));
    FileNameStat->setToolTip(QString::fromStdString(FFileName));
    const char* text = "";
    // The hint follows the selected column, so this has to run again whenever the selection may
    // have moved; the event filter sees to that.
    switch (MatGrid->Col()) {
    case DescriptionCol:
        text = " Description of material and preffered tool (eg Balsa 6mm Ball; Acryllic 3mm Slot)";
        break;
    case FeedCol:
        text = FUnits == Inch ? " Feed rate to override to (inch/min)" : " Feed rate to override to (mm/min)";
        break;
    case SpeedCol:
        text = " Spindle Speed to use for this material (RPM)";
        break;
    case StepDownCol:
        text = " Set the percentage of tool diameter used for stepdown amount(CAM)";
        break;
    default:
        break;
    }
    Status->setText(text);
}

void TMaterialEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refilled at each showing, so changes made to the list while the dialog was hidden appear.
    // Without a list, FillGrid puts up its message.
    FillGrid();
    UpdateStatus();
    SizeColumns();
}

void TMaterialEditor::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
}

bool TMaterialEditor::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys before the grid, also while a cell is edited.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            AddMaterial();
            // The key stops here, so the grid does not act on Insert as well.
            return true;
        }
        // Delete while a cell is edited belongs to the cell's text, not to the material.
        if (key->key() == Qt::Key_Delete && !MatGrid->EditorMode()) {
            DeleteMaterial(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) {
        // Done on release because the grid has handled the press by then and Col() is the new
        // column. The event itself is passed on.
        UpdateStatus();
    }
    return QDialog::eventFilter(watched, event);
}

void TMaterialEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    SizeColumns();
}

void TMaterialEditor::SizeColumns() {
    FillColumnsAfterFirst(*MatGrid);
}

// ---------------------------------------------------------------------------------------------------

TMaterialSelector::TMaterialSelector(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Choose a material ...");
    auto* layout = new QVBoxLayout(this);
    MaterialSelectorCombo = new QComboBox(this);
    layout->addWidget(MaterialSelectorCombo);
    Description = new QLabel(this);
    layout->addWidget(Description);
    auto* form = new QFormLayout;
    Feed = new QLabel(this);
    Speed = new QLabel(this);
    Stepdown = new QLabel(this);
    form->addRow("Feed:", Feed);
    form->addRow("Speed:", Speed);
    form->addRow("Step-down:", Stepdown);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this));
    connect(MaterialSelectorCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { ChoiceChanged(i); });
}

void TMaterialSelector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Materials == nullptr) return;
    // Adding the first entry to an empty combo box selects it and signals the change.
    // ChoiceChanged would then make material 1 current, and the list's own choice would be lost
    // before it is shown below.
    const QSignalBlocker block(MaterialSelectorCombo);
    MaterialSelectorCombo->clear();
    for (int32_t i = 1; i <= Materials->Count(); ++i)
        MaterialSelectorCombo->addItem(QString::fromStdString(Materials->Items(i)->Description()));
    MaterialSelectorCombo->setCurrentIndex(Materials->CurrentIndex() - 1);
    // The signals are still blocked, so the labels have to be filled by a direct call.
    ChoiceChanged(Materials->CurrentIndex() - 1);
}

void TMaterialSelector::ChoiceChanged(int Index) {
    // A combo box without a selection reports -1, which would otherwise ask for item 0.
    if (Materials == nullptr || Index < 0 || Index >= Materials->Count()) return;
    // The choice takes effect in the list at once, not when OK is pressed.
    Materials->SetCurrentIndex(Index + 1);
    const TMaterialData* m = Materials->Items(Index + 1);
    Description->setText(QString::fromStdString(m->Description()));
    Feed->setText(QString::fromStdString(FloatToStrU(m->Feed(), FUnits)));
    // Spindle speed does not depend on the length unit, so it is formatted as Metric whatever
    // FUnits holds.
    Speed->setText(QString::fromStdString(FloatToStrU(m->Speed(), Metric)));
    // A step-down of 50 reads "50.0% Tool Diam.".
    Stepdown->setText(QString::fromStdString(vcl::FormatFloat("0.0", m->StepDown()) + "% Tool Diam."));
}
