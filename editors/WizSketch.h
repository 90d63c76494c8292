// The block wizard's sketch: a 180 x 160 picture of the chosen code with the dimensions of its words
// drawn over it, labels in black and the word being edited in yellow. The pictures are drawn here in
// code; the dimension tables below go with them.
#pragma once

#include "editors/MillWiz.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <array>
#include <functional>

struct TWizLine {
    int SX = 0, SY = 0, EX = 0, EY = 0;
    bool Empty() const { return SX == 0 && SY == 0 && EX == 0 && EY == 0; }
};
struct TWizLines {
    TWizLine L1, L2;
};

// The dimension tables, by code ordinal; the cycles (G73 to G84) share the G73 entry.
namespace WizSketchTables {
extern const std::array<TWizLine, 6> XLines, YLines, ZLines; // G00, G28, G01, G02, G03, G73
extern const std::array<TWizLine, 2> ILines, JLines;         // G02, G03
extern const std::array<TWizLine, 3> RLines;                 // G02, G03, G73
extern const TWizLine QLine, ILLine;
extern const TWizLines G02Lines, G03Lines;
extern const std::array<TWizLine, 3> X1Lines, Y1Lines;     // G51, G50, G68
extern const std::array<TWizLines, 3> Z1Lines;             // G51, G50, G68
extern const std::array<QPoint, 14> XText, YText, ZText;   // G00 .. G84
extern const std::array<QPoint, 4> X1Text, Y1Text, Z1Text; // G51 .. G69
extern const std::array<QPoint, 2> IText, JText;           // G02, G03
extern const std::array<QPoint, 3> RText;                  // G02, G03, G73
extern const QPoint PText, QText, AText, InitialText;
} // namespace WizSketchTables

class TWizSketch {
public:
    TWizSketch();

    static constexpr int Width = 180, Height = 160;
    static const QColor Black, Yellow;

    QImage Image;   // what the wizard shows
    QImage LineBmp; // the clean picture every redraw starts from

    // Loads the picture of the code (a G code by its ordinal, or gcMCode with the M code).
    void SetupBmp(TGCode G, TMCode M);
    // The sketch in black: labels and the lines of the chosen arc tab.
    void DrawLines(bool RadiusTab);
    // The dimension of the focused word ('X', 'Y', 'Z', 'P', 'Q', 'R', 'I', 'J'; others have none)
    // in yellow over the black sketch.
    void EditEnter(char Word, bool RadiusTab);
    // The chosen return level of a cycle in yellow: G99 the R point, else the initial level.
    void GroupReturnClick(bool G99, bool RadiusTab);

    void DrawLine(const TWizLine& Line, const QColor& Colour, bool Arrows);
    void DrawStockLine(const TWizLines& Lines, const QColor& Colour);
    void DrawText(const QPoint& At, const char* Text, const QColor& Colour);
    void DrawAArc(const QColor& Colour);

    // The pictures themselves: the 18 of G00 to G42, the 6 of G94 to G69 and the 16 M codes.
    static QImage GPicture(int Index);
    static QImage GAPicture(int Index);
    static QImage MPicture(int Index);

    TGCode GCode() const { return FGCode; }
    TMCode MCode() const { return FMCode; }

    // Called after every change of Image (the wizard repaints its label).
    std::function<void()> OnChange;

private:
    void Changed();
    TGCode FGCode = gcNone;
    TMCode FMCode = mcNone;
};
