// TLedButton: a key of the emulated operator panel: its picture, an LED and two legend lines; and
// ButtArray, the places, legends, pictures and commands of the 21i panel's 44 keys.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>

class TLedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TLedButton(QWidget* Parent);

    // The picture drawn as the key; the key takes its size + 1.
    void Background(const QImage& Picture);
    // Repaints only when the state changes.
    void SetLedStatus(bool On);
    bool LedOn() const { return FLedOn; }
    void SetLegend(const QString& Text1, const QString& Text2);
    const QString& Text1() const { return Ftext1; }
    const QString& Text2() const { return Ftext2; }
    void SetFontCol(const QColor& Color) { FFontColor = Color; }
    const QColor& FontColor() const { return FFontColor; }
    const QImage& Picture() const { return FButtImage; }
    // The command number of the key (999 none).
    int32_t Tag = 999;

protected:
    void paintEvent(QPaintEvent* Event) override;
    // A key released away from itself still reports the release.
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QImage FButtImage;
    bool FLedOn = false;
    QString Ftext1, Ftext2;
    QColor FFontColor = Qt::black;
};

struct TButtType {
    int32_t Left, Top;
    const char* Text1;
    const char* Text2;
    int32_t Colour; // 0 brown, 1 white, 2 black key picture
    bool WhiteText;
    int32_t Command; // 999 none
};

inline constexpr int32_t NUMOFBUTTS = 43;
extern const std::array<TButtType, NUMOFBUTTS + 1> ButtArray;

// LED places (key numbers) of a panel; these are the 21i's.
struct TLedPlaces {
    int32_t AUTLED = 0, EDILED = 1, MDILED = 2, HOMELED = 3, JOGLED = 4, INCLED = 5, SINLED = 10, BLKLED = 11,
            INC1LED = 13, INC10LED = 14, INC100LED = 15, YPLED = 16, ZPLED = 17, INC1KLED = 21,
            INCHIGHLED = 22, XPLED = 26, STRTLED = 35, STOPLED = 36;
};

// The key pictures (36 x 36): 0 brown, 1 white, 2 black.
QImage OpsKeyPicture(int32_t Colour);
// A key picture of one face colour, shaded from top to bottom.
QImage OpsKeyFace(const QColor& Face, const QColor& Background, double Radius, int Shade);
// A keypad key without its legend (32 x 32, light grey on the keypad's dark grey).
QImage KeypadKeyBlank();
// The legend font of the keypad keys, bold, PixelSize high.
QFont KeypadLegendFont(int PixelSize);
