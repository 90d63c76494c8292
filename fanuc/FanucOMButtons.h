// The 0M's key-in line fanucom::TEditLine (a label: "ADRS. ", "NUM. " or "NO.   " before the text, a flashing
// cursor) and its operator key fanucom::TLedButton with the 0M's 46-key panel table.
#pragma once

#include "fanuc/FanucButtons.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace fanucom {

class TEditLine : public QLabel {
    Q_OBJECT
public:
    static constexpr int32_t MaxLength = 12;
    explicit TEditLine(QWidget* Parent);
    ~TEditLine() override;

    // Ignored when longer than 12 characters; upper case.
    void SetCaption(const std::string& Text);
    const std::string& Caption() const { return FANCaption; }
    // True in number entry or with any text entered.
    bool GetAdrs() const { return FNumb || !FANCaption.empty(); }
    // Removes the last character; with RaiseEvent the delete event follows.
    void DelChar(bool RaiseEvent);
    bool GetFlashing() const;
    void SetFlashing(bool On);
    void SetNumberEntry(bool On);
    bool NumberEntry() const { return FNumb; }
    void OnFlash();

    std::string NoCursorText;
    bool CursorOn = false;
    std::function<void(void* Sender)> FOnDelChar;

private:
    void Redisplay();

    std::string FANCaption;
    bool FNumb = false;
    std::unique_ptr<QTimer> Flash;
};

// The address part (",", "/", ";", A-Z) and the number part ("#", "-", ".", 0-9) of a key-in text.
void GetAdrsNum(const std::string& Text, std::string& Address, std::string& Number);

// A key of the 0M operator panel: its LED lower and smaller than the 21i's, the jog keys' legend in
// a bold fixed face, the others in a small face.
class TLedButton : public ::TLedButton {
    Q_OBJECT
public:
    using ::TLedButton::TLedButton;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

inline constexpr int32_t NUMOFBUTTS = 45;
// Pictures: 0 cream, 1 blue, 2 red, 3 green.
extern const std::array<TButtType, NUMOFBUTTS + 1> ButtArray;
QImage OpsKeyPicture(int32_t Colour);

} // namespace fanucom
