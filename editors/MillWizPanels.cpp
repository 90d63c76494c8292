// The block wizard's panels: one labelled panel per word the working record holds, the code's radio
// group and the panels of the M codes, kept in step with the record; the code can be switched, an
// arc converted between centre and radius, and a sub-program call or tool change prepared.
#include "core/OffsetData.h"
#include "core/RealEdit2.h"
#include "core/ToolOffsets.h"
#include "editors/EditorDocument.h"
#include "editors/MillWizUnit.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int PanelWidth = 180;
// The value column starts at x = 4 and is 180 wide, so it ends at 184 and leaves 10 pixels before
// the picture.
constexpr int PictureLeft = 194, PictureTop = 12;
constexpr int BottomHeight = 40;
const char* const NoteText =
    "  Note : All values depicted are show as absolute values unless otherwise stated.";

// DisplayInterpPanel gives a word a panel only when this is true, so storing or dropping a value
// in the record is how the other methods choose what is shown.
bool Held(long double v) {
    return v != NotGivenReal;
}

// Six significant digits, "." always, and 0 for what is too small to show.
QString RealText(long double v) {
    if (std::fabs(static_cast<double>(v)) < 0.00001) return "0";
    return QString::fromStdString(vcl::FloatToStrF(static_cast<double>(v), vcl::ffGeneral, 6, 0));
}

long double Round3(long double v) {
    return std::nearbyint(v * 1000) / 1000;
}

// Captions of up to 8 characters, such as "Speed :", stand beside the edit; longer ones go above
// it and make the panel 42 high instead of 24. The edit is returned and its panel handed back
// through Panel.
QLineEdit* ValuePanel(QWidget* Store, const char* Name, const char* Caption, QWidget*& Panel) {
    Panel = new QWidget(Store);
    Panel->setObjectName(QString("Panel") + Name);
    const bool inline_ = std::string_view(Caption).size() <= 8;
    auto* label = new QLabel(Caption, Panel);
    auto* edit = new TRealEdit(Panel);
    edit->setObjectName(QString("Edit") + Name);
    if (inline_) {
        Panel->setFixedSize(PanelWidth, 24);
        label->setGeometry(0, 3, 40, 18);
        edit->setGeometry(44, 0, PanelWidth - 44, 22);
    } else {
        Panel->setFixedSize(PanelWidth, 42);
        label->setGeometry(0, 0, PanelWidth, 18);
        edit->setGeometry(0, 19, PanelWidth, 22);
    }
    return edit;
}

// The height follows from the number of items: two give 24 + 40 = 64, four give 104. The buttons
// exclude each other because they share the group as parent.
QGroupBox* GroupPanel(QWidget* Store, const char* Name, const char* Caption,
                      std::initializer_list<const char*> Items) {
    auto* group = new QGroupBox(Caption, Store);
    group->setObjectName(QString("Panel") + Name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (const char* item : Items)
        layout->addWidget(new QRadioButton(item, group));
    group->setFixedSize(PanelWidth, 24 + 20 * static_cast<int>(Items.size()));
    return group;
}

// The position in this list is the item number that ItemOf, Check and the click handlers work
// with, so it must match the order of the captions given to GroupPanel.
QList<QRadioButton*> Items(QGroupBox* Group) {
    return Group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Answers for the code on display, as DisplayPanel decides which edit stands for a kind. A kind
// outside the array, one without a widget and one shown in a spin box give nullptr.
QLineEdit* TMillWizForm::EditFor(int Kind) const {
    if (Kind < 0 || Kind >= static_cast<int>(EditArray.size())) return nullptr;
    return qobject_cast<QLineEdit*>(EditArray[static_cast<std::size_t>(Kind)]);
}

int TMillWizForm::ItemOf(QGroupBox* Group) const {
    const auto items = Items(Group);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked()) return i;
    return -1;
}

// setChecked does not emit clicked, the signal the group handlers are connected to, so selecting
// an item here does not change the record.
void TMillWizForm::Check(QGroupBox* Group, int Item) {
    const auto items = Items(Group);
    if (Item >= 0 && Item < items.size()) items[Item]->setChecked(true);
}

void TMillWizForm::BuildPanels() {
    // Top: the code combo box with "Change" and the note.
    ComboGCode = new QComboBox(this);
    ComboGCode->setObjectName("ComboGCode");
    for (const char* item : WizComboItems)
        ComboGCode->addItem(item);
    ComboGCode->setEnabled(false);
    ComboGCode->setGeometry(4, 4, 300, 24);
    BtnChangeE = new QPushButton("Change", this);
    BtnChangeE->setObjectName("BtnChangeE");
    BtnChangeE->setCheckable(true);
    BtnChangeE->setGeometry(310, 4, 70, 24);
    QObject::connect(BtnChangeE, &QPushButton::toggled, this,
                     [this](bool down) { ComboGCode->setEnabled(down); });
    // activated comes only from the user's choice, so CaptionFollows can move the index without
    // starting another code change.
    QObject::connect(ComboGCode, &QComboBox::activated, this, [this](int item) { ComboGCodeChange(item); });
    Note = new QLabel(NoteText, this);
    Note->setObjectName("Note");
    Note->setWordWrap(true);
    Note->setGeometry(4, 30, 377, 22);
    QFont small = Note->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    Note->setFont(small);

    GPanel = new QWidget(this);
    GPanel->setObjectName("GPanel");
    // Hidden parent for the panels not in use. Reset moves them here and the display methods move
    // the needed ones to GPanel, so a panel is built once and reused.
    PanelStore = new QWidget(this);
    PanelStore->setObjectName("PanelStore");
    PanelStore->hide();
    Image = new QLabel(GPanel);
    Image->setObjectName("Image");
    Image->setGeometry(PictureLeft, PictureTop, TWizSketch::Width, TWizSketch::Height);
    // Connects the sketch to the label; it has to be in place before the first SetupBmp at the end
    // of this method, or that picture would not reach the label.
    Sketch.OnChange = [this] { Image->setPixmap(QPixmap::fromImage(Sketch.Image)); };

    // The value panels.
    struct Def {
        const char* Name;
        const char* Caption;
        int Kind;
    };
    QWidget* panel = nullptr;
    for (const Def& d :
         {Def{"X", "X : ", xPrefix}, Def{"Y", "Y : ", yPrefix}, Def{"Z", "Z : ", zPrefix},
          Def{"P", "Dwell Time - P (ms)", pPrefix}, Def{"Q", "Depth of Cut - Q (Incremental value)", qPrefix},
          Def{"F", "Feed :", fPrefix}, Def{"S", "Speed :", sPrefix}}) {
        QLineEdit* edit = ValuePanel(PanelStore, d.Name, d.Caption, panel);
        FEdits[static_cast<std::size_t>(d.Kind)] = edit;
        // The property tells EditChange which value of the record the widget edits.
        edit->setProperty("kind", d.Kind);
    }
    EditR1 = ValuePanel(PanelStore, "R1", "Retract Point - R", panel);
    EditR1->setProperty("kind", rPrefix);
    EditXS = ValuePanel(PanelStore, "XS", "Scale Amount in X : ", panel);
    EditXS->setProperty("kind", iprefix);
    EditYS = ValuePanel(PanelStore, "YS", "Scale Amount in Y : ", panel);
    EditYS->setProperty("kind", jPrefix);
    EditZS = ValuePanel(PanelStore, "ZS", "Scale Amount in Z : ", panel);
    EditZS->setProperty("kind", kprefix);
    EditA = ValuePanel(PanelStore, "A", "Angle of Rotation - R", panel);
    EditA->setProperty("kind", rPrefix);

    // The arc's two forms on their tabs.
    PCCenterRadius = new QTabWidget(PanelStore);
    PCCenterRadius->setObjectName("PCCenterRadius");
    PCCenterRadius->setFixedSize(PanelWidth, 84);
    auto* center = new QWidget;
    for (const auto& [name, kind, y] : {std::tuple{"I", iprefix, 4}, std::tuple{"J", jPrefix, 30}}) {
        auto* label = new QLabel(QString(name) + " : ", center);
        label->setGeometry(4, y + 3, 36, 18);
        auto* edit = new TRealEdit(center);
        edit->setObjectName(QString("Edit") + name);
        edit->setGeometry(44, y, PanelWidth - 52, 22);
        edit->setProperty("kind", kind);
        FEdits[static_cast<std::size_t>(kind)] = edit;
    }
    // The page was created without a parent; addTab makes the tab widget its owner.
    PCCenterRadius->addTab(center, "Center");
    auto* radius = new QWidget;
    auto* rLabel = new QLabel("R : ", radius);
    rLabel->setGeometry(4, 7, 36, 18);
    auto* editR = new TRealEdit(radius);
    editR->setObjectName("EditR");
    editR->setGeometry(44, 4, PanelWidth - 52, 22);
    editR->setProperty("kind", rPrefix);
    FEdits[rPrefix] = editR;
    PCCenterRadius->addTab(radius, "Radius");
    // DisplayInterpPanel selects the tab itself with Changing set. Without this test that would
    // run a centre and radius conversion while the panels are being filled.
    QObject::connect(PCCenterRadius, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!Changing) PCCenterRadiusChange(tab);
    });

    // K: a whole number of repeats.
    auto* panelK = new QWidget(PanelStore);
    panelK->setObjectName("PanelK");
    panelK->setFixedSize(PanelWidth, 42);
    (new QLabel("Number of repeat patterns - K", panelK))->setGeometry(0, 0, PanelWidth, 18);
    EditK = new QSpinBox(panelK);
    EditK->setObjectName("EditK");
    EditK->setRange(1, 9999);
    EditK->setGeometry(0, 19, 80, 22);
    EditK->setProperty("kind", kprefix);
    QObject::connect(EditK, &QSpinBox::valueChanged, this, [this] {
        if (!Changing) EditChange(EditK);
    });

    // A real edit reports the user's change when it is left, on Enter, or after a paste.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (!edit->property("kind").isValid()) continue;
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // editingFinished also comes when an edit is left untouched. Without the test, tabbing
            // through the dialog would mark each word as changed and an insert would write them
            // all.
            if (edit->isModified()) EditChange(edit);
        });
    }

    // The group panels.
    PanelRG = GroupPanel(PanelStore, "RG", "Return to Level", {"Intial Level - G98", "R Point Level - G99"});
    PanelComp = GroupPanel(PanelStore, "Comp", "Cutter Compensation",
                           {"Cancel - G40", "Left Hand - G41", "Right Hand - G42"});
    PanelFT = GroupPanel(PanelStore, "FT", "Feed Type", {"Feed Per Minute", "Feed Per Revolution"});
    PanelSC = GroupPanel(PanelStore, "SC", "Scale", {"Scaling On - G51", "Scaling Off - G50"});
    PanelRT = GroupPanel(PanelStore, "RT", "Rotate", {"Rotation On - G68", "Rotation Off - G69"});
    PanelMX = GroupPanel(PanelStore, "MX", "Mirror", {"Mirror in X On - M70", "Mirror in X Off - M80"});
    PanelMY = GroupPanel(PanelStore, "MY", "Mirror", {"Mirror in Y On - M71", "Mirror in Y Off - M81"});
    PanelSO = GroupPanel(PanelStore, "SO", "Spindle Operations", {"Forward", "Reverse", "Stop"});
    PanelPO = GroupPanel(PanelStore, "PO", "Program Operations",
                         {"Program stop - M00", "Optional stop - M01", "End of program - M02",
                          "Program stop and reset - M30"});
    PanelSPG = GroupPanel(PanelStore, "SPG", "Sub Program Operations",
                          {"Sub program call - M98", "Sub program end - M99"});
    // These groups stand for G codes and set FGCode; the next loop serves the M code groups, which
    // set FMCode. The item number is captured because the button itself does not carry it.
    for (QGroupBox* g : {PanelComp, PanelFT, PanelSC, PanelRT}) {
        const auto items = Items(g);
        for (int i = 0; i < items.size(); ++i)
            QObject::connect(items[i], &QRadioButton::clicked, this, [this, g, i] { GroupGClick(g, i); });
    }
    for (QGroupBox* g : {PanelMX, PanelMY, PanelSO, PanelPO, PanelSPG}) {
        const auto items = Items(g);
        for (int i = 0; i < items.size(); ++i)
            QObject::connect(items[i], &QRadioButton::clicked, this, [this, g, i] { GroupMClick(g, i); });
    }
    {
        const auto items = Items(PanelRG);
        for (int i = 0; i < items.size(); ++i)
            QObject::connect(items[i], &QRadioButton::clicked, this, [this, i] {
                FCore->ReturnLevel98 = i == 0;
                // Stored in the group as well as in ReturnLevel98, because DisplayMiscPanels sets
                // the flag again from the group each time a cycle is shown.
                FCore->ops.groups[group10] = i == 0 ? 98 : 99;
                FCore->ops.group_changed[group10] = true;
                Sketch.GroupReturnClick(i == 1, FCore->RadiusTab);
            });
    }
    PanelC = new QWidget(PanelStore);
    PanelC->setObjectName("PanelC");
    PanelC->setFixedSize(PanelWidth, 24);
    CheckCoolant = new QCheckBox("Use Coolant", PanelC);
    CheckCoolant->setObjectName("CheckCoolant");
    CheckCoolant->setGeometry(6, 2, PanelWidth - 6, 20);
    // Coolant and direction together decide the M code, so the check box goes through the spindle
    // handler with the present direction.
    QObject::connect(CheckCoolant, &QCheckBox::clicked, this,
                     [this] { GroupMClick(PanelC, ItemOf(PanelSO)); });

    // The sub-program call: repeats, id and file.
    PanelSP = new QWidget(PanelStore);
    PanelSP->setObjectName("PanelSP");
    PanelSP->setFixedSize(PanelWidth, 124);
    (new QLabel("Sub program repeats", PanelSP))->setGeometry(0, 0, PanelWidth, 18);
    EditRepeats = new QSpinBox(PanelSP);
    EditRepeats->setObjectName("EditRepeats");
    EditRepeats->setRange(1, 999);
    EditRepeats->setGeometry(0, 18, 80, 22);
    (new QLabel("Sub program id", PanelSP))->setGeometry(0, 42, PanelWidth, 18);
    EditId = new QSpinBox(PanelSP);
    EditId->setObjectName("EditId");
    EditId->setRange(1, 9999);
    EditId->setGeometry(0, 60, 80, 22);
    (new QLabel("Sub program file name", PanelSP))->setGeometry(0, 84, PanelWidth, 18);
    EditFile = new QLineEdit(PanelSP);
    EditFile->setObjectName("EditFile");
    EditFile->setGeometry(0, 102, PanelWidth - 30, 22);
    BtnFile = new QPushButton(QString::fromUtf8("\u00b7\u00b7\u00b7"), PanelSP);
    BtnFile->setObjectName("BtnFile");
    BtnFile->setGeometry(PanelWidth - 26, 102, 26, 22);
    for (QSpinBox* spin : {EditRepeats, EditId})
        QObject::connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (!Changing) EditPSPChange();
        });
    // textEdited comes from typing only. Showing a bare file name with setText therefore does not
    // touch the stored path.
    QObject::connect(EditFile, &QLineEdit::textEdited, this, [this] { EditP3SPChange(); });
    QObject::connect(BtnFile, &QPushButton::clicked, this, [this] { BtnP3SPClick(); });

    // The tool change: the tool number and the editor's tools.
    PanelT = new QWidget(PanelStore);
    PanelT->setObjectName("PanelT");
    PanelT->setFixedSize(PanelWidth, 52);
    (new QLabel("Tool :", PanelT))->setGeometry(0, 3, 40, 18);
    EditT = new QSpinBox(PanelT);
    EditT->setObjectName("EditT");
    // A placeholder range; DisplayMCodePanel sets the real maximum when a tool change is shown.
    EditT->setRange(1, 1);
    EditT->setGeometry(44, 0, 80, 22);
    ComboT = new QComboBox(PanelT);
    ComboT->setObjectName("ComboT");
    ComboT->setGeometry(0, 28, PanelWidth, 22);
    QObject::connect(EditT, &QSpinBox::valueChanged, this, [this] {
        if (!Changing) EditTChange();
    });
    QObject::connect(ComboT, &QComboBox::activated, this, [this] { ComboTChange(); });

    // Bottom: help, OK and Cancel.
    auto* help = new QPushButton("Help", this);
    help->setObjectName("HelpBtn");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("BtnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BtnCancel");
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        // The dialog stays open when BtnOKClick returns false.
        if (BtnOKClick()) accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, this, [this] { HelpKey(); });
    Sketch.SetupBmp(gcNone, mcNone);
    setFixedSize(385, 55 + PictureTop + TWizSketch::Height + 16 + BottomHeight);
}

// Climbs from an edit to the panel that can be moved as a whole. For a plain value that is the
// edit's parent; the arc's edits sit on tab pages, so there the climb ends at the tab widget.
QWidget* TMillWizForm::PanelOf(QWidget* Edit) const {
    if (Edit == nullptr) return nullptr;
    for (QWidget* w = Edit->parentWidget(); w != nullptr; w = w->parentWidget())
        if (w == PCCenterRadius || w->parentWidget() == PanelStore || w->parentWidget() == GPanel) return w;
    return nullptr;
}

// Switches the children and not the panel itself. A null panel is accepted because PanelOf may
// return one.
void TMillWizForm::EnablePanel(QWidget* Panel, bool Enable) {
    if (Panel == nullptr) return;
    for (QWidget* w : Panel->findChildren<QWidget*>())
        w->setEnabled(Enable);
}

// Scaling off takes no values, so its edits are greyed while they keep their contents; switching
// back to scaling on makes them usable again.
void TMillWizForm::EnableScalePanels(bool Enable) {
    for (QWidget* e : std::initializer_list<QWidget*>{FEdits[xPrefix], FEdits[yPrefix], FEdits[zPrefix],
                                                      EditXS, EditYS, EditZS})
        EnablePanel(PanelOf(e), Enable);
}

void TMillWizForm::EnableRotPanels(bool Enable) {
    for (QWidget* e :
         std::initializer_list<QWidget*>{FEdits[xPrefix], FEdits[yPrefix], FEdits[zPrefix], EditA})
        EnablePanel(PanelOf(e), Enable);
}

void TMillWizForm::CaptionFollows() {
    TMillWizCore& c = *FCore;
    // Inverse of the order in WizComboItems: gcG03 is 5 and gives item 4, mcM03 is 5 and gives
    // item 28. gcNone gives -1 and leaves box and title as they were.
    const int item = c.FGCode == gcMCode ? 23 + c.FMCode : c.FGCode - 1;
    if (item >= 0 && item < ComboGCode->count()) {
        ComboGCode->setCurrentIndex(item);
        setWindowTitle(QString("Milling Wizard - ") + ComboGCode->itemText(item));
    }
}

void TMillWizForm::Setup(TGCode Code) {
    // Setting a spin box emits valueChanged, which would write the 1 into the record as if the
    // user had entered it.
    Changing = true;
    // Only the display is cleared: the record keeps its values.
    for (QWidget* w : EditArray) {
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText("0");
        if (auto* spin = qobject_cast<QSpinBox*>(w)) spin->setValue(1);
    }
    Changing = false;
    TMillWizCore& c = *FCore;
    c.FGCode = Code;
    const bool note = !(Code == gcG80 || Code == gcG94 || Code == gcG95 || Code == gcMCode);
    // Has to be settled before DisplayPanel, which places the panels higher when the note is
    // hidden.
    Note->setVisible(note);
    CaptionFollows();
    DisplayPanel();
}

void TMillWizForm::Reset() {
    for (QWidget* w : Shown) {
        w->setFocusPolicy(Qt::NoFocus);
        // Undoes the greying left by scaling off, rotation off or a spindle stop, so that a panel
        // comes back usable for the next code.
        EnablePanel(w, true);
        w->setParent(PanelStore);
    }
    // Once emptied, a second call moves nothing; ComboGCodeChange calls Reset first and
    // DisplayPanel calls it again.
    Shown.clear();
    for (QWidget* w : EditArray)
        if (w != nullptr) w->setFocusPolicy(Qt::NoFocus);
}

void TMillWizForm::DisplayPanel() {
    Reset();
    TMillWizCore& c = *FCore;
    // Builds the table from word kind to widget for the present code. It must be complete before
    // DisplayInterpPanel runs, which takes its edits from here: R, for example, is EditR1 in a
    // cycle, EditA in a rotation and the arc's edit otherwise.
    EditArray.fill(nullptr);
    for (std::size_t k = 0; k < FEdits.size(); ++k)
        EditArray[k] = FEdits[k];
    EditArray[kprefix] = EditK;
    if (IsCycle(c.FGCode)) EditArray[rPrefix] = EditR1;
    if (c.FGCode == gcG51 || c.FGCode == gcG50) {
        EditArray[iprefix] = EditXS;
        EditArray[jPrefix] = EditYS;
        EditArray[kprefix] = EditZS;
    }
    if (c.FGCode == gcG68 || c.FGCode == gcG69) EditArray[rPrefix] = EditA;
    const int bottom = c.FGCode == gcMCode ? DisplayMCodePanel() : DisplayMiscPanels(DisplayInterpPanel(4));
    // setParent hides a widget, so the panels moved to GPanel have to be shown explicitly.
    for (QWidget* w : Shown)
        w->show();
    Sketch.SetupBmp(c.FGCode, c.FMCode);
    // isHidden tells whether the note itself was switched off. isVisible would also be false while
    // the dialog has not been opened yet.
    const int top = Note->isHidden() ? 35 : 55;
    // The taller of the value column and the picture sets the height, so a long column pushes the
    // buttons down instead of running under them.
    const int height = std::max(bottom, PictureTop + TWizSketch::Height + 16);
    GPanel->setGeometry(0, top, 385, height);
    setFixedSize(385, top + height + BottomHeight);
    // The bottom buttons sit under the column.
    int x = 385 - 4;
    // Placed from right to left in steps of 84: Cancel at x = 301, OK at 217 and Help at 133.
    for (const char* name : {"BtnCancel", "BtnOK", "HelpBtn"}) {
        auto* b = findChild<QPushButton*>(name);
        x -= 80;
        b->setGeometry(x, top + height + 8, 76, 26);
        x -= 4;
    }
    // Comes after the panels because DisplayInterpPanel may have changed RadiusTab.
    Sketch.DrawLines(c.RadiusTab);
}

int TMillWizForm::DisplayInterpPanel(int Top) {
    TMillWizCore& c = *FCore;
    Changing = true;
    // Stacks a panel for each held word in the order of the kinds, 4 pixels apart: with X, Y and Z
    // held, their panels of height 24 stand at 4, 32 and 60.
    for (int k = xPrefix; k <= sPrefix; ++k) {
        QWidget* edit = EditArray[static_cast<std::size_t>(k)];
        if (edit == nullptr || !Held(c.ops.Values[k])) continue;
        if (auto* line = qobject_cast<QLineEdit*>(edit)) line->setText(RealText(c.ops.Values[k]));
        if (auto* spin = qobject_cast<QSpinBox*>(edit))
            spin->setValue(static_cast<int>(std::lround(static_cast<double>(c.ops.Values[k]))));
        QWidget* panel = PanelOf(edit);
        if (panel == PCCenterRadius) {
            PCCenterRadius->setCurrentIndex(edit == FEdits[rPrefix] ? 1 : 0);
            c.RadiusTab = PCCenterRadius->currentIndex() == 1;
        }
        // The arc's panel is met once for each of its held words; this test keeps it from being
        // moved and listed again.
        if (panel != nullptr && panel->parentWidget() != GPanel) {
            panel->setParent(GPanel);
            panel->move(4, Top);
            panel->setFocusPolicy(Qt::TabFocus);
            Shown.push_back(panel);
            Top += panel->height();
        }
        edit->setFocusPolicy(Qt::StrongFocus);
        // The text shows only six digits. With the flag clear, leaving the edit does not write
        // this rounded text over the exact value in the record.
        if (auto* line = qobject_cast<QLineEdit*>(edit)) line->setModified(false);
        Top += 4;
    }
    Changing = false;
    return Top;
}

int TMillWizForm::DisplayMiscPanels(int Top) {
    TMillWizCore& c = *FCore;
    const TGCode g = c.FGCode;
    // Puts a group under the picture instead of in the value column. Top becomes the lower of the
    // two ends, so that the caller makes the dialog high enough for both.
    const auto below = [&](QGroupBox* panel, int item) {
        panel->setParent(GPanel);
        panel->move(PictureLeft, PictureTop + TWizSketch::Height + 4);
        Check(panel, item);
        Shown.push_back(panel);
        Top = std::max(Top, panel->y() + panel->height() + 4);
    };
    const auto append = [&](QGroupBox* panel, int item) {
        panel->setParent(GPanel);
        panel->move(4, Top);
        Check(panel, item);
        Shown.push_back(panel);
        Top += panel->height() + 4;
    };
    if (IsCycle(g)) {
        // Anything but 99 counts as G98, so a cycle without a return level in the program starts
        // on the initial level.
        const bool g99 = std::lround(static_cast<double>(c.ops.groups[group10])) == 99;
        c.ReturnLevel98 = !g99;
        below(PanelRG, g99 ? 1 : 0);
    } else if (g >= gcG40 && g <= gcG42) {
        // G40, G41 and G42 follow each other in the enum, so G42 gives item 2.
        append(PanelComp, g - gcG40);
    } else if (g == gcG94 || g == gcG95) {
        append(PanelFT, g == gcG94 ? 0 : 1);
    } else if (g == gcG51 || g == gcG50) {
        below(PanelSC, g == gcG51 ? 0 : 1);
        EnableScalePanels(g == gcG51);
    } else if (g == gcG68 || g == gcG69) {
        below(PanelRT, g == gcG68 ? 0 : 1);
        EnableRotPanels(g == gcG68);
    }
    return Top;
}

int TMillWizForm::DisplayMCodePanel() {
    TMillWizCore& c = *FCore;
    int top = 4;
    const auto add = [&](QWidget* panel) {
        panel->setParent(GPanel);
        panel->move(4, top);
        Shown.push_back(panel);
        top += panel->height() + 4;
    };
    // For M codes the column depends on the code alone, not on which words are held. The returned
    // end of the column feeds the height calculation in DisplayPanel.
    switch (c.FMCode) {
    case mcM70:
    case mcM80:
        add(PanelMX);
        Check(PanelMX, c.FMCode == mcM80 ? 1 : 0);
        break;
    case mcM71:
    case mcM81:
        add(PanelMY);
        Check(PanelMY, c.FMCode == mcM81 ? 1 : 0);
        break;
    case mcM03:
    case mcM04:
    case mcM05:
    case mcM13:
    case mcM14: {
        add(PanelSO);
        add(PanelC);
        add(PanelOf(FEdits[sPrefix]));
        if (Held(c.ops.Values[sPrefix])) FEdits[sPrefix]->setText(RealText(c.ops.Values[sPrefix]));
        // GroupMClick returns at once while Changing is set, so it is held back until direction
        // and coolant are both set, then called once. That call derives the M code and greys speed
        // and coolant for a stop.
        Changing = true;
        const int item = c.FMCode == mcM04 || c.FMCode == mcM14 ? 1 : c.FMCode == mcM05 ? 2 : 0;
        Check(PanelSO, item);
        CheckCoolant->setChecked(c.FMCode == mcM13 || c.FMCode == mcM14);
        Changing = false;
        GroupMClick(PanelSO, item);
        break;
    }
    case mcM00:
    case mcM01:
    case mcM02:
    case mcM30:
        add(PanelPO);
        Check(PanelPO, c.FMCode == mcM00 ? 0 : c.FMCode == mcM01 ? 1 : c.FMCode == mcM02 ? 2 : 3);
        break;
    case mcM98:
    case mcM99: {
        add(PanelSPG);
        add(PanelSP);
        Check(PanelSPG, c.FMCode == mcM98 ? 0 : 1);
        // Asked before the scan, because ScanSubPrograms stores a P word when there is none and
        // the two cases could no longer be told apart.
        const bool hadP = Held(c.ops.Values[pPrefix]);
        int32_t repeats = 1, id = 1;
        c.ScanSubPrograms(repeats, id);
        Changing = true;
        if (hadP) {
            // The box starts at 1, so a call without a repeat count, such as P7 with 0 repeats, is
            // shown as 1.
            EditRepeats->setValue(repeats);
            // An earlier new call may have raised the minimum. With it still at 5, an existing id
            // 3 would be shown as 5.
            EditId->setMinimum(1);
            EditId->setValue(id);
            if (c.ops.LineNumber >= 0)
                EditFile->setText(QString::fromStdString(vcl::ExtractFileName(c.SubProgFileName)));
        } else {
            EditRepeats->setValue(1);
            // The proposed id lies above those found in the program, so making it the minimum
            // keeps a new call off their numbers. At 9999 there is nothing higher, and the whole
            // range is opened.
            EditId->setMinimum(id == 9999 ? 1 : id);
            EditId->setValue(id);
            EditFile->clear();
        }
        Changing = false;
        // A return has no repeats, id or file, so these stay visible but greyed for M99.
        EnablePanel(PanelSP, c.FMCode == mcM98);
        break;
    }
    case mcM06: {
        add(PanelT);
        Changing = true;
        // A spin box whose maximum were 0 could not show tool 1.
        EditT->setMaximum(std::max<int32_t>(1, FMemo.MaxTools));
        if (Held(c.ops.Values[tPrefix])) {
            EditT->setValue(static_cast<int>(std::lround(static_cast<double>(c.ops.Values[tPrefix]))));
        } else {
            // The record gets tool 1 along with the box. While Changing is set the box does not
            // report its value, and AddMCode would write T00 for a missing one.
            c.ops.Values[tPrefix] = 1;
            EditT->setValue(1);
        }
        ComboT->clear();
        if (FMemo.ToolOffsets != nullptr)
            for (int32_t n = 1; n <= FMemo.ToolOffsets->Count(); ++n) {
                const TToolData* tool = FMemo.ToolOffsets->Items(n);
                const std::string d = tool != nullptr ? tool->Description() : std::string();
                ComboT->addItem(d.empty() ? QString("(No Description)") : QString::fromStdString(d));
            }
        if (ComboT->count() >= EditT->value()) ComboT->setCurrentIndex(EditT->value() - 1);
        Changing = false;
        break;
    }
    default:
        break;
    }
    return top;
}

void TMillWizForm::EditChange(QWidget* Edit) {
    const int kind = Edit->property("kind").toInt();
    long double v = 0;
    if (auto* spin = qobject_cast<QSpinBox*>(Edit)) {
        v = spin->value();
    } else if (auto* line = qobject_cast<QLineEdit*>(Edit)) {
        double d = 0;
        // Text that is not a number leaves the record at its last good value; the edit keeps what
        // was typed.
        if (!vcl::TryStrToFloat(line->text().toStdString(), d)) return;
        v = d;
    }
    FCore->SetValue(kind, v);
}

void TMillWizForm::EditTChange() {
    if (EditT->value() > EditT->maximum()) EditT->setValue(EditT->maximum());
    // Moving the list does not emit activated, so the two controls follow each other without a
    // loop. A tool number beyond the list leaves the selection where it is.
    if (EditT->value() - 1 < ComboT->count()) ComboT->setCurrentIndex(EditT->value() - 1);
    FCore->ops.Values[tPrefix] = EditT->value();
    FCore->ops.Changed[tPrefix] = true;
}

void TMillWizForm::ComboTChange() {
    // Setting the box emits valueChanged, and EditTChange then stores the number; the record is
    // not written here.
    if (EditT->value() != ComboT->currentIndex() + 1) EditT->setValue(ComboT->currentIndex() + 1);
}

void TMillWizForm::EditPSPChange() {
    // The same packing that ScanSubPrograms takes apart: 2 repeats of id 7 give 20007. The limits
    // of the boxes, 999 and 9999, keep the id out of the repeat digits.
    FCore->ops.Values[pPrefix] = static_cast<long double>(EditRepeats->value()) * 10000 + EditId->value();
    FCore->ops.Changed[pPrefix] = true;
}

// A bare name keeps the folder of the present file: with "/jobs/a.FNC" stored, typing "b.FNC"
// gives "/jobs/b.FNC". Text with a slash or backslash replaces the whole path, and an empty edit
// clears it, after which AddMCode writes no directive.
void TMillWizForm::EditP3SPChange() {
    const std::string text = EditFile->text().toStdString();
    std::string& file = FCore->SubProgFileName;
    if (text.empty())
        file.clear();
    else if (text.find_first_of("/\\") != std::string::npos)
        file = text;
    else
        file = vcl::ExtractFilePath(file) + text;
}

void TMillWizForm::BtnP3SPClick() {
    // The filter follows the extension of the program being edited, since a sub-program is likely
    // to have the same one; a program without an extension falls back to .FNC.
    std::string ext = vcl::ExtractFileExt(FMemo.current_filename);
    if (ext.empty()) ext = ".FNC";
    vcl::TOpenDialog dialog;
    dialog.Title = "M98 Sub Program";
    dialog.Options.Include(vcl::ofFileMustExist);
    dialog.Filter = "Fanuc CNC File (*" + ext + ")|*" + ext + "|Any File (*.*)|*.*";
    const std::string& file = FCore->SubProgFileName;
    // Starts at the file already chosen, or else in the folder of the edited program with the
    // wildcard as name. Cancelling leaves path and edit as they were.
    if (!file.empty()) {
        dialog.InitialDir = vcl::ExtractFilePath(file);
        dialog.FileName = vcl::ExtractFileName(file);
    } else {
        dialog.InitialDir = vcl::ExtractFilePath(FMemo.current_filename);
        dialog.FileName = "*" + ext;
    }
    if (!dialog.Execute()) return;
    FCore->SubProgFileName = dialog.FileName;
    EditFile->setText(QString::fromStdString(vcl::ExtractFileName(dialog.FileName)));
}

// Switches between codes of one group without calling Setup, so panels and typed values stay in
// place. Only the greying, the caption and the sketch follow.
void TMillWizForm::GroupGClick(QGroupBox* Group, int Item) {
    TMillWizCore& c = *FCore;
    if (Group == PanelComp) {
        c.FGCode = static_cast<TGCode>(gcG40 + Item);
    } else if (Group == PanelFT) {
        c.FGCode = Item == 0 ? gcG94 : gcG95;
    } else if (Group == PanelSC) {
        c.FGCode = Item == 0 ? gcG51 : gcG50;
        EnableScalePanels(Item == 0);
    } else if (Group == PanelRT) {
        c.FGCode = Item == 0 ? gcG68 : gcG69;
        EnableRotPanels(Item == 0);
    }
    CaptionFollows();
    Sketch.SetupBmp(c.FGCode, c.FMCode);
    Sketch.DrawLines(c.RadiusTab);
}

void TMillWizForm::GroupMClick(QWidget* Group, int Item) {
    if (Changing) return;
    TMillWizCore& c = *FCore;
    if (Group == PanelSO || Group == PanelC) {
        // Read from the spindle group and not from Item, because the call may come from the
        // coolant box.
        const bool stop = ItemOf(PanelSO) == 2;
        CheckCoolant->setEnabled(!stop);
        EnablePanel(PanelOf(FEdits[sPrefix]), !stop);
        // A greyed box does not count even when ticked. The tick survives a stop and takes effect
        // again when a direction is chosen.
        const bool coolant = CheckCoolant->isChecked() && CheckCoolant->isEnabled();
        const int item = ItemOf(PanelSO);
        // The coolant codes lie 10 above the plain ones: forward is 3 or 13, reverse 4 or 14, and
        // a stop is 5.
        c.ops.Values[mCode] = (item == 0 ? 3 : item == 1 ? 4 : 5) + (coolant ? 10 : 0);
        c.FMCode = item == 0 ? (coolant ? mcM13 : mcM03) : item == 1 ? (coolant ? mcM14 : mcM04) : mcM05;
    } else if (Group == PanelPO) {
        c.FMCode = Item == 0 ? mcM00 : Item == 1 ? mcM01 : Item == 2 ? mcM02 : mcM30;
    } else if (Group == PanelSPG) {
        c.FMCode = Item == 0 ? mcM98 : mcM99;
        EnablePanel(PanelSP, Item == 0);
    } else if (Group == PanelMX) {
        c.FMCode = Item == 0 ? mcM70 : mcM80;
    } else if (Group == PanelMY) {
        c.FMCode = Item == 0 ? mcM71 : mcM81;
    }
    CaptionFollows();
    Sketch.SetupBmp(c.FGCode, c.FMCode);
}

void TMillWizForm::ComboGCodeChange(int Item) {
    TMillWizCore& c = *FCore;
    Reset();
    const TGCode old = c.FGCode;
    TGCode code = Item >= 23 ? gcMCode : static_cast<TGCode>(Item + 1);
    if (code == gcMCode) c.FMCode = static_cast<TMCode>(Item - 23);
    auto& v = c.ops.Values;
    // Goes back to the value first read from the program, or to 0 so that the word still gets a
    // panel. Something typed for that word before the switch is replaced.
    const auto readBack = [&](int k) { v[k] = Held(c.OrgOps.Values[k]) ? c.OrgOps.Values[k] : 0; };
    // A dropped word loses its panel at the next display and is not written by AddCode.
    const auto drop = [&](int k) { v[k] = NotGivenReal; };
    const bool oldArc = old == gcG02 || old == gcG03, newArc = code == gcG02 || code == gcG03;
    const bool cycle = IsCycle(code), afterArcs = code > gcG03 && code != gcMCode;
    const bool compOrTransform = (code >= gcG40 && code <= gcG42) || (code >= gcG51 && code <= gcG69);
    if (!oldArc && newArc) {
        readBack(iprefix);
        readBack(jPrefix);
        readBack(rPrefix);
    }
    if (!newArc) {
        drop(iprefix);
        drop(jPrefix);
    }
    if (code == gcG00 || code == gcG28 || code == gcG01) drop(rPrefix);
    if (code < gcG73) drop(qPrefix);
    if (oldArc && (cycle || afterArcs))
        v[rPrefix] = 0;
    else
        drop(rPrefix);
    if (compOrTransform) {
        drop(fPrefix);
        drop(pPrefix);
        drop(qPrefix);
    } else {
        readBack(fPrefix);
    }
    if (cycle || compOrTransform) {
        readBack(xPrefix);
        readBack(yPrefix);
        readBack(zPrefix);
    }
    if (cycle)
        readBack(kprefix);
    else
        drop(kprefix);
    // Settles the words in which the codes differ: the peck cycles G73 and G83 need a depth Q,
    // while G82, G89, G74 and G84 need a dwell P. It runs after the general rules above, so its
    // choice stands.
    switch (code) {
    case gcG73:
    case gcG83:
        drop(pPrefix);
        readBack(qPrefix);
        break;
    case gcG81:
    case gcG85:
    case gcG86:
        drop(pPrefix);
        drop(qPrefix);
        break;
    case gcG82:
    case gcG89:
    case gcG74:
    case gcG84:
        drop(qPrefix);
        readBack(pPrefix);
        break;
    case gcG94:
    case gcG95:
        readBack(fPrefix);
        drop(xPrefix);
        drop(yPrefix);
        drop(zPrefix);
        break;
    case gcG51:
    case gcG50:
        readBack(iprefix);
        readBack(jPrefix);
        readBack(kprefix);
        break;
    case gcG68:
    case gcG69:
        drop(kprefix);
        readBack(rPrefix);
        break;
    default:
        break;
    }
    Setup(code);
}

void TMillWizForm::PCCenterRadiusChange(int Tab) {
    TMillWizCore& c = *FCore;
    c.RadiusTab = Tab == 1;
    Sketch.DrawLines(c.RadiusTab);
    auto& v = c.ops.Values;
    const long double xs = c.PrevOps.Values[xPrefix], ys = c.PrevOps.Values[yPrefix];
    // The conversion needs the arc's start point. Without it the tab and the sketch still change,
    // but the values are left alone.
    if (!Held(xs) || !Held(ys) || !(Held(v[iprefix]) || Held(v[jPrefix]) || Held(v[rPrefix]))) return;
    QLineEdit *editI = FEdits[iprefix], *editJ = FEdits[jPrefix], *editR = FEdits[rPrefix];
    if (c.RadiusTab) {
        // Converts only when the centre was edited since the last switch or no radius is known, so
        // going back and forth does not round the values again each time. A centre of I3 J4 gives
        // R5.
        if (editI->isModified() || editJ->isModified() || !Held(v[rPrefix])) {
            const long double i = Held(v[iprefix]) ? v[iprefix] : 0, j = Held(v[jPrefix]) ? v[jPrefix] : 0;
            v[rPrefix] = Round3(std::sqrt(i * i + j * j));
            editR->setText(RealText(v[rPrefix]));
            // Marks the computed word as changed, which an insert requires before AddCode writes
            // it.
            c.SetValue(rPrefix, v[rPrefix]);
        }
        editR->setFocus();
        Sketch.EditEnter('R', true);
    } else {
        if (editR->isModified() || !Held(v[iprefix]) || !Held(v[jPrefix])) {
            long double i = 0, j = 0;
            std::string error;
            if (TMillWizCore::CentreFromRadius(c.FGCode == gcG02, xs, ys, v[xPrefix], v[yPrefix], v[rPrefix],
                                               i, j, error)) {
                editI->setText(RealText(i));
                editJ->setText(RealText(j));
                c.SetValue(iprefix, i);
                c.SetValue(jPrefix, j);
            } else {
                vcl::ShowMessage(error);
            }
        }
        editI->setFocus();
        Sketch.EditEnter('I', false);
    }
    // From here the two forms count as matching, and only a new edit makes the next tab switch
    // convert again.
    editI->setModified(false);
    editJ->setModified(false);
    editR->setModified(false);
}
