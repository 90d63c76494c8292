// Aperture macros: the statements of a %AM block, their variables and arithmetic, and the copper of
// the primitives an aperture made from one draws.
#include "cam/GerberRead.h"
#include "core/GeneralUtils.h"
#include "platform/rtl/Strings.h"

#include <clipper.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

using gls::TAffineVector;
using gls::TGLMultiPolygon;

namespace {

// Turns aperture macros into copper in three stages. ReadMacro stores the statements of a block as
// text, because their values depend on the aperture that uses them. InstantiateMacro works them
// out in order for one aperture's parameters and yields primitives in millimetres; the macro must
// be stored by then. BuildMacroShape unites and subtracts these primitives as integer Clipper
// paths and writes the contours to MultiPoly. A failure while working out a statement travels as
// an exception to InstantiateMacro, which reports it and returns false.
struct EMacroError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Also keeps Integer from overflowing: it stops reading once the number is past this limit, at
// 100009 at the latest.
constexpr int32_t MaxVariable = 10'000;
constexpr size_t MaxOutlineVertices = 100'000;
// Each ring costs a boolean operation of its own in PrimitiveCopper.
constexpr int32_t MaxMoireRings = 1'000;
// Integer units of the shape's boolean work, as the copper union uses.
constexpr double Scale = 1e5;

// An arithmetic expression of a macro: numbers, variables $n, + - x / and parentheses, with the
// usual precedence and unary signs.
class TExpression {
public:
    // Text and variables are held by reference, so both must outlive the expression.
    TExpression(const std::string& Text, const std::map<int32_t, double>& Variables)
        : s_(Text), vars_(Variables) {}

    // The whole text has to be used up: "1+2)" stops at the bracket and is refused. A result that
    // overflowed to infinity is refused as well.
    double Value() {
        const double v = Sum();
        if (p_ != s_.size()) throw EMacroError("unexpected '" + s_.substr(p_) + "' in '" + s_ + "'");
        if (!std::isfinite(v)) throw EMacroError("'" + s_ + "' is not a finite number");
        return v;
    }

private:
    const std::string& s_;
    const std::map<int32_t, double>& vars_;
    size_t p_ = 0;
    int depth_ = 0;

    bool Take(char c) {
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Adds from left to right, so 10-4-3 is 3. Products are read first by Product, which gives
    // them precedence.
    double Sum() {
        double v = Product();
        for (;;) {
            if (Take('+'))
                v += Product();
            else if (Take('-'))
                v -= Product();
            else
                return v;
        }
    }
    double Product() {
        double v = Factor();
        for (;;) {
            if (Take('X') || Take('x'))
                v *= Factor();
            else if (Take('/')) {
                const double d = Factor();
                // Dividing by zero gives 0 instead of an error, so $1/$2 with $2 unset is 0.
                v = d == 0 ? 0 : v / d;
            } else
                return v;
        }
    }
    double Factor() {
        // Signs and parentheses all recurse through Factor, so counting here bounds the stack for
        // a text like a long row of opening brackets.
        if (++depth_ > 200) throw EMacroError("'" + s_ + "' is nested too deeply");
        double v = 0;
        if (Take('+'))
            v = Factor();
        else if (Take('-'))
            v = -Factor();
        else if (Take('(')) {
            v = Sum();
            if (!Take(')')) throw EMacroError("a ')' is missing in '" + s_ + "'");
        } else if (Take('$')) {
            const int32_t n = Integer();
            const auto it = vars_.find(n);
            v = it == vars_.end() ? 0 : it->second; // an unset variable is 0
        } else
            v = Number();
        --depth_;
        return v;
    }
    int32_t Integer() {
        const size_t start = p_;
        int32_t n = 0;
        while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])) && n <= MaxVariable)
            n = n * 10 + (s_[p_++] - '0');
        if (p_ == start || n > MaxVariable) throw EMacroError("invalid variable in '" + s_ + "'");
        return n;
    }
    double Number() {
        const size_t start = p_;
        while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.'))
            ++p_;
        const std::string t = s_.substr(start, p_ - start);
        // Forms such as ".5" and "5." pass. Two points are refused here because stod would read
        // "1.2.3" as 1.2 and drop the rest.
        if (t.empty() || t == "." || std::count(t.begin(), t.end(), '.') > 1)
            throw EMacroError("'" + s_ + "' is not a valid expression");
        // A number too large for a double makes stod throw, which InstantiateMacro catches like
        // the other errors.
        return std::stod(t);
    }
};

std::string WithoutSpaces(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::vector<std::string> SplitAt(const std::string& s, char sep) {
    // Starting with one entry means the result is never empty, so callers may read element 0.
    // Empty fields are kept: "1,,2" gives three.
    std::vector<std::string> out(1);
    for (const char c : s)
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

// The primitive code a statement starts with, -1 for a variable assignment.
int32_t StatementCode(const std::string& Statement) {
    if (!Statement.empty() && Statement[0] == '$') return -1;
    int32_t code = 0;
    size_t i = 0;
    // Four digits at most, so the code cannot overflow whatever the statement holds.
    while (i < Statement.size() && i < 4 && std::isdigit(static_cast<unsigned char>(Statement[i])))
        code = code * 10 + (Statement[i++] - '0');
    // -2 marks text that is neither an assignment nor starts with a digit.
    return i == 0 ? -2 : code;
}

bool KnownPrimitive(int32_t Code) {
    switch (Code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 20:
    case 21:
    case 22:
        return true;
    default:
        return false;
    }
}

// Whether value Index of a primitive of Count values is a length (the others are exposures, counts
// and angles).
bool IsLength(int32_t Code, size_t Index, size_t Count) {
    // Index counts the values after the code. For a circle, 0 is the exposure, 1 to 3 are diameter
    // and centre, and 4 is the rotation.
    switch (Code) {
    case 1:
        return Index >= 1 && Index <= 3;
    case 2:
    case 20:
        return Index >= 1 && Index <= 5;
    case 21:
    case 22:
        return Index >= 1 && Index <= 4;
    case 4:
        // The last value of an outline is its rotation, so a rotation left off has to be filled in
        // before this is asked.
        return Index >= 2 && Index + 1 < Count;
    case 5:
        return Index >= 2 && Index <= 4;
    case 6:
        // Value 5 is the number of rings and value 8 the rotation.
        return Index <= 7 && Index != 5;
    case 7:
        return Index <= 4;
    default:
        return false;
    }
}

// The number of values a primitive needs at least, and for an outline the count its vertices ask.
size_t ValuesNeeded(const TMacroPrimitive& P) {
    switch (P.Code) {
    case 1:
        return 4;
    case 2:
    case 20:
        return 7;
    case 21:
    case 22:
        return 6;
    case 4:
        // The first vertex is repeated at the end. Three vertices need 2 + 2 * 4 + 1 = 11 values:
        // exposure, count, four points and the rotation.
        return P.Values.size() < 2 ? 2 : 2 + 2 * (static_cast<size_t>(std::max(0.0, P.Values[1])) + 1) + 1;
    case 5:
        return 6;
    case 6:
        return 9;
    case 7:
        return 6;
    default:
        return 0;
    }
}

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Turns the point about the origin of the macro, not about the centre of its primitive, then
// rounds to Clipper's integers. (1, 0) turned by 90 degrees becomes (0, 100000).
IntPoint Pt(double x, double y, double rotDeg) {
    const double a = rotDeg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    return {static_cast<ClipperLib::cInt>(std::llround((x * c - y * s) * Scale)),
            static_cast<ClipperLib::cInt>(std::llround((x * s + y * c) * Scale))};
}

int CircleSides(double r, double resolution) {
    // Radius 1 at resolution 0.15 asks for 41.9 sides; a quarter of that rounds up to 11, giving
    // 44. The clamp keeps the result between 24 and 3600.
    const double n = 2 * std::numbers::pi * r / std::max(resolution, 0.01);
    // A multiple of four keeps a vertex on each axis.
    return 4 * static_cast<int>(std::clamp(std::ceil(n / 4), 6.0, 900.0));
}

Path Circle(double cx, double cy, double d, double rot, double resolution) {
    Path p;
    const double r = d / 2;
    // A circle without size gives an empty path, which the callers' size checks or the boolean
    // step leave out.
    if (r <= 0) return p;
    const int n = CircleSides(r, resolution);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        p.push_back(Pt(cx + r * std::cos(a), cy + r * std::sin(a), rot));
    }
    return p;
}

// A rectangle of half sizes hx, hy about (cx, cy), turned by rot about the origin.
Path Box(double cx, double cy, double hx, double hy, double rot) {
    if (hx <= 0 || hy <= 0) return {};
    return {Pt(cx - hx, cy - hy, rot), Pt(cx + hx, cy - hy, rot), Pt(cx + hx, cy + hy, rot),
            Pt(cx - hx, cy + hy, rot)};
}

// With the non-zero rule overlapping loops count as filled, while a loop wound against the one
// around it brings the count to 0 and leaves a hole. An empty B with a union just merges A.
Paths Boolean(const Paths& A, const Paths& B, ClipperLib::ClipType Op) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(A, ClipperLib::ptSubject, true);
    clipper.AddPaths(B, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(Op, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

// The copper one primitive draws, united.
Paths PrimitiveCopper(const TMacroPrimitive& P, double Resolution) {
    // The values are indexed without checks; InstantiateMacro has made sure there are enough of
    // them.
    const std::vector<double>& v = P.Values;
    Paths parts;
    auto add = [&](Path p) {
        if (p.size() > 2) parts.push_back(std::move(p));
    };
    switch (P.Code) {
    case 1:
        add(Circle(v[2], v[3], v[1], v.size() > 4 ? v[4] : 0, Resolution));
        break;
    case 2:
    case 20: {
        const double dx = v[4] - v[2], dy = v[5] - v[3], len = std::hypot(dx, dy), w = v[1] / 2;
        if (len <= 0 || w <= 0) break;
        // The normal of the line, scaled to half the width. A line from (0,0) to (10,0) of width 2
        // gets corners at y = 1 and y = -1, with square ends that stop at the end points.
        const double nx = -dy / len * w, ny = dx / len * w;
        add({Pt(v[2] + nx, v[3] + ny, v[6]), Pt(v[2] - nx, v[3] - ny, v[6]), Pt(v[4] - nx, v[5] - ny, v[6]),
             Pt(v[4] + nx, v[5] + ny, v[6])});
        break;
    }
    case 21:
        add(Box(v[3], v[4], v[1] / 2, v[2] / 2, v[5]));
        break;
    case 22:
        // This rectangle is given by its lower left corner, so half the size is added to reach the
        // centre: corner (1,1) with size 2 by 4 has its centre at (2,3).
        add(Box(v[3] + v[1] / 2, v[4] + v[2] / 2, v[1] / 2, v[2] / 2, v[5]));
        break;
    case 4: {
        // Counts the repeated closing vertex, and cuts off fractions as ValuesNeeded does, so the
        // rotation index agrees with the number of values checked there. For three vertices it is
        // 10.
        const size_t n = static_cast<size_t>(v[1]) + 1;
        const double rot = v[2 + 2 * n];
        Path p;
        for (size_t i = 0; i < n; ++i)
            p.push_back(Pt(v[2 + 2 * i], v[3 + 2 * i], rot));
        add(std::move(p));
        break;
    }
    case 5: {
        // Rounds to the nearest count; the lowest value InstantiateMacro accepts, 2.5, becomes 3.
        const int n = static_cast<int>(std::lround(v[1]));
        const double r = v[4] / 2;
        if (r <= 0) break;
        Path p;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            p.push_back(Pt(v[2] + r * std::cos(a), v[3] + r * std::sin(a), v[5]));
        }
        add(std::move(p));
        break;
    }
    case 6: {
        const double cx = v[0], cy = v[1], thick = v[3], gap = v[4], rot = v[8];
        const int rings = static_cast<int>(std::lround(v[5]));
        for (int k = 0; k < rings; ++k) {
            // These are diameters, so thickness and gap count twice. With diameter 10, thickness 1
            // and gap 0.5 the rings are 10/8, 7/5 and 4/2; the fourth has outer diameter 1 and no
            // inner one, and becomes a solid disc.
            const double outer = v[2] - 2 * k * (thick + gap), inner = outer - 2 * thick;
            if (outer <= 0) break;
            Paths ring{Circle(cx, cy, outer, rot, Resolution)};
            if (inner > 0) {
                Path hole = Circle(cx, cy, inner, rot, Resolution);
                // Reversed so that the non-zero union leaves the inside of the ring open.
                ClipperLib::ReversePath(hole);
                ring.push_back(std::move(hole));
            }
            for (auto& r : Boolean(ring, {}, ClipperLib::ctUnion))
                parts.push_back(std::move(r));
        }
        // The cross hair: the same bar once along X and once along Y. A zero thickness or length
        // gives empty boxes, which add drops.
        add(Box(cx, cy, v[7] / 2, v[6] / 2, rot));
        add(Box(cx, cy, v[6] / 2, v[7] / 2, rot));
        break;
    }
    case 7: {
        const double cx = v[0], cy = v[1], rot = v[5], gap = v[4] / 2, reach = v[2];
        // An inner diameter that reaches the outer one leaves no ring.
        if (v[2] <= v[3] || v[2] <= 0) break;
        Paths ring{Circle(cx, cy, v[2], rot, Resolution)};
        if (v[3] > 0) ring = Boolean(ring, {Circle(cx, cy, v[3], rot, Resolution)}, ClipperLib::ctDifference);
        Paths cross;
        // The bars use the full outer diameter as their half length, so they stick out past the
        // ring and cut it right through on four sides.
        if (gap > 0) cross = {Box(cx, cy, reach, gap, rot), Box(cx, cy, gap, reach, rot)};
        return Boolean(ring, cross, ClipperLib::ctDifference);
    }
    default:
        break;
    }
    return Boolean(parts, {}, ClipperLib::ctUnion);
}

} // namespace

// Text must contain the %AM mark. "%AMDONUT*1,1,$1,0,0*%" is stored under DONUT with the single
// statement "1,1,$1,0,0". Codes are checked here, but values only when an aperture uses the macro.
bool TGerberReader::ReadMacro(const std::string& Text) {
    if (Macros.size() >= MaxMacros) {
        ErrorMessage("Too many aperture macros: ", Text.substr(0, 80));
        return false;
    }
    std::string body = Text.substr(Text.find("%AM") + 3);
    body.erase(std::remove(body.begin(), body.end(), '%'), body.end());
    std::vector<std::string> parts = SplitAt(body, '*');
    const std::string name = vcl::Trim(parts[0]);
    std::vector<std::string> statements;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string st = vcl::Trim(parts[i]);
        if (st.empty()) continue;
        const int32_t code = StatementCode(st);
        if (code == 0) continue; // a comment
        if ((code == -1 && st.find('=') == std::string::npos) || (code >= 0 && !KnownPrimitive(code)) ||
            code == -2) {
            ErrorMessage("Unsupported aperture macro: " + name, st);
            return false;
        }
        if (statements.size() >= MaxMacroPrimitives) {
            ErrorMessage("Aperture macro too large: " + name,
                         std::to_string(MaxMacroPrimitives) + " statements");
            return false;
        }
        // InstantiateMacro relies on this: its expressions do not skip spaces.
        statements.push_back(WithoutSpaces(st));
    }
    // Stored only once all statements have passed, so a refused macro leaves the map as it was. A
    // later macro of the same name replaces the earlier one.
    Macros[name] = std::move(statements);
    return true;
}

// Appends to Primitives; after a failure those of the statements before it are still there. Name
// must be in Macros, because the lookup stands outside the try block and throws for an unknown
// name.
bool TGerberReader::InstantiateMacro(const std::string& Name, const std::vector<double>& Parameters,
                                     std::vector<TMacroPrimitive>& Primitives) {
    const std::vector<std::string>& statements = Macros.at(Name);
    std::map<int32_t, double> vars;
    // Parameters are numbered from 1: the first is $1.
    for (size_t i = 0; i < Parameters.size() && i < static_cast<size_t>(MaxVariable); ++i)
        vars[static_cast<int32_t>(i) + 1] = Parameters[i];
    // Applied to the finished values, not to the parameters, so expressions calculate in the units
    // of the file.
    const double unit = Units() == TUnits::Inch ? 25.4 : 1.0;
    std::string current;
    try {
        for (const std::string& st : statements) {
            current = st;
            if (StatementCode(st) == -1) {
                const size_t eq = st.find('=');
                const std::string lhs = st.substr(0, eq), rhs = st.substr(eq + 1);
                const std::map<int32_t, double> none;
                const std::string index = lhs.substr(1);
                // Five digits at most, so stoi cannot overflow.
                if (index.empty() || index.size() > 5 || !std::all_of(index.begin(), index.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c));
                    }))
                    throw EMacroError("invalid variable '" + lhs + "'");
                // Takes effect for the statements after it, and may overwrite a parameter: with $1
                // = 2, "$3=$1x0.5" sets $3 to 1.
                vars[std::stoi(index)] = TExpression(rhs, vars).Value();
                continue;
            }
            TMacroPrimitive p;
            const std::vector<std::string> fields = SplitAt(st, ',');
            p.Code = StatementCode(fields[0]);
            // Refuses codes with leading zeros or trailing text, such as "01" or "1+2", which
            // StatementCode reads as 1.
            if (fields[0] != std::to_string(p.Code)) throw EMacroError("invalid primitive code");
            if (fields.size() > 2 * MaxOutlineVertices + 8) throw EMacroError("too many values");
            for (size_t i = 1; i < fields.size(); ++i)
                p.Values.push_back(TExpression(fields[i], vars).Value());
            const size_t need = ValuesNeeded(p);
            if (p.Code == 4 && (p.Values.size() < 2 || p.Values[1] < 1 ||
                                p.Values[1] > static_cast<double>(MaxOutlineVertices)))
                throw EMacroError("invalid outline vertex count");
            if (p.Code == 5 &&
                (p.Values.size() < 2 || p.Values[1] < 2.5 || p.Values[1] > MaxPolygonSides + 0.5))
                throw EMacroError("invalid polygon vertex count");
            if (p.Code == 6 && p.Values.size() > 5 && p.Values[5] > MaxMoireRings)
                throw EMacroError("too many moire rings");
            // A primitive one value short gets 0 at its end: an outline of three vertices with 10
            // values receives rotation 0 at index 10.
            if (p.Values.size() < need) {
                // The rotation of a circle and of a polygon may be left off.
                if ((p.Code == 1 || p.Code == 5 || p.Code == 2 || p.Code == 20 || p.Code == 21 ||
                     p.Code == 22 || p.Code == 4) &&
                    p.Values.size() + 1 == need)
                    p.Values.push_back(0);
                else
                    throw EMacroError("too few values");
            }
            for (size_t i = 0; i < p.Values.size(); ++i)
                if (IsLength(p.Code, i, p.Values.size())) {
                    p.Values[i] *= unit;
                    // Checked in millimetres, after the conversion. The limit of 1000 is 1e8 in
                    // Clipper units.
                    if (std::abs(p.Values[i]) > MaxApertureSize) throw EMacroError("a size is too large");
                }
            Primitives.push_back(std::move(p));
        }
    } catch (const std::exception& e) {
        ErrorMessage("Invalid aperture macro: " + Name, current + ": " + e.what());
        return false;
    }
    return true;
}

// Appends to MultiPoly, which must exist and be empty for the largest outer loop to become contour
// 0.
void TApertureData::BuildMacroShape() {
    Paths copper, run;
    bool runClears = false;
    // Primitives of one exposure in a row are united in one step; exposure off clears what the
    // primitives before drew. Moire and thermal have no exposure.
    auto flush = [&] {
        if (!run.empty())
            copper = Boolean(copper, run, runClears ? ClipperLib::ctDifference : ClipperLib::ctUnion);
        run.clear();
    };
    for (const TMacroPrimitive& p : MacroPrimitives) {
        // The first value of a moire or a thermal is the X of its centre, so a 0 there must not be
        // read as exposure off.
        const bool clear = p.Code != 6 && p.Code != 7 && !p.Values.empty() && p.Values[0] == 0;
        // The finished run has to be applied before runClears changes, because flush reads it to
        // choose between union and difference.
        if (clear != runClears) flush();
        runClears = clear;
        for (Path& part : PrimitiveCopper(p, RESOLUTION))
            run.push_back(std::move(part));
    }
    flush();
    // Grown (or for clear copper shrunk) by half the tool, as the standard shapes are.
    if (ToolDiameter != 0 && !copper.empty()) {
        // The arc tolerance follows the resolution: 0.15 gives 750 units, or 0.0075 mm.
        ClipperLib::ClipperOffset offset(2.0, std::max(RESOLUTION, 0.01) * Scale / 20);
        offset.AddPaths(copper, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        Paths grown;
        // A tool diameter of 0.2 moves the edges by 0.1 mm, or 10000 units. A negative one shrinks
        // the copper and can leave no loop at all.
        offset.Execute(grown, ToolDiameter / 2 * Scale);
        copper = std::move(grown);
    }
    // Outer loops first, the largest leading, then the holes; clockwise outers as the other shapes.
    std::stable_sort(copper.begin(), copper.end(),
                     [](const Path& a, const Path& b) { return ClipperLib::Area(a) > ClipperLib::Area(b); });
    for (const Path& loop : copper) {
        gls::TGLContour c;
        // Clipper returns outer loops counter-clockwise and holes clockwise; reading them
        // backwards gives the opposite winding, which CreateMoveOutline needs.
        for (auto it = loop.rbegin(); it != loop.rend(); ++it)
            c.Nodes.Add({static_cast<float>(it->X / Scale), static_cast<float>(it->Y / Scale), 0.0f});
        if (c.Nodes.Count() < 3) continue;
        // Closes the loop by repeating its first node.
        c.Nodes.Add(c.Nodes[0]);
        MultiPoly->Contours.push_back(std::move(c));
    }
    // A macro reports no drill diameter, so DrawCircuit does not call onAddDrill for its flashes.
    DrillDiam = 0;
    MultiPoly->StructureChanged();
}
