// TToolPropForm: the properties of one user utility.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TToolPropForm : public QDialog {
public:
    explicit TToolPropForm(QWidget* Owner);

    QLineEdit* TitleEdit = nullptr;
    QLineEdit* ProgEdit = nullptr;
    QLineEdit* WorkEdit = nullptr;
    QLineEdit* ParamEdit = nullptr;
    QLineEdit* ExtentEdit = nullptr;
    QCheckBox* ShowCheck = nullptr;
    QPushButton* OKBtn = nullptr;

    // OK only while the title is not empty and the program file exists.
    void CheckFields();
    void ProgBrowseClick();
    void WorkBrowseClick();
};
