/*
 * Shows the user variables as edit fields on three tabs and keeps fields and store in step both
 * ways. A user's change travels from ValueEdited through Edited into the store, whose OnVarChanged
 * comes back to Refresh; assignments made elsewhere reach the fields by that same event. The
 * window occupies the store's single handler for its whole life, so the store must outlive it, and
 * a second window on the same store would take the updates away from the first.
 */
#include "interpreter/MacroVarsWindow.h"

#include "core/HelpKey.h"
#include "interpreter/MacroVars.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Field layout: four to a row, 115 apart, rows 29 apart; the label stands 40 to the left, 3 lower.
constexpr int kFirstX = 35;
constexpr int kFirstY = 20;
constexpr int kStepX = 115;
constexpr int kStepY = 29;
constexpr int kRowLimit = 460;
constexpr int kFieldWidth = 80;
constexpr int kLabelWidth = 40;
constexpr int kMargin = 10;

} // namespace

TMacroVarEdit::TMacroVarEdit(QWidget* parent) : TRSpinEdit(parent) {
    // The stepping of the spin edit reads and writes the text in the locale's separator; the
    // variables use "." always, so the steps go through Value/SetValue here.
    Button()->OnUpClick = [this](QObject*) { Step(Increment()); };
    Button()->OnDownClick = [this](QObject*) { Step(-Increment()); };
    // textEdited fires for typing but not for setText, so a value shown by SetValue is not sent
    // back as a user's edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        long double v;
        // Half-typed text such as "-" is not reported; FValue keeps the last readable number.
        if (!Value(v)) return;
        FValue = v;
        emit ValueEdited(v);
    });
    // Leaving the field with text that is no number shows the value the variable still holds.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        long double v;
        if (!Value(v)) SetValue(FValue);
    });
}

void TMacroVarEdit::SetValue(long double value) {
    // The checked value is both kept and shown, so Step continues from what the field displays.
    FValue = CheckValue(value);
    setText(QString::fromStdString(vcl::FloatToStr(static_cast<double>(FValue))));
}

bool TMacroVarEdit::Value(long double& value) const {
    double d;
    // On failure the caller's value is left untouched, which Step and the editingFinished handler
    // allow for by using FValue.
    if (!vcl::TryStrToFloat(text().trimmed().toStdString(), d) || !std::isfinite(d)) return false;
    value = d;
    return true;
}

void TMacroVarEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? Increment() : -Increment());
        event->accept();
        return;
    }
    // "." is the separator here even where the locale's is another; the spin edit's key filter
    // would refuse it.
    if (event->text() == QStringLiteral(".") && EditorEnabled()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    TRSpinEdit::keyPressEvent(event);
}

void TMacroVarEdit::Step(long double by) {
    if (isReadOnly()) {
        Beep();
        return;
    }
    long double v;
    // Unreadable text steps from the last good value: with FValue 5 and a step of 1, "abc" becomes
    // 6.
    if (!Value(v)) v = FValue;
    SetValue(v + by);
    // setText raises no textEdited, so the step has to be announced here; FValue is sent because
    // CheckValue may have altered the sum.
    emit ValueEdited(FValue);
}

// ---------------------------------------------------------------------------------------------------

TMacroVarsWindow::TMacroVarsWindow(TMacroVarsForm& store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Macro Variables #");
    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    layout->addWidget(FPages);

    auto* local = new QWidget;
    auto* common = new QWidget;
    auto* saved = new QWidget;
    FPages->addTab(local, "Variables #1 to #33");
    FPages->addTab(common, "Variables #100 to #149");
    FPages->addTab(saved, "Variables #500 to #531");
    BuildPage(saved, 500, 531);
    BuildPage(local, 0, 33);
    BuildPage(common, 100, 149);
    // The editor of #0 exists only once BuildPage has made the local page; before that Editor(0)
    // returns nullptr.
    Editor(0)->setEnabled(false);

    auto* panel = new QHBoxLayout;
    FHelp = new QPushButton("Help", this);
    FHelp->setToolTip("Help");
    FClose = new QPushButton("Close", this);
    panel->addWidget(FHelp);
    panel->addStretch();
    panel->addWidget(FClose);
    layout->addLayout(panel);
    connect(FHelp, &QPushButton::clicked, this, &TMacroVarsWindow::HelpClick);
    connect(FClose, &QPushButton::clicked, this, &TMacroVarsWindow::CloseClick);

    // Set after the pages are built, replacing any handler the store had; the loop below then
    // shows the values it already holds.
    FStore.OnVarChanged = [this](void*, int32_t index) { Refresh(index); };
    for (const auto& [index, edit] : FEdits)
        Refresh(index);
    adjustSize();
}

TMacroVarsWindow::~TMacroVarsWindow() {
    // The handler captures this window, so it must be gone before the window is, or the next
    // assignment would call into a destroyed object.
    FStore.OnVarChanged = nullptr;
    FStore.SaveSavedVars();
}

TMacroVarEdit* TMacroVarsWindow::Editor(int32_t index) const {
    const auto it = FEdits.find(index);
    return it == FEdits.end() ? nullptr : it->second;
}

void TMacroVarsWindow::CloseClick() {
    FStore.SaveSavedVars();
    // The window is only hidden: its handler stays attached and the fields go on following the
    // store.
    hide();
}

void TMacroVarsWindow::HelpClick() {
    PressHelpKey(*this);
}

void TMacroVarsWindow::showEvent(QShowEvent* event) {
    // Replaces unreadable text left from an earlier showing with the stored values.
    for (const auto& [index, edit] : FEdits)
        Refresh(index);
    QDialog::showEvent(event);
}

void TMacroVarsWindow::BuildPage(QWidget* page, int32_t first, int32_t last) {
    int x = kFirstX;
    int y = kFirstY;
    int right = 0;
    int bottom = 0;
    for (int32_t index = first; index <= last; ++index) {
        auto* edit = new TMacroVarEdit(page);
        edit->setGeometry(x, y, kFieldWidth, edit->sizeHint().height());
        auto* label = new QLabel(QString::fromStdString("#" + vcl::IntToStr(index) + ": "), page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(x - kLabelWidth, y + 3, kLabelWidth, label->sizeHint().height());
        label->setBuddy(edit);
        // The number is captured by value, so each field reports its own variable after the loop
        // has moved on.
        connect(edit, &TMacroVarEdit::ValueEdited, this, [this, index](long double v) { Edited(index, v); });
        FEdits[index] = edit;
        right = std::max(right, edit->geometry().right());
        bottom = std::max(bottom, edit->geometry().bottom());
        // Fields start at 35, 150, 265 and 380; the next would be at 495, past 460, so a new row
        // begins after the fourth.
        if (x + kStepX > kRowLimit) {
            x = kFirstX;
            y += kStepY;
        } else {
            x += kStepX;
        }
    }
    page->setMinimumSize(right + kMargin, bottom + kMargin);
}

void TMacroVarsWindow::Refresh(int32_t index) {
    // Rewriting the field during typing would disturb it: "2.0" would turn into "2" before the
    // last digit of "2.05" arrives.
    if (index == FEditing) return;
    // A number without a field is ignored.
    if (TMacroVarEdit* edit = Editor(index)) edit->SetValue(FStore.GetValue(index));
}

void TMacroVarsWindow::Edited(int32_t index, long double value) {
    // SetValue calls Refresh before it returns, so the mark must be set around the call; -1
    // matches no variable.
    FEditing = index;
    FStore.SetValue(index, value);
    FEditing = -1;
}
