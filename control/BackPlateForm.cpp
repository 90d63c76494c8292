/*
 * Shows three panels side by side, each with a green label for a fitted plate and a grey one for a
 * height that can be picked, and keeps one index as the choice. A press on a grey label reaches
 * eventFilter, which hands a one-based tag to OffPictureClick, and SetBackPlatePos then swaps the
 * visible labels. Until SetBackPlatePos first runs, both labels of each panel show and the
 * position reads -1, so it belongs before the dialog is shown.
 */
#include "control/BackPlateForm.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Left to right on screen: low, middle, high; the arrays run high, middle, low.
constexpr const char* kNames[3] = {"High", "Med", "Low"};
constexpr const char* kPanelNames[3] = {"HighPanel", "MidPanel", "LowPanel"};
} // namespace

TBackPlateDialog::TBackPlateDialog(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle("Confirm Backplate Position...");
    setObjectName("BackPlateDialog");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Counting down puts Low leftmost in the row, while the arrays keep index 0 for High.
    for (int i = 2; i >= 0; --i) {
        auto* panel = new QFrame(this);
        panel->setObjectName(kPanelNames[i]);
        panel->setFrameStyle(QFrame::Box | QFrame::Plain);
        panel->setLineWidth(2);
        auto* inner = new QVBoxLayout(panel);
        auto* on = new QLabel(QString("%1 (fitted)").arg(kNames[i]), panel);
        on->setObjectName(QString(kNames[i]) + "On");
        on->setAlignment(Qt::AlignCenter);
        on->setStyleSheet("background: #60c060; padding: 20px;");
        auto* off = new QLabel(kNames[i], panel);
        off->setObjectName(QString(kNames[i]) + "Off");
        off->setAlignment(Qt::AlignCenter);
        off->setStyleSheet("background: #c0c0c0; padding: 20px;");
        off->setProperty("Tag", i + 1);
        off->installEventFilter(this);
        off->setMouseTracking(true);
        inner->addWidget(on);
        inner->addWidget(off);
        Panels[i] = panel;
        OnPictures[i] = on;
        OffPictures[i] = off;
        row->addWidget(panel);
    }
    layout->addLayout(row);
    auto* warning = new QLabel("Never operate the spindle without a tool holder fitted.", this);
    warning->setStyleSheet("background: yellow;");
    layout->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The choice changes on the click itself and Cancel does not put it back, so the caller has to
    // look at the dialog result.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Position 1 shows MedOn and hides MedOff, and does the reverse for the other two.
void TBackPlateDialog::SetBackPlatePos(int32_t Position) {
    fBackPlatePos = Position;
    for (int i = 0; i < 3; ++i) {
        const bool chosen = i == Position;
        OnPictures[i]->setVisible(chosen);
        OffPictures[i]->setVisible(!chosen);
    }
}

void TBackPlateDialog::showATCPositions() {
    for (int i = 0; i < 3; ++i) {
        OnPictures[i]->setText(QString("%1 ATC (fitted)").arg(kNames[i]));
        OffPictures[i]->setText(QString("%1 ATC").arg(kNames[i]));
    }
}

void TBackPlateDialog::OffPictureClick(int32_t Tag) {
    SetBackPlatePos(Tag - 1);
}

// QLabel is itself a QFrame, so the style names the panel's object; a plain QFrame rule would draw
// the border round the labels too.
void TBackPlateDialog::Highlight(int32_t index) {
    for (int i = 0; i < 3; ++i)
        Panels[i]->setStyleSheet(i == index
                                     ? "QFrame#" + Panels[i]->objectName() + " { border: 2px solid white; }"
                                     : "QFrame#" + Panels[i]->objectName() + " { border: 2px solid black; }");
}

bool TBackPlateDialog::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 3; ++i) {
        if (watched != OffPictures[i]) continue;
        if (event->type() == QEvent::MouseButtonPress) OffPictureClick(i + 1);
        if (event->type() == QEvent::Enter) Highlight(i);
    }
    // The event still goes on to the label after it was used here.
    return QDialog::eventFilter(watched, event);
}
