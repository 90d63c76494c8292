// Tprogress: the small "Setting Up Machine" window with its one progress bar, Gauge. Plain C++ to its
// callers; the window exists only where there is a window system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Tprogress {
public:
    // The bar: bounds, position and a step of one.
    class TGauge {
    public:
        int32_t Max() const { return FMax; }
        int32_t Position() const { return FPosition; }
        void SetMax(int32_t Value);
        void SetPosition(int32_t Value);
        void StepIt() { SetPosition(FPosition + 1); }

    private:
        friend class Tprogress;
        Tprogress* FOwner = nullptr;
        int32_t FMax = 100, FPosition = 0;
    };

    Tprogress();
    ~Tprogress();
    Tprogress(const Tprogress&) = delete;
    Tprogress& operator=(const Tprogress&) = delete;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // Shown without waiting.
    void Show();
    bool Visible() const { return FVisible; }

    TGauge Gauge;

private:
    void Update();
    struct TWindow;
    std::unique_ptr<TWindow> FWindow;
    std::string FCaption = "Setting Up Machine";
    bool FVisible = false;
};
