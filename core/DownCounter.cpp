/*
 * Shows a dwell as a number counting down and reports when it has run out. The constructor lays
 * out and shows the window with its timer stopped; enabling loads the counter from the interval
 * and starts the timer. Each tick then lowers the counter, redraws it and, at zero or below, calls
 * the handler.
 */
#include "core/DownCounter.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/rtl/NumberText.h"

namespace {
// Both the timer's period and the amount taken off per tick; using one constant keeps the count in
// step with the clock.
constexpr uint32_t kTickMilliseconds = 100;
}

TDownCounter::TDownCounter(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("DownCounter"));
    setWindowTitle(QStringLiteral("DownCounter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TimeDisplay = new QFrame(this);
    TimeDisplay->setObjectName(QStringLiteral("TimeDisplay"));
    TimeDisplay->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* display = new QVBoxLayout(TimeDisplay);
    Label1 = new QLabel(QStringLiteral("Dwell"), TimeDisplay);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Count = new QLabel(QStringLiteral("0.0"), TimeDisplay);
    Count->setObjectName(QStringLiteral("Count"));
    Count->setAlignment(Qt::AlignCenter);
    QFont big = Count->font();
    big.setPointSize(big.pointSize() * 2);
    Count->setFont(big);
    display->addWidget(Label1);
    display->addWidget(Count);
    layout->addWidget(TimeDisplay);
    resize(120, 80);

    const QWidget* centreOn = owner != nullptr ? owner->window() : nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = centreOn != nullptr ? centreOn->frameGeometry()
                       : screen != nullptr ? screen->availableGeometry()
                                           : QRect();
    // With neither an owner nor a screen the rectangle is invalid and the position is left to the
    // window system.
    if (area.isValid()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }

    FInterval = 1000;
    show();
    FTickTimer = std::make_unique<vcl::TTimer>(this);
    FTickTimer->SetEnabled(false);
    FTickTimer->SetInterval(kTickMilliseconds);
    FTickTimer->OnTimer = [this](void* sender) { TickTimerTimer(sender); };
}

TDownCounter::~TDownCounter() {
    hide();
    FTickTimer->SetEnabled(false);
    FTickTimer.reset();
}

void TDownCounter::SetMeEnabled(bool Value) {
    FEnabled = Value;
    if (!Value) return;
    // Enabling again restarts from the full interval. A new interval set during a count takes
    // effect here, not in the running count.
    FCounterVal = FInterval;
    FTickTimer->SetEnabled(true);
    ShowCount();
}

void TDownCounter::TickTimerTimer(void*) {
    FCounterVal -= static_cast<int32_t>(kTickMilliseconds);
    ShowCount();
    // An interval of 250 goes 150, 50, -50, so the third tick fires; 1000 fires on the tenth.
    if (FCounterVal <= 0 && OnTimedOut) {
        // Stopped before the handler runs, so a handler that opens a dialog or takes long gets no
        // second call from a further tick.
        FTickTimer->SetEnabled(false);
        // The handler usually frees this window: it runs from a copy that outlives the window.
        const std::function<void(void*)> timedOut = OnTimedOut;
        // No member may be used after this call, since the window may be gone.
        timedOut(this);
    }
}

void TDownCounter::ShowCount() {
    Count->setText(QString::fromStdString(vcl::FormatFloat("0.0", FCounterVal / 1000.0)));
}
