// TFile_warn: the list of essential files that are missing.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class TFile_warn : public QDialog {
public:
    explicit TFile_warn(QWidget* Owner);
    QPlainTextEdit* List = nullptr;
};
