#include "core/GLFileSTL_MORVANE.h"

#include "platform/scene/MeshFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <vector>

using gls::TAffineVector;
using gls::TMeshObject;

namespace {

constexpr size_t HeaderSize = 84;
constexpr size_t FacetSize = 50;
constexpr size_t SniffSize = 1024;

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadF32(const uint8_t* p) {
    const uint32_t u = ReadU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void PutU32(std::string& out, uint32_t u) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void PutVector(std::string& out, const TAffineVector& v) {
    for (int i = 0; i < 3; ++i) {
        const float f = v[i];
        uint32_t u;
        std::memcpy(&u, &f, 4);
        PutU32(out, u);
    }
}

bool Finite(const TAffineVector& v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

std::string NotFinite(size_t facet) {
    return "Facet " + std::to_string(facet) + " holds a number that is not finite";
}

// The unit normal of the plane through A, B, C (the cross product of B - A and C - A), worked out in
// double precision so that large co-ordinates give a finite normal; (0, 0, 0) for a degenerate triangle.
TAffineVector PlaneNormal(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
    const double ux = double(b.X) - a.X, uy = double(b.Y) - a.Y, uz = double(b.Z) - a.Z;
    const double vx = double(c.X) - a.X, vy = double(c.Y) - a.Y, vz = double(c.Z) - a.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(l > 0) || !std::isfinite(l)) return {0, 0, 0};
    return {float(nx / l), float(ny / l), float(nz / l)};
}

// Stores the triangle with the winding its stated normal asks for: A, B, C when the plane normal
// agrees with the stated one (dot product above 0), else C, B, A.
void AppendFacet(TMeshObject& mo, const TAffineVector& stated, const TAffineVector (&v)[3]) {
    const TAffineVector plane = PlaneNormal(v[0], v[1], v[2]);
    const bool keep = gls::VectorDotProduct(plane, stated) > 0;
    mo.Vertices.Add(keep ? v[0] : v[2]);
    mo.Vertices.Add(v[1]);
    mo.Vertices.Add(keep ? v[2] : v[0]);
    for (int i = 0; i < 3; ++i)
        mo.Normals.Add(stated);
}

// ---- ASCII ---------------------------------------------------------------------------------------

// The lines of the text as views (line feed, carriage return and both together end a line).
std::vector<std::string_view> SplitLines(const uint8_t* data, size_t size) {
    std::vector<std::string_view> lines;
    const char* p = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != '\n' && p[i] != '\r') continue;
        lines.emplace_back(p + start, i - start);
        if (p[i] == '\r' && i + 1 < size && p[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.emplace_back(p + start, size - start);
    return lines;
}

// A line as the keywords are matched: trimmed of blanks and control characters, upper-cased, and
// every run of blanks and tabs inside made one blank.
void Normalise(std::string_view line, std::string& out) {
    out.clear();
    size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= ' ')
        --e;
    bool blank = false;
    for (size_t i = b; i < e; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
    }
}

void SplitFields(const std::string& line, std::vector<std::string_view>& fields) {
    fields.clear();
    const std::string_view s(line);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ','))
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != ',')
            ++j;
        if (j > i) fields.push_back(s.substr(i, j - i));
        i = j;
    }
}

// A decimal number ("." always); text that does not convert gives 0.
float Number(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec == std::errc::result_out_of_range) return HUGE_VALF; // fails the facet as not finite
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return static_cast<float>(d);
}

TAffineVector VectorOf(const std::vector<std::string_view>& f, size_t from) {
    return {Number(f[from]), Number(f[from + 1]), Number(f[from + 2])};
}

class AsciiReader {
public:
    AsciiReader(const uint8_t* data, size_t size) : lines_(SplitLines(data, size)) {}

    bool Read(TMeshObject& mo, std::string& error) {
        if (lines_.empty()) return true;
        Normalise(lines_[0], line_);
        if (!line_.starts_with("SOLID")) return true;
        const size_t facets = lines_.size() >= 2 ? (lines_.size() - 2) / 7 : 0;
        mo.Vertices.Reserve(static_cast<int>(std::min<size_t>(facets * 3, INT32_MAX)));
        mo.Normals.Reserve(static_cast<int>(std::min<size_t>(facets * 3, INT32_MAX)));
        TAffineVector v[3] = {};
        size_t facet = 0;
        for (next_ = 1; next_ < lines_.size();) {
            Normalise(lines_[next_++], line_);
            if (line_.find("ENDSOLID") != std::string::npos || line_.find("END SOLID") != std::string::npos)
                break;
            if (line_.find("FACET NORMAL") != std::string::npos ||
                line_.find("FACETNORMAL") != std::string::npos) {
                ++facet;
                TAffineVector normal;
                if (!ReadFacet(normal, v, error)) return false;
                if (!Finite(normal) || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) {
                    error = NotFinite(facet);
                    return false;
                }
                AppendFacet(mo, normal, v);
            }
            if (!NextLine(error)) return false;
            if (!line_.starts_with("ENDFACET") && !line_.starts_with("END FACET")) {
                error = STLEndOfFacet;
                return false;
            }
        }
        return true;
    }

private:
    bool NextLine(std::string& error) {
        if (next_ >= lines_.size()) {
            error = STLUnexpectedEnd;
            return false;
        }
        Normalise(lines_[next_++], line_);
        return true;
    }

    // From the facet line in line_ to its end-of-loop line.
    bool ReadFacet(TAffineVector& normal, TAffineVector (&v)[3], std::string& error) {
        SplitFields(line_, fields_);
        const bool spaced = line_.find("FACET NORMAL") != std::string::npos;
        if (fields_.size() != (spaced ? 5u : 4u)) {
            error = STLInvalidNormal;
            return false;
        }
        normal = VectorOf(fields_, fields_.size() - 3);
        if (!NextLine(error)) return false;
        if (line_.find("OUTER LOOP") != std::string::npos || line_.find("OUTERLOOP") != std::string::npos) {
            for (auto& p : v) {
                if (!NextLine(error)) return false;
                SplitFields(line_, fields_);
                if (fields_.size() != 4 || fields_[0] != "VERTEX") {
                    error = STLInvalidVertex;
                    return false;
                }
                p = VectorOf(fields_, 1);
            }
        }
        if (!NextLine(error)) return false;
        if (!line_.starts_with("ENDLOOP") && !line_.starts_with("END LOOP")) {
            error = STLEndOfLoop;
            return false;
        }
        return true;
    }

    std::vector<std::string_view> lines_;
    size_t next_ = 0;
    std::string line_;
    std::vector<std::string_view> fields_;
};

// ---- Binary --------------------------------------------------------------------------------------

bool BeginsWithSolid(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size && data[i] <= ' ')
        ++i;
    if (size - i < 5) return false;
    for (size_t k = 0; k < 5; ++k)
        if (std::toupper(data[i + k]) != "SOLID"[k]) return false;
    return true;
}

bool ReadBinary(const uint8_t* data, size_t size, TMeshObject& mo, std::string& error) {
    if (size < HeaderSize) {
        error = STLShortHeader;
        return false;
    }
    const uint32_t count = ReadU32(data + 80);
    const size_t held = (size - HeaderSize) / FacetSize;
    if (count > held) {
        error = "The file holds " + std::to_string(held) + " of its " + std::to_string(count) + " facets";
        return false;
    }
    mo.Vertices.Reserve(static_cast<int>(std::min<uint64_t>(uint64_t(count) * 3, INT32_MAX)));
    mo.Normals.Reserve(static_cast<int>(std::min<uint64_t>(uint64_t(count) * 3, INT32_MAX)));
    for (uint32_t f = 0; f < count; ++f) {
        const uint8_t* p = data + HeaderSize + size_t(f) * FacetSize;
        const TAffineVector normal{ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
        TAffineVector v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = {ReadF32(p + 12 + 12 * k), ReadF32(p + 16 + 12 * k), ReadF32(p + 20 + 12 * k)};
        if (!Finite(normal) || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) {
            error = NotFinite(size_t(f) + 1);
            return false;
        }
        AppendFacet(mo, normal, v);
    }
    return true;
}

bool ReadRegistered(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error) {
    TMeshObject mo;
    if (!TGLSTLVectorFile::ReadBytes(data, size, mo, error)) return false;
    out.clear();
    out.push_back(std::move(mo));
    return true;
}

} // namespace

bool TGLSTLVectorFile::LooksBinary(const uint8_t* data, size_t size) {
    const size_t n = std::min(size, SniffSize);
    for (size_t i = 0; i < n; ++i)
        if ((data[i] >= 14 && data[i] <= 31) || data[i] >= 127) return true;
    return false;
}

bool TGLSTLVectorFile::ReadBytes(const uint8_t* data, size_t size, TMeshObject& out, std::string& error) {
    out = TMeshObject{};
    out.Mode = gls::momTriangles;
    bool binary = LooksBinary(data, size);
    // A text file whose model name holds UTF-8 letters has bytes above 127; it is no binary file when
    // it begins with "solid" and is too short for the facet count its bytes 80-83 would give.
    if (binary && BeginsWithSolid(data, size) &&
        (size < HeaderSize || ReadU32(data + 80) > (size - HeaderSize) / FacetSize))
        binary = false;
    // Text must begin with "solid" to hold a model; bytes that do not, and whose length is exactly what
    // their facet count needs, are a binary file whose numbers happen to give only low bytes.
    if (!binary && !BeginsWithSolid(data, size) && size >= HeaderSize &&
        uint64_t(ReadU32(data + 80)) * FacetSize == size - HeaderSize)
        binary = true;
    const bool ok = binary ? ReadBinary(data, size, out, error) : AsciiReader(data, size).Read(out, error);
    if (!ok) out = TMeshObject{};
    return ok;
}

void TGLSTLVectorFile::LoadFromStream(std::istream& stream) {
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    lastError_.clear();
    TMeshObject mo;
    if (!ReadBytes(bytes.data(), bytes.size(), mo, lastError_)) return;
    owner_.MeshObjects.push_back(std::move(mo));
    owner_.StructureChanged();
}

void TGLSTLVectorFile::SaveToStream(std::ostream& stream) const {
    std::vector<std::vector<int32_t>> indices;
    size_t triangles = 0;
    for (const TMeshObject& mo : owner_.MeshObjects) {
        indices.push_back(mo.TriangleIndices());
        triangles += indices.back().size() / 3;
    }
    std::string out;
    out.reserve(HeaderSize + triangles * FacetSize);
    out = "GLScene STL export";
    out.resize(80, '\0');
    PutU32(out, static_cast<uint32_t>(triangles));
    for (size_t m = 0; m < indices.size(); ++m) {
        const auto& v = owner_.MeshObjects[m].Vertices;
        const auto& idx = indices[m];
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const TAffineVector& a = v[idx[i]];
            const TAffineVector& b = v[idx[i + 1]];
            const TAffineVector& c = v[idx[i + 2]];
            PutVector(out, PlaneNormal(a, b, c));
            PutVector(out, a);
            PutVector(out, b);
            PutVector(out, c);
            out.append(2, '\0');
        }
    }
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void RegisterSTLVectorFile() {
    gls::RegisterVectorFileFormat("stl", &ReadRegistered, "Stereolithography files");
}
