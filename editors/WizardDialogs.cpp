/*
 * Builds two fixed-size Qt dialogs in code and turns what they hold into text. The header dialog
 * expects its setters first and then Initialise, which picks the unit button and fills the fields.
 * From there UnitGroupClick keeps FUnits, the unit labels and the billet texts in step, and
 * OKBtnClick passes the field texts to the wizard core and leaves the result in OutString for the
 * caller. The notice dialog has no message until SetCode composes one with Fill, and it reports
 * the button pressed only through its dialog result.
 */
#include "editors/WizardDialogs.h"

#include "core/GeneralUtils.h"
#include "core/HelpKey.h"
#include "editors/MillWiz.h"
#include "platform/app/Application.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Puts A in place of the first "%s" and B in place of the next. A pattern with a single
// placeholder ends the loop before B is used. The search restarts at the beginning for B, so A
// must not itself contain "%s".
std::string Fill(const char* Pattern, const std::string& A, const std::string& B = {}) {
    std::string out = Pattern;
    for (const std::string* value : {&A, &B}) {
        const std::size_t at = out.find("%s");
        if (at == std::string::npos) break;
        out.replace(at, 2, *value);
    }
    return out;
}

} // namespace

THeaderForm::THeaderForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Header Wizard");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("HelpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    Author = new QLineEdit(this);
    Description = new QLineEdit(this);
    DateTime = new QDateEdit(this);
    DateTime->setCalendarPopup(true);
    DateTime->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    fields->addWidget(new QLabel("Author:", this), 0, 0);
    fields->addWidget(Author, 0, 1);
    fields->addWidget(new QLabel("Date:", this), 1, 0);
    fields->addWidget(DateTime, 1, 1);
    fields->addWidget(new QLabel("Description:", this), 2, 0);
    fields->addWidget(Description, 2, 1);
    layout->addLayout(fields);

    auto* row = new QHBoxLayout;
    auto* units = new QGroupBox("Units", this);
    auto* unitsLayout = new QVBoxLayout(units);
    MetricButton = new QRadioButton("Metric", units);
    InchButton = new QRadioButton("Inch", units);
    unitsLayout->addWidget(MetricButton);
    unitsLayout->addWidget(InchButton);
    row->addWidget(units);
    auto* billet = new QGroupBox("Billet Definition", this);
    auto* billetLayout = new QGridLayout(billet);
    // Pointers to the member pointers let one loop create the three rows and still store the
    // widgets in their named members; the three arrays must keep the same axis order.
    QLineEdit** edits[3] = {&XBillet, &YBillet, &ZBillet};
    QLabel** labels[3] = {&mm1, &mm2, &mm3};
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit(billet);
        *labels[i] = new QLabel("mm", billet);
        billetLayout->addWidget(new QLabel(axes[i], billet), i, 0);
        billetLayout->addWidget(*edits[i], i, 1);
        billetLayout->addWidget(*labels[i], i, 2);
    }
    row->addWidget(billet, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    buttons->addStretch(1);
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // The signal is clicked, which Qt emits for the user's action but not for setChecked, so
    // selecting a button from code does not run the handler.
    connect(MetricButton, &QRadioButton::clicked, this, [this] { UnitGroupClick(); });
    connect(InchButton, &QRadioButton::clicked, this, [this] { UnitGroupClick(); });
    OutString.clear();
    // The size is fixed last because sizeHint depends on the widgets already in the layout.
    setFixedSize(sizeHint());
}

void THeaderForm::Initialise() {
    (FUnits == Inch ? InchButton : MetricButton)->setChecked(true);
    // Called by hand because setChecked above emits no clicked signal; without it the unit labels
    // and billet texts would not be filled.
    UnitGroupClick();
    Author->setText(QString::fromStdString(FAuthorName));
    DateTime->setDate(QDate::currentDate());
}

void THeaderForm::UnitGroupClick() {
    // The button state is the source and FUnits follows it. The billet texts are then rewritten
    // from FBilletSize, so whatever was typed in those edits is replaced when a unit button is
    // clicked.
    FUnits = InchButton->isChecked() ? Inch : Metric;
    for (QLabel* label : {mm1, mm2, mm3})
        label->setText(FUnits == Inch ? "inches" : "mm");
    XBillet->setText(QString::fromStdString(FloatToStrU(FBilletSize.X, FUnits)));
    YBillet->setText(QString::fromStdString(FloatToStrU(FBilletSize.Y, FUnits)));
    ZBillet->setText(QString::fromStdString(FloatToStrU(FBilletSize.Z, FUnits)));
}

void THeaderForm::OKBtnClick() {
    // The display format of the date edit follows the locale, while the header uses a fixed order
    // with the month written out, such as "19 December 2026".
    const std::string date =
        QLocale().toString(DateTime->date(), QStringLiteral("dd MMMM yyyy")).toStdString();
    OutString = TMillWizCore::HeaderText(Author->text().toStdString(), date, FMachineName,
                                         Description->text().toStdString(), InchButton->isChecked(),
                                         XBillet->text().toStdString(), YBillet->text().toStdString(),
                                         ZBillet->text().toStdString());
    // OutString is complete before the dialog closes, so a caller that sees the accepted result
    // can read it at once. After Cancel it keeps the value it had.
    accept();
}

void THeaderForm::HelpBtnClick() {
    PressHelpKey(*this);
}

void THeaderForm::keyPressEvent(QKeyEvent* event) {
    // Only the plain key is taken here and not passed on; F1 with a modifier goes to QDialog like
    // other keys.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        vcl::Application.HelpContext(HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

TWizNoSuportForm::TWizNoSuportForm(QWidget* owner) : QDialog(owner) {
    // setWindowFlags replaces the whole set of flags, so Qt::Dialog has to be named again.
    // CustomizeWindowHint turns off the default title bar hints, leaving just the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    LabelNS = new QLabel(this);
    LabelNS->setWordWrap(true);
    LabelNS->setMinimumWidth(320);
    layout->addWidget(LabelNS);
    auto* buttons = new QHBoxLayout;
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setDefault(true);
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setToolTip("Help");
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TWizNoSuportForm::SetCode(int32_t N, const std::string& Token_) {
    Number = N;
    Token = Token_;
    // One-digit codes get a leading zero, so 2 with token "G" gives "G02" and 20 gives "G20". The
    // lower bound keeps a zero from being put before a minus sign.
    const std::string code = Token + (N >= 0 && N < 10 ? "0" : "") + std::to_string(N);
    setWindowTitle(QString::fromStdString(code + " Not Supported"));
    LabelNS->setText(QString::fromStdString(Fill(Text1, Token, code) + "\n\n" + Fill(Text2, code)));
    // The message has just changed, so the size fixed for an earlier text has to be worked out
    // again.
    setFixedSize(sizeHint());
}
