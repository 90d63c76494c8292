// TPasswordForm: "Enter password ..." guarding the laser scanner's advanced options. The expected
// password is a setting kept as a one-way digest (SHA-256 of the upper-cased text, in hex) in the main
// INI's "Laser" section; the form compares the digest of what was typed, upper-cased.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordForm : public QDialog {
public:
    explicit TPasswordForm(QWidget* owner = nullptr);

    // The digest the typed text must match; the dialog's own ("Password Digest") unless a caller sets
    // another before showing.
    std::string expected;
    std::string pass; // what was typed
    bool done = false;

    QLabel* Label1 = nullptr;      // "Enter password:"
    QLineEdit* Password = nullptr; // shows "*" for every character
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The digest of a password as the settings keep it.
    static std::string Digest(const std::string& Text);
    // The two settings: the dialog's own and the scanner's advanced options.
    static std::string OwnDigest();
    static std::string AdvancedDigest();

    // Enter or "OK": OK when the typed text matches, else Cancel at once.
    void Check();
    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
