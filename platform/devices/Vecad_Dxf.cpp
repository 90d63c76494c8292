// Reading a DXF drawing into the document.
//
// The file is read whole (a binary drawing turned into the same pairs in text form) and checked pair
// by pair (group codes, numbers, the counts the parser trusts); each pair that passes goes to dxflib,
// which gives plain records; checked again as a whole (blocks, arrays, what the inserts expand to) and only
// then built into a fresh document that replaces the current one. Any refusal leaves the current drawing
// untouched.
#include "platform/devices/Vecad.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <sstream>

namespace dev {

namespace {

constexpr double Pi = std::numbers::pi;
// Coordinates, lengths and angles beyond this are refused: arithmetic on them overflows.
constexpr double MaxMagnitude = 1e12;
// dxflib reads lines into a buffer of 1024 bytes.
constexpr size_t MaxLineLength = 1000;
// Points per control-polygon span when a spline becomes a polyline.
constexpr size_t SplineSamplesPerSpan = 8;

struct TLoadError {
    std::string reason;
};

[[noreturn]] void Refuse(std::string reason) {
    throw TLoadError{std::move(reason)};
}

std::string LineText(size_t line) {
    return "line " + std::to_string(line) + ": ";
}

// Names and text as UTF-8 whatever the file was written in, with control characters made visible.
std::string CleanText(const std::string& raw) {
    std::string s = vcl::DecodeText(raw);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

// ---- first pass: the group pairs

bool RealCode(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
           (code >= 1010 && code <= 1059);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::optional<double> ParseReal(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::string text(s);
    std::replace(text.begin(), text.end(), ',', '.'); // as dxflib reads it
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return v;
}

std::optional<long long> ParseInt(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    return v;
}

// Counts an entity declares and the data that must not run past them (dxflib sizes its arrays from
// the declared counts and indexes them with the data that follows).
struct TCountRule {
    const char* entity;
    int countCode;
    int dataCode;
};
constexpr TCountRule CountRules[] = {
    {"LWPOLYLINE", 90, 10}, {"SPLINE", 72, 40}, {"SPLINE", 73, 10}, {"SPLINE", 73, 41}, {"SPLINE", 74, 11},
};
// Vertex data of a lightweight polyline that belongs to the vertex opened by the last code 10.
constexpr int LwVertexCodes[] = {20, 30, 40, 41, 42};
// Entities whose inner lists the parser keeps in fixed arrays: only their identity is passed on.
constexpr const char* StrippedEntities[] = {"HATCH", "LEADER", "MLEADER", "MULTILEADER"};
constexpr int KeptCodesOfStripped[] = {0, 5, 6, 8, 62, 100, 330, 370};
// Entities the parser reads, and those with nothing to draw in the model (attribute templates,
// layout viewports). Any other entity would vanish in the parser: it is passed on as a point that
// carries the substitute's number as its handle, so that the drawing keeps it by name.
constexpr const char* ParsedEntities[] = {
    "POINT",  "LINE",   "XLINE",          "RAY",     "ARC",       "CIRCLE", "ELLIPSE", "POLYLINE",
    "VERTEX", "SEQEND", "LWPOLYLINE",     "SPLINE",  "INSERT",    "TRACE",  "3DFACE",  "SOLID",
    "MTEXT",  "TEXT",   "ARCALIGNEDTEXT", "ATTRIB",  "DIMENSION", "LEADER", "HATCH",   "IMAGE",
    "BLOCK",  "ENDBLK", "ENDSEC",         "SECTION", "EOF",       "ATTDEF", "VIEWPORT"};
constexpr int KeptCodesOfSubstitutes[] = {8, 62, 67};

// An entity the parser does not read: its kind and, for a shape, its name.
struct TSubstitute {
    std::string kind;
    std::string name;
};

class TPairCheck {
public:
    using TSink = std::function<void(std::string_view code, std::string_view value)>;

    std::vector<TSubstitute> Substitutes;

    // Checks the file pair by pair and hands each pair the parser may see to the sink.
    void Run(const std::string& bytes, const TSink& sink) {
        // A byte-order mark some writers put before the first group code.
        size_t pos = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0, line = 0;
        bool sawSection = false, sawEof = false;
        while (pos < bytes.size()) {
            const std::string_view codeLine = NextLine(bytes, pos, ++line);
            if (Trim(codeLine).empty() && pos >= bytes.size()) break;
            const auto code = ParseInt(codeLine);
            if (!code || *code < -5 || *code > 1071)
                Refuse(LineText(line) + "this is not a DXF drawing (no group code)");
            if (pos >= bytes.size()) Refuse(LineText(line) + "a group code without a value");
            const std::string_view value = NextLine(bytes, pos, ++line);
            const int c = static_cast<int>(*code);
            if (c == 0) {
                StartEntity(std::string(Trim(value)));
                // A block left open ends where the next block, section or the file starts.
                if (FBlockOpen && FEntity != "ENDBLK" &&
                    (FEntity == "BLOCK" || FEntity == "ENDSEC" || FEntity == "SECTION" || FEntity == "EOF"))
                    sink("0", "ENDBLK");
                if (FEntity == "BLOCK") FBlockOpen = true;
                if (FEntity == "ENDBLK") FBlockOpen = false;
                if (FEntity == "SECTION") sawSection = true;
                if (FEntity == "EOF") sawEof = true;
                if (FEntity == "SECTION" || FEntity == "ENDSEC") FSection.clear();
            } else if (c == 2 && FEntity == "SECTION" && FSection.empty()) {
                FSection = vcl::UpperCase(std::string(Trim(value)));
            }
            CheckValue(c, value, line);
            if (FSubstitute) {
                PassSubstitute(c, codeLine, value, sink);
                continue;
            }
            if (c == 5 && GeometrySection()) continue; // handles: the substitutes' numbers travel as handles
            if (FStripped && std::find(std::begin(KeptCodesOfStripped), std::end(KeptCodesOfStripped), c) ==
                                 std::end(KeptCodesOfStripped))
                continue;
            sink(codeLine, value);
            if (sawEof) break;
        }
        if (!sawSection) Refuse("this is not a DXF drawing (it has no sections)");
        if (!sawEof) Refuse("the drawing ends before its end marker: the file is incomplete");
    }

private:
    static std::string_view NextLine(const std::string& bytes, size_t& pos, size_t line) {
        const size_t end = std::min(bytes.find('\n', pos), bytes.size());
        std::string_view s(bytes.data() + pos, end - pos);
        pos = end < bytes.size() ? end + 1 : end;
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (s.size() > MaxLineLength) Refuse(LineText(line) + "the line is too long");
        if (s.find('\0') != std::string_view::npos) Refuse(LineText(line) + "the drawing holds binary data");
        return s;
    }

    void PassSubstitute(int code, std::string_view codeLine, std::string_view value, const TSink& sink) {
        if (code == 0) {
            Substitutes.push_back({FEntity, {}});
            sink("0", "POINT");
            char handle[20];
            const char* end = std::to_chars(handle, handle + sizeof handle, Substitutes.size(), 16).ptr;
            sink("5", std::string_view(handle, static_cast<size_t>(end - handle)));
            return;
        }
        if (code == 2 && Substitutes.back().name.empty())
            Substitutes.back().name = CleanText(std::string(Trim(value)));
        const bool point = (code == 10 && !FSubstPoint[0]) || (code == 20 && !FSubstPoint[1]);
        if (point) FSubstPoint[code == 20] = true;
        if (point || std::find(std::begin(KeptCodesOfSubstitutes), std::end(KeptCodesOfSubstitutes), code) !=
                         std::end(KeptCodesOfSubstitutes))
            sink(codeLine, value);
    }

    void StartEntity(std::string name) {
        FEntity = vcl::UpperCase(name);
        FSubstitute = GeometrySection() && std::none_of(std::begin(ParsedEntities), std::end(ParsedEntities),
                                                        [&](const char* n) { return FEntity == n; });
        FSubstPoint[0] = FSubstPoint[1] = false;
        FCounts.clear();
        FData.clear();
        FLwVertexOpen = false;
        FStripped = std::any_of(std::begin(StrippedEntities), std::end(StrippedEntities),
                                [&](const char* n) { return FEntity == n; });
    }

    void CheckValue(int code, std::string_view value, size_t line) {
        if (RealCode(code)) {
            const auto v = ParseReal(value);
            if (!v) Refuse(LineText(line) + "a number was expected");
            // Only the geometry is built from numbers: header variables and objects (where writers
            // put 1e+20 for extents that are not known) are never used.
            if (GeometrySection() && (!std::isfinite(*v) || std::fabs(*v) > MaxMagnitude))
                Refuse(LineText(line) + "a number out of range");
        }
        if (FStripped) return;
        if (FEntity == "LWPOLYLINE") {
            if (code == 10) FLwVertexOpen = true;
            if (!FLwVertexOpen && std::find(std::begin(LwVertexCodes), std::end(LwVertexCodes), code) !=
                                      std::end(LwVertexCodes))
                Refuse(LineText(line) + "polyline vertex data before its first vertex");
        }
        for (const TCountRule& r : CountRules) {
            if (FEntity != r.entity) continue;
            if (code == r.countCode) {
                const auto n = ParseInt(value);
                if (!n || *n < 0 || *n > static_cast<long long>(TVecad::MaxFileVertices))
                    Refuse(LineText(line) + "a count out of range");
                if (FData[r.dataCode] > 0) Refuse(LineText(line) + "a count after the data it counts");
                FCounts[r.countCode] = *n;
            }
        }
        for (const TCountRule& r : CountRules) {
            if (FEntity != r.entity || code != r.dataCode) continue;
            const long long seen = ++FData[code];
            const auto it = FCounts.find(r.countCode);
            if (it == FCounts.end() || seen > it->second) Refuse(LineText(line) + "more data than its count");
            break;
        }
    }

    bool GeometrySection() const { return FSection == "ENTITIES" || FSection == "BLOCKS"; }

    std::string FEntity;
    std::string FSection; // the name of the section being read
    std::map<int, long long> FCounts;
    std::map<int, long long> FData;
    bool FLwVertexOpen = false;
    bool FStripped = false;
    bool FSubstitute = false; // the entity goes on as a substitute point
    bool FSubstPoint[2] = {false, false};
    bool FBlockOpen = false;
};

// ---- second pass: dxflib into records

struct TRecord {
    int32_t kind = 0;
    int32_t sub = 0; // arc sub-type; fit type of polylines
    std::string layer;
    int32_t color = 256;
    std::vector<TVecad::TVertex> verts;
    bool closed = false;
    double cx = 0, cy = 0, r1 = 0, r2 = 0, rot = 0, a1 = 0, a2 = 0; // arcs and ellipses (degrees)
    double sx = 1, sy = 1;                                          // inserts
    int32_t cols = 1, rows = 1;
    double colSp = 0, rowSp = 0;
    std::string text; // text, the block an insert names, the kind of a foreign entity
    double height = 0;
    double widthFactor = 1; // text; rot is its angle
    int32_t hAlign = 0, vAlign = 0;
    std::string linetype;
    double ltScale = 1;
    int32_t lineweight = -1;
};

// Lettering's special characters as they show: "%%d" degrees, "%%p" plus or minus, "%%c" the
// diameter sign, "%%%" a per cent sign; the underline and overline switches draw nothing here.
std::string SpecialCharacters(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "%%") != 0 || i + 2 >= s.size()) {
            out += s[i];
            continue;
        }
        switch (std::tolower(static_cast<unsigned char>(s[i + 2]))) {
        case 'd':
            out += "\xC2\xB0";
            break;
        case 'p':
            out += "\xC2\xB1";
            break;
        case 'c':
            out += "\xC3\x98";
            break;
        case '%':
            out += '%';
            break;
        case 'u':
        case 'o':
            break;
        default:
            out += s.substr(i, 3);
            break;
        }
        i += 2;
    }
    return out;
}

// The plain lines of a multi-line text: paragraph breaks become '\n', formatting codes go.
std::string MTextPlain(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '{' || c == '}') continue;
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char k = raw[++i];
        switch (k) {
        case 'P':
        case 'X':
            out += '\n';
            break;
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += k;
            break;
        case 'S': { // stacked fractions "a^b;" read as "a/b"
            const size_t end = raw.find(';', i);
            std::string part = raw.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            for (char& p : part)
                if (p == '^' || p == '#') p = '/';
            out += part;
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        case 'A':
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'H':
        case 'Q':
        case 'T':
        case 'W':
        case 'p': { // codes with a value up to ';'
            const size_t end = raw.find(';', i);
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        default:
            break; // on/off codes (\L, \O, \K ...) carry no text
        }
    }
    return out;
}

struct TContainer {
    std::string name;
    std::vector<TRecord> records;
};

struct TLayerRecord {
    std::string name;
    int32_t color = 7;
    bool visible = true;
    bool locked = false;
    std::string linetype;
    int32_t lineweight = -3;
};

struct TLinetypeRecord {
    std::string name;
    std::string pattern; // "dash, -gap, ..."
};

struct TSpline {
    int degree = 3;
    std::vector<double> knots;
    std::vector<TVecad::TVertex> control; // bulge holds the weight
    std::vector<TVecad::TVertex> fit;
    bool closed = false;
};

// Points along a (rational) B-spline by de Boor's algorithm; empty when the knots do not fit.
std::vector<TVecad::TVertex> SampleSpline(const TSpline& s) {
    const size_t n = s.control.size();
    const size_t p = static_cast<size_t>(s.degree);
    if (p < 1 || p > 10 || n <= p || s.knots.size() != n + p + 1) return {};
    if (!std::is_sorted(s.knots.begin(), s.knots.end())) return {};
    const double t0 = s.knots[p], t1 = s.knots[n];
    if (!(t1 > t0)) return {};
    std::vector<TVecad::TVertex> out;
    const size_t samples = n * SplineSamplesPerSpan;
    std::vector<double> dx(p + 1), dy(p + 1), dw(p + 1);
    for (size_t k = 0; k <= samples; ++k) {
        const double t = t0 + (t1 - t0) * static_cast<double>(k) / static_cast<double>(samples);
        size_t span = p;
        while (span + 1 < n && s.knots[span + 1] <= t)
            ++span;
        for (size_t j = 0; j <= p; ++j) {
            const TVecad::TVertex& c = s.control[span - p + j];
            const double w = c.bulge > 0 ? c.bulge : 1;
            dx[j] = c.x * w;
            dy[j] = c.y * w;
            dw[j] = w;
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const size_t i = span - p + j;
                const double den = s.knots[i + p - r + 1] - s.knots[i];
                const double a = den > 0 ? (t - s.knots[i]) / den : 0;
                dx[j] = (1 - a) * dx[j - 1] + a * dx[j];
                dy[j] = (1 - a) * dy[j - 1] + a * dy[j];
                dw[j] = (1 - a) * dw[j - 1] + a * dw[j];
            }
        if (!(dw[p] != 0)) return {};
        out.push_back({dx[p] / dw[p], dy[p] / dw[p], 0, 0});
    }
    return out;
}

class TDxfReader : public DL_CreationAdapter {
public:
    std::vector<TLayerRecord> Layers;
    std::vector<TContainer> Containers{TContainer{}}; // 0: the drawing; then one per block

    void addLayer(const DL_LayerData& d) override {
        TLayerRecord l;
        l.name = CleanText(d.name);
        const int color = attributes.getColor();
        l.color = std::clamp(std::abs(color), 0, 256);
        l.visible = color >= 0 && !d.off && !(d.flags & 1);
        l.locked = (d.flags & 4) != 0;
        l.linetype = CleanText(attributes.getLinetype());
        l.lineweight = attributes.getWidth();
        Layers.push_back(l);
    }

    std::vector<TLinetypeRecord> Linetypes;
    // The parser hands a line type's dashes over before the line type itself.
    void addLinetype(const DL_LinetypeData& d) override {
        Linetypes.push_back({CleanText(d.name), std::move(FDashes)});
        FDashes.clear();
    }
    void addLinetypeDash(double length) override {
        if (!std::isfinite(length) || FDashes.size() > MaxLineLength) return;
        char number[32];
        FDashes += (FDashes.empty() ? "" : ", ") +
                   std::string(number, std::to_chars(number, number + sizeof number, length).ptr);
    }

    void addBlock(const DL_BlockData& d) override {
        Flush();
        FPolyOpen = false;
        const std::string name = CleanText(d.name);
        const std::string upper = vcl::UpperCase(name);
        // Model and paper space are the drawing itself, not blocks to insert ("$" in R12 files).
        const bool spaceMark = !upper.empty() && (upper[0] == '*' || upper[0] == '$');
        if (spaceMark && (upper.rfind("MODEL_SPACE", 1) == 1 || upper.rfind("PAPER_SPACE", 1) == 1)) {
            FCurrent = &FDiscard;
            return;
        }
        Containers.push_back({name, {}});
        FCurrent = nullptr;
        FLast = nullptr;
        FInBlock = Containers.size() - 1;
    }
    void endBlock() override {
        Flush();
        FPolyOpen = false;
        FInBlock = 0;
        FCurrent = nullptr;
    }
    void endSection() override { Flush(); }
    void endSequence() override { Flush(); }

    const std::vector<TSubstitute>* Substitutes = nullptr;

    void addPoint(const DL_PointData& d) override {
        const int handle = attributes.getHandle();
        if (Substitutes && handle > 0 && static_cast<size_t>(handle) <= Substitutes->size()) {
            const TSubstitute& sub = (*Substitutes)[static_cast<size_t>(handle - 1)];
            TRecord& r = New(sub.kind == "SHAPE" ? VC_ENT_SHAPE : VC_ENT_FOREIGN);
            r.text = sub.kind == "SHAPE" ? sub.name : sub.kind;
            r.verts = {{d.x, d.y, 0, 0}};
            return;
        }
        TRecord& r = New(VC_ENT_POINT);
        r.verts = {{d.x, d.y, d.z, 0}};
    }
    void addLine(const DL_LineData& d) override {
        TRecord& r = New(VC_ENT_LINE);
        r.verts = {{d.x1, d.y1, 0, 0}, {d.x2, d.y2, 0, 0}};
    }
    void addCircle(const DL_CircleData& d) override { Round(VC_ARC_CIRCLE, d.cx, d.cy, d.radius, 0, 360); }
    void addArc(const DL_ArcData& d) override { Round(VC_ARC_ARC, d.cx, d.cy, d.radius, d.angle1, d.angle2); }
    void addEllipse(const DL_EllipseData& d) override {
        const double major = std::hypot(d.mx, d.my);
        const double sweep = d.angle2 - d.angle1;
        const bool full = std::fabs(std::fabs(sweep) - 2 * Pi) < 1e-9 || sweep == 0;
        TRecord& r = New(full ? VC_ENT_ARC : VC_ENT_ELLARC);
        r.sub = VC_ARC_ELLIPSE;
        r.cx = d.cx;
        r.cy = d.cy;
        r.r1 = major;
        r.r2 = major * d.ratio;
        r.rot = std::atan2(d.my, d.mx) * 180 / Pi;
        r.a1 = d.angle1 * 180 / Pi;
        r.a2 = d.angle2 * 180 / Pi;
        if (Mirrored()) {
            // Mirroring in X turns the major axis and runs the parameter the other way.
            r.cx = -r.cx;
            r.rot = 180 - r.rot;
            const double a1 = r.a1;
            r.a1 = -r.a2;
            r.a2 = -a1;
        }
    }
    void addPolyline(const DL_PolylineData& d) override {
        TRecord& r = New(VC_ENT_POLYLINE);
        r.closed = (d.flags & 1) != 0;
        r.sub = (d.flags & 4) ? VC_PLINE_SPLINE : VC_PLINE_LINEAR;
        if (d.flags & (16 | 64)) {
            r.kind = VC_ENT_FOREIGN; // meshes and poly-faces
            r.text = "POLYLINE";
        }
        FPolyMirrored = Mirrored();
        FPolyOpen = true;
    }
    void addVertex(const DL_VertexData& d) override {
        if (!FPolyOpen || !FLast || FLast->empty()) return;
        TRecord& r = FLast->back();
        if (r.kind != VC_ENT_POLYLINE) return;
        CountVertex();
        if (FPolyMirrored)
            r.verts.push_back({-d.x, d.y, d.z, -d.bulge});
        else
            r.verts.push_back({d.x, d.y, d.z, d.bulge});
    }
    void addSpline(const DL_SplineData& d) override {
        Flush();
        FPolyOpen = false;
        FSpline = TSpline{};
        FSpline->degree = static_cast<int>(std::min(d.degree, 100u));
        FSpline->closed = (d.flags & 1) != 0;
        FSplineLayer = attributes.getLayer();
        FSplineColor = attributes.getColor();
        FSplinePaper = attributes.isInPaperSpace();
    }
    void addControlPoint(const DL_ControlPointData& d) override {
        if (!FSpline) return;
        CountVertex();
        FSpline->control.push_back({d.x, d.y, d.z, d.w});
    }
    void addFitPoint(const DL_FitPointData& d) override {
        if (!FSpline) return;
        CountVertex();
        FSpline->fit.push_back({d.x, d.y, d.z, 0});
    }
    void addKnot(const DL_KnotData& d) override {
        if (FSpline) FSpline->knots.push_back(d.k);
    }
    void addInsert(const DL_InsertData& d) override {
        TRecord& r = New(VC_ENT_INSERT);
        r.text = CleanText(d.name);
        r.verts = {{d.ipx, d.ipy, 0, 0}};
        r.sx = d.sx;
        r.sy = d.sy;
        r.rot = d.angle;
        r.cols = std::max(1, d.cols);
        r.rows = std::max(1, d.rows);
        r.colSp = d.colSp;
        r.rowSp = d.rowSp;
        if (Mirrored()) {
            r.verts[0].x = -r.verts[0].x;
            r.sx = -r.sx;
            r.rot = -r.rot;
        }
    }
    void addText(const DL_TextData& d) override {
        TRecord& r = New(VC_ENT_TEXT);
        r.text = SpecialCharacters(CleanText(d.text));
        r.height = d.height;
        r.rot = d.angle * 180 / Pi;
        r.widthFactor = d.xScaleFactor > 0 ? d.xScaleFactor : 1;
        // Aligned and fit text start at the first point; middle is centred both ways on the second;
        // the other alignments put the second point where they say.
        const int h = d.hJustification, v = d.vJustification;
        const bool atFirst = (h == 0 && v == 0) || h == 3 || h == 5;
        r.verts = {{atFirst ? d.ipx : d.apx, atFirst ? d.ipy : d.apy, 0, 0}};
        r.hAlign = h == 4 ? 1 : atFirst ? 0 : std::clamp(h, 0, 2);
        r.vAlign = h == 4 ? 2 : atFirst ? 0 : std::clamp(v, 0, 3);
        if (Mirrored()) {
            r.verts[0].x = -r.verts[0].x;
            r.rot = 180 - r.rot;
        }
    }
    void addMTextChunk(const std::string& text) override { FMText += text; }
    void addMText(const DL_MTextData& d) override {
        TRecord& r = New(VC_ENT_TEXT);
        std::string plain = MTextPlain(FMText + d.text);
        FMText.clear();
        // Control characters are made visible line by line.
        std::istringstream lines(plain);
        for (std::string line; std::getline(lines, line);)
            r.text += (r.text.empty() ? "" : "\n") + SpecialCharacters(CleanText(line));
        r.verts = {{d.ipx, d.ipy, 0, 0}};
        r.height = d.height;
        r.rot = d.angle * 180 / Pi;
        // Attachment 1-9: top, middle, bottom rows of left, centre, right.
        const int a = std::clamp(d.attachmentPoint, 1, 9) - 1;
        r.hAlign = a % 3;
        r.vAlign = 3 - a / 3;
        if (Mirrored()) {
            r.verts[0].x = -r.verts[0].x;
            r.rot = 180 - r.rot;
        }
    }

    // Everything else the drawing may hold is kept as a foreign entity.
    void addXLine(const DL_XLineData& d) override { Foreign("XLINE", d.bx, d.by); }
    void addRay(const DL_RayData& d) override { Foreign("RAY", d.bx, d.by); }
    void addTrace(const DL_TraceData&) override { Foreign("TRACE", 0, 0); }
    void add3dFace(const DL_3dFaceData&) override { Foreign("3DFACE", 0, 0); }
    void addSolid(const DL_SolidData&) override { Foreign("SOLID", 0, 0); }
    void addArcAlignedText(const DL_ArcAlignedTextData&) override { Foreign("ARCALIGNEDTEXT", 0, 0); }
    void addAttribute(const DL_AttributeData&) override { Foreign("ATTRIB", 0, 0); }
    void addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData&) override { Dim(d); }
    void addDimLinear(const DL_DimensionData& d, const DL_DimLinearData&) override { Dim(d); }
    void addDimRadial(const DL_DimensionData& d, const DL_DimRadialData&) override { Dim(d); }
    void addDimDiametric(const DL_DimensionData& d, const DL_DimDiametricData&) override { Dim(d); }
    void addDimAngular(const DL_DimensionData& d, const DL_DimAngular2LData&) override { Dim(d); }
    void addDimAngular3P(const DL_DimensionData& d, const DL_DimAngular3PData&) override { Dim(d); }
    void addDimOrdinate(const DL_DimensionData& d, const DL_DimOrdinateData&) override { Dim(d); }
    void addLeader(const DL_LeaderData&) override { Foreign("LEADER", 0, 0); }
    void addHatch(const DL_HatchData&) override { Foreign("HATCH", 0, 0); }
    void addImage(const DL_ImageData& d) override { Foreign("IMAGE", d.ipx, d.ipy); }

    // The end of the file closes what is still open.
    void Finish() { Flush(); }

private:
    std::vector<TRecord>& Target() {
        if (FCurrent) return *FCurrent;
        return Containers[FInBlock].records;
    }

    // Entities of a layout's sheet (a border, a title block) are no part of the model drawing.
    std::vector<TRecord>& TargetOf(bool PaperSpace) {
        if (PaperSpace && FInBlock == 0 && !FCurrent) return FDiscard;
        return Target();
    }

    TRecord& New(int32_t kind) {
        Flush();
        FPolyOpen = false;
        if (++FRecords > TVecad::MaxFileEntities)
            Refuse("the drawing has more than " + std::to_string(TVecad::MaxFileEntities) + " entities");
        TRecord r;
        r.kind = kind;
        r.layer = CleanText(attributes.getLayer());
        r.color = attributes.getColor();
        r.linetype = CleanText(attributes.getLinetype());
        r.ltScale = attributes.getLinetypeScale();
        r.lineweight = attributes.getWidth();
        FLast = &TargetOf(attributes.isInPaperSpace());
        FLast->push_back(std::move(r));
        return FLast->back();
    }

    void Foreign(const char* kind, double x, double y) {
        TRecord& r = New(VC_ENT_FOREIGN);
        r.text = kind;
        r.verts = {{x, y, 0, 0}};
    }
    void Dim(const DL_DimensionData& d) { Foreign("DIMENSION", d.dpx, d.dpy); }

    // A circle or arc; seen from below (extrusion towards -Z) it is mirrored in X.
    void Round(int32_t sub, double cx, double cy, double radius, double a1, double a2) {
        TRecord& r = New(VC_ENT_ARC);
        r.sub = sub;
        r.cx = cx;
        r.cy = cy;
        r.r1 = r.r2 = radius;
        r.a1 = a1;
        r.a2 = a2;
        if (Mirrored()) {
            r.cx = -cx;
            r.a1 = 180 - a2;
            r.a2 = 180 - a1;
        }
    }

    void CountVertex() {
        if (++FVertices > TVecad::MaxFileVertices)
            Refuse("the drawing has more than " + std::to_string(TVecad::MaxFileVertices) + " vertices");
    }

    bool Mirrored() {
        const DL_Extrusion* e = getExtrusion();
        if (!e) return false;
        const double* d = e->getDirection();
        return d && d[2] < 0;
    }

    // An open polyline or spline ends where the next entity or block starts (dxflib also ends
    // sequences and sections in the middle of an old-style polyline's vertices).
    void Flush() {
        if (!FSpline) return;
        TSpline s = std::move(*FSpline);
        FSpline.reset();
        std::vector<TVecad::TVertex> pts = SampleSpline(s);
        if (pts.empty()) pts = !s.fit.empty() ? s.fit : s.control;
        if (pts.size() > TVecad::MaxFileVertices) Refuse("a spline has too many points");
        for (auto& v : pts)
            v.bulge = 0;
        TRecord r;
        r.kind = VC_ENT_POLYLINE;
        r.sub = VC_PLINE_SPLINE;
        r.layer = CleanText(FSplineLayer);
        r.color = FSplineColor;
        r.closed = s.closed;
        r.verts = std::move(pts);
        if (++FRecords > TVecad::MaxFileEntities)
            Refuse("the drawing has more than " + std::to_string(TVecad::MaxFileEntities) + " entities");
        TargetOf(FSplinePaper).push_back(std::move(r));
    }

    size_t FInBlock = 0;
    std::vector<TRecord>* FCurrent = nullptr; // set while inside model or paper space blocks
    std::vector<TRecord> FDiscard;
    std::vector<TRecord>* FLast = nullptr; // where the last entity went, for its vertices
    bool FPolyOpen = false, FPolyMirrored = false;
    std::optional<TSpline> FSpline;
    std::string FSplineLayer;
    int FSplineColor = 256;
    bool FSplinePaper = false;
    std::string FMText;
    std::string FDashes; // of the line type that comes next
    size_t FRecords = 0, FVertices = 0;
};

// ---- third pass: the whole drawing

class TBuilder {
public:
    TBuilder(TDxfReader& r) : R(r) {}

    void Check() {
        for (size_t i = 1; i < R.Containers.size(); ++i) {
            const std::string key = vcl::UpperCase(R.Containers[i].name);
            if (!FBlockIndex.emplace(key, i).second)
                Refuse("the block \"" + R.Containers[i].name + "\" is defined twice");
        }
        FState.assign(R.Containers.size(), 0);
        FExpanded.assign(R.Containers.size(), 0);
        // Every block is checked, also those nothing inserts: they are built all the same.
        double total = Expanded(0, 0);
        for (size_t i = 1; i < R.Containers.size(); ++i)
            total += Expanded(i, 0);
        if (total > static_cast<double>(TVecad::MaxFileEntities))
            Refuse("the drawing expands to more than " + std::to_string(TVecad::MaxFileEntities) +
                   " entities once its blocks are inserted");
    }

    void Build(TVecad& cad) {
        for (const TLayerRecord& l : R.Layers) {
            int32_t h = cad.GetLayerByName(l.name);
            if (!h) h = cad.AddLayer(l.name, l.color);
            cad.LayerPutColor(h, l.color);
            cad.LayerPutVisible(h, l.visible);
            cad.LayerPutLock(h, l.locked);
            cad.LayerPutLinetype(h, l.linetype);
            cad.LayerPutLineweight(h, l.lineweight);
        }
        for (const TLinetypeRecord& t : R.Linetypes)
            if (!t.name.empty() && !cad.GetLinetypeByName(t.name)) cad.AddLinetype(t.name, t.pattern);
        std::vector<int32_t> handles(R.Containers.size(), 0);
        for (size_t i = 1; i < R.Containers.size(); ++i)
            handles[i] = cad.AddBlock(R.Containers[i].name);
        FHandles = &handles;
        for (size_t i = 1; i < R.Containers.size(); ++i) {
            cad.SetCurBlock(handles[i]);
            for (const TRecord& r : R.Containers[i].records)
                Add(cad, r);
        }
        cad.SetCurBlock(0);
        const int32_t layer0 = cad.GetLayerByName("0");
        for (const TRecord& r : R.Containers[0].records) {
            int32_t h = cad.GetLayerByName(r.layer.empty() ? "0" : r.layer);
            if (!h) h = cad.AddLayer(r.layer, 7);
            cad.SetCurLayer(h);
            Add(cad, r);
        }
        cad.SetCurLayer(layer0);
    }

private:
    size_t BlockOf(const std::string& name) const {
        const auto it = FBlockIndex.find(vcl::UpperCase(name));
        return it == FBlockIndex.end() ? 0 : it->second;
    }

    // Entities a container stands for once every insert in it is expanded; refuses cycles, depth
    // and arrays beyond the limits.
    double Expanded(size_t c, int32_t depth) {
        if (FState[c] == 2) return FExpanded[c];
        if (FState[c] == 1) Refuse("the block \"" + R.Containers[c].name + "\" inserts itself");
        if (depth > TVecad::MaxBlockDepth)
            Refuse("blocks are nested more than " + std::to_string(TVecad::MaxBlockDepth) + " deep");
        FState[c] = 1;
        double n = 0;
        for (const TRecord& r : R.Containers[c].records) {
            if (r.kind != VC_ENT_INSERT) {
                n += 1;
                continue;
            }
            const double copies = static_cast<double>(r.cols) * r.rows;
            if (copies > TVecad::MaxInsertArray)
                Refuse("an array insert of \"" + r.text + "\" makes more than " +
                       std::to_string(TVecad::MaxInsertArray) + " copies");
            // every copy is an insert of its own
            if (const size_t b = BlockOf(r.text)) n += copies * (1 + Expanded(b, depth + 1));
            if (n > static_cast<double>(TVecad::MaxFileEntities)) break;
        }
        FState[c] = 2;
        FExpanded[c] = n;
        return n;
    }

    void Add(TVecad& cad, const TRecord& r) {
        int32_t h = 0;
        switch (r.kind) {
        case VC_ENT_POINT:
            h = cad.AddPoint(r.verts[0].x, r.verts[0].y, r.verts[0].z);
            break;
        case VC_ENT_LINE:
            h = cad.AddLine(r.verts[0].x, r.verts[0].y, r.verts[1].x, r.verts[1].y);
            break;
        case VC_ENT_ARC:
            if (r.sub == VC_ARC_CIRCLE)
                h = cad.AddCircle(r.cx, r.cy, r.r1);
            else if (r.sub == VC_ARC_ARC)
                h = cad.AddArc(r.cx, r.cy, r.r1, r.a1, r.a2);
            else
                h = cad.AddEllipse(r.cx, r.cy, r.r1, r.r2, r.rot);
            break;
        case VC_ENT_ELLARC:
            h = cad.AddEllipticArc(r.cx, r.cy, r.r1, r.r2, r.rot, r.a1, r.a2);
            break;
        case VC_ENT_POLYLINE: {
            cad.ClearVertices();
            for (const auto& v : r.verts)
                cad.AddVertex(v.x, v.y, v.z, v.bulge);
            // A closed polyline whose last vertex repeats its first has one segment of length 0.
            h = cad.AddPolyline(r.sub, r.closed);
            cad.ClearVertices();
            break;
        }
        case VC_ENT_TEXT:
            h = cad.AddText(r.text, r.verts[0].x, r.verts[0].y, r.height, r.rot, r.widthFactor, r.hAlign,
                            r.vAlign);
            break;
        case VC_ENT_SHAPE:
            h = cad.AddShape(r.text, r.verts[0].x, r.verts[0].y);
            break;
        case VC_ENT_INSERT:
            AddInserts(cad, r);
            return;
        default:
            h = cad.AddForeign(r.text, r.verts.empty() ? 0 : r.verts[0].x,
                               r.verts.empty() ? 0 : r.verts[0].y);
        }
        if (h) {
            cad.EntityPutColor(h, r.color);
            cad.EntityPutLinetype(h, r.linetype, r.ltScale);
            cad.EntityPutLineweight(h, r.lineweight);
        }
    }

    // One insert per copy of an array: copies step along the insert's own rotated axes.
    void AddInserts(TVecad& cad, const TRecord& r) {
        const size_t b = BlockOf(r.text);
        if (!b) return; // an insert of a block the drawing does not define shows nothing
        const double c = std::cos(r.rot * Pi / 180), s = std::sin(r.rot * Pi / 180);
        for (int32_t row = 0; row < r.rows; ++row)
            for (int32_t col = 0; col < r.cols; ++col) {
                const double dx = col * r.colSp, dy = row * r.rowSp;
                const int32_t h = cad.AddInsert((*FHandles)[b], r.verts[0].x + c * dx - s * dy,
                                                r.verts[0].y + s * dx + c * dy, r.sx, r.sy, r.rot);
                if (h) cad.EntityPutColor(h, r.color);
            }
    }

    TDxfReader& R;
    std::map<std::string, size_t> FBlockIndex;
    std::vector<int> FState;
    std::vector<double> FExpanded;
    const std::vector<int32_t>* FHandles = nullptr;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse("the file cannot be opened");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) Refuse("the file cannot be read");
    if (static_cast<size_t>(size) > TVecad::MaxFileBytes) Refuse("the file is too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) Refuse("the file cannot be read");
    return bytes;
}

void CheckKind(const std::string& path, const std::string& bytes) {
    if (bytes.rfind("AC10", 0) == 0 ||
        vcl::SameText(std::filesystem::path(path).extension().string(), ".dwg"))
        Refuse("DWG drawings cannot be read without a converter; save the drawing as DXF");
}

// ---- binary drawings: the same pairs with typed values

constexpr std::string_view BinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

bool IsBinary(const std::string& bytes) {
    return bytes.rfind(BinarySentinel, 0) == 0;
}

std::string BinaryAt(size_t offset) {
    return "byte " + std::to_string(offset) + " of the binary DXF drawing: ";
}

enum class TValueKind { Text, Chunk, Real, Int16, Int32, Int64, Byte, Unknown };

TValueKind KindOfCode(int c) {
    auto in = [c](int from, int to) { return c >= from && c <= to; };
    if (in(0, 9) || c == 100 || c == 102 || c == 105 || in(300, 309) || in(320, 369) || in(390, 399) ||
        in(410, 419) || in(430, 439) || in(470, 481) || c == 999 || in(1000, 1003) || in(1005, 1009))
        return TValueKind::Text;
    if (in(310, 319) || c == 1004) return TValueKind::Chunk;
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) return TValueKind::Real;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return TValueKind::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || c == 1071) return TValueKind::Int32;
    if (in(160, 169)) return TValueKind::Int64;
    if (in(290, 299)) return TValueKind::Byte;
    return TValueKind::Unknown;
}

// The pairs of a binary drawing as the text form reads them, with the byte offset each pair starts
// at. Group codes are two bytes from release 13 on and one byte before (255 announcing a two-byte
// code); the first group (0, "SECTION") tells which.
std::string BinaryToText(const std::string& bytes, std::vector<size_t>& offsets) {
    size_t pos = BinarySentinel.size();
    const bool wideCodes = bytes.size() > pos + 1 && bytes[pos] == 0 && bytes[pos + 1] == 0;
    auto need = [&](size_t n, size_t at) {
        if (bytes.size() - pos < n) Refuse(BinaryAt(at) + "the drawing ends inside a group");
    };
    auto little = [&](size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
        pos += n;
        return v;
    };
    std::string text;
    char number[32];
    while (pos < bytes.size()) {
        const size_t at = pos;
        // A signed little-endian integer of n bytes.
        auto whole = [&](size_t n) {
            need(n, at);
            const int shift = static_cast<int>(64 - 8 * n);
            return std::to_string(static_cast<int64_t>(little(n) << shift) >> shift);
        };
        offsets.push_back(at);
        int code = 0;
        if (wideCodes) {
            need(2, at);
            code = static_cast<int16_t>(little(2));
        } else {
            need(1, at);
            code = static_cast<int>(little(1));
            if (code == 255) {
                need(2, at);
                code = static_cast<int16_t>(little(2));
            }
        }
        std::string value;
        switch (KindOfCode(code)) {
        case TValueKind::Text: {
            const size_t end = bytes.find('\0', pos);
            if (end == std::string::npos) Refuse(BinaryAt(at) + "a text without its end");
            value = bytes.substr(pos, end - pos);
            // the text form has no room for line breaks inside a value
            std::replace(value.begin(), value.end(), '\n', ' ');
            std::replace(value.begin(), value.end(), '\r', ' ');
            pos = end + 1;
            break;
        }
        case TValueKind::Chunk: {
            need(1, at);
            const size_t n = little(1);
            need(n, at);
            static const char* const hex = "0123456789ABCDEF";
            for (size_t i = 0; i < n; ++i) {
                const auto b = static_cast<unsigned char>(bytes[pos + i]);
                value += hex[b >> 4];
                value += hex[b & 15];
            }
            pos += n;
            break;
        }
        case TValueKind::Real: {
            need(8, at);
            const uint64_t raw = little(8);
            double v = 0;
            std::memcpy(&v, &raw, sizeof v);
            value.assign(number, std::to_chars(number, number + sizeof number, v).ptr);
            break;
        }
        case TValueKind::Int16:
            value = whole(2);
            break;
        case TValueKind::Int32:
            value = whole(4);
            break;
        case TValueKind::Int64:
            value = whole(8);
            break;
        case TValueKind::Byte:
            need(1, at);
            value = std::to_string(little(1));
            break;
        case TValueKind::Unknown:
            Refuse(BinaryAt(at) + "the group code " + std::to_string(code) + " is not one of a DXF drawing");
        }
        text.append(std::to_string(code)).append("\n").append(value).append("\n");
        if (text.size() > 3 * TVecad::MaxFileBytes) Refuse("the file is too large");
        if (code == 0 && value == "EOF") break;
    }
    return text;
}

// A refusal of the pair check names the line of the text form: in a binary drawing, the byte its
// pair starts at.
std::string BinaryPlace(const std::string& reason, const std::vector<size_t>& offsets) {
    const std::string prefix = "line ";
    const size_t colon = reason.find(": ");
    if (reason.rfind(prefix, 0) != 0 || colon == std::string::npos) return reason;
    const auto line = ParseInt(std::string_view(reason).substr(prefix.size(), colon - prefix.size()));
    if (!line || *line < 1) return reason;
    const size_t pair = static_cast<size_t>(*line - 1) / 2;
    return pair < offsets.size() ? BinaryAt(offsets[pair]) + reason.substr(colon + 2) : reason;
}

} // namespace

bool TVecad::FileOpen(const std::string& path) {
    auto progress = [this](int32_t step, int32_t percent) {
        if (OnProgress) OnProgress(this, 0, step, percent);
    };
    progress(0, 0);
    try {
        std::string bytes = ReadWhole(path);
        CheckKind(path, bytes);
        std::vector<size_t> offsets; // of each pair, in a binary drawing
        if (IsBinary(bytes)) bytes = BinaryToText(bytes, offsets);
        std::string text;
        text.reserve(bytes.size());
        TPairCheck check;
        try {
            check.Run(bytes, [&](std::string_view code, std::string_view value) {
                text.append(code).append("\n").append(value).append("\n");
            });
        } catch (TLoadError& e) {
            if (!offsets.empty()) e.reason = BinaryPlace(e.reason, offsets);
            throw;
        }
        TDxfReader reader;
        reader.Substitutes = &check.Substitutes;
        {
            // One group at a time, so that the progress follows the bytes read.
            std::istringstream stream(text);
            // The library's reader leaves part of its state unset until a file sets it; read as it
            // happened to lie in memory, it now and then reported a HATCH no file held. The reader is
            // built in zeroed storage, so that state starts at zero.
            struct TZeroedReader {
                alignas(DL_Dxf) unsigned char Bytes[sizeof(DL_Dxf)] = {};
                DL_Dxf* Reader = new (Bytes) DL_Dxf;
                ~TZeroedReader() { Reader->~DL_Dxf(); }
            };
            const auto zeroed = std::make_unique<TZeroedReader>();
            DL_Dxf& dxf = *zeroed->Reader;
            int32_t lastPercent = -1;
            while (dxf.readDxfGroups(stream, &reader)) {
                const std::streamoff read = stream.tellg();
                const auto percent =
                    read < 0 ? 100 : static_cast<int32_t>(static_cast<size_t>(read) * 100 / text.size());
                if (percent != lastPercent) progress(1, percent);
                lastPercent = percent;
            }
            if (lastPercent != 100) progress(1, 100);
        }
        reader.Finish();
        TBuilder builder(reader);
        builder.Check();
        TVecad fresh;
        builder.Build(fresh);
        fresh.FView = FView;
        fresh.OnProgress = std::move(OnProgress);
        *this = std::move(fresh);
    } catch (const TLoadError& e) {
        FLastError = e.reason;
        progress(2, 100);
        return false;
    } catch (const std::exception& e) {
        FLastError = std::string("the drawing cannot be read: ") + e.what();
        progress(2, 100);
        return false;
    }
    FLastError.clear();
    progress(2, 100);
    Regen();
    return true;
}

} // namespace dev
