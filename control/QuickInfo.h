// TQuickInfo: the small "Processing . . ." window the control core shows while a pre-scan or a block
// search runs; its upper text blinks.
#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QTimer;

class TQuickInfo : public QWidget {
public:
    static constexpr int BlinkInterval = 500;

    TQuickInfo();

    void SetTexts(const std::string& Title, const std::string& Detail);
    QLabel* Text1 = nullptr;
    QLabel* Text2 = nullptr;
    QTimer* Blink = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
