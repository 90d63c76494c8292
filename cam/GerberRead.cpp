/*
 * Turns the text of Gerber and drill files into lists of apertures, operations and holes in
 * millimetres, and builds the outline polygon of an aperture for a given tool diameter. Gerber
 * text is cut into single commands, and each command then changes the reader's settings, adds an
 * aperture or macro, or appends an operation that starts as a copy of the current one. Drill text
 * goes line by line through a header check and then a tool and hole reader. Bad numbers are thrown
 * deep in the parsing and caught in the two parse loops, and the public read calls then put the
 * earlier data back. A drill file that does not state its units, zeros or format takes them from
 * the reader's Gerber settings, so the Gerber file has to be read first.
 */
#include "cam/GerberRead.h"

#include "cam/ArcInterpolator.h"
#include "cam/PolygonUtils.h"
#include "core/GeneralUtils.h"
#include "core/StringUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>

using gls::TAffineVector;
using gls::TAffineVectorList;
using gls::TGLMultiPolygon;

namespace {

// A number of the file that does not convert, or is out of range; ends the read with its reason.
struct EGerberError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Token serves the message alone: the error shows the whole word, not the single character that
// failed.
int32_t DigitOf(char c, const std::string& token) {
    if (c < '0' || c > '9') throw EGerberError("'" + token + "' is not a valid number");
    return c - '0';
}

// The word that starts at the first occurrence of Letter, or "" when there is none.
std::string WordOf(char Letter, const std::string& Text) {
    const size_t at = Text.find(Letter);
    if (at == std::string::npos) return {};
    int32_t pos = static_cast<int32_t>(at);
    return FindTokenAtPos(std::string(1, Letter), Text, pos);
}

// Points are stored as floats, so the double arithmetic of the callers is rounded at this step.
gls::TAffineVector V(double x, double y, double z = 0) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The arc is collected in a list of its own and then copied over, so the points already in To stay
// whatever ArcInterp does with its output list. That lets two arcs be chained into one outline.
void AppendArc(TAffineVectorList& To, const TAffineVector& From, const TAffineVector& ToP,
               const TAffineVector& Centre, float NormalZ, double Step) {
    TAffineVectorList pts;
    ArcInterp(From, ToP, Centre, V(0, 0, NormalZ), Step, &pts);
    for (int i = 0; i < pts.Count(); ++i)
        To.Add(pts[i]);
}

// Exists turns false both for a path that is not a regular file and for one that cannot be read.
// The error_code form of the check keeps a bad path from throwing. An empty but readable file
// still counts as existing and is turned down later by the parser.
std::string FileText(const std::string& FileName, bool& Exists) {
    std::error_code ec;
    Exists = std::filesystem::is_regular_file(FileName, ec);
    std::string text;
    if (Exists && !vcl::ReadTextFile(FileName, text)) Exists = false;
    return text;
}

} // namespace

// ---- TOperation ------------------------------------------------------------------------------------

void TOperation::CopyFrom(const TOperation& Source) {
    // Everything modal passes to the new operation, so a command has to state just what changes.
    // Operates is not among the copied fields; the caller sets it for each command.
    ActiveApertureID = Source.ActiveApertureID;
    ActiveGCode = Source.ActiveGCode;
    ActiveDCode = Source.ActiveDCode;
    ActiveMCode = Source.ActiveMCode;
    Xpos = Source.Xpos;
    Ypos = Source.Ypos;
    ZPos = Source.ZPos;
    IPos = Source.IPos;
    JPos = Source.JPos;
    LevelClear = Source.LevelClear;
    SingleQuadrant = Source.SingleQuadrant;
    // The start of the new move is the end of the source's move, hence Source.Xpos and not
    // Source.LastX. With a source that went from X 4 to X 10, the copy holds Xpos 10 and LastX 10;
    // a following X 25 then gives a move from 10 to 25.
    LastX = Source.Xpos;
    LastY = Source.Ypos;
    LastZ = Source.ZPos;
}

// A one-line dump of the state; SingleQuadrant and Operates are not part of it.
std::string TOperation::OpAsString() const {
    using vcl::FloatToStr;
    return "Ap:" + std::to_string(ActiveApertureID) + " G:" + std::to_string(ActiveGCode) +
           " D:" + std::to_string(ActiveDCode) + " M:" + std::to_string(ActiveMCode) +
           " X:" + FloatToStr(Xpos) + " Y:" + FloatToStr(Ypos) + " Z:" + FloatToStr(ZPos) +
           " I:" + FloatToStr(IPos) + " J:" + FloatToStr(JPos) + " LastX:" + FloatToStr(LastX) +
           " LastY:" + FloatToStr(LastY) + " LastZ:" + FloatToStr(LastZ) +
           (LevelClear ? " Level Clear Polarity" : " Level Dark Polarity");
}

// ---- TApertureData ---------------------------------------------------------------------------------

bool TApertureData::UpdateShape(std::string* Error) {
    // Macro shapes are kept for two tool diameters, the current one in MultiPoly and the one
    // before in FOther. Asking for diameters 0, 2, 0 builds twice: the third call swaps the shape
    // for 0 back in. A third diameter swaps first and then overwrites the older of the two, so the
    // shape used last survives in FOther. Whatever changes the macro's primitives must also clear
    // FBuilt, or the old shape is returned.
    if (ApType == apMacro) {
        if (MultiPoly && FBuilt && FBuiltFor == ToolDiameter) return true;
        if (MultiPoly && FBuilt) {
            std::swap(MultiPoly, FOther);
            std::swap(FBuiltFor, FOtherFor);
            if (MultiPoly && FBuiltFor == ToolDiameter) return true;
        }
        if (!MultiPoly) MultiPoly = std::make_unique<TGLMultiPolygon>();
        MultiPoly->Clear();
        BuildMacroShape();
        FBuilt = true;
        FBuiltFor = ToolDiameter;
        return true;
    }
    // The other shapes are rebuilt on every call. The polygon is emptied first, so each early
    // return below leaves an empty shape and not the previous one.
    if (!MultiPoly) MultiPoly = std::make_unique<TGLMultiPolygon>();
    MultiPoly->Clear();
    if (Dimensions.empty()) return true;
    const double T = ToolDiameter;
    // The outline grows by half the tool diameter on each side, and a negative ToolDiameter
    // shrinks it. A circle of 2 has a half width of 1.25 with a tool of 0.5, and of 0.75 with
    // -0.5.
    double hx = Dimensions[0] / 2 + T / 2;
    double hy = hx;
    // The number of values after the first, which tells the hole variants apart below. The empty
    // case has returned already, so the unsigned subtraction cannot wrap.
    const size_t n = Dimensions.size() - 1;
    if (hx <= 0 && ApType != apPolygon) return true; // shrunk away by a clear offset
    std::vector<gls::TGLContour> contours(1);
    TAffineVectorList& outer = contours[0].Nodes;

    // The hole shrinks by as much as the outline grows: a hole of 1.0 has radius 0.3 with a tool
    // of 0.4, and is left out with a tool of 1.0. DrillDiam keeps the diameter as given, whatever
    // the tool and even when the hole contour is dropped.
    auto roundHole = [&](double diam) {
        DrillDiam = diam;
        const double r = diam / 2 - T / 2;
        if (r <= 0.001) return;
        TAffineVectorList a, b;
        ArcInterp(V(r, 0), V(-r, 0), V(0, 0), V(0, 0, -1), RESOLUTION, &a);
        ArcInterp(V(-r, 0), V(r, 0), V(0, 0), V(0, 0, -1), RESOLUTION, &b);
        gls::TGLContour hole;
        // The two halves run from r to -r and back with the same normal as the outer contour. Read
        // backwards, a goes from -r to r and b from r to -r, so they still join into one loop,
        // wound opposite to the outline.
        for (int i = a.Count() - 1; i >= 0; --i)
            hole.Nodes.Add(a[i]);
        for (int i = b.Count() - 1; i >= 0; --i)
            hole.Nodes.Add(b[i]);
        contours.push_back(std::move(hole));
    };
    // DrillDiam becomes the shorter side, the largest round tool that fits the hole. The corners
    // run counter-clockwise, against the clockwise rectangle outline, and the first is repeated to
    // close the loop.
    auto rectHole = [&](double dx, double dy) {
        DrillDiam = std::min(dx, dy);
        const double a = dx / 2 - T / 2, b = dy / 2 - T / 2;
        if (a <= 0.001 || b <= 0.001) return;
        gls::TGLContour hole;
        for (const auto& p : {V(a, b), V(-a, b), V(-a, -b), V(a, -b), V(a, b)})
            hole.Nodes.Add(p);
        contours.push_back(std::move(hole));
    };

    switch (ApType) {
    case apCircle: {
        DrillDiam = 0;
        // For a circle with a radius below RESOLUTION the step is cut down to the radius, so that
        // the step is not longer than the shape it divides.
        const double step = hx < RESOLUTION ? hx : RESOLUTION;
        AppendArc(outer, V(hx, 0), V(-hx, 0), V(0, 0), -1, step);
        AppendArc(outer, V(-hx, 0), V(hx, 0), V(0, 0), -1, step);
        // One extra value is the diameter of a round hole, two are the sides of a rectangular one.
        // The rectangle and obround cases use the same scheme, one place further on.
        if (n == 1)
            roundHole(Dimensions[1]);
        else if (n >= 2)
            rectHole(Dimensions[1], Dimensions[2]);
        break;
    }
    case apRectangle:
        DrillDiam = 0;
        // With a single value hy keeps the value of hx and the shape is a square. A height of its
        // own can shrink to nothing while the width is still positive, so it needs its own test.
        if (n > 0) hy = Dimensions[1] / 2 + T / 2;
        if (hy <= 0) return true;
        for (const auto& p : {V(hx, hy), V(hx, -hy), V(-hx, -hy), V(-hx, hy), V(hx, hy)})
            outer.Add(p);
        if (n == 2)
            roundHole(Dimensions[2]);
        else if (n >= 3)
            rectHole(Dimensions[2], Dimensions[3]);
        break;
    case apObround: {
        // The one case that returns false. The text goes to Error when the caller passed one, and
        // the polygon has been emptied by then.
        if (Dimensions.size() < 2) {
            if (Error)
                *Error =
                    "Obround definition error\rThere must be more than one dimension specified for Obround";
            return false;
        }
        hy = Dimensions[1] / 2 + T / 2;
        if (hy <= 0) return true;
        // The shape is two half circles of radius R with their centres L from the origin, and the
        // straight sides come from joining the ends of the arcs. A 6 by 2 obround without tool
        // offset has hx 3 and hy 1, so L is 2 and R is 1: the right cap runs from (2,1) to (2,-1),
        // the left from (-2,-1) to (-2,1), and the last point returns to (2,1). Equal sides take
        // the other branch with L 0 and give a circle.
        if (hx > hy) {
            const double L = hx - hy, R = hy;
            AppendArc(outer, V(L, R), V(L, -R), V(L, 0), -1, RESOLUTION);
            AppendArc(outer, V(-L, -R), V(-L, R), V(-L, 0), -1, RESOLUTION);
            outer.Add(V(L, R));
        } else {
            const double L = hy - hx, R = hx;
            AppendArc(outer, V(-R, L), V(R, L), V(0, L), -1, RESOLUTION);
            AppendArc(outer, V(R, -L), V(-R, -L), V(0, -L), -1, RESOLUTION);
            outer.Add(V(-R, L));
        }
        if (n == 2)
            roundHole(Dimensions[2]);
        else if (n >= 3)
            rectHole(Dimensions[2], Dimensions[3]);
        break;
    }
    case apMacro:
        break;
    case apPolygon: {
        DrillDiam = 0;
        // The polygon checks its own radius, which is why the early test for hx passes it by.
        // Without a second value there is no number of sides, and the shape stays empty.
        const double radius = Dimensions[0] / 2 + T / 2;
        if (radius <= 0 || n < 1) return true;
        TAffineVectorList pts;
        GetPolyGonPoints(radius, static_cast<int32_t>(std::lround(Dimensions[1])), &pts);
        // The rotation turns the first vertex counter-clockwise from +X.
        const double rot = n >= 2 ? Dimensions[2] * std::numbers::pi / 180 : 0;
        // A plain rotation about the origin: at 90 degrees c is 0 and s is 1, so (r,0) goes to
        // (0,r). The points are added last to first, which reverses the winding that
        // GetPolyGonPoints delivers.
        const double c = std::cos(rot), s = std::sin(rot);
        for (int i = pts.Count() - 1; i >= 0; --i)
            outer.Add(V(pts[i].X * c - pts[i].Y * s, pts[i].X * s + pts[i].Y * c));
        break;
    }
    }
    // The contours go in as a whole once the shape is complete. As they are replaced directly, the
    // polygon has to be told afterwards that its structure changed.
    MultiPoly->Contours = std::move(contours);
    MultiPoly->StructureChanged();
    return true;
}

// ---- TGerberReader: reading ------------------------------------------------------------------------

TGerberReader::TGerberReader() = default;

// Without a handler the message is dropped, and the caller learns of the failure from the return
// value alone.
void TGerberReader::ErrorMessage(const std::string& Message, const std::string& Details) {
    if (OnErrorNotify) OnErrorNotify(this, Message, Details);
}

// A linear search in file order, so with a repeated number the earlier definition wins. The
// pointer belongs to Apertures and goes stale when that list is cleared or replaced by another
// read; null means that the number is not defined.
TApertureData* TGerberReader::GetAperture(int32_t ApertureNumber) const {
    for (const auto& a : Apertures)
        if (a->ID == ApertureNumber) return a.get();
    return nullptr;
}

void TGerberReader::ClearGerberData() {
    OperationList.clear();
    Apertures.clear();
    Macros.clear();
}

void TGerberReader::ClearDrillData() {
    DrillList.clear();
}

// A file that cannot be read returns false without a message and before any stored data is
// touched.
bool TGerberReader::ReadFile(const std::string& FileName) {
    bool exists = false;
    const std::string text = FileText(FileName, exists);
    if (!exists) return false;
    return ReadText(text);
}

bool TGerberReader::ReadDrillFile(const std::string& FileName) {
    bool exists = false;
    const std::string text = FileText(FileName, exists);
    if (!exists) return false;
    return ReadDrillText(text);
}

// Succeeds when the number of commands is within the limit, all of them parse and at least one
// aperture was defined. Zeros, AbsoluteMode, NumberFormats and FUnits are saved but not reset, so
// a file without %FS or %MO is read with the settings left by the one before.
bool TGerberReader::ReadText(const std::string& Text) {
    // Everything the read changes is put aside, and put back when the file turns out to be unusable.
    auto oldFile = std::move(FileStrings);
    auto oldCommands = std::move(GerberStrings);
    auto oldComments = std::move(Comments);
    auto oldApertures = std::move(Apertures);
    auto oldMacros = std::move(Macros);
    auto oldOperations = std::move(OperationList);
    const TZeros oldZeros = Zeros;
    const bool oldAbsolute = AbsoluteMode;
    const std::string oldSeq = SequenceNumber, oldG = GCode;
    TNumberFormats oldFormats[3] = {NumberFormats[0], NumberFormats[1], NumberFormats[2]};
    const TUnits oldUnits = FUnits;
    FileStrings.clear();
    GerberStrings.clear();
    Comments.clear();
    Apertures.clear();
    Macros.clear();
    // This counts over one file and has to restart here, since the limit on macro primitives is
    // checked against the sum.
    FMacroPrimitives = 0;
    OperationList.clear();

    // The extents are marked stale before parsing and stay so after a failed read, even though the
    // old operations come back.
    ExtentsOK = false;
    FileStrings = vcl::SplitLines(Text);
    GerberStrings = SplitStringList(FileStrings);
    // SplitStringList stops soon after it passes MaxCommands, so a result above the limit means
    // that the text was not split to its end and must not be parsed.
    bool ok = GerberStrings.size() <= MaxCommands;
    if (!ok)
        ErrorMessage("The file is too large: ", "more than " + std::to_string(MaxCommands) + " commands");
    // The order matters: an oversized list is not parsed at all, and the aperture test looks at
    // what parsing has just added. A file without apertures fails with no message from here.
    ok = ok && ParseStrings() && !Apertures.empty();
    if (!ok) {
        FileStrings = std::move(oldFile);
        GerberStrings = std::move(oldCommands);
        Comments = std::move(oldComments);
        Apertures = std::move(oldApertures);
        Macros = std::move(oldMacros);
        OperationList = std::move(oldOperations);
        Zeros = oldZeros;
        AbsoluteMode = oldAbsolute;
        SequenceNumber = oldSeq;
        GCode = oldG;
        for (int i = 0; i < 3; ++i)
            NumberFormats[i] = oldFormats[i];
        FUnits = oldUnits;
    }
    return ok;
}

// Cuts the lines into single commands, each parameter statement wrapped in its own pair of percent
// signs. "%FSLAX23Y23*MOMM*%" becomes "%FSLAX23Y23*%" and "%MOMM*%", while "G01*X10Y20D01*"
// becomes "G01*" and "X10Y20D01*". ParseGerber relies on this: a '%' in a command tells it that
// the command is not an operation.
std::vector<std::string> TGerberReader::SplitStringList(const std::vector<std::string>& Lines) {
    std::vector<std::string> out;
    bool inBlock = false; // between the '%' that opens a parameter block and the one that closes it
    // An aperture macro stays one command, its statements and line breaks within.
    bool inMacro = false;
    std::string macro;
    for (const std::string& line : Lines) {
        if (out.size() > MaxCommands) break;
        // A block may run over several lines. Its later lines start with the '%' they lack in the
        // file, so their statements look like those of the first line.
        std::string cmd = inBlock && !inMacro ? "%" : "";
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (inMacro) {
                macro += c;
                if (c == '%') {
                    inMacro = inBlock = false;
                    out.push_back(std::move(macro));
                    macro.clear();
                }
                continue;
            }
            cmd += c;
            // From here on characters are gathered up to the next '%', because the '*' inside a
            // macro parts its statements and must not end the command.
            if (inBlock && cmd == "%AM") {
                inMacro = true;
                macro = std::move(cmd);
                cmd.clear();
                continue;
            }
            if (c == '%') {
                inBlock = !inBlock;
                if (!inBlock && cmd.size() > 1 && cmd[cmd.size() - 2] == '*') {
                    // the closing '%' of a block whose statement already went out
                    cmd.clear();
                }
                continue;
            }
            if (c != '*') continue;
            // The limit is tested within the line as well, as a whole file may stand on a single
            // line.
            if (out.size() > MaxCommands) break;
            if (inBlock) {
                // Each statement of a parameter block becomes a command of its own.
                if (i + 1 < line.size() && line[i + 1] == '%') {
                    ++i;
                    inBlock = false;
                    cmd += '%';
                    out.push_back(std::move(cmd));
                    cmd.clear();
                } else {
                    cmd += '%';
                    out.push_back(std::move(cmd));
                    cmd = "%";
                }
            } else {
                out.push_back(std::move(cmd));
                cmd.clear();
            }
        }
        // Text left at the end of a line without a '*' still counts as a command, so outside a
        // macro a command does not carry over to the next line. A lone '%' or blanks are dropped.
        if (!cmd.empty() && cmd != "%" && vcl::Trim(cmd) != "") {
            if (inBlock) cmd += '%';
            out.push_back(std::move(cmd));
        }
    }
    // A macro still open at the end of the text gets its closing '%' and is handed on like a
    // finished one.
    if (inMacro) out.push_back(macro + '%');
    return out;
}

// LineNo is a member and counts commands, not lines of the file; the message adds 1 to it.
// Catching std::exception covers EGerberError and the errors of the number conversions, so none
// leaves the reader.
bool TGerberReader::ParseStrings() {
    try {
        for (LineNo = 0; LineNo < static_cast<int32_t>(GerberStrings.size()); ++LineNo)
            if (!ParseGerber(GerberStrings[static_cast<size_t>(LineNo)])) return false;
    } catch (const std::exception& e) {
        ErrorMessage(std::string("Invalid number in command ") + std::to_string(LineNo + 1) + ": ", e.what());
        return false;
    }
    return true;
}

// The copy from CurrentOperation is what makes the modal state run through the list. The list
// holds owning pointers, so the returned address stays good while the list grows.
TOperation* TGerberReader::NewOperation() {
    if (OperationList.size() >= MaxOperations)
        throw EGerberError("more than " + std::to_string(MaxOperations) + " operations");
    auto op = std::make_unique<TOperation>();
    if (const TOperation* cur = CurrentOperation()) op->CopyFrom(*cur);
    OperationList.push_back(std::move(op));
    return OperationList.back().get();
}

// The order of the tests counts. Macros come first, since their body is free text that a later
// search could match, and G04 comes before the operations, or a comment such as "G04 X10 BOARD*"
// would be read as a move to X10. A parameter command that matches no test is skipped and returns
// true.
bool TGerberReader::ParseGerber(const std::string& Command) {
    const std::string s = vcl::UpperCase(Command);
    if (s.starts_with("%AM")) return ReadMacro(s);
    if (s.find("%FS") != std::string::npos) return ReadFormatData(s);
    if (s.find("%MO") != std::string::npos) {
        FUnits = s.find("IN") != std::string::npos ? TUnits::Inch : TUnits::Metric;
        return true;
    }
    if (const size_t g = s.find("G04"); g != std::string::npos) {
        // Just the G04 itself is cut out, so "G04 Top*" is kept as "TOP*", in upper case and with
        // its '*'.
        Comments.push_back(vcl::Trim(s.substr(0, g) + s.substr(g + 3)));
        return true;
    }
    if (s.find("%AD") != std::string::npos) return ReadAperture(s);
    const bool lpc = s.find("%LPC*%") != std::string::npos;
    if (lpc || s.find("%LPD*%") != std::string::npos) {
        // A polarity change gets an entry of its own that does not operate. Later operations
        // inherit LevelClear by copying, so it holds until the next polarity command.
        TOperation* op = NewOperation();
        op->LevelClear = lpc;
        op->ActiveDCode = -1;
        op->Operates = false;
    }
    if (s.find('%') == std::string::npos) {
        TOperation* op = NewOperation();
        ParseOperation(*op, s);
    }
    return true;
}

// Expects a text that contains "%FS", as the search result is used unchecked. For "%FSLAX23Y23*%"
// p starts on L, moves to A, finds neither N nor G, and then reads X and Y as two digits before
// and three after the point. Through all of this p rests on the last character used, and the next
// is looked up at p + 1.
bool TGerberReader::ReadFormatData(const std::string& Text) {
    const size_t len = Text.size();
    size_t p = Text.find("%FS") + 3;
    auto fail = [&] {
        ErrorMessage("Invalid format string: " + Text, "Should be of the format: %FSLAX23Y23*%");
        return false;
    };
    if (p >= len) return fail();
    Zeros = Text[p] == 'T' ? ZTrailing : zLeading;
    if (p + 1 >= len) return fail();
    ++p;
    AbsoluteMode = Text[p] != 'I';
    // Reads a word that may be absent: the value is then cleared and p stays where it is. It fails
    // only when the text ends at p.
    auto optional = [&](char letter, std::string& into) {
        if (p + 1 >= len) return false;
        into.clear();
        if (Text[p + 1] == letter) {
            ++p;
            int32_t pos = static_cast<int32_t>(p);
            into = FindTokenAtPos(std::string(1, letter), Text, pos);
            // FindTokenAtPos leaves pos behind the word, so one less is the word's last character.
            // The max keeps p from moving backwards.
            p = static_cast<size_t>(std::max(pos - 1, static_cast<int32_t>(p)));
        }
        return true;
    };
    if (!optional('N', SequenceNumber) || !optional('G', GCode)) return fail();
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; ++a) {
        if (p + 1 >= len) break;
        // An axis that is not named, or whose word is not exactly two digits, keeps the format it
        // had.
        if (Text[p + 1] != axes[a]) continue;
        ++p;
        int32_t pos = static_cast<int32_t>(p);
        const std::string digits = PrepStrToInt(FindTokenAtPos(std::string(1, axes[a]), Text, pos));
        p = static_cast<size_t>(std::max(pos - 1, static_cast<int32_t>(p)));
        if (digits.size() == 2 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
            std::isdigit(static_cast<unsigned char>(digits[1]))) {
            NumberFormats[a].Before = digits[0] - '0';
            NumberFormats[a].After = digits[1] - '0';
        }
    }
    return true;
}

// For "%ADD10C,1.5X0.5*%" R is "D10C,1.5X0.5*%", the number is 10, the name is C, and the sizes
// are 1.5 and 0.5. Cutting off "%AD" first keeps its own D from being taken for the number's. A
// definition without a D is passed over as a success.
bool TGerberReader::ReadAperture(const std::string& Text) {
    const std::string R = Text.substr(Text.find("%AD") + 3);
    const size_t d = R.find('D');
    if (d == std::string::npos) return true;
    if (Apertures.size() >= MaxApertures) {
        ErrorMessage("Too many apertures: ", Text);
        return false;
    }
    auto ap = std::make_unique<TApertureData>();
    int32_t pos = static_cast<int32_t>(d);
    const std::string idToken = FindTokenAtPos("D", R, pos);
    ap->ID = GetIntValue(idToken);
    // The template name runs from after the D number up to the first ',' or '*'.
    size_t nameStart = d + 1;
    while (nameStart < R.size() &&
           (std::isdigit(static_cast<unsigned char>(R[nameStart])) || R[nameStart] == '-'))
        ++nameStart;
    const size_t nameEnd = R.find_first_of(",*%", nameStart);
    const std::string name =
        R.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
    // Any name but the four standard ones has to be a macro that was read before this point, so a
    // macro must be defined ahead of its first use.
    if (name != "C" && name != "R" && name != "O" && name != "P") {
        if (!Macros.contains(name)) {
            ErrorMessage("Unsupported aperture macro: " + name, Text);
            return false;
        }
        // A macro's parameters follow the ',' and are parted by 'X'; they are plain numbers in the
        // file's units, which the macro's primitives convert where they are lengths.
        std::vector<double> parameters;
        if (nameEnd != std::string::npos && R[nameEnd] == ',') {
            std::string list = R.substr(nameEnd + 1);
            list = list.substr(0, list.find_first_of("*%"));
            // The loop also runs when start equals the length, so a trailing 'X' gives an empty
            // last value: "1X" is rejected and not taken as one parameter. The min turns a search
            // without result into the end of the list.
            for (size_t start = 0; start <= list.size() && parameters.size() < 10'000;) {
                const size_t x = std::min(list.find('X', start), list.size());
                const std::string tok = vcl::Trim(list.substr(start, x - start));
                char* end = nullptr;
                const double v = std::strtod(tok.c_str(), &end);
                if (tok.empty() || end != tok.c_str() + tok.size() || !std::isfinite(v)) {
                    ErrorMessage("Invalid aperture size: ", Text);
                    return false;
                }
                parameters.push_back(v);
                start = x + 1;
            }
        }
        ap->ApType = apMacro;
        if (!InstantiateMacro(name, parameters, ap->MacroPrimitives)) return false;
        // Each aperture holds its own copy of the primitives, so many apertures of one large macro
        // add up. Hence the limit on the sum over the file, besides the one on the number of
        // apertures.
        FMacroPrimitives += ap->MacroPrimitives.size();
        if (FMacroPrimitives > MaxMacroPrimitivesPerFile) {
            ErrorMessage("The file is too large: ", "more than " + std::to_string(MaxMacroPrimitivesPerFile) +
                                                        " aperture macro primitives");
            return false;
        }
        Apertures.push_back(std::move(ap));
        return true;
    }
    ap->ApType = name == "C" ? apCircle : name == "R" ? apRectangle : name == "O" ? apObround : apPolygon;
    // The word after a shape letter still holds the ',' of the definition, which has to go before
    // the conversion. Lengths are converted with the file's units.
    auto number = [&](std::string token) {
        token.erase(std::remove(token.begin(), token.end(), ','), token.end());
        return StrToFloatU(StrToValidNumber(token), FUnits);
    };
    // For the number of sides and the rotation of a polygon, which are not lengths and must not be
    // scaled in an inch file.
    auto plain = [&](std::string token) { return vcl::StrToFloat(StrToValidNumber(token)); };
    pos = static_cast<int32_t>(nameStart);
    const std::string shapeToken = FindTokenAtPos(name, R, pos);
    ap->Dimensions.push_back(number(shapeToken));
    size_t x = R.find('X', nameStart);
    while (x != std::string::npos && ap->Dimensions.size() < 8) {
        int32_t xp = static_cast<int32_t>(x);
        const std::string tok = FindTokenAtPos("X", R, xp);
        ap->Dimensions.push_back(ap->ApType == apPolygon ? plain(tok) : number(tok));
        x = R.find('X', x + 1);
    }
    for (double& v : ap->Dimensions) {
        if (!std::isfinite(v)) {
            ErrorMessage("Invalid aperture size: ", Text);
            return false;
        }
        // A size of zero, as in "C,0", becomes 0.001, so that the aperture keeps an outline.
        if (v < 0.00001) v = 0.001;
    }
    // Only the first value of a polygon is a length, so the size limit does not apply to its sides
    // and angle.
    const size_t sizes = ap->ApType == apPolygon ? 1 : ap->Dimensions.size();
    for (size_t i = 0; i < sizes; ++i)
        if (ap->Dimensions[i] > MaxApertureSize) {
            ErrorMessage("Aperture too large: ", Text);
            return false;
        }
    if (ap->ApType == apPolygon) {
        const double sides = ap->Dimensions.size() > 1 ? ap->Dimensions[1] : 0;
        // UpdateShape rounds the number of sides, and 2.5 rounds to 3, so this lower bound admits
        // exactly what becomes at least a triangle. A missing number counts as 0 and is rejected.
        if (sides < 2.5 || sides > MaxPolygonSides + 0.5) {
            ErrorMessage("Invalid polygon aperture: ",
                         Text + " (3 to " + std::to_string(MaxPolygonSides) + " sides)");
            return false;
        }
    }
    Apertures.push_back(std::move(ap));
    return true;
}

// Op arrives as a copy of the operation before it, so a word that is absent keeps its earlier
// value: after "X10Y20D01*", a command "X30*" still has Y 20 and D code 1.
void TGerberReader::ParseOperation(TOperation& Op, const std::string& Text) {
    const std::string dTok = WordOf('D', Text);
    if (!dTok.empty()) {
        const int32_t v = GetIntValue(dTok);
        // Numbers from 10 up select an aperture and set the D code to -1, so the selection does
        // not repeat the last draw or flash. 1 to 9 are operation codes, and 0 changes nothing.
        if (v > 9) {
            Op.ActiveApertureID = v;
            Op.ActiveDCode = -1;
        } else if (v >= 1) {
            Op.ActiveDCode = v;
        }
    }
    if (const std::string g = WordOf('G', Text); !g.empty()) {
        const int32_t v = GetIntValue(g);
        if (v > 0) Op.ActiveGCode = v;
        if (v == 74) Op.SingleQuadrant = true;
        if (v == 75) Op.SingleQuadrant = false;
    }
    bool coordinate = false;
    double* axes[3] = {&Op.Xpos, &Op.Ypos, &Op.ZPos};
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; ++a) {
        const std::string tok = WordOf(letters[a], Text);
        if (tok.empty()) continue;
        coordinate = true;
        const double v = GetRealValue(tok, a);
        *axes[a] = AbsoluteMode ? v : *axes[a] + v;
        // Checked on the sum and not just on the word, because incremental steps that are each
        // within range can add up to a position beyond it.
        if (std::abs(*axes[a]) > MaxCoordinate)
            throw EGerberError("coordinate '" + tok + "' is out of range");
    }
    if (const std::string i = WordOf('I', Text); !i.empty()) Op.IPos = GetRealValue(i, 0);
    if (const std::string j = WordOf('J', Text); !j.empty()) Op.JPos = GetRealValue(j, 1);
    if (const std::string m = WordOf('M', Text); !m.empty()) Op.ActiveMCode = GetIntValue(m);
    // Only a command with a D code or a coordinate moves or flashes; G01* or G75* alone only sets a mode.
    Op.Operates = !dTok.empty() || coordinate;
}

double TGerberReader::GetRealValue(const std::string& Token, int32_t Axis) const {
    return ReadCoordinate(Token, NumberFormats[std::clamp(Axis, 0, 2)], Zeros, FUnits);
}

// Places the decimal point by counting digits, from the right for zLeading and from the left
// otherwise. In a 2.3 format "12345" is 12.345 either way, but "150" is 0.15 when counted from the
// right and 15 when counted from the left. The sign is taken off first, so that it is not counted
// as a digit.
double TGerberReader::ReadCoordinate(const std::string& Token, const TNumberFormats& f, TZeros Zeros,
                                     TUnits Units) {
    std::string s = StrToValidNumber(Token);
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    double whole = 0, fraction = 0;
    if (Zeros == zLeading) {
        int32_t n = f.After;
        size_t i = s.size();
        // The last digit has the weight 10 to the power -After, and each one before it ten times
        // more. A short word may end inside the fraction: "50" in a 2.3 format is 0.05.
        while (i > 0 && n > 0) {
            --i;
            fraction += DigitOf(s[i], Token) / std::pow(10.0, n);
            --n;
        }
        while (i > 0) {
            --i;
            const int32_t digit = DigitOf(s[i], Token);
            whole += n == 0 ? digit : digit * std::pow(10.0, n);
            ++n;
            // Zeros in front may go on at will, but another digit beyond 30 places ends the read
            // before the power can grow without bound.
            if (n > 30 && digit != 0) throw EGerberError("'" + Token + "' is out of range");
        }
    } else {
        // n is lowered before use, so the first digit has the weight 10 to the power Before - 1.
        // With two places "1" is 10, and "015" is 1.5.
        int32_t n = f.Before;
        size_t i = 0;
        while (i < s.size() && n > 0) {
            --n;
            const int32_t digit = DigitOf(s[i++], Token);
            whole += n == 0 ? digit : digit * std::pow(10.0, n);
        }
        for (; i < s.size(); ++i) {
            const int32_t digit = DigitOf(s[i], Token);
            // The exponent stops at 300, which keeps the power of ten finite however long the word
            // is; digits that far down add nothing.
            if (n < 300) ++n;
            fraction += digit / std::pow(10.0, n);
        }
    }
    double v = whole + fraction;
    // Inches are converted before the range test, so MaxCoordinate is a limit in millimetres for
    // both units.
    if (Units == TUnits::Inch) v *= 25.4;
    if (negative) v = -v;
    if (!std::isfinite(v) || std::abs(v) > MaxCoordinate)
        throw EGerberError("'" + Token + "' is out of range");
    return v;
}

// An empty word counts as 0, while a lone sign or any character that is not a digit throws. The
// range is tested after each digit, so the 64-bit sum cannot overflow before the limit is noticed.
int32_t TGerberReader::GetIntValue(const std::string& Token) {
    const std::string s = PrepStrToInt(Token);
    if (s.empty()) return 0;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i >= s.size()) throw EGerberError("'" + Token + "' is not a valid integer");
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') throw EGerberError("'" + Token + "' is not a valid integer");
        v = v * 10 + (s[i] - '0');
        if (v > 2147483647) throw EGerberError("'" + Token + "' is out of range");
    }
    return static_cast<int32_t>(negative ? -v : v);
}

// The old lines and holes come back when parsing fails. The header settings and the last tool and
// position do not need it, as each parse resets them at its start.
bool TGerberReader::ReadDrillText(const std::string& Text) {
    auto oldLines = std::move(DrillStrings);
    auto oldDrills = std::move(DrillList);
    DrillStrings = vcl::SplitLines(Text);
    const bool ok = ParseDrillStrings();
    if (!ok) {
        DrillStrings = std::move(oldLines);
        DrillList = std::move(oldDrills);
    }
    return ok;
}

// Clearing FDrill keeps the units and tools of one file from leaking into the next. Holes ahead of
// any tool word get tool 1 with a diameter of 0.8. A file without holes fails too, but with no
// message.
bool TGerberReader::ParseDrillStrings() {
    ClearDrillData();
    FDrill = {};
    LastDrillX = LastDrillY = 0;
    LastDrillTool = 1;
    LastDrillDiam = 0.8;
    try {
        for (LineNo = 0; LineNo < static_cast<int32_t>(DrillStrings.size()); ++LineNo)
            ParseDrill(DrillStrings[static_cast<size_t>(LineNo)]);
    } catch (const std::exception& e) {
        ErrorMessage("Invalid drill line " + std::to_string(LineNo + 1) + ": ", e.what());
        return false;
    }
    return !DrillList.empty();
}

// Handles one line, which can select a tool and add at most one hole. An axis that is not named
// keeps its last value: "X10Y5" and then "Y7" give holes at (10,5) and (10,7).
void TGerberReader::ParseDrill(const std::string& Line) {
    const std::string s = vcl::UpperCase(vcl::Trim(Line));
    if (ReadDrillHeader(s)) return;
    const TUnits units = FDrill.Units.value_or(FUnits);
    if (const std::string t = WordOf('T', s); !t.empty()) {
        LastDrillTool = GetIntValue(t);
        // A tool the file defines has its own diameter; otherwise the diameter follows the number.
        const auto defined = FDrill.ToolDiameters.find(LastDrillTool);
        // Diameters are stored as written and converted when the tool is selected, with the units
        // known by then. A tool without a definition, say 3, gets 3 / 1000 + 0.8 = 0.803, which
        // keeps different tools apart by diameter.
        LastDrillDiam = defined != FDrill.ToolDiameters.end()
                            ? defined->second * (units == TUnits::Inch ? 25.4 : 1.0)
                            : LastDrillTool / 1000.0 + 0.8;
        if (!std::isfinite(LastDrillDiam) || LastDrillDiam > MaxApertureSize)
            throw EGerberError("tool '" + t + "' is out of range");
    }
    const std::string x = WordOf('X', s), y = WordOf('Y', s);
    if (x.empty() && y.empty()) return;
    if (!x.empty()) LastDrillX = DrillCoordinate(x, 0);
    if (!y.empty()) LastDrillY = DrillCoordinate(y, 1);
    if (DrillList.size() >= MaxDrills)
        throw EGerberError("more than " + std::to_string(MaxDrills) + " holes");
    DrillList.push_back({LastDrillTool, LastDrillX, LastDrillY, LastDrillDiam});
}

// A drill file written by a CAD or PCB program says in its header what its numbers mean: units and
// zeros ("METRIC,TZ", "INCH,LZ,00.0000", M71, M72), the number format (";FILE_FORMAT=2:4") and each
// tool's diameter ("T1C0.8"). Header words are never read as tools or holes.
bool TGerberReader::ReadDrillHeader(const std::string& s) {
    // Derives a format from a picture of zeros by counting the characters on both sides of the
    // point: "000.000" gives 3 and 3. An empty side or more than 6 places gives no format.
    const auto formatOf = [](const std::string& before,
                             const std::string& after) -> std::optional<TNumberFormats> {
        if (before.empty() || after.empty() || before.size() > 6 || after.size() > 6) return std::nullopt;
        return TNumberFormats{static_cast<int32_t>(before.size()), static_cast<int32_t>(after.size())};
    };
    // True means that the line is used up and ParseDrill must not look for tools or holes in it.
    if (s.empty()) return true;
    if (s[0] == ';') {
        const size_t at = s.find("FILE_FORMAT=");
        if (at != std::string::npos) {
            // 12 is the length of "FILE_FORMAT=". A value outside 1 to 6 is ignored and leaves the
            // format as it was, and the comment line is used up in either case.
            const std::string spec = s.substr(at + 12);
            const size_t colon = spec.find(':');
            if (colon != std::string::npos) {
                const int32_t before = GetIntValue(spec.substr(0, colon)),
                              after = GetIntValue(spec.substr(colon + 1));
                if (before > 0 && before <= 6 && after > 0 && after <= 6)
                    FDrill.Format = TNumberFormats{before, after};
            }
        }
        return true;
    }
    if (s.rfind("METRIC", 0) == 0 || s.rfind("INCH", 0) == 0) {
        FDrill.Units = s[0] == 'M' ? TUnits::Metric : TUnits::Inch;
        // Walks through the words between commas: "INCH,LZ,00.0000" sets ZTrailing and a format of
        // 2 and 4. The step past the last comma or the end makes from larger than the length,
        // which ends the loop.
        for (size_t from = 0; from <= s.size();) {
            const size_t comma = std::min(s.find(',', from), s.size());
            const std::string word = vcl::Trim(std::string_view(s).substr(from, comma - from));
            from = comma + 1;
            if (word == "LZ") FDrill.Zeros = ZTrailing; // leading zeros written, trailing ones left out
            // With the trailing zeros written, the last digit has a fixed place, so the digits are
            // counted from the right, as zLeading does.
            if (word == "TZ") FDrill.Zeros = zLeading;
            const size_t dot = word.find('.');
            if (dot != std::string::npos && word.find_first_not_of("0.") == std::string::npos)
                if (const auto f = formatOf(word.substr(0, dot), word.substr(dot + 1))) FDrill.Format = f;
        }
        // The usual formats of the two units where the header names none.
        if (!FDrill.Format)
            FDrill.Format = *FDrill.Units == TUnits::Inch ? TNumberFormats{2, 4} : TNumberFormats{3, 3};
        return true;
    }
    // These set the units alone. Where no format was stated, the Gerber format stays in use,
    // unlike after METRIC or INCH.
    if (s == "M71" || s == "M72") {
        FDrill.Units = s == "M71" ? TUnits::Metric : TUnits::Inch;
        return true;
    }
    // These lines have to stop here, since a word such as FMAT holds a T that would otherwise be
    // read as a tool.
    if (s == "M48" || s == "%" || s == "M95" || s.rfind("FMAT", 0) == 0 || s.rfind("VER,", 0) == 0 ||
        s.rfind("ICI", 0) == 0)
        return true;
    // A tool definition: T, its number, then its diameter after C (feed and speed words may stand
    // between). It also selects the tool, as a tool word does.
    if (s.size() > 1 && s[0] == 'T' && std::isdigit(static_cast<unsigned char>(s[1]))) {
        const size_t c = s.find('C');
        if (c != std::string::npos) {
            const std::string diameter = StrToValidNumber(WordOf('C', s.substr(c)));
            char* end = nullptr;
            const double d = std::strtod(diameter.c_str(), &end);
            // The diameter is still in the file's units at this point; ParseDrill tests the limit
            // again after converting inches.
            if (diameter.empty() || end == diameter.c_str() || !std::isfinite(d) || d <= 0 ||
                d > MaxApertureSize)
                throw EGerberError("tool '" + s + "' has no valid diameter");
            // A tool defined twice keeps the later diameter.
            FDrill.ToolDiameters[GetIntValue(WordOf('T', s))] = d;
        }
    }
    // False lets ParseDrill go on with the line, and that is how a tool definition also selects
    // its tool.
    return false;
}

// A hole's co-ordinate: with a decimal point as it stands, otherwise in the file's own format where
// its header states one, else in the last Gerber file's.
double TGerberReader::DrillCoordinate(const std::string& Token, int32_t Axis) const {
    // In an inch file "X1.5" is 38.1 by its point. "X015000" with a 2:4 format and leading zeros
    // written is 01.5000 and gives 38.1 as well.
    const TUnits units = FDrill.Units.value_or(FUnits);
    if (Token.find('.') != std::string::npos) {
        const std::string number = StrToValidNumber(Token);
        char* end = nullptr;
        double v = std::strtod(number.c_str(), &end);
        if (number.empty() || end == number.c_str()) throw EGerberError("'" + Token + "' is not a number");
        if (units == TUnits::Inch) v *= 25.4;
        if (!std::isfinite(v) || std::abs(v) > MaxCoordinate)
            throw EGerberError("'" + Token + "' is out of range");
        return v;
    }
    // Format, zeros and units fall back one by one, so a header that names just its units still
    // takes the other two from the Gerber settings.
    return ReadCoordinate(Token, FDrill.Format.value_or(NumberFormats[std::clamp(Axis, 0, 2)]),
                          FDrill.Zeros.value_or(Zeros), units);
}
