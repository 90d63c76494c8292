/*
 * Asks for the settings password or changes it, with one dialog that SetAsking switches between
 * the two modes. The password itself is not stored: GetFlashCode turns it into a short digest,
 * which is kept in an INI and compared as text. Asking goes through Ask and the dialog service, so
 * the answer may come without the real dialog; changing runs the dialog directly and ends in
 * OKButtonClick. AccessFile names the INI for both reading and writing, and the default digest
 * applies until one is stored there.
 */
#include "core/NewPassword.h"

#include "core/FileUtils.h"
#include "core/FormPosSize.h"
#include "core/NetUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <memory>

#ifndef CV_DEFAULT_ACCESS_DIGEST
// A build may define its own value. It has to be in the exact form GetFlashCode returns, because
// the two are compared as text.
#define CV_DEFAULT_ACCESS_DIGEST "KIR3-8SV6-8MEQ-PL8"
#endif

namespace {

constexpr const char* kSection = "Default Settings";
constexpr const char* kKey = "Access";
constexpr int kAskingHeight = 150;

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// One labelled row of a panel.
QLabel* AddRow(QVBoxLayout* layout, QWidget* panel, const char* caption, QLineEdit* edit) {
    // The buddy makes the "&" letter of the caption a shortcut into the field: "&Old password:" is
    // reached with Alt+O.
    auto* label = new QLabel(QString::fromUtf8(caption), panel);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return label;
}

// The cast gives null both with no application object and with a plain QCoreApplication, and Qt
// cannot create widgets in either case.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

vcl::TDialogRequest AskingRequest() {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Input;
    request.Caption = "Password";
    request.Text = "Enter Password:";
    return request;
}

// Runs a dialog in asking mode through the service; make gives the dialog when the real one is shown.
int32_t Ask(const std::function<TNewPassword&()>& make) {
    const vcl::TDialogAnswer answer = vcl::ShowDialogWith(AskingRequest(), [&](const vcl::TDialogRequest&) {
        vcl::TDialogAnswer real;
        if (!HasWidgets()) return real; // cancelled: nobody can type a password here
        // The dialog is obtained only here, so AskSettingsPassword builds none when the service
        // answers by itself.
        TNewPassword& dialog = make();
        dialog.SetAsking(true);
        real.ModalResult = dialog.exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
        real.Value = dialog.OldPassword->text().toStdString();
        return real;
    });
    // Three outcomes: mrCancel when the user gave up, mrOk for the right password, mrNo for a
    // wrong one. The check runs here, after the dialog has closed, so each call allows one
    // attempt.
    if (answer.ModalResult != vcl::mrOk) return vcl::mrCancel;
    return TNewPassword::checkpassword(answer.Value) ? vcl::mrOk : vcl::mrNo;
}

} // namespace

TNewPassword::TNewPassword(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("NewPassword"));
    setWindowTitle(QStringLiteral("Change Password"));
    FormPosSize1 = new TFormPosSize(this);
    auto* layout = new QVBoxLayout(this);

    pnlMain = new QWidget(this);
    auto* mainLayout = new QVBoxLayout(pnlMain);
    OldPassword = PasswordEdit(pnlMain, "OldPassword");
    Label1 = AddRow(mainLayout, pnlMain, "&Old password:", OldPassword);
    layout->addWidget(pnlMain);

    pnlNewPassword = new QWidget(this);
    auto* newLayout = new QVBoxLayout(pnlNewPassword);
    NewPassEdit = PasswordEdit(pnlNewPassword, "NewPassEdit");
    Label2 = AddRow(newLayout, pnlNewPassword, "&New password:", NewPassEdit);
    ConfirmPassword = PasswordEdit(pnlNewPassword, "ConfirmPassword");
    Label3 = AddRow(newLayout, pnlNewPassword, "Con&firm new password:", ConfirmPassword);
    layout->addWidget(pnlNewPassword);

    pnlBottom = new QWidget(this);
    auto* buttons = new QHBoxLayout(pnlBottom);
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"), pnlBottom);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), pnlBottom);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addWidget(pnlBottom);

    for (QLineEdit* edit : {OldPassword, NewPassEdit, ConfirmPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    // newPass is read at the click, not when connecting, so one connection serves both modes. In
    // asking mode the button only closes the dialog and Ask does the check.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        if (newPass)
            OKButtonClick();
        else
            done(vcl::mrOk);
    });
    // Comes last because it uses the panels, Label1 and, through UpdateOK, all three fields and
    // the OK button.
    SetAsking(false);
}

// Changing returns the dialog's own result, which OKButtonClick sets; asking returns that of Ask,
// where mrNo means a wrong password.
int32_t TNewPassword::ShowModalEnter(bool AsNewPassword) {
    SetAsking(!AsNewPassword);
    if (!AsNewPassword) return Ask([this]() -> TNewPassword& { return *this; });
    return exec();
}

void TNewPassword::SetAsking(bool asking) {
    // Set before UpdateOK runs below, which uses it to decide which fields must be filled.
    newPass = !asking;
    pnlNewPassword->setVisible(!asking);
    Label1->setText(asking ? QStringLiteral("Enter Password:") : QStringLiteral("&Old password:"));
    setWindowTitle(asking ? QStringLiteral("Password") : QStringLiteral("Change Password"));
    if (asking) {
        setFixedHeight(kAskingHeight);
    } else {
        // setFixedHeight pins both the minimum and the maximum, so both have to be released before
        // the taller panel fits again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    UpdateOK();
}

void TNewPassword::UpdateOK() {
    bool filled = !OldPassword->text().isEmpty();
    // The two new fields count only while changing; they are hidden when asking, and requiring
    // them would keep OK disabled.
    if (newPass) filled = filled && !NewPassEdit->text().isEmpty() && !ConfirmPassword->text().isEmpty();
    OKButton->setEnabled(filled);
}

void TNewPassword::OKButtonClick() {
    // Only a stored new digest ends with OK; every other end leaves the old password in force.
    const std::string newText = NewPassEdit->text().toStdString();
    // Compared as typed, so "Abc" and "abc" do not confirm each other although their digests are
    // equal.
    if (newText.empty() || newText != ConfirmPassword->text().toStdString()) {
        vcl::ShowMessage("Confirm password incorrect");
        done(vcl::mrNo);
        return;
    }
    if (!checkpassword(OldPassword->text().toStdString())) {
        vcl::ShowMessage("Old password incorrect");
        done(vcl::mrNo);
        return;
    }
    const std::string file = AccessFile();
    // Loads the whole INI and changes one key, so the other settings in the file are written back
    // with it.
    vcl::TMemIniFile ini(file);
    ini.WriteString(kSection, kKey, GetFlashCode(newText));
    // The new digest is so far only in memory. If either step fails, the local store is dropped
    // and the digest on disk still applies.
    if (!ICanWriteToThisFile(file) || !ini.UpdateFile()) {
        vcl::MessageDlg("The new password could not be saved: the file"
                        "\r" +
                            file + "\rcannot be written. The old password stays in force.",
                        vcl::mtWarning, {vcl::mbOK});
        done(vcl::mrNo);
        return;
    }
    done(vcl::mrOk);
}

// An empty text is refused before any digest is computed.
bool TNewPassword::checkpassword(const std::string& Text) {
    return !Text.empty() && GetFlashCode(Text) == StoredDigest();
}

// Lower case first, so case does not matter, then SHA-256 over the UTF-8 bytes. The hash is read
// as one large number, highest byte first, and its lowest 15 digits in base 36 are kept. Stored
// digests depend on every step, so changing one makes existing passwords fail.
std::string TNewPassword::GetFlashCode(const std::string& TextIn) {
    const QByteArray lower =
        QString::fromUtf8(TextIn.data(), static_cast<qsizetype>(TextIn.size())).toLower().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(lower, QCryptographicHash::Sha256);
    std::array<unsigned, 32> number{};
    for (int i = 0; i < 32; ++i)
        number[static_cast<size_t>(i)] = static_cast<unsigned char>(hash[i]);
    // Long division by 36, fifteen times: the remainders are the lowest digits.
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string digits(15, '0');
    // Filled from the right, since each division yields the lowest remaining digit: 75 gives
    // remainder 3 and quotient 2, so the text ends in "23".
    for (int d = 14; d >= 0; --d) {
        unsigned remainder = 0;
        for (unsigned& byte : number) {
            // The remainder is at most 35, so value is at most 35 * 256 + 255 = 9215, and 9215 /
            // 36 = 255 still fits the byte's place.
            const unsigned value = remainder * 256 + byte;
            byte = value / 36;
            remainder = value % 36;
        }
        digits[static_cast<size_t>(d)] = kDigits[remainder];
    }
    return digits.substr(0, 4) + "-" + digits.substr(4, 4) + "-" + digits.substr(8, 4) + "-" +
           digits.substr(12, 3);
}

std::string TNewPassword::AccessFile() {
    // Without a settings module, the INI in the program data folder is used instead.
    if (NetUtil != nullptr) return NetUtil->ProgramFileExeIni();
    return win::ResolvePath("Cutvane6.ini", win::ProgramDataDir() + "/");
}

// Reads the file at every check, so a password just changed applies at once. A missing file, a
// missing key and an empty value all lead to the default digest.
std::string TNewPassword::StoredDigest() {
    vcl::TMemIniFile ini(AccessFile());
    const std::string stored = ini.ReadString(kSection, kKey, "");
    return stored.empty() ? DefaultDigest() : stored;
}

std::string TNewPassword::DefaultDigest() {
    return CV_DEFAULT_ACCESS_DIGEST;
}

int32_t AskSettingsPassword(QWidget* owner) {
    // Declared outside the lambda because Ask uses the returned reference after the lambda has
    // ended; the dialog is freed when this function returns.
    std::unique_ptr<TNewPassword> dialog;
    return Ask([&]() -> TNewPassword& {
        dialog = std::make_unique<TNewPassword>(owner);
        return *dialog;
    });
}
