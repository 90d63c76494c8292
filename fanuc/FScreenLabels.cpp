/*
 * Shows a character screen's labels as child QLabels of a panel and paints coloured blocks behind
 * them. The sink records each FillRect and asks for an update; its event filter draws the recorded
 * blocks when the panel's paint event arrives, until Repaint drops them. The free functions colour
 * value boxes and pages by palette, with ink and paper swapped for a selected field.
 */
#include "fanuc/FScreenLabels.h"

#include "platform/ui/Colors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QWidget>

QFont FanucScreenFont() {
    // "Courier" is not on every desktop; the metric-compatible fixed face stands in for it.
    QFont font("Liberation Mono");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

TFScreenLabelSink::TFScreenLabelSink(QWidget& Panel) : FPanel(Panel), FFont(FanucScreenFont()) {
    FPanel.installEventFilter(this);
}

TFScreenLabelSink::~TFScreenLabelSink() {
    FPanel.removeEventFilter(this);
    // Deleting a child takes it off the panel, so the panel does not delete it again; the panel
    // must still exist here.
    qDeleteAll(FLabels);
}

void* TFScreenLabelSink::NewLabel(const std::string& Text, int32_t Left, int32_t Top) {
    auto* label = new QLabel(QString::fromStdString(Text), &FPanel);
    label->setFont(FFont);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without this the Window colour set by SetLabelColors would not be painted.
    label->setAutoFillBackground(true);
    label->setContentsMargins(0, 0, 0, 0);
    label->setMargin(0);
    label->setGeometry(Left, Top, TextWidth(Text), LabelHeight());
    label->show();
    FLabels.push_back(label);
    return label;
}

void TFScreenLabelSink::FreeLabel(void* Label) {
    auto* label = static_cast<QLabel*>(Label);
    // Taken off the list first, or the destructor would delete it a second time.
    FLabels.removeOne(label);
    delete label;
}

void TFScreenLabelSink::SetLabelColors(void* Label, int32_t TextColor, int32_t BackColor) {
    auto* label = static_cast<QLabel*>(Label);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, vclui::ColorToQColor(TextColor));
    palette.setColor(QPalette::Window, vclui::ColorToQColor(BackColor));
    label->setPalette(palette);
}

int32_t TFScreenLabelSink::TextWidth(const std::string& Text) {
    return QFontMetrics(FFont).horizontalAdvance(QString::fromStdString(Text));
}

int32_t TFScreenLabelSink::LabelHeight() {
    return QFontMetrics(FFont).height();
}

void TFScreenLabelSink::FillRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Color) {
    // Right and Bottom are exclusive, but a QRect made from two points includes both: (2, 18, 50,
    // 34) becomes corners (2, 18) and (49, 33), 48 by 16 pixels.
    FFills.push_back(Fill{QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), Color});
    FPanel.update();
}

void TFScreenLabelSink::Repaint() {
    FFills.clear();
    FPanel.update();
}

void TFScreenLabelSink::SetVisible(bool Visible) {
    FPanel.setVisible(Visible);
}

bool TFScreenLabelSink::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == &FPanel && Event->type() == QEvent::Paint) {
        QPainter painter(&FPanel);
        painter.fillRect(FPanel.rect(), FPanel.palette().color(QPalette::Window));
        for (const Fill& f : FFills)
            painter.fillRect(f.Rect, vclui::ColorToQColor(f.Color));
        // True ends the handling here, so the panel's own paint code does not run; the labels get
        // their own paint events and appear on top.
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

QLabel* NewFanucValueBox(QWidget* Parent, int X, int Y) {
    auto* box = new QLabel(Parent);
    box->setFont(FanucScreenFont());
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setAutoFillBackground(true);
    box->setGeometry(X, Y, 64, QFontMetrics(box->font()).height());
    SetFanucInverted(box, false);
    return box;
}

void SetFanucInverted(QLabel* Field, bool Inverted, const TFanucColours& Colours) {
    const QColor paper = Colours.Paper, ink = Colours.Ink;
    QPalette palette = Field->palette();
    palette.setColor(QPalette::WindowText, Inverted ? paper : ink);
    palette.setColor(QPalette::Window, Inverted ? ink : paper);
    Field->setPalette(palette);
}

void PaintFanucPage(QWidget* Page, std::span<QLabel* const> Boxes, int32_t Selected,
                    const TFanucColours& Colours) {
    QPalette palette = Page->palette();
    palette.setColor(QPalette::Window, Colours.Paper);
    palette.setColor(QPalette::WindowText, Colours.Ink);
    Page->setPalette(palette);
    for (QLabel* label : Page->findChildren<QLabel*>())
        SetFanucInverted(label, false, Colours);
    // Runs after the loop over all labels, which would undo the inversion. A Selected outside the
    // boxes, such as -1, leaves every box normal.
    for (size_t i = 0; i < Boxes.size(); ++i)
        SetFanucInverted(Boxes[i], static_cast<int32_t>(i) == Selected, Colours);
}
