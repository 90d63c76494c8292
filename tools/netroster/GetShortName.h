// TGetShortName: the dialog that asks for the name of the user directory's shortcuts.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace netroster {

class TGetShortName : public QDialog {
public:
    explicit TGetShortName(QWidget* parent = nullptr);

    // Enter in the edit presses "OK".
    void Edit1KeyDown(int Key);

    QLineEdit* Edit1;
    QPushButton *OkButton, *CancelButton;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

} // namespace netroster
