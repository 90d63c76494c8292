/*
 * Drives the key-in line and paints the operator keys. The line keeps the bare text in FANCaption;
 * Redisplay combines it with a six-character prefix chosen by the entry state, and OnFlash shows
 * that stored result with and without the cursor on each timer tick. The keys draw their own
 * picture, LED and legend, and their table joins rows shared with another panel to rows of its
 * own.
 */
#include "fanuc/FanucOMButtons.h"

#include "fanuc/FScreenLabels.h"
#include "platform/rtl/Strings.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace {
constexpr int32_t FlashInterval = 500;
const char* const NumberPrefix = "NO.   ";
} // namespace

namespace fanucom {

// Characters are sorted by kind, not by position: "X-12.5" gives "X" and "-12.5", but "N10X5"
// gives "NX" and "105". Lower-case letters match neither test, so the text has to be upper case
// already, as SetCaption makes it.
void GetAdrsNum(const std::string& Text, std::string& Address, std::string& Number) {
    Address.clear();
    Number.clear();
    for (char c : Text) {
        if (c == ',' || c == '/' || c == ';' || (c >= 'A' && c <= 'Z')) Address += c;
        if (c == '#' || c == '-' || c == '.' || (c >= '0' && c <= '9')) Number += c;
    }
}

TEditLine::TEditLine(QWidget* Parent) : QLabel(Parent), Flash(std::make_unique<QTimer>()) {
    Flash->setInterval(FlashInterval);
    QObject::connect(Flash.get(), &QTimer::timeout, this, [this] { OnFlash(); });
    setGeometry(88, 225, 200, 14);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0x00, 0xFF, 0x00));
    setPalette(palette);
    QFont font = FanucScreenFont();
    font.setPointSize(10);
    font.setFixedPitch(true);
    setFont(font);
    SetCaption(std::string());
}

TEditLine::~TEditLine() = default;

void TEditLine::SetCaption(const std::string& Text) {
    if (static_cast<int32_t>(Text.size()) > MaxLength) return;
    // Stopping first makes Redisplay begin a new interval, so the cursor stays visible for a full
    // 500 ms after an accepted text. An empty text outside number entry leaves the timer stopped
    // and the cursor steady.
    SetFlashing(false);
    FANCaption = vcl::UpperCase(Text);
    CursorOn = true;
    Redisplay();
}

void TEditLine::Redisplay() {
    if (FNumb) {
        NoCursorText = NumberPrefix + FANCaption;
        SetFlashing(true);
    } else if (!GetAdrs()) {
        NoCursorText = "ADRS. " + FANCaption;
    } else {
        std::string address, number;
        GetAdrsNum(FANCaption, address, number);
        NoCursorText = "NUM.  " + address + std::string(10, ' ') + number;
        SetFlashing(true);
    }
    setText(QString::fromStdString(NoCursorText + (CursorOn ? "_" : "")));
}

void TEditLine::OnFlash() {
    CursorOn = !CursorOn;
    // A copy is changed, so the blanked prefix is back in the next phase; six blanks replace its
    // six characters to keep the text behind it in place.
    std::string shown = NoCursorText;
    // In number entry the prefix flashes with the cursor.
    if (FNumb && !CursorOn && shown.rfind(NumberPrefix, 0) == 0) shown.replace(0, 6, std::string(6, ' '));
    setText(QString::fromStdString(shown + (CursorOn ? "_" : "")));
}

// Going through SetCaption also restarts the flashing. The event follows the change and is raised
// even when there was nothing to remove.
void TEditLine::DelChar(bool RaiseEvent) {
    if (!FANCaption.empty()) {
        std::string text = FANCaption;
        text.pop_back();
        SetCaption(text);
    }
    if (RaiseEvent && FOnDelChar) FOnDelChar(this);
}

bool TEditLine::GetFlashing() const {
    return Flash->isActive();
}

void TEditLine::SetFlashing(bool On) {
    // A running timer is left alone, as starting it again would put off the next flash.
    if (On && !Flash->isActive()) Flash->start();
    if (!On) Flash->stop();
}

void TEditLine::SetNumberEntry(bool On) {
    if (FNumb == On) return;
    FNumb = On;
    Redisplay();
}

namespace {

// Rows 16-45; rows 0-15 are the 21i's (their picture 0 is the 0M's cream).
const TButtType OwnRows[] = {
    {340, 47, "+Z", "", 1, true, 1006},        {380, 47, "+Y", "", 1, true, 1040},
    {420, 47, "-4", "", 1, true, 1046},        {20, 87, "DRY", "RUN", 0, false, 999},
    {60, 87, "PRG", "TEST", 0, false, 999},    {100, 87, "AXIS", "INHIBT", 0, false, 999},
    {180, 87, "MEDH", "X1K", 0, false, 1037},  {220, 87, "HIGH", "", 0, false, 1038},
    {260, 87, "", "", 0, false, 999},          {340, 87, "+X", "", 1, true, 1004},
    {380, 87, "TRVRS", "", 0, false, 999},     {420, 87, "-X", "", 1, true, 1005},
    {20, 127, "", "", 0, false, 999},          {60, 127, "", "", 0, false, 999},
    {100, 127, "", "", 0, false, 999},         {180, 127, "SPDL", "DEC", 0, false, 1011},
    {220, 127, "SPDL", "100%", 0, false, 999}, {260, 127, "SPDL", "INC", 0, false, 1010},
    {340, 127, "+4", "", 1, true, 1045},       {380, 127, "-Y", "", 1, true, 1041},
    {420, 127, "-Z", "", 1, true, 1007},       {20, 167, "CYCLE", "START", 3, true, 1021},
    {60, 167, "CYCLE", "STOP", 2, true, 1022}, {100, 167, "CYCLE", "PAUSE", 0, false, 1023},
    {180, 167, "SPDL", "CW", 0, false, 1024},  {220, 167, "SPDL", "STOP", 2, true, 1013},
    {260, 167, "SPDL", "CCW", 0, false, 1025}, {340, 167, "CLNT", "ON", 0, false, 1015},
    {380, 167, "CLNT", "OFF", 2, true, 1016},  {420, 167, "CLNT", "AUTO", 0, false, 999},
};
constexpr size_t SharedRows = 16;
// 16 shared and 30 own rows fill the 46 places exactly; changing the number of rows without
// NUMOFBUTTS stops the build instead of leaving empty keys or copying past the end.
static_assert(SharedRows + std::size(OwnRows) == NUMOFBUTTS + 1);

} // namespace

const std::array<TButtType, NUMOFBUTTS + 1> ButtArray = [] {
    std::array<TButtType, NUMOFBUTTS + 1> rows{};
    // The leading "::" is needed, since the plain name would mean the array being initialised
    // here.
    std::copy_n(::ButtArray.begin(), SharedRows, rows.begin());
    std::copy(std::begin(OwnRows), std::end(OwnRows), rows.begin() + SharedRows);
    return rows;
}();

QImage OpsKeyPicture(int32_t Colour) {
    static const QColor faces[] = {QColor(0xE8, 0xE0, 0xC8), QColor(0x30, 0x50, 0xB0),
                                   QColor(0xC0, 0x20, 0x20), QColor(0x20, 0xA0, 0x40)};
    // A colour outside 0 to 3 falls back to cream instead of reading past the table.
    return OpsKeyFace(faces[Colour >= 0 && Colour <= 3 ? Colour : 0], QColor(0x2C, 0x2C, 0x2C), 3, 120);
}

void TLedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A pressed key shifts its picture, LED and legend together, one pixel right and down.
    const int d = isDown() ? 1 : 0;
    p.drawImage(d, d, Picture());
    const QColor led = LedOn() ? QColor(0xFF, 0x77, 0x77) : QColor(0x70, 0x00, 0x00);
    p.setPen(led);
    p.setBrush(led);
    p.drawEllipse(QRect(QPoint(d + 3, d + 4), QPoint(d + 12, d + 11)));
    const bool jog = Tag == 1004 || Tag == 1005 || Tag == 1006 || Tag == 1007 || Tag == 1040 || Tag == 1041;
    // "Courier" and "Small Fonts" of the panel are drawn with the Debian faces that stand in for them.
    QFont font(jog ? "Liberation Mono" : "Liberation Sans Narrow");
    font.setPointSize(jog ? 10 : 6);
    font.setBold(jog);
    p.setFont(font);
    p.setPen(FontColor());
    p.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(font);
    const int width = Picture().width();
    // Centres a text and turns its top y into the baseline drawText expects: 20 pixels of text on
    // a picture 40 wide start at 10.
    auto line = [&](const QString& text, int y) {
        const int x = d + qRound(width / 2.0 - metrics.horizontalAdvance(text) / 2.0);
        p.drawText(x, y + metrics.ascent() - (jog ? 2 : 0), text);
    };
    // A single legend starts at 16, a pair at 12 and 22, before the shift of a pressed key.
    const int y1 = d + (Text2().isEmpty() ? 16 : 12);
    line(Text1(), y1);
    if (!Text2().isEmpty()) line(Text2(), y1 + 10);
}

} // namespace fanucom
