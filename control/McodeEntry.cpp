/*
 * Gets one M code number from the operator. AskManualMCode runs the dialog modally; "Do It" has
 * DoItClick turn the text into mcode and then closes the dialog as accepted. A result of -1 stands
 * for no code, whether the dialog was cancelled or the entry was empty or not a number.
 */
#include "control/McodeEntry.h"

#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMcodeManual::TMcodeManual(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Enter an M code");
    auto* layout = new QVBoxLayout(this);
    McodeText = new QLineEdit(this);
    McodeText->setMaxLength(3);
    McodeText->setToolTip("Enter the M code you wish to execute here");
    // textEdited comes only from the user's editing, so the setText below does not call this
    // again. setText moves the caret to the end, hence it is put back.
    connect(McodeText, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int caret = McodeText->cursorPosition();
        McodeText->setText(text.toUpper());
        McodeText->setCursorPosition(caret);
    });
    layout->addWidget(McodeText);
    auto* buttons = new QHBoxLayout;
    DoIt = new QPushButton("Do It", this);
    DoIt->setToolTip("This will execute your M code");
    DoIt->setDefault(true);
    Cancel = new QPushButton("Cancel", this);
    buttons->addWidget(DoIt);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(DoIt, &QPushButton::clicked, this, [this] {
        DoItClick();
        accept();
    });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the edit presses "Do It" (the default button).
}

void TMcodeManual::DoItClick() {
    // Cleared first, so that a refused entry cannot leave an older code standing.
    mcode = -1;
    const std::string entry = vcl::Trim(McodeText->text().toStdString());
    // An empty entry is no M code at all: running M0 for it would stop the spindle unasked.
    if (entry.empty()) return;
    const std::string cleaned = StrToValidNumber(entry);
    int32_t value = 0;
    if (!vcl::TryStrToInt(cleaned, value)) {
        vcl::MessageDlg("'" + cleaned + "' is not a valid whole number", vcl::mtError, {vcl::mbOK});
        return;
    }
    mcode = value;
}

int32_t AskManualMCode(QWidget* Parent) {
    TMcodeManual dialog(Parent);
    if (dialog.exec() != QDialog::Accepted) return -1;
    return dialog.mcode;
}
