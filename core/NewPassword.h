// TNewPassword: the settings-password dialog. It asks for the password (asking mode) or changes it
// (change mode); the password is kept only as a one-way digest in the INI beside the program.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TFormPosSize;

class TNewPassword : public QDialog {
public:
    explicit TNewPassword(QWidget* owner = nullptr);

    TFormPosSize* FormPosSize1;
    QWidget* pnlBottom;
    QPushButton* CancelButton; // "Cancel", modal result Cancel
    QPushButton* OKButton;     // "OK", the default button; enabled once the fields are filled
    QWidget* pnlNewPassword;
    QLabel* Label3; // "Con&firm new password:"
    QLineEdit* ConfirmPassword;
    QLabel* Label2; // "&New password:"
    QLineEdit* NewPassEdit;
    QWidget* pnlMain;
    QLabel* Label1; // "&Old password:", "Enter Password:" when asking
    QLineEdit* OldPassword;
    bool newPass = true; // changes the password rather than asking for it

    // Asking (false): mrOk for the right password, mrNo for a wrong one, mrCancel when cancelled. The
    // question goes through the dialog service (an input query captioned "Password" with the prompt
    // "Enter Password:"), so a responder may answer it with the typed text.
    // Changing (true): mrOk when the new digest was stored; mrNo when nothing changed (a mismatch, a
    // wrong old password, or a settings file that cannot be written, each said in a message);
    // mrCancel when cancelled.
    int32_t ShowModalEnter(bool AsNewPassword);

    // True when Text is not empty and its digest equals the stored one.
    static bool checkpassword(const std::string& Text);
    // The digest of a password: SHA-256 of the lower-cased UTF-8 text, read as a big-endian number,
    // its lowest 15 base-36 digits (0-9, A-Z) grouped 4-4-4-3 with hyphens ("XXXX-XXXX-XXXX-XXX").
    static std::string GetFlashCode(const std::string& TextIn);

    // The INI beside the program that holds the digest ("Default Settings" "Access").
    static std::string AccessFile();
    // The stored digest, or the build's default when the key is missing.
    static std::string StoredDigest();
    // The digest a missing "Access" key stands for (a setting of the build).
    static std::string DefaultDigest();

    // OK in change mode: the three steps, each failure said in a message; closes the dialog.
    void OKButtonClick();
    // Asking mode (the password row alone, 150 high, captioned "Password") or change mode.
    void SetAsking(bool asking);

private:
    void UpdateOK();
};

// The asking mode as the control core uses it: the dialog object is made only when the dialog service
// leaves the question to the real window. Results as ShowModalEnter(false).
int32_t AskSettingsPassword(QWidget* owner = nullptr);
