// TAboutBox: the product, its version and the maker's web address, which opens in the browser.
#pragma once

#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* Owner);
    // The caption and version text, set whenever the box becomes active.
    void FormActivate();
    // Opens the web address through the desktop.
    void LWebSiteClick();

    QLabel* Version_x = nullptr;
    QLabel* LWebSite = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
