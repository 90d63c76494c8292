// TAppMultiExt: the choice between several utilities that open the same kind of file.
#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;
class TMenuConfig;

class TAppMultiExt : public QDialog {
public:
    TAppMultiExt(QWidget* Owner, const std::vector<TMenuConfig*>& Candidates);
    // The candidate chosen, or nullptr.
    TMenuConfig* Selected() const;

    QListWidget* AppList = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    std::vector<TMenuConfig*> candidates_;
};
