/*
 * Builds a small frameless window that stays on top, with two stacked labels of which the upper
 * one blinks. The constructor only prepares the timer; showing the window centres it on the
 * primary screen and starts the blinking, and hiding it stops the timer. The texts can be changed
 * whether or not the window is on show.
 */
#include "control/QuickInfo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TQuickInfo::TQuickInfo() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("QuickInfo"));
    setWindowTitle(QStringLiteral("Processing . . ."));
    auto* layout = new QVBoxLayout(this);
    Text1 = new QLabel(QStringLiteral("Pre-parsing"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAlignment(Qt::AlignCenter);
    QFont bold = Text1->font();
    bold.setBold(true);
    Text1->setFont(bold);
    Text1->setStyleSheet(QStringLiteral("background: #FFFFE0; padding: 8px;"));
    Text2 = new QLabel(QStringLiteral("Press ESC to stop"), this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setStyleSheet(QStringLiteral("background: #FF0000; color: white; padding: 4px;"));
    layout->addWidget(Text1);
    layout->addWidget(Text2);
    resize(260, 90);
    Blink = new QTimer(this);
    Blink->setInterval(BlinkInterval);
    // The upper text keeps its place while hidden, so the window does not jump.
    QSizePolicy keep = Text1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Text1->setSizePolicy(keep);
    // One toggle per 500 ms tick, so a full on and off cycle takes a second.
    connect(Blink, &QTimer::timeout, this, [this] { Text1->setVisible(!Text1->isVisible()); });
}

void TQuickInfo::SetTexts(const std::string& Title, const std::string& Detail) {
    Text1->setText(QString::fromStdString(Title));
    Text2->setText(QString::fromStdString(Detail));
}

void TQuickInfo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // The last hide may have come while the text was blinked off, so a new show begins with it
    // visible.
    Text1->show();
    Blink->start();
}

void TQuickInfo::hideEvent(QHideEvent* event) {
    Blink->stop();
    QWidget::hideEvent(event);
}
