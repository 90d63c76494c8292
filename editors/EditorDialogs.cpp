/*
 * Builds three small modal dialogs and runs them through one helper, Run, which either executes
 * the real dialog or takes a scripted answer text. Each Execute describes itself in a request,
 * calls Run and returns false on cancel. TGlobal_changer copies its result into the caller's
 * TAlterRequest, while the other two leave theirs in their public widgets, where a scripted answer
 * is written as well. The caller therefore reads those widgets after Execute returns true.
 */
#include "editors/EditorDialogs.h"

#include "core/RSpin.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>
#include <sstream>

namespace {

// OK, Cancel and a help button that shows the dialog's help topic, in one row.
QHBoxLayout* Buttons(QDialog* dialog, int32_t HelpContext, QPushButton** OK = nullptr) {
    // The row is created without a parent; the layout that the caller adds it to takes it over.
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", dialog);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", dialog);
    auto* help = new QPushButton("&Help", dialog);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The topic number is captured by value because the click comes long after this function has
    // returned.
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [HelpContext] { vcl::Application.HelpContext(HelpContext); });
    // Handed out for dialogs that need to reach the OK button later, as TLine_numbering does to
    // disable it.
    if (OK != nullptr) *OK = ok;
    return row;
}

// Shows the dialog through the service and returns true on OK. The callback that runs exec() marks
// its answer with the value "\x01", which tells it apart from a scripted one. Only an accepted
// answer without that mark goes to takeScripted, so a cancelled script changes nothing.
bool Run(QDialog* dialog, vcl::TDialogRequest request,
         const std::function<void(const std::string&)>& takeScripted) {
    const vcl::TDialogAnswer answer = vcl::ShowDialogWith(request, [dialog](const vcl::TDialogRequest&) {
        vcl::TDialogAnswer a;
        a.ModalResult = dialog->exec() == QDialog::Accepted ? vcl::mrOk : vcl::mrCancel;
        a.Value = "\x01"; // the widgets hold the choice
        return a;
    });
    if (!answer.Accepted()) return false;
    if (answer.Value != "\x01") takeScripted(answer.Value);
    return true;
}

} // namespace

// ---- "Change " -----------------------------------------------------------------------------------------

TGlobal_changer::TGlobal_changer(QWidget* owner, int32_t HelpContext, const std::string& Group1,
                                 const std::string& Group2)
    : QDialog(owner), FHelpContext(HelpContext) {
    setWindowTitle("Change ");
    setObjectName("Global_changer");
    auto* layout = new QVBoxLayout(this);
    ConfirmBox = new QCheckBox("Confirm Changes?", this);
    layout->addWidget(ConfirmBox);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // unchecks the other.
    Mode1 = new QRadioButton(QString::fromStdString(Group1), this);
    Mode2 = new QRadioButton(QString::fromStdString(Group2), this);
    Mode1->setChecked(true);
    GroupBox1 = new QGroupBox(QString::fromStdString(Group1), this);
    auto* g1 = new QHBoxLayout(GroupBox1);
    Percentage = new QSpinBox(GroupBox1);
    Percentage->setRange(1, 1000);
    Percentage->setValue(100);
    g1->addWidget(Percentage);
    g1->addWidget(new QLabel("% (1 - 1000)", GroupBox1));
    GroupBox2 = new QGroupBox(QString::fromStdString(Group2), this);
    auto* g2 = new QGridLayout(GroupBox2);
    Shift = new TRSpinEdit(GroupBox2);
    Shift->SetIncrement(1);
    Shift->SetValue(0);
    Reference = new TRSpinEdit(GroupBox2);
    Reference->SetIncrement(1);
    Reference->SetValue(0);
    g2->addWidget(Shift, 0, 0);
    g2->addWidget(new QLabel("Shift (+/-)", GroupBox2), 0, 1);
    g2->addWidget(Reference, 1, 0);
    g2->addWidget(new QLabel("\xC3\x9F Value", GroupBox2), 1, 1);
    AboveBox = new QCheckBox("Change Values Above \xC3\x9F", GroupBox2);
    BelowBox = new QCheckBox("Change Values Below \xC3\x9F", GroupBox2);
    AtBox = new QCheckBox("Change Values At \xC3\x9F", GroupBox2);
    g2->addWidget(AboveBox, 2, 0, 1, 2);
    g2->addWidget(BelowBox, 3, 0, 1, 2);
    g2->addWidget(AtBox, 4, 0, 1, 2);
    layout->addWidget(Mode1);
    layout->addWidget(GroupBox1);
    layout->addWidget(Mode2);
    layout->addWidget(GroupBox2);
    layout->addLayout(Buttons(this, HelpContext));
    // Mode1 toggles on every change of mode, so Mode2 needs no connection of its own.
    connect(Mode1, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    // Mode1 was checked before the signal was connected, so the initial enabling has to be done by
    // hand.
    ModeChanged();
}

void TGlobal_changer::ModeChanged() {
    GroupBox1->setEnabled(Mode1->isChecked());
    GroupBox2->setEnabled(!Mode1->isChecked());
}

// Request is written only after an accepted answer; on cancel it keeps what the caller put in.
bool TGlobal_changer::Execute(TAlterRequest& Request) {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Input;
    request.Caption = "Change ";
    request.Text = Mode1->text().toStdString();
    request.HelpCtx = FHelpContext;
    bool scripted = false;
    // A scripted answer goes directly into Request and bypasses the widgets. For example, "1 50 0
    // 0 1 0 1" gives Confirm, 50 percent, no shift, reference 0, Above and At set and Below clear.
    // If the text ends early, the numbers not reached keep the caller's values and the flags not
    // reached become false.
    if (!Run(this, request, [&](const std::string& value) {
            std::istringstream in(value);
            int confirm = 0, above = 0, below = 0, at = 0;
            in >> confirm >> Request.Percentage >> Request.Shift >> Request.Reference >> above >> below >> at;
            Request.Confirm = confirm != 0;
            Request.Above = above != 0;
            Request.Below = below != 0;
            Request.At = at != 0;
            scripted = true;
        }))
        return false;
    // Without this check the untouched widgets would overwrite the scripted values. Both groups
    // are read whichever mode is on, since TAlterRequest has no field for the mode.
    if (!scripted) {
        Request.Confirm = ConfirmBox->isChecked();
        Request.Percentage = Percentage->value();
        Request.Shift = static_cast<double>(Shift->Value());
        Request.Reference = static_cast<double>(Reference->Value());
        Request.Above = AboveBox->isChecked();
        Request.Below = BelowBox->isChecked();
        Request.At = AtBox->isChecked();
    }
    return true;
}

// ---- "Request" -----------------------------------------------------------------------------------------

TGet_token_form::TGet_token_form(QWidget* owner, const std::string& Text, int32_t HelpContext, bool ForNumber)
    : QDialog(owner), FHelpContext(HelpContext), FForNumber(ForNumber) {
    setWindowTitle("Request");
    setObjectName("Get_token_form");
    auto* layout = new QVBoxLayout(this);
    Description = new QLabel(QString::fromStdString(Text), this);
    Description->setAlignment(Qt::AlignCenter);
    Description->setWordWrap(true);
    Token = new QLineEdit(this);
    number = new QSpinBox(this);
    // Both inputs exist in either form, but just one is visible, and Execute uses FForNumber to
    // choose the same one.
    Token->setVisible(!ForNumber);
    number->setVisible(ForNumber);
    layout->addWidget(Description);
    layout->addWidget(Token);
    layout->addWidget(number);
    layout->addLayout(Buttons(this, HelpContext, &OKBtn));
}

bool TGet_token_form::Execute() {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Input;
    request.Caption = "Request";
    request.Text = Description->text().toStdString();
    request.HelpCtx = FHelpContext;
    // Whatever the caller has put into the visible input before Execute is offered as the preset.
    request.Value = FForNumber ? std::to_string(number->value()) : Token->text().toStdString();
    return Run(this, request, [this](const std::string& value) {
        // Text that is not a number leaves the box at its current value, and a fraction is cut
        // off, so 12.7 becomes 12. The spin box then holds the result within its range.
        if (FForNumber)
            number->setValue(static_cast<int>(vcl::StrToFloatDef(value, number->value())));
        else
            Token->setText(QString::fromStdString(value));
    });
}

// ---- "Line Numbering" ------------------------------------------------------------------------------

TLine_numbering::TLine_numbering(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Line Numbering");
    setObjectName("Line_numbering");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QGridLayout(this);
    StartNumber = new QSpinBox(this);
    // The full int range replaces the spin box's default of 0 to 99, so large and negative start
    // numbers can be entered.
    StartNumber->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Increment = new QSpinBox(this);
    Increment->setRange(1, 10000);
    Increment->setValue(1);
    MinLength = new QSpinBox(this);
    MinLength->setRange(0, 9);
    NumberToken = new QLineEdit(this);
    RemoveNumbering = new QCheckBox("Remove Numbering", this);
    layout->addWidget(new QLabel("Start Number", this), 0, 0);
    layout->addWidget(StartNumber, 0, 1);
    layout->addWidget(new QLabel("Numbering Increment", this), 1, 0);
    layout->addWidget(Increment, 1, 1);
    layout->addWidget(new QLabel("Minimum number length (eg 3 = 001)", this), 2, 0);
    layout->addWidget(MinLength, 2, 1);
    layout->addWidget(new QLabel("Numbering Token", this), 3, 0);
    layout->addWidget(NumberToken, 3, 1);
    layout->addWidget(RemoveNumbering, 4, 0, 1, 2);
    layout->addLayout(Buttons(this, 0, &OKBtn), 5, 0, 1, 2);
    // OK is available only while there is a token. The signal comes with changes alone, so the
    // button is disabled by hand below for the empty field at the start.
    connect(NumberToken, &QLineEdit::textChanged, this,
            [this] { OKBtn->setEnabled(!NumberToken->text().isEmpty()); });
    connect(StartNumber, &QSpinBox::valueChanged, this, [this] { StartChanged(); });
    OKBtn->setEnabled(false);
}

// Proposes the length of the start number as the minimum length: 100 gives 3. A minus sign counts
// too, so -5 gives 2, and the ten digits of 1000000000 are held at 9 by the range of MinLength.
void TLine_numbering::StartChanged() {
    MinLength->setValue(static_cast<int>(std::to_string(StartNumber->value()).size()));
}

bool TLine_numbering::Execute() {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Input;
    request.Caption = "Line Numbering";
    request.Text = "Line Numbering";
    // The fields stand in the same order in which the scripted answer is read back below.
    request.Value = NumberToken->text().toStdString() + " " + std::to_string(StartNumber->value()) + " " +
                    std::to_string(Increment->value()) + " " + std::to_string(MinLength->value()) + " " +
                    (RemoveNumbering->isChecked() ? "1" : "0");
    return Run(this, request, [this](const std::string& value) {
        std::istringstream in(value);
        std::string token;
        int start = 0, inc = 1, width = 0, remove = 0;
        in >> token >> start >> inc >> width >> remove;
        NumberToken->setText(QString::fromStdString(token));
        StartNumber->setValue(start);
        Increment->setValue(inc);
        // Must come after StartNumber, whose change signal runs StartChanged and overwrites the
        // length. With "N 100 10 4 0" the start number first sets it to 3, and this line then
        // makes it 4.
        MinLength->setValue(width);
        RemoveNumbering->setChecked(remove != 0);
    });
}
