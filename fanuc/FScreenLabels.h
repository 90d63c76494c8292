// The character screen's labels as QLabels on a panel: "Courier" 10 pt fixed pitch, and the block
// rectangles painted on the panel behind them.
#pragma once

#include <QColor>

#include <cstdint>
#include <span>

#include "fanuc/FScreenUnit.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QVector>

class QLabel;
class QWidget;

// The fixed-pitch face of every label field of the emulated controls.
QFont FanucScreenFont();

class TFScreenLabelSink : public QObject, public IFScreenSink {
public:
    // The panel is not owned; the labels are its children.
    explicit TFScreenLabelSink(QWidget& Panel);
    ~TFScreenLabelSink() override;

    void* NewLabel(const std::string& Text, int32_t Left, int32_t Top) override;
    void FreeLabel(void* Label) override;
    void SetLabelColors(void* Label, int32_t TextColor, int32_t BackColor) override;
    int32_t TextWidth(const std::string& Text) override;
    int32_t LabelHeight() override;
    void FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Color) override;
    void Repaint() override;
    void SetVisible(bool Visible) override;

    QWidget& Panel() const { return FPanel; }
    int LiveLabels() const { return FLabels.size(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct Fill {
        QRect Rect;
        int32_t Color;
    };
    QWidget& FPanel;
    QFont FFont;
    QVector<QLabel*> FLabels;
    QVector<Fill> FFills;
};

// A value box of the offset pages: 64 pixels wide, right-aligned, on the page colours.
QLabel* NewFanucValueBox(QWidget* Parent, int X, int Y);
// The colours of a page: its text on its paper; a selected field the other way round.
struct TFanucColours {
    QColor Ink = Qt::black;
    QColor Paper = QColor(0xE1, 0xE1, 0xE1);
};
// A field in normal colours (black on 0xE1E1E1 unless the page has its own) or inverted.
void SetFanucInverted(QLabel* Field, bool Inverted, const TFanucColours& Colours = {});
// A page and every label on it in the colours, the value box Selected inverted.
void PaintFanucPage(QWidget* Page, std::span<QLabel* const> Boxes, int32_t Selected,
                    const TFanucColours& Colours);
