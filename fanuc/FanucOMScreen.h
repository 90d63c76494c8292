// TFanucScreenOM: the window of the emulated Fanuc 0M control ("Fanuc OM"): the 21i's display, pages,
// status line, timer and preset machinery in green on black, with the 0M's 33-key keypad (letters
// chosen by pressing a key again), its key-in line, program and block number readouts, its 46-key
// operator panel and delayed home keys. What it shares with the 21i (display, pages, keypad and
// operator key making, the shared key handlers) lives in its base TFanucScreen (Fanuc21Screen).
#pragma once

#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucOMTypes.h"

#include <QTimer>

namespace fanucom {
class TEditLine;
}

class TFanucOMControlPanel;
class TFanucOMInput;

class TFanucScreenOM : public TFanucScreen {
    Q_OBJECT
public:
    explicit TFanucScreenOM(QWidget* Owner);
    ~TFanucScreenOM() override;

    TFanucOMInput* FanucOMInput() const;
    TFanucOMControlPanel* FanucOMControlPanel() const;

    void Initialise() override;
    void MachineModeChanged(TMachineMode Mode) override;
    void SetMainDisplay(TMainType Page) override;
    void SetStatDisplay(TStatDisplay Request) override;
    // A keypad key (0-32) pressed.
    void HandleKeyDown(int32_t KeyNumber) override;
    void FormKeyDown(uint16_t& Key, char32_t Char) override;
    void ClearEditLine() override;
    std::string GetEditLine() const override;
    void Setcaret() override {}
    void OpButtMouseDown(TLedButton& Button, int32_t KeyNumber) override;
    // The operator's new override: shown and requested.
    void FeedNewPos(void* Sender, int32_t Percentage) override;
    // The override the machine reports: shown only.
    void ShowFeedOverride(int32_t Percentage);

    // The code a keypad key gives now (0: none), its letter cycling and number entry.
    int32_t GetButtonKey(TKeyRecValue& Key);
    // A keyboard key through the keypad: the first key that produces it decodes it; else the key.
    int32_t GetKeyDown(int32_t Key);
    // PRESET (true) or ORIGIN (false) of the flashing axis.
    void SetUWValue(bool Preset) { SetUVWValue(Preset); }
    // The program number of the first line after a program was opened.
    void SetProgNo();
    void EditorLineChange(void* Sender, const std::string& NNumber);
    void EditLineOnDelete(void* Sender);

    int32_t KeyIndex = 0;
    int32_t LastKeyPressed = 0;
    int32_t HomeKeyDelayMs = 300;
    fanucom::TEditLine* EditLineOM = nullptr;
    QLabel *BigO = nullptr, *BigN = nullptr, *SmallOffsetToolL = nullptr, *Panel2 = nullptr,
           *LabelCursor = nullptr, *LabelPage = nullptr;
    std::array<QToolButton*, fanucom::The_buttonsCount> KeyButtons{};
    std::vector<std::unique_ptr<TKeyRecValue>> Keys;
    QTimer HomeKeyDelay;

protected:
    void MenuAction(TModeType Menu, int32_t Tag) override;
    const char* const* SoftKeyCaptions(TModeType Menu) const override;
    // The 0M never highlights its soft-key labels.
    void HighLightSoftKey(int32_t, bool) override {}
    // The kept pages take the green-on-black colours once, when made.
    void PageCreated(QWidget* Page) override;

private:
    void BuildKeypadOM();
    void GenerateOpsPanelOM();
    void Recolour(QWidget* Root);
    // Edit and page keys of the 0M to the current page, in the codes the pages take.
    void SendToPage(int32_t Code, const std::string& Text);
    void TypeOM(char32_t Char);
    void ShowPosExtras();
    void ShowSmallOffsetTool();
    void KeyAction(int32_t Code, QWidget* Button, bool FromKeypad);

    int32_t FPendingHome = -1;
};
