/*
 * Keeps the caption and gauge values in plain members and copies them to a Qt window when there is
 * one. Setters store first, then call Update, which passes on all the values together.
 */
#include "core/progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

struct Tprogress::TWindow {
    QWidget Window;
    QProgressBar* Bar = nullptr;
    TWindow() {
        Window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
        Window.resize(360, 60);
        auto* layout = new QVBoxLayout(&Window);
        Bar = new QProgressBar(&Window);
        layout->addWidget(Bar);
    }
};

void Tprogress::TGauge::SetMax(int32_t Value) {
    FMax = std::max<int32_t>(0, Value);
    // Lowering the maximum pulls the position along: at position 80, SetMax(50) leaves 50.
    FPosition = std::min(FPosition, FMax);
    if (FOwner) FOwner->Update();
}

void Tprogress::TGauge::SetPosition(int32_t Value) {
    FPosition = std::clamp<int32_t>(Value, 0, FMax);
    if (FOwner) FOwner->Update();
}

Tprogress::Tprogress() {
    Gauge.FOwner = this;
    // A QWidget needs a QApplication; under a plain QCoreApplication the cast gives null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        FWindow = std::make_unique<TWindow>();
    Update();
}

Tprogress::~Tprogress() = default;

void Tprogress::SetCaption(const std::string& Value) {
    FCaption = Value;
    Update();
}

void Tprogress::Show() {
    FVisible = true;
    if (FWindow) FWindow->Window.show();
}

void Tprogress::Update() {
    if (!FWindow) return;
    FWindow->Window.setWindowTitle(QString::fromStdString(FCaption));
    // Maximum goes first, since QProgressBar ignores a value outside its range.
    FWindow->Bar->setMaximum(Gauge.Max());
    FWindow->Bar->setValue(Gauge.Position());
}
