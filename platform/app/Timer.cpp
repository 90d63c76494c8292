#include "platform/app/Timer.h"

#include "platform/app/Waits.h"

#include <QObject>
#include <QTimer>

namespace vcl {

struct TTimer::Impl {
    // Owned; handed to deleteLater when the timer dies inside its own handler, so the Qt timer is not
    // destroyed while it is still emitting.
    QTimer* timer = new QTimer;
    bool inHandler = false;
    // Cleared by the destructor; a handler that destroyed its timer must not touch it afterwards.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

TTimer::TTimer(void* sender) : sender_(sender != nullptr ? sender : this), impl_(std::make_unique<Impl>()) {
    QObject::connect(impl_->timer, &QTimer::timeout, impl_->timer, [this] {
        // A tick that falls due while the handler runs a nested event loop is dropped.
        if (impl_->inHandler || !OnTimer) return;
        std::shared_ptr<bool> alive = impl_->alive;
        std::function<void(void*)> handler = OnTimer;
        impl_->inHandler = true;
        handler(sender_);
        if (*alive) impl_->inHandler = false;
    });
    Update();
}

TTimer::~TTimer() {
    *impl_->alive = false;
    impl_->timer->stop();
    QObject::disconnect(impl_->timer, nullptr, nullptr, nullptr);
    if (impl_->inHandler)
        impl_->timer->deleteLater();
    else
        delete impl_->timer;
}

void TTimer::SetInterval(uint32_t milliseconds) {
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void TTimer::Update() {
    impl_->timer->stop();
    if (enabled_ && interval_ > 0) impl_->timer->start(static_cast<int>(ScaledInterval(interval_)));
}

} // namespace vcl
