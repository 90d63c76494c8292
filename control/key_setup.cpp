/*
 * Lets the user assign keyboard keys to the jog, feed and spindle functions, and keeps them in the
 * INI. One table, kKeys, ties a slot of the key record to its INI key and caption, and reading,
 * writing and display all walk it. A click on a function button arms it through UpKey, the next
 * named key pressed goes into the record, and releasing a key disarms it. The event filter sees
 * the keys before the controls do, so they act as assignments and not as clicks or text.
 */
#include "control/key_setup.h"

#include "core/GeneralUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/KeyEvents.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kSection = "Jog Keys";

struct TKeySlot {
    TJogKeys Slot;
    const char* IniKey;
    const char* Caption;
};

// In the order the keys are read and written.
constexpr TKeySlot kKeys[] = {
    {jXplus, "X+", "X+"},   {jXminus, "X-", "X-"},    {jYplus, "Y+", "Y+"},     {jYminus, "Y-", "Y-"},
    {jZplus, "Z+", "Z+"},   {jZminus, "Z-", "Z-"},    {jIVPlus, "IV+", "IV+"},  {jIVMinus, "IV-", "IV-"},
    {jFeedUp, "Fup", "F+"}, {jFeedDown, "Fdn", "F-"}, {jSpeedUp, "Sup", "Sp+"}, {jSpeedDown, "Sdn", "Sp-"},
};

// The added 1 keeps tag 0 free to mean that no button is armed. The slot with value 2 gets tag 3,
// and FormKeyDown takes the 1 off again to index the record.
int32_t TagOf(TJogKeys Slot) {
    return static_cast<int32_t>(Slot) + 1;
}

} // namespace

void ReadJogKeys(vcl::TCustomIniFile& Ini, TJogKeyDefinitions& Keys) {
    for (const TKeySlot& k : kKeys)
        Keys[static_cast<size_t>(k.Slot)] = static_cast<uint16_t>(Ini.ReadInteger(kSection, k.IniKey, 0));
}

void WriteJogKeys(vcl::TCustomIniFile& Ini, const TJogKeyDefinitions& Keys) {
    for (const TKeySlot& k : kKeys)
        Ini.WriteInteger(kSection, k.IniKey, Keys[static_cast<size_t>(k.Slot)]);
}

TKey_def_form::TKey_def_form(PTJogKeyDefinitions Keys, vcl::TCustomIniFile* Ini, QWidget* parent)
    : QDialog(parent), PAxisKeys(Keys), FIni(Ini) {
    setWindowTitle("Axis Key Definition");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("HelpContext", 80);
    auto* layout = new QVBoxLayout(this);
    const auto group = [&](const char* title, std::initializer_list<TJogKeys> functions) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (TJogKeys slot : functions) {
            // A slot named in a group must have an entry in kKeys, because k is used straight
            // after the search.
            const TKeySlot* k = nullptr;
            for (const TKeySlot& each : kKeys)
                if (each.Slot == slot) k = &each;
            auto* button = new QPushButton(k->Caption, box);
            button->setProperty("Tag", TagOf(slot));
            button->setObjectName(QString("KeyButton%1").arg(TagOf(slot)));
            auto* field = new QLineEdit(box);
            field->setReadOnly(true);
            field->setProperty("Tag", TagOf(slot) + 20);
            field->setObjectName(QString("KeyField%1").arg(TagOf(slot) + 20));
            connect(button, &QPushButton::clicked, this, [this, slot] { FunctionButtonClick(TagOf(slot)); });
            grid->addWidget(button, row, 0);
            grid->addWidget(field, row, 1);
            ++row;
        }
        layout->addWidget(box);
        return box;
    };
    group("X Axis", {jXplus, jXminus});
    group("Y Axis", {jYplus, jYminus});
    group("Z Axis", {jZplus, jZminus});
    group("Feed and Spindle", {jFeedUp, jFeedDown, jSpeedUp, jSpeedDown});
    FFourthAxisGroup = group("Fourth Axis", {jIVPlus, jIVMinus});
    FFourthAxisGroup->hide();
    FHint = new QLabel("Press A Key On the KeyBoard Now", this);
    FHint->hide();
    layout->addWidget(FHint);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("Close", this);
    auto* help = new QPushButton("Help", this);
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(help, &QPushButton::clicked, this, [this] {
        // Help opens the dialog's context help, as the F1 key does.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(this, &press);
    });
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Key preview: every key of the dialog comes here first, whichever control has the focus.
    installEventFilter(this);
    // This runs after the controls are created: findChildren lists only what exists now, so a
    // control added further down would keep its keys to itself.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Without an INI the record keeps the values its owner gave it, and ShowKeys displays those.
    if (FIni != nullptr) ReadJogKeys(*FIni, *PAxisKeys);
    ShowKeys();
}

QPushButton* TKey_def_form::Button(int32_t Tag) const {
    return findChild<QPushButton*>(QString("KeyButton%1").arg(Tag));
}

QLineEdit* TKey_def_form::Field(int32_t Tag) const {
    return findChild<QLineEdit*>(QString("KeyField%1").arg(Tag));
}

void TKey_def_form::SetFourthAxis(bool On) {
    FFourthAxisGroup->setVisible(On);
}

void TKey_def_form::ShowKeys() {
    for (const TKeySlot& k : kKeys) {
        QLineEdit* field = Field(TagOf(k.Slot) + 20);
        field->setText(QString::fromStdString(GetKeyDescription((*PAxisKeys)[static_cast<size_t>(k.Slot)])));
        field->setStyleSheet("background: white;");
    }
}

void TKey_def_form::FunctionButtonClick(int32_t Tag) {
    UpKey = Tag;
    // Repainting the fields white first takes the red mark off a button armed earlier, so at most
    // one field is red.
    ShowKeys();
    if (QLineEdit* field = Field(UpKey + 20)) {
        field->setStyleSheet("background: red;");
        field->setFocus();
    }
    FHint->show();
}

void TKey_def_form::FormKeyDown(uint16_t Key) {
    // A key without a description changes nothing in the record and the field stays red, yet the
    // hint goes away. The button remains armed until the key is released.
    if (UpKey > 0 && !GetKeyDescription(Key).empty()) {
        (*PAxisKeys)[static_cast<size_t>(UpKey - 1)] = Key;
        ShowKeys();
    }
    FHint->hide();
}

void TKey_def_form::FormKeyUp() {
    UpKey = 0;
}

void TKey_def_form::CloseClick() {
    if (FIni != nullptr) WriteJogKeys(*FIni, *PAxisKeys);
    accept();
}

bool TKey_def_form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key are swallowed, so holding it counts as one press and cannot disarm
        // the button.
        if (key->isAutoRepeat()) return true;
        FormKeyDown(vclui::VirtualKeyOf(*key));
        return true; // the key is consumed in any case
    }
    if (event->type() == QEvent::KeyRelease) {
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) FormKeyUp();
        // Releases are consumed as well; a space bar release reaching a focused button could click
        // it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
