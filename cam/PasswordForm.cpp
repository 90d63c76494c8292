/*
 * Asks for a password and accepts the dialog only when the digest of the typed text equals the
 * expected one. The constructor loads the dialog's own digest from the settings, and a caller may
 * replace it before running the form. The OK button and the Enter key both lead to the same check,
 * which ends the dialog either way.
 */
#include "cam/PasswordForm.h"

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"

#include <QCryptographicHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char* const Section = "Laser";

// Without settings, or with the key missing or empty, the digest of the default applies.
std::string StoredDigest(const char* Key, const char* DefaultPassword) {
    std::string stored;
    if (NetUtil != nullptr && NetUtil->MainIni) stored = NetUtil->MainIni->ReadString(Section, Key, "");
    return stored.empty() ? TPasswordForm::Digest(DefaultPassword) : stored;
}

} // namespace

TPasswordForm::TPasswordForm(QWidget* owner) : QDialog(owner) {
    setObjectName("PasswordForm");
    setWindowTitle("Enter password ...");
    setFixedSize(260, 110);
    Label1 = new QLabel("Enter password:", this);
    Label1->setGeometry(12, 10, 236, 18);
    Password = new QLineEdit(this);
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    Password->setGeometry(12, 30, 236, 24);
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(92, 70, 75, 26);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(173, 70, 75, 26);
    connect(OKButton, &QPushButton::clicked, this, [this] { Check(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Password->installEventFilter(this);
    // The dialog filters itself as well, to catch keys that reach it while the box lacks focus.
    installEventFilter(this);
    expected = OwnDigest();
}

// Upper-casing first makes the comparison ignore case. The hex digits come out in lower case, and
// a stored digest must be written the same way to match.
std::string TPasswordForm::Digest(const std::string& Text) {
    const QByteArray upper = QString::fromStdString(Text).toUpper().toUtf8();
    return QCryptographicHash::hash(upper, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string TPasswordForm::OwnDigest() {
    return StoredDigest("Password Digest", "JYXO");
}

std::string TPasswordForm::AdvancedDigest() {
    return StoredDigest("Advanced Digest", "WIRTL");
}

// Clears the previous attempt but keeps expected, so a digest set by the caller survives repeated
// runs.
int TPasswordForm::exec() {
    pass.clear();
    done = false;
    Password->clear();
    Password->setFocus();
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        // Centres on the owner's window: a frame at 100, 100 of 800 by 600 has its centre at 499,
        // 399, and taking off 129, 54 gives 370, 345.
        move(owner.center() - rect().center());
    }
    return QDialog::exec();
}

void TPasswordForm::Check() {
    // The box's own text: reading the keys one by one would turn digits and signs into other
    // characters.
    pass = Password->text().toStdString();
    // Empty input fails even if its digest were the expected one.
    done = !pass.empty() && Digest(pass) == expected;
    if (done)
        accept();
    else
        reject();
}

// Returning true stops the key here, so Escape does not close the dialog and Enter does not also
// press a button.
bool TPasswordForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Escape empties what was typed; the dialog stays.
            pass.clear();
            Password->clear();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Check();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
