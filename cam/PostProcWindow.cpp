/*
 * The window registers itself as the post-processor's view when built and withdraws when
 * destroyed; in between, the post-processor drives it through the view calls. The post-processor
 * must outlive it, because the destructor still reads FPost.
 */
#include "cam/PostProcWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

TPostProcWindow::TPostProcWindow(TPostProc& Post, QWidget* Owner)
    : QWidget(Owner, Qt::Tool), FPost(Post), FOwner(Owner), FStatusLabel(new QLabel(this)) {
    setWindowTitle("Post Processor");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Posting:", this));
    QFont bold = FStatusLabel->font();
    bold.setBold(true);
    FStatusLabel->setFont(bold);
    FStatusLabel->setMinimumWidth(120);
    layout->addWidget(FStatusLabel);
    FPost.FView = this;
}

TPostProcWindow::~TPostProcWindow() {
    // Another window may have taken over as view; its pointer must stay.
    if (FPost.FView == this) FPost.FView = nullptr;
}

void TPostProcWindow::ShowView() {
    // Sizing comes first because the centring below uses rect().
    adjustSize();
    const QRect area = FOwner
                           ? FOwner->frameGeometry()
                           : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                               : QRect(0, 0, width(), height()));
    // Centre (500,400) with a 200x100 window: minus (99,49) puts the corner at (401,351).
    move(area.center() - rect().center());
    show();
}

void TPostProcWindow::HideView() {
    hide();
}

void TPostProcWindow::SetStatus(const std::string& text) {
    FStatusLabel->setText(QString::fromStdString(text));
}
