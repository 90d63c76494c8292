/*
 * Builds the small dialogs in which a value, a cutter type, a library tool or a datum shift is
 * picked, and holds the arithmetic behind their buttons. A caller sets the public fields (axis,
 * opening key, library, callback) before showing a dialog, because the show handlers read them to
 * choose the visible panel, fill lists and set the focus. The result stays in the dialog's edits,
 * lists or fields after it closes, so it is read from there. The pop-ups share a base class that
 * closes them on a background click and replays the key that opened them, while the two larger
 * dialogs derive from QDialog directly. Value edits and button rows come from common helpers,
 * which keeps ranges, format and accept or reject wiring alike.
 */
#include "core/OffsetPickers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/GeneralUtils.h"
#include "core/HelpKey.h"
#include "core/Spinsld.h"
#include "core/ToolOffsets.h"
#include "core/ToolPictures.h"
#include "core/kstrgrid.h"
#include "platform/app/Application.h"

// Multi-character key texts such as "F1" and the empty string give 0, which RetypeKey later takes
// as nothing to replay. The comma is not accepted, only the point.
char ValueKeyChar(const std::string& KeyText) {
    if (KeyText.size() != 1) return 0;
    const char c = KeyText[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ? c : 0;
}

// With a shift of 5, the second button gives -5 on X or Y and +5 on Z, and the third gives the
// opposite sign. The centre button gives 0 whatever the shift is. An Axis other than 2 is treated
// like X and Y.
double WorkOffsetButtonShift(int32_t Axis, int32_t Button, double Shift) {
    if (Button == 0) return 0;
    // X and Y: minus passes - shift; Z's second button passes + shift and its third - shift.
    const bool second = Button == 1;
    if (Axis == 2) return second ? Shift : -Shift;
    return second ? -Shift : Shift;
}

TSpinSliderEdit* NewValueEdit(QWidget* parent, double Min, double Max) {
    auto* edit = new TSpinSliderEdit(parent);
    edit->SetNumberType(ntFloat);
    edit->SetMinValueFloat(Min);
    edit->SetMaxValueFloat(Max);
    edit->SetFormatString("0.000");
    return edit;
}

// Works in two passes because the total of the old widths must be known before any width changes.
// With a client width of 407 and a first column of 100, room is 300, so columns of 50 and 100
// become 100 and 200. Each width is rounded by itself, so the sum can differ from room by a few
// pixels.
void FillColumnsAfterFirst(TKStringGrid& Grid) {
    TKGridColumnList& cols = Grid.VisibleColumns();
    if (cols.Count() < 2) return;
    int32_t rest = 0;
    for (int32_t i = 1; i < cols.Count(); ++i)
        rest += cols[i]->Width();
    const int32_t room = Grid.ClientWidth() - cols[0]->Width() - 7;
    // Leaves the widths as they are when the first column already takes the whole grid, and keeps
    // a zero total out of the division below.
    if (rest <= 0 || room <= 0) return;
    for (int32_t i = 1; i < cols.Count(); ++i)
        cols[i]->SetWidth(static_cast<int32_t>(std::lround(double(cols[i]->Width()) * room / rest)));
}

// The buttons belong to the dialog, but the returned row has no parent yet, so the caller has to
// add it to a layout. Passing Ok hands over the click as well: without a connection made by the
// caller, that button does nothing.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton** Ok) {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", dialog);
    auto* cancel = new QPushButton("Cancel", dialog);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    if (Ok != nullptr)
        *Ok = ok;
    else
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// ---------------------------------------------------------------------------------------------------

TPickerPopup::TPickerPopup(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // Modality is set here for every derived pop-up, so callers need not ask for it.
    setModal(true);
}

void TPickerPopup::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // A press that a child such as a label ignores travels up to this handler too. The childAt
    // test tells it apart from a press on the bare background, so only the latter accepts.
    if (childAt(event->position().toPoint()) == nullptr) accept();
}

// KeyDown is not cleared after use, so a pop-up that is shown again replays the same key unless
// the caller sets it anew.
void TPickerPopup::RetypeKey(QWidget* Target) {
    if (KeyDown == 0 || Target == nullptr) return;
    const QString text(QChar::fromLatin1(KeyDown));
    const char key = KeyDown;
    // The zero timer delays the key until control is back in the event loop, after the show
    // handler has set focus and selection. Target is also the timer's context object, so the call
    // is dropped if the edit is destroyed first. The text and key are captured by value because
    // KeyDown may have changed by then.
    QTimer::singleShot(0, Target, [Target, text, key] {
        const int code = key == '.'   ? Qt::Key_Period
                         : key == '-' ? Qt::Key_Minus
                         : key == '+' ? Qt::Key_Plus
                                      : Qt::Key_0 + (key - '0');
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Target, &press);
    });
}

// ---------------------------------------------------------------------------------------------------

TWorkOffsetSelect::TWorkOffsetSelect(QWidget* parent) : TPickerPopup(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Value = NewValueEdit(this, -99999, 99999);
    Value->setToolTip("This is the offset value (position from home to workpiece)");
    ToolRadEdit = NewValueEdit(this, 0, 99999);
    ToolRadEdit->setToolTip("Offset the tool from required datum by this amount (normally tool radius)");
    form->addRow("Offset Value:", Value);
    form->addRow("Shift Amount:", ToolRadEdit);
    layout->addLayout(form);
    // The order of these hints fits X and Y, where the button number is also the hint number. On Z
    // the last two change places: button 1 takes hint 2 and button 2 takes hint 1, matching the
    // reversed signs in WorkOffsetButtonShift.
    const char* hints[3] = {"Datum position is in line with current position",
                            "Required datum pos is currently to right of tool",
                            "Required datum pos is currently to left of tool"};
    const char* axes = "XYZ";
    for (int axis = 0; axis < 3; ++axis) {
        Panels[axis] = new QWidget(this);
        auto* row = new QHBoxLayout(Panels[axis]);
        row->setContentsMargins(0, 0, 0, 0);
        const char* captions[3] = {"Centre", "Minus", "Plus"};
        for (int b = 0; b < 3; ++b) {
            auto* button = new QToolButton(Panels[axis]);
            button->setText(QString("%1 %2").arg(QChar(axes[axis])).arg(captions[b]));
            // Z's second button shifts towards plus and its third towards minus.
            const int hint = axis == 2 && b > 0 ? 3 - b : b;
            button->setToolTip(hints[hint]);
            // Only the button number is captured. The axis comes from AxisType at click time,
            // which agrees with the button because showEvent leaves just that axis's panel
            // visible.
            connect(button, &QToolButton::clicked, this, [this, b] { DatumButton(b); });
            row->addWidget(button);
            Buttons[axis][b] = button;
        }
        layout->addWidget(Panels[axis]);
    }
    layout->addLayout(OkCancelRow(this));
}

// Both edits switch together, since the offset value and the shift are handed to the same callback
// and must be in the same mode.
void TWorkOffsetSelect::SetInch(bool Inch) {
    Value->SetInchMode(Inch);
    ToolRadEdit->SetInchMode(Inch);
}

// Without a callback the button only closes the pop-up and the value stays as entered. With one,
// result goes in holding the current value, and whatever it holds afterwards is put back into the
// edit before accept, so the caller finds the outcome in Value. On X with a shift of 3, "Minus"
// passes -3.
void TWorkOffsetSelect::DatumButton(int32_t Button) {
    if (OnDatumNotify) {
        double result = Value->ValueFloat();
        OnDatumNotify(AxisType, WorkOffsetButtonShift(AxisType, Button, ToolRadEdit->ValueFloat()), false,
                      result);
        Value->SetValueFloat(result);
    }
    accept();
}

void TWorkOffsetSelect::showEvent(QShowEvent* event) {
    TPickerPopup::showEvent(event);
    // AxisType must be set before the pop-up is shown. A value outside 0 to 2 hides all three
    // rows.
    for (int axis = 0; axis < 3; ++axis)
        Panels[axis]->setVisible(axis == AxisType);
    Value->setFocus();
    // Selecting everything before the replay makes the opening key replace the old value instead
    // of being added to it.
    Value->selectAll();
    RetypeKey(Value);
}

// ---------------------------------------------------------------------------------------------------

TValueSelect::TValueSelect(QWidget* parent) : TPickerPopup(parent) {
    setWindowTitle("Enter Value");
    auto* layout = new QVBoxLayout(this);
    Value = NewValueEdit(this, -99999, 99999);
    // The filter sees keys before the edit does, which is what lets the arrow keys close the
    // pop-up instead of moving the caret.
    Value->installEventFilter(this);
    layout->addWidget(Value);
    layout->addLayout(OkCancelRow(this));
}

void TValueSelect::showEvent(QShowEvent* event) {
    TPickerPopup::showEvent(event);
    Value->setFocus();
    Value->selectAll();
    RetypeKey(Value);
}

bool TValueSelect::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Confirm comes before accept, so the edit deals with its typed text before the caller
            // regains control. Returning true stops the key here, so it reaches neither the edit
            // nor the dialog's own handling. Digits replayed by RetypeKey pass this filter too and
            // fall through to the edit.
            Value->Confirm();
            accept();
            return true;
        default:
            break;
        }
    }
    return TPickerPopup::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------

TCutterSelect::TCutterSelect(QWidget* parent) : TPickerPopup(parent) {
    auto* layout = new QVBoxLayout(this);
    CutterSelect = new QComboBox(this);
    for (const char* name : ToolNames)
        CutterSelect->addItem(name);
    layout->addWidget(CutterSelect);
    toolImage = new QLabel(this);
    toolImage->setAlignment(Qt::AlignCenter);
    toolImage->setMinimumSize(64, 88);
    layout->addWidget(toolImage);
    layout->addLayout(OkCancelRow(this));
    // Connected after the names are added, so filling the list does not load a picture. List
    // positions count from 0 and picture names from 1: index 2 shows "TOOL3".
    connect(CutterSelect, &QComboBox::currentIndexChanged, this,
            [this](int index) { toolImage->setPixmap(ToolPicture("TOOL" + std::to_string(index + 1))); });
    // A choice made in the dropped-down list closes the pop-up with it.
    connect(CutterSelect, &QComboBox::activated, this, [this] { accept(); });
}

void TCutterSelect::showEvent(QShowEvent* event) {
    TPickerPopup::showEvent(event);
    // InitialType is used as a list position, so it counts from 0 and has to be set before
    // showing.
    CutterSelect->setCurrentIndex(InitialType);
    CutterSelect->setFocus();
}

// ---------------------------------------------------------------------------------------------------

TToolLibSelector::TToolLibSelector(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Library Tool Selector");
    auto* layout = new QHBoxLayout(this);
    ToolList = new QListWidget(this);
    layout->addWidget(ToolList, 1);
    auto* side = new QVBoxLayout;
    auto* form = new QFormLayout;
    DiamValue = new QLabel(this);
    ZoffsetValue = new QLabel(this);
    LengthValue = new QLabel(this);
    FluteValue = new QLabel(this);
    form->addRow("Diameter:", DiamValue);
    form->addRow("Z Offset:", ZoffsetValue);
    form->addRow("Length:", LengthValue);
    form->addRow("Flute Length:", FluteValue);
    toolImage = new QLabel(this);
    toolImage->setAlignment(Qt::AlignCenter);
    toolImage->setMinimumSize(64, 88);
    side->addWidget(toolImage);
    side->addLayout(form);
    side->addStretch(1);
    // Asking for the button means its accept connection has to be made here. Being the default
    // button, it also answers Return.
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancelRow(this, &ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* help = new QPushButton("Help", this);
    connect(help, &QPushButton::clicked, this, [this] { PressHelpKey(*this); });
    buttons->addWidget(help);
    side->addLayout(buttons);
    layout->addLayout(side);
    // This connection also serves showEvent: selecting the current tool there fills in the details
    // without a separate call.
    connect(ToolList, &QListWidget::currentRowChanged, this, [this](int row) { ShowDetails(row); });
    connect(ToolList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// A list without a selection has row -1, which becomes 0, and row 0 becomes position 1.
int32_t TToolLibSelector::Chosen() const {
    return ToolList->currentRow() + 1;
}

// Index is a list row from 0, while the library counts from 1. Clearing the list can report row
// -1, which returns early and leaves the previous details standing. The tool type is shifted by
// one for the picture name, as in the cutter pop-up.
void TToolLibSelector::ShowDetails(int Index) {
    if (LibraryOffsets == nullptr || Index < 0 || Index >= LibraryOffsets->Count()) return;
    const TToolData* tool = LibraryOffsets->Items(Index + 1);
    DiamValue->setText(QString::fromStdString(FloatToStrU(tool->Diameter(), Units)));
    ZoffsetValue->setText(QString::fromStdString(FloatToStrU(tool->ZOffset(), Units)));
    LengthValue->setText(QString::fromStdString(FloatToStrU(tool->Length(), Units)));
    FluteValue->setText(QString::fromStdString(FloatToStrU(tool->FluteLength(), Units)));
    toolImage->setPixmap(ToolPicture("TOOL" + std::to_string(static_cast<int>(tool->ToolType()) + 1)));
}

void TToolLibSelector::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        vcl::Application.HelpContext(760);
        return;
    }
    // Other keys go to the base class, which keeps Return and Escape working.
    QDialog::keyPressEvent(event);
}

void TToolLibSelector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is rebuilt at each showing, so it follows changes in the library; without the
    // clear, entries would pile up. Rows keep library order, which Chosen relies on to turn a row
    // back into a position.
    ToolList->clear();
    if (LibraryOffsets == nullptr) return;
    for (int32_t i = 1; i <= LibraryOffsets->Count(); ++i)
        ToolList->addItem(
            QString::fromStdString(std::to_string(i) + " - " + LibraryOffsets->Items(i)->Description()));
    // CurrentIndex counts from 1, so position 4 selects row 3, and 0 leaves nothing selected.
    if (LibraryOffsets->Count() > 0) ToolList->setCurrentRow(LibraryOffsets->CurrentIndex() - 1);
}

// ---------------------------------------------------------------------------------------------------

TOffsetOffset::TOffsetOffset(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Offset Datum Position");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    AmountLabel = new QLabel(this);
    SlipSize = NewValueEdit(this, 0, 99999);
    SlipSize->setToolTip("This is the distance from tool position to required Datum position (Normally the "
                         "tool radius amount)");
    row->addWidget(AmountLabel);
    row->addWidget(SlipSize);
    layout->addLayout(row);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        Panels[axis] = new QWidget(this);
        auto* buttons = new QHBoxLayout(Panels[axis]);
        // A button group is exclusive by default, so checking one direction releases the other. A
        // separate group per axis keeps the three choices independent.
        auto* group = new QButtonGroup(Panels[axis]);
        MinusButtons[axis] = new QToolButton(Panels[axis]);
        MinusButtons[axis]->setText(QString(axes[axis]) + " Minus");
        PlusButtons[axis] = new QToolButton(Panels[axis]);
        PlusButtons[axis]->setText(QString(axes[axis]) + " Plus");
        for (int side = 0; side < 2; ++side) {
            QToolButton* b = side == 0 ? MinusButtons[axis] : PlusButtons[axis];
            b->setCheckable(true);
            group->addButton(b);
            Markers[axis][side] = new QLabel(Panels[axis]);
            Markers[axis][side]->setFixedSize(10, 10);
            Markers[axis][side]->setStyleSheet("background: rgb(0, 160, 0); border-radius: 5px;");
            Pictures[axis][side] = new QToolButton(Panels[axis]);
            Pictures[axis][side]->setAutoRaise(true);
            Pictures[axis][side]->setIcon(QIcon(DatumPicture(axis, side == 1)));
            Pictures[axis][side]->setIconSize(QSize(40, 40));
            connect(Pictures[axis][side], &QToolButton::clicked, b, &QToolButton::click);
            connect(b, &QToolButton::toggled, this, [this] { PlaceMarkers(); });
            buttons->addWidget(Markers[axis][side]);
            buttons->addWidget(b);
            buttons->addWidget(Pictures[axis][side]);
        }
        // Gives each axis a direction from the start. It fires toggled, so PlaceMarkers already
        // runs while the later axes have no widgets.
        MinusButtons[axis]->setChecked(true);
        layout->addWidget(Panels[axis]);
    }
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, &ok));
    connect(ok, &QPushButton::clicked, this, [this] { OKClicked(); });
}

void TOffsetOffset::PlaceMarkers() {
    for (int axis = 0; axis < 3; ++axis) {
        // The plus marker is the last of the four widgets used here to be created for an axis, so
        // once it exists the others do too. Without this test, the calls made during construction
        // would use null pointers.
        if (Markers[axis][1] == nullptr) continue;
        Markers[axis][0]->setVisible(MinusButtons[axis]->isChecked());
        Markers[axis][1]->setVisible(PlusButtons[axis]->isChecked());
    }
}

// The edit accepts no negative amount, so the sign comes from the button alone: 3 stays 3 with
// Minus and becomes -3 with Plus. Offset is written only here, so Cancel leaves its earlier value.
// Axis serves as an array index and must be 0 to 2.
void TOffsetOffset::OKClicked() {
    SlipSize->Confirm();
    Offset = SlipSize->ValueFloat();
    if (PlusButtons[Axis]->isChecked()) Offset = -Offset;
    accept();
}

// Only the panels are switched here. The direction chosen for each axis is kept from one showing
// to the next.
void TOffsetOffset::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (int axis = 0; axis < 3; ++axis)
        Panels[axis]->setVisible(axis == Axis);
    AmountLabel->setText(Axis == 2 ? "Offset Amount: (Slip Block)" : "Offset Amount: (Tool radius)");
    PlaceMarkers();
}
