/*
 * Fills a tree of machines, sections and keys from INI files and turns the chosen node into
 * editable rows. BuildTree loads machines and sections when the dialog is first shown; AddKeys
 * loads a section's keys once that section is chosen. A change of the current node runs TVClick,
 * which commits pending edits, records the listed machine, section and node, and ties rows to keys
 * by their label text. Edits go back through CheckBoxChanged or EditEnded to WriteValue, which
 * finds its target from that listed state. Pending edits must therefore be committed before the
 * listed state changes or the tree is cleared.
 */
#include "core/Vis_form.h"

#include "core/FileUtils.h"
#include "core/NewPassword.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kHelpContext = 510;
constexpr size_t kDesignedRows = 36;
constexpr int kRowPitch = 21;
// Item data role that keeps a node's icon index, because a QIcon cannot be asked which index it
// was drawn for.
constexpr int kIndexRole = Qt::UserRole + 1;

// The icons of the kinds of node.
enum TNodeIcon : int32_t {
    // The constructor fills ImageList1 by counting from 0 to iconMEnabled, so each value is also a
    // position in that list.
    iconMachine = 0,
    iconCommaText = 11,
    iconMDisabled = 12,
    iconBoolean = 13,
    iconText = 14,
    iconNumber = 15,
    iconActive = 16,
    iconMEnabled = 17,
};

QIcon DrawIcon(int32_t index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    const auto badge = [&](QColor fill, const QString& text) {
        p.setBrush(fill);
        p.setPen(Qt::black);
        p.drawRoundedRect(1, 1, 14, 14, 3, 3);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    };
    switch (index) {
    case iconMachine:
    case iconActive:
        // A small mill: base, column and spindle; green for the active machine.
        p.setBrush(index == iconActive ? QColor(0, 160, 0) : QColor(110, 110, 110));
        p.setPen(Qt::black);
        p.drawRect(1, 12, 14, 3);
        p.drawRect(10, 2, 4, 10);
        p.drawRect(4, 3, 7, 3);
        p.drawRect(6, 6, 2, 4);
        break;
    case iconCommaText:
        badge(QColor(150, 90, 0), QStringLiteral(","));
        break;
    case iconMDisabled:
        badge(QColor(170, 170, 170), QStringLiteral("M"));
        break;
    case iconBoolean:
        badge(QColor(0, 120, 200), QStringLiteral("\u2713"));
        break;
    case iconText:
        badge(QColor(120, 60, 160), QStringLiteral("T"));
        break;
    case iconNumber:
        badge(QColor(200, 110, 0), QStringLiteral("#"));
        break;
    case iconMEnabled:
        badge(QColor(0, 150, 0), QStringLiteral("M"));
        break;
    default:
        // Indexes without a picture of their own show their number, which is how ordinary sections
        // get a badge with their position.
        badge(QColor(40, 70, 140), QString::number(index));
        break;
    }
    return QIcon(pixmap);
}

// "M" followed by a number 0 to 99.
bool IsMSection(const std::string& section) {
    if (section.size() < 2 || section.size() > 3 || (section[0] != 'M' && section[0] != 'm')) return false;
    for (size_t i = 1; i < section.size(); ++i)
        if (section[i] < '0' || section[i] > '9') return false;
    return true;
}

// Only the two words count, in any case; values such as "1" or "yes" are not booleans here.
bool IsBooleanText(const std::string& value) {
    const std::string upper = vcl::UpperCase(value);
    return upper == "TRUE" || upper == "FALSE";
}

// The order of the tests decides: boolean, then number, then comma text, then plain text. "G54"
// starts above '9' and has two or more characters, so it is never parsed as a number; "-3" starts
// below '9' and is tried. "X,Y" skips the number test and becomes comma text, and an empty value
// is text.
int32_t KindOf(const std::string& value) {
    if (IsBooleanText(value)) return iconBoolean;
    const bool comma = value.find(',') != std::string::npos;
    const bool looksLikeText = value.size() >= 2 && static_cast<unsigned char>(value[0]) > '9';
    if (!value.empty() && !looksLikeText) {
        double number = 0;
        if (vcl::TryStrToFloat(value, number)) return iconNumber;
    }
    return comma ? iconCommaText : iconText;
}

// Stores the index along with the picture, since ImageIndex reads it back and TVClick picks a
// check box or an edit box by it. ImageList1 ends at 17, so a section at position 20 gets its
// badge drawn on the spot.
void SetIcon(QTreeWidgetItem* node, const std::vector<QIcon>& icons, int32_t index) {
    node->setData(0, kIndexRole, index);
    if (index >= 0 && static_cast<size_t>(index) < icons.size())
        node->setIcon(0, icons[static_cast<size_t>(index)]);
    else
        node->setIcon(0, DrawIcon(index));
}

// Node texts serve as the machine, section and key names in file lookups, so changing a caption
// would break those lookups.
std::string Text(const QTreeWidgetItem* node) {
    return node->text(0).toStdString();
}

// Counts the ancestors: 0 is the MILLERS root, 1 a machine, 2 a section and 3 a key. The click,
// write and menu code all branch on these numbers.
int Level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p != nullptr; p = p->parent())
        ++level;
    return level;
}

} // namespace

// Builds the widgets and reads the active machine, but leaves the tree empty; the first show event
// fills it. Without settings the active machine is simply empty.
TVis_form::TVis_form(IMachineDataSettings* Settings, QWidget* owner) : QDialog(owner), FSettings(Settings) {
    setObjectName(QStringLiteral("Vis_form"));
    setWindowTitle(QString());
    resize(760, 520);
    for (int32_t i = 0; i <= iconMEnabled; ++i)
        ImageList1.push_back(DrawIcon(i));

    auto* layout = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Panel1);
    TV = new QTreeWidget(Splitter1);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    // An item view receives its mouse presses on the viewport, so the filter has to sit there and
    // not on TV itself.
    TV->viewport()->installEventFilter(this);
    Display_Panel = new QScrollArea(Splitter1);
    Display_Panel->setObjectName(QStringLiteral("Display_Panel"));
    auto* rows = new QWidget;
    Title = new QLabel(QStringLiteral("Millers"), rows);
    Title->setObjectName(QStringLiteral("Title"));
    QFont heading = Title->font();
    heading.setBold(true);
    Title->setFont(heading);
    Title->move(8, 4);
    Title->resize(400, 18);
    rows->resize(460, 40);
    Display_Panel->setWidget(rows);
    // The row widget keeps the size TVClick gives it, and that size sets how far the panel
    // scrolls.
    Display_Panel->setWidgetResizable(false);
    Splitter1->setSizes({260, 480});
    top->addWidget(Splitter1);
    layout->addWidget(Panel1, 1);

    Panel3 = new QWidget(this);
    auto* buttons = new QHBoxLayout(Panel3);
    NewPass = new QPushButton(QStringLiteral("Change Password"), Panel3);
    NewPass->setObjectName(QStringLiteral("NewPass"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), Panel3);
    HelpBtn->setToolTip(QStringLiteral("Help"));
    BitBtn1 = new QPushButton(QStringLiteral("Close"), Panel3);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Return ends an edit (and writes it); it never presses a button of the editor.
    for (QPushButton* button : {NewPass, HelpBtn, BitBtn1})
        button->setAutoDefault(false);
    buttons->addWidget(NewPass);
    buttons->addStretch();
    buttons->addWidget(HelpBtn);
    buttons->addWidget(BitBtn1);
    layout->addWidget(Panel3);

    PopupMenu1 = new QMenu(this);
    SetAsActiveMachine1 = PopupMenu1->addAction(QStringLiteral("Set As Active Machine"));
    SetAsActiveMachine1->setObjectName(QStringLiteral("SetAsActiveMachine1"));

    // Must come after Display_Panel has its widget, because EnsureRows makes the rows children of
    // that widget.
    EnsureRows(kDesignedRows, kDesignedRows);

    // This signal also covers keyboard moves and setCurrentItem calls from code, so BuildTree and
    // TVMouseDown list a node just by selecting it.
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] { TVClick(); });
    connect(SetAsActiveMachine1, &QAction::triggered, this, [this] { SetAsActiveMachine1Click(); });
    connect(NewPass, &QPushButton::clicked, this, [this] { NewPassClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
    // F1 anywhere in the editor opens its help page.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { HelpBtnClick(); });

    vcl::TCustomIniFile* main = FSettings != nullptr ? FSettings->MainIni() : nullptr;
    Ini_filename = MachineListPath(FSettings);
    // Upper case, because BuildTree puts the listed names in upper case and compares them exactly
    // with this one.
    active_miller =
        vcl::UpperCase(main != nullptr ? main->ReadString("Default Settings", "Active Machine", "") : "");
}

TVis_form::~TVis_form() = default;

void TVis_form::ShowEditor(TRead_Machinedata_file& MachineData, bool Locked) {
    TVis_form form(MachineData.Settings, QApplication::activeWindow());
    // Locking comes before exec, whose show event builds the tree; rows created from then on take
    // their state from FLocked.
    form.secure(Locked);
    form.exec();
}

// Only ever adds rows, so the index captured by each row's handler stays valid. With 36 edit boxes
// and a section of 40 text keys, indexes 36 to 39 are added. A label and its control share one
// index, and new rows stay hidden until TVClick places them.
void TVis_form::EnsureRows(size_t Booleans, size_t Texts) {
    QWidget* rows = Display_Panel->widget();
    while (Boo.size() < Booleans) {
        const size_t index = Boo.size();
        BooLab.push_back(new QLabel(rows));
        auto* box = new QCheckBox(rows);
        box->setEnabled(!FLocked);
        // clicked is sent for user action only; the setChecked call in TVClick does not send it,
        // so listing a section writes nothing.
        connect(box, &QCheckBox::clicked, this, [this, index] { CheckBoxChanged(index); });
        Boo.push_back(box);
        BooLab.back()->hide();
        box->hide();
    }
    while (Edi.size() < Texts) {
        const size_t index = Edi.size();
        Lab.push_back(new QLabel(rows));
        auto* edit = new QLineEdit(rows);
        edit->setEnabled(!FLocked);
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { EditEnded(index); });
        Edi.push_back(edit);
        Lab.back()->hide();
        edit->hide();
    }
}

// Rows made later read FLocked in EnsureRows, and WriteValue, the menu and the password handler
// test it again, so the lock does not rest on disabled widgets alone.
void TVis_form::secure(bool Locked) {
    FLocked = Locked;
    for (QCheckBox* box : Boo)
        box->setEnabled(!Locked);
    for (QLineEdit* edit : Edi)
        edit->setEnabled(!Locked);
    SetAsActiveMachine1->setEnabled(!Locked);
    NewPass->setEnabled(!Locked);
}

void TVis_form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get more show events, for example when it is restored; rebuilding then would
    // lose the current selection.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TVis_form::FormShow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BuildTree();
    QApplication::restoreOverrideCursor();
}

// Reads the machine list afresh on each call. A machine with no entry, or with an empty one,
// borrows the folder of the first listed machine; with an empty list the folder stays empty.
std::string TVis_form::MachineFile(const std::string& Machine) const {
    vcl::TMemIniFile list(Ini_filename);
    std::string folder = list.ReadString("Millers", Machine, "");
    if (folder.empty()) {
        vcl::TStringList names;
        list.ReadSection("Millers", names);
        if (names.Count() > 0) folder = list.ReadString("Millers", names[0], "");
    }
    return MachineDefinitionPath(Ini_filename, vcl::UpperCase(folder), Machine);
}

// Rebuilds the tree in two passes: the first opens every definition file and counts sections for
// the progress range, the second creates the nodes from the same open files. Keys are left to
// AddKeys.
void TVis_form::BuildTree() {
    CommitEdits();
    // Clearing changes the current item; blocked signals keep TVClick from running on a half-built
    // tree.
    TV->blockSignals(true);
    TV->clear();
    // clear() deletes the nodes, so the pointer to the listed one must not outlive it.
    FListedNode = nullptr;
    auto* root = new QTreeWidgetItem(TV, QStringList(QStringLiteral("MILLERS")));
    SetIcon(root, ImageList1, iconMachine);

    vcl::TMemIniFile list(Ini_filename);
    vcl::TStringList keys;
    list.ReadSection("Millers", keys);
    std::vector<std::string> machines;
    for (const std::string& key : keys)
        machines.push_back(vcl::UpperCase(key));
    // An active machine missing from the list still gets a node; MachineFile then looks for its
    // file in the first listed machine's folder.
    if (!active_miller.empty() &&
        std::find(machines.begin(), machines.end(), active_miller) == machines.end())
        machines.push_back(active_miller);

    // The progress window steps once per section of every machine.
    std::vector<std::unique_ptr<vcl::TMemIniFile>> files;
    int total = 0;
    for (const std::string& machine : machines) {
        files.push_back(std::make_unique<vcl::TMemIniFile>(MachineFile(machine)));
        vcl::TStringList sections;
        files.back()->ReadSections(sections);
        total += sections.Count();
    }
    // The empty cancel text leaves out the cancel button. A range of 0 to 0 would show a busy
    // indicator, hence the maximum of at least 1.
    QProgressDialog progress(QStringLiteral("Setting Up Machine"), QString(), 0, std::max(total, 1), this);
    progress.setWindowTitle(QStringLiteral("Collecting Information"));
    progress.setObjectName(QStringLiteral("SettingUpMachine"));
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    int step = 0;
    QTreeWidgetItem* active = nullptr;
    for (size_t i = 0; i < machines.size(); ++i) {
        progress.setWindowTitle(
            QStringLiteral("Collecting Information %1/%2").arg(i + 1).arg(machines.size()));
        auto* node = new QTreeWidgetItem(root, QStringList(QString::fromStdString(machines[i])));
        const bool isActive = machines[i] == active_miller;
        SetIcon(node, ImageList1, isActive ? iconActive : iconMachine);
        if (isActive) active = node;
        vcl::TStringList sections;
        files[i]->ReadSections(sections);
        for (int32_t s = 0; s < sections.Count(); ++s) {
            auto* section = new QTreeWidgetItem(node, QStringList(QString::fromStdString(sections[s])));
            // Ordinary sections are numbered by position, so the third one (s = 2) gets icon 3; M
            // sections show their enabled state instead.
            int32_t icon = s + 1;
            if (IsMSection(sections[s]))
                icon = vcl::UpperCase(files[i]->ReadString(sections[s], "enabled", "")) == "TRUE"
                           ? iconMEnabled
                           : iconMDisabled;
            SetIcon(section, ImageList1, icon);
            progress.setValue(++step);
        }
    }
    root->setExpanded(true);
    // Signals must be back on before setCurrentItem below, so that selecting the active machine
    // runs TVClick.
    TV->blockSignals(false);
    if (active != nullptr) {
        active->setExpanded(true);
        TV->setCurrentItem(active);
    }
}

// Expects a section node, whose parent names the machine. Keys are loaded the first time the
// section is chosen; once there are children, later calls return at once.
void TVis_form::AddKeys(QTreeWidgetItem* SectionNode) {
    if (SectionNode->childCount() > 0) return;
    const std::string file = MachineFile(Text(SectionNode->parent()));
    vcl::TMemIniFile ini(file);
    vcl::TStringList keys;
    ini.ReadSection(Text(SectionNode), keys);
    for (const std::string& key : keys) {
        auto* node = new QTreeWidgetItem(SectionNode, QStringList(QString::fromStdString(key)));
        find_type(file, Text(SectionNode), node, key);
    }
}

void TVis_form::find_type(const std::string& MI, const std::string& Section, QTreeWidgetItem* Node,
                          const std::string& Key) {
    vcl::TMemIniFile ini(MI);
    // The file is opened anew, so after WriteValue the icon follows the saved value. An edit box
    // that was given "TRUE" turns into a check box the next time its key is listed.
    SetIcon(Node, ImageList1, KindOf(ini.ReadString(Section, Key, "")));
}

int32_t TVis_form::ImageIndex(const QTreeWidgetItem* Node) {
    // A node without a stored index yields 0, the same as iconMachine.
    return Node->data(0, kIndexRole).toInt();
}

// Lists the current node: a machine shows only a title, a section shows a row for each of its
// keys, and a key shows its single row.
void TVis_form::TVClick() {
    // Has to run first: WriteValue uses listed_miller and listed_section, which still name the
    // place the edits belong to.
    CommitEdits();
    QTreeWidgetItem* node = TV->currentItem();
    // With no node or the root chosen, the rows and the listed state stay as they were.
    if (node == nullptr || Level(node) == 0) return;
    for (size_t i = 0; i < Boo.size(); ++i) {
        Boo[i]->hide();
        BooLab[i]->hide();
    }
    for (size_t i = 0; i < Edi.size(); ++i) {
        Edi[i]->hide();
        Lab[i]->hide();
    }
    FListedNode = node;
    const int level = Level(node);
    QTreeWidgetItem* machineNode = node;
    while (Level(machineNode) > 1)
        machineNode = machineNode->parent();
    listed_miller = Text(machineNode);
    const std::string file = MachineFile(listed_miller);
    // Keeps the text up to and including the last slash: "a/b/M.ini" gives "a/b/". With no slash,
    // npos + 1 wraps to 0 and the result is empty.
    ConfigDir = file.substr(0, file.find_last_of('/') + 1);
    if (level == 1) {
        listed_section.clear();
        Title->setText(listed_miller == active_miller ? QStringLiteral("Active Machine")
                                                      : QStringLiteral("Available [Non Active] Machine"));
        return;
    }
    QTreeWidgetItem* sectionNode = level == 2 ? node : node->parent();
    if (level == 2) AddKeys(node);
    listed_section = Text(sectionNode);
    Title->setText(QString::fromStdString(listed_section));

    std::vector<QTreeWidgetItem*> keys;
    // A section without keys leaves the list empty, so only its title is shown.
    if (level == 3 || node->childCount() == 0) {
        if (level == 3) keys.push_back(node);
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            keys.push_back(node->child(i));
    }
    vcl::TMemIniFile ini(file);
    size_t booleans = 0, texts = 0;
    // Counting comes first so that EnsureRows can supply enough rows before they are filled.
    // Numbers, comma lists and plain text all use edit boxes.
    for (QTreeWidgetItem* key : keys)
        (ImageIndex(key) == iconBoolean ? booleans : texts)++;
    EnsureRows(booleans, texts);
    size_t b = 0, t = 0;
    // The first row starts below the title, which ends at 22. Rows are 21 apart and 20 high, so
    // the third lies at 28 + 2 * 21 = 70.
    int y = 28;
    for (QTreeWidgetItem* key : keys) {
        const QString name = key->text(0);
        const std::string value = ini.ReadString(listed_section, Text(key), "");
        QLabel* label;
        QWidget* control;
        if (ImageIndex(key) == iconBoolean) {
            label = BooLab[b];
            // A missing or empty value shows as unchecked.
            Boo[b]->setChecked(vcl::UpperCase(value.empty() ? "false" : value) == "TRUE");
            control = Boo[b++];
        } else {
            label = Lab[t];
            Edi[t]->setText(QString::fromStdString(value));
            // A value just loaded counts as unmodified, so EditEnded skips it until the user
            // types.
            Edi[t]->setModified(false);
            control = Edi[t++];
        }
        label->setText(name);
        label->setGeometry(8, y + 2, 190, 18);
        control->setGeometry(200, y, 240, 20);
        label->show();
        control->show();
        y += kRowPitch;
    }
    // Fits the scroll range to the rows: after three rows y is 91, giving a height of 99.
    Display_Panel->widget()->resize(460, y + 8);
}

// The label holds the key name, so it must not be altered for display.
void TVis_form::CheckBoxChanged(size_t Index) {
    const std::string key = BooLab[Index]->text().toStdString();
    WriteValue(key, Boo[Index]->isChecked() ? "TRUE" : "FALSE");
}

void TVis_form::EditEnded(size_t Index) {
    // A value is written once, when its edit ends, not for every key stroke on the way.
    QLineEdit* edit = Edi[Index];
    // Focus loss also ends an edit, so untouched boxes arrive here too. Hidden rows are skipped
    // because their labels may belong to a section no longer listed.
    if (!edit->isModified() || !edit->isVisible()) return;
    // Cleared before writing, so a second end of the edit, such as focus moving to a warning box,
    // does not write again.
    edit->setModified(false);
    const std::string key = Lab[Index]->text().toStdString();
    const std::string text = edit->text().toStdString();
    const std::string file = MachineFile(listed_miller);
    // Must run before WriteValue, while the file still holds this section's old port. An empty
    // port is left out because it would match a missing "Com Port" in the other section.
    if (key == "Com Port" && !text.empty()) CheckTheOtherComPort(text, listed_section, file);
    WriteValue(key, text);
}

// Goes over every edit box, shown or not; EditEnded drops those with nothing to save.
void TVis_form::CommitEdits() {
    for (size_t i = 0; i < Edi.size(); ++i)
        EditEnded(i);
}

// Loads the listed machine's file, changes one key in memory and saves with UpdateFile. Returns
// false when locked or when the file cannot be written; the user is warned only in the second
// case.
bool TVis_form::WriteValue(const std::string& Key, const std::string& Value) {
    if (FLocked) return false;
    const std::string file = MachineFile(listed_miller);
    vcl::TMemIniFile ini(file);
    ini.WriteString(listed_section, Key, Value);
    if (!ICanWriteToThisFile(file) || !ini.UpdateFile()) {
        vcl::MessageDlg("The setting \"" + Key + "\" could not be written: the file\r" + file +
                            "\rcannot be written.",
                        vcl::mtWarning, {vcl::mbOK});
        return false;
    }
    // The new value may be of another kind, so the key's icon is worked out again.
    if (QTreeWidgetItem* node = KeyNode(Key)) find_type(file, listed_section, node, Key);
    // An M section's icon follows its "enabled" key.
    if (IsMSection(listed_section) && vcl::SameText(Key, "enabled") && FListedNode != nullptr) {
        QTreeWidgetItem* section = Level(FListedNode) == 3 ? FListedNode->parent() : FListedNode;
        SetIcon(section, ImageList1, vcl::UpperCase(Value) == "TRUE" ? iconMEnabled : iconMDisabled);
    }
    return true;
}

// Searches the listed section, whether the section itself or one of its keys is selected. Names
// must match exactly; with a machine or nothing listed the result is null.
QTreeWidgetItem* TVis_form::KeyNode(const std::string& Key) const {
    if (FListedNode == nullptr || Level(FListedNode) < 2) return nullptr;
    QTreeWidgetItem* section = Level(FListedNode) == 3 ? FListedNode->parent() : FListedNode;
    for (int i = 0; i < section->childCount(); ++i)
        if (Text(section->child(i)) == Key) return section->child(i);
    return nullptr;
}

// Example: Communications has COM1 and Input/Output Devices COM2. Entering COM2 under
// Communications gives the other section COM1 here, and WriteValue then stores COM2. Sections
// outside this pair are ignored.
void TVis_form::CheckTheOtherComPort(const std::string& Port, const std::string& Section,
                                     const std::string& Inifile) {
    static const std::string kPair[] = {"Communications", "Input/Output Devices"};
    std::string other;
    if (vcl::SameText(Section, kPair[0]))
        other = kPair[1];
    else if (vcl::SameText(Section, kPair[1]))
        other = kPair[0];
    else
        return;
    vcl::TMemIniFile ini(Inifile);
    if (ini.ReadString(other, "Com Port", "") != Port) return;
    // Returns without a message, because the WriteValue call that follows in EditEnded reports the
    // same file.
    if (!ICanWriteToThisFile(Inifile)) return;
    ini.WriteString(other, "Com Port", ini.ReadString(Section, "Com Port", ""));
    if (!ini.UpdateFile())
        vcl::MessageDlg("The other device's \"Com Port\" could not be written: the file\r" + Inifile +
                            "\rcannot be written.",
                        vcl::mtWarning, {vcl::mbOK});
}

void TVis_form::TVMouseDown(Qt::MouseButton Button, const QPoint& Pos) {
    if (Button != Qt::RightButton) return;
    QTreeWidgetItem* node = TV->itemAt(Pos);
    if (node == nullptr || Level(node) != 1) return;
    // Selecting the node first commits edits and lists the machine through TVClick, and
    // SetAsActiveMachine1Click later acts on the current item.
    TV->setCurrentItem(node);
    // The entry is worked out for each opening: greyed when locked or when this machine is already
    // active.
    SetAsActiveMachine1->setEnabled(!FLocked && Text(node) != active_miller);
    // The offset is added in form coordinates before the change to screen ones: a click at form
    // position (100, 80) opens the menu at (120, 110).
    const QPoint formPos = TV->viewport()->mapTo(this, Pos);
    PopupMenu1->popup(mapToGlobal(formPos + QPoint(20, 30)));
}

bool TVis_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TV->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            TVMouseDown(mouse->button(), mouse->position().toPoint());
            // Returning true keeps the tree from handling the right press as well; other presses
            // pass through.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TVis_form::SetAsActiveMachine1Click() {
    QTreeWidgetItem* node = TV->currentItem();
    if (FLocked || node == nullptr || Level(node) != 1) return;
    const std::string name = Text(node);
    if (vcl::TCustomIniFile* main = FSettings != nullptr ? FSettings->MainIni() : nullptr)
        main->WriteString("Default Settings", "Active Machine", name);
    active_miller = name;
    // Rebuilding moves the green icon to the new machine, then selects and lists it.
    BuildTree();
}

void TVis_form::NewPassClick() {
    if (FLocked) return;
    TNewPassword dialog(this);
    // Points at a local dialog, so it is valid only while ShowModalEnter runs and is reset
    // straight after.
    NewPassword = &dialog;
    dialog.ShowModalEnter(true);
    NewPassword = nullptr;
}

void TVis_form::HelpBtnClick() {
    vcl::Application.HelpContext(kHelpContext);
}

void TVis_form::done(int result) {
    // Edits are committed while the rows are still visible; once the dialog is hidden, EditEnded
    // would skip them.
    CommitEdits();
    QDialog::done(result);
}
