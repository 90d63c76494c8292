/*
 * Lays out a borderless window as a raised title bar above an empty frame, without margins or
 * spacing, so the two parts meet edge to edge.
 */
#include "core/Expanded.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TExpanded::TExpanded(QWidget* owner) : QWidget(owner, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Expanded"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QLabel(QStringLiteral("Expanded Code"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Code = new QFrame(this);
    Code->setObjectName(QStringLiteral("Code"));
    layout->addWidget(Panel1);
    // The stretch of 1 gives the frame the spare height; the title keeps its own.
    layout->addWidget(Code, 1);
}
