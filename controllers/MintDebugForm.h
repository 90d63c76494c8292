// TMintDebug ("Mint I/O Debug"): a live view of a Mint controller's inputs, outputs, axis positions and
// analogue values with the two fail-safe cross-monitor checks, read every 100 ms from the driver's Mint
// control. A child window of the main window; closing it makes sure the controller program runs.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TBasicController;
namespace dev {
class IMintController;
}
namespace vcl {
class TTimer;
}

// One round lamp with its hint.
class TMintLamp : public QWidget {
public:
    explicit TMintLamp(QWidget* parent);
    void SetOn(bool On);
    bool On() const { return FOn; }
    QColor Colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool FOn = false;
};

class TMintDebug : public QWidget {
public:
    // Control: the driver's Mint control, not owned. Owner: the widget whose MDI area takes the window.
    TMintDebug(dev::IMintController* Control, QWidget* owner = nullptr);
    ~TMintDebug() override;

    static constexpr uint32_t ReadInterval = 100;

    dev::IMintController* FControl;
    std::array<float, 4> axpos{999.999f, 999.999f, 999.999f, 999.999f};
    int32_t Input0 = 0, Input1 = 0, Output0 = 0, Output1 = 0;
    float ad0 = 0, ad1 = 0, auxenc = 0;
    std::vector<TMintLamp*> i0Leds, i1Leds, o0Leds, o1Leds;
    bool StartFlashing = false;
    int32_t FlashCounter = 0;

    std::array<QLineEdit*, 4> AxisEdits{};
    QLineEdit *Input0Edit, *Input1Edit, *Output0Edit, *Output1Edit;
    QLineEdit *Analog0Edit, *Analog1Edit, *AuxEncoderEdit;
    QPushButton *StartButt, *FlashButt, *MintRunButt;
    QCheckBox *SpindleDisconnected, *GuardOpen, *EStopEnableRly, *EStopFeedback;
    QLabel *GuardResult, *EStopResult;
    QSlider* DtoAvalue;
    QComboBox* AxisCount;
    std::unique_ptr<vcl::TTimer> Timer;

    // The frame the window sits in (itself unless it became an MDI child).
    QWidget* Frame() const { return FFrame; }

    void TimerTimer();
    void StartButtClick();
    void Button1Click(); // "OK"
    void FlashButtClick();
    void MintRunButtClick();
    void CheckBoxClick(QCheckBox* Box);
    void DtoAvalueChange() {}
    void GetData();
    void ShowData();
    void CrossMonitorChecks();
    void SetOutput(int32_t Number);
    void ClearOutput(int32_t Number);
    void MintRun();
    void MintStop();

private:
    void CreateI0Leds(QWidget* i0, QWidget* i1, QWidget* o0, QWidget* o1);
    void DestroyIoLeds();
    QWidget* FFrame = nullptr;
};

// Opens the window over the driver's Mint control (control types 9 and 11); null for another driver.
// The window lives as long as the pointer.
std::shared_ptr<void> ShowMintDebug(TBasicController& Controller);
