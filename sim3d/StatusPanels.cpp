/*
 * Lays out a row of sunken labels addressed by their position in the width list, and keeps a fixed
 * panel's width in the label's own size limits, where FitText reads it back.
 */
#include "sim3d/StatusPanels.h"

#include <QFontMetrics>
#include <QHBoxLayout>

TStatusPanels::TStatusPanels(const std::vector<int>& widths, QWidget* parent) : QWidget(parent) {
    FLayout = new QHBoxLayout(this);
    FLayout->setContentsMargins(1, 1, 1, 1);
    FLayout->setSpacing(2);
    for (int w : widths) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (w >= 0) {
            label->setFixedWidth(w);
            FLayout->addWidget(label);
        } else {
            FLayout->addWidget(label, 1);
        }
        FPanels.push_back(label);
    }
    setFixedHeight(fontMetrics().height() + 8);
}

void TStatusPanels::SetText(int i, const QString& text) {
    FPanels[i]->setText(text);
}

void TStatusPanels::SetWidth(int i, int width) {
    FPanels[i]->setFixedWidth(width);
}

int TStatusPanels::TextWidth(int i) const {
    return FPanels[i]->fontMetrics().horizontalAdvance(FPanels[i]->text());
}

void TStatusPanels::FitText(int i, int margin) {
    const int need = TextWidth(i) + margin;
    // A stretching panel has no maximum (QWIDGETSIZE_MAX) and is left alone, as fixing it would
    // end its stretch. A panel 60 wide with a text of 70 and a margin of 8 goes to 78.
    if (FPanels[i]->maximumWidth() < QWIDGETSIZE_MAX && need > FPanels[i]->maximumWidth())
        FPanels[i]->setFixedWidth(need);
}
