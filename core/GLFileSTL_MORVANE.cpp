#include "core/GLFileSTL_MORVANE.h"

#include "platform/scene/MeshFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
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

// ---- Input ---------------------------------------------------------------------------------------

// The bytes of a model: either all in memory, or a stream read a block at a time, so that a large file
// is never held whole. Size is known up front (the form is judged by it).
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : buf_(reinterpret_cast<const char*>(data)), end_(size), size_(size), ended_(true) {}
    Input(std::istream& stream, size_t size) : stream_(&stream), size_(size), ended_(size == 0) {}

    size_t Size() const { return size_; }

    // The next n bytes (fewer at the end), contiguous; valid until the next call.
    std::string_view Take(size_t n) {
        if (end_ - begin_ < n && !ended_) Fill(n);
        const size_t k = std::min(n, end_ - begin_);
        const std::string_view bytes(buf_ + begin_, k);
        begin_ += k;
        return bytes;
    }

    // The next line without its break (line feed, carriage return or both together); valid until the
    // next call. False after the last line.
    bool NextLine(std::string_view& line) {
        for (size_t from = begin_;;) {
            const char* p = buf_ + from;
            const char* e = buf_ + end_;
            while (p != e && *p != '\n' && *p != '\r')
                ++p;
            // A carriage return closing the block may be the first half of CR LF.
            if (p != e && !(*p == '\r' && p + 1 == e && !ended_)) {
                const size_t at = size_t(p - buf_);
                line = std::string_view(buf_ + begin_, at - begin_);
                begin_ = at + 1 + (*p == '\r' && at + 1 < end_ && buf_[at + 1] == '\n');
                return true;
            }
            if (ended_) {
                if (begin_ == end_) return false;
                line = std::string_view(buf_ + begin_, end_ - begin_);
                begin_ = end_;
                return true;
            }
            const size_t searched = size_t(p - buf_) - begin_;
            Fill(end_ - begin_ + 1);
            from = begin_ + searched;
        }
    }

private:
    // Moves what is left to the front and reads on until at least n bytes are held or the stream ends.
    void Fill(size_t n) {
        const size_t left = end_ - begin_;
        if (own_.size() < std::max(n, BlockSize)) own_.resize(std::max({n, BlockSize, own_.size() * 2}));
        if (begin_ > 0 && left > 0) std::memmove(own_.data(), own_.data() + begin_, left);
        begin_ = 0;
        end_ = left;
        buf_ = own_.data();
        while (!ended_ && (end_ < n || end_ < BlockSize) && end_ < own_.size()) {
            stream_->read(own_.data() + end_, static_cast<std::streamsize>(own_.size() - end_));
            const auto got = static_cast<size_t>(stream_->gcount());
            end_ += got;
            read_ += got;
            if (got == 0 || read_ >= size_) ended_ = true;
        }
    }

    static constexpr size_t BlockSize = size_t(1) << 20;
    std::istream* stream_ = nullptr;
    std::vector<char> own_;
    const char* buf_ = nullptr;
    size_t begin_ = 0, end_ = 0;
    size_t size_ = 0, read_ = 0;
    bool ended_ = false;
};

// ---- ASCII ---------------------------------------------------------------------------------------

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
    // Lines: how many lines the text has (room is reserved by it).
    AsciiReader(Input& in, size_t lines) : in_(in), lines_(lines) {}

    bool Read(TMeshObject& mo, std::string& error) {
        std::string_view first;
        if (!in_.NextLine(first)) return true;
        Normalise(first, line_);
        if (!line_.starts_with("SOLID")) return true;
        const size_t facets = lines_ >= 2 ? (lines_ - 2) / 7 : 0;
        mo.Vertices.Reserve(static_cast<int>(std::min<size_t>(facets * 3, INT32_MAX)));
        mo.Normals.Reserve(static_cast<int>(std::min<size_t>(facets * 3, INT32_MAX)));
        TAffineVector v[3] = {};
        size_t facet = 0;
        std::string_view raw;
        while (in_.NextLine(raw)) {
            Normalise(raw, line_);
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
        std::string_view raw;
        if (!in_.NextLine(raw)) {
            error = STLUnexpectedEnd;
            return false;
        }
        Normalise(raw, line_);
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

    Input& in_;
    size_t lines_ = 0;
    std::string line_;
    std::vector<std::string_view> fields_;
};

size_t CountLines(Input& in) {
    size_t n = 0;
    std::string_view line;
    while (in.NextLine(line))
        ++n;
    return n;
}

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

std::string ShortOf(size_t held, uint32_t count) {
    return "The file holds " + std::to_string(held) + " of its " + std::to_string(count) + " facets";
}

bool ReadBinary(Input& in, TMeshObject& mo, std::string& error) {
    if (in.Size() < HeaderSize) {
        error = STLShortHeader;
        return false;
    }
    const std::string_view header = in.Take(HeaderSize);
    const uint32_t count = ReadU32(reinterpret_cast<const uint8_t*>(header.data()) + 80);
    const size_t held = (in.Size() - HeaderSize) / FacetSize;
    if (count > held) {
        error = ShortOf(held, count);
        return false;
    }
    mo.Vertices.Reserve(static_cast<int>(std::min<uint64_t>(uint64_t(count) * 3, INT32_MAX)));
    mo.Normals.Reserve(static_cast<int>(std::min<uint64_t>(uint64_t(count) * 3, INT32_MAX)));
    constexpr uint32_t BlockFacets = 16384;
    for (uint32_t f = 0; f < count;) {
        const uint32_t n = std::min(count - f, BlockFacets);
        const std::string_view block = in.Take(size_t(n) * FacetSize);
        // A stream that ends before the size it gave.
        if (block.size() < size_t(n) * FacetSize) {
            error = ShortOf(f + block.size() / FacetSize, count);
            return false;
        }
        for (uint32_t k = 0; k < n; ++k, ++f) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(block.data()) + size_t(k) * FacetSize;
            const TAffineVector normal{ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
            TAffineVector v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = {ReadF32(p + 12 + 12 * c), ReadF32(p + 16 + 12 * c), ReadF32(p + 20 + 12 * c)};
            if (!Finite(normal) || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) {
                error = NotFinite(size_t(f) + 1);
                return false;
            }
            AppendFacet(mo, normal, v);
        }
    }
    return true;
}

// Judges the form from the first bytes (Head: at least the first 1024, or all there are, and at
// least up to five bytes past any leading blanks) and the size, then reads. Open gives the bytes from
// the start; it is called twice for text (its lines are counted first).
bool ReadModel(std::string_view head, size_t size, const std::function<Input()>& open, TMeshObject& out,
               std::string& error) {
    out = TMeshObject{};
    out.Mode = gls::momTriangles;
    const auto* data = reinterpret_cast<const uint8_t*>(head.data());
    const uint32_t count = size >= HeaderSize ? ReadU32(data + 80) : 0;
    bool binary = TGLSTLVectorFile::LooksBinary(data, head.size());
    // A text file whose model name holds UTF-8 letters has bytes above 127; it is no binary file when
    // it begins with "solid" and is too short for the facet count its bytes 80-83 would give.
    if (binary && BeginsWithSolid(data, head.size()) &&
        (size < HeaderSize || count > (size - HeaderSize) / FacetSize))
        binary = false;
    // Text must begin with "solid" to hold a model; bytes that do not, and whose length is exactly what
    // their facet count needs, are a binary file whose numbers happen to give only low bytes.
    if (!binary && !BeginsWithSolid(data, head.size()) && size >= HeaderSize &&
        uint64_t(count) * FacetSize == size - HeaderSize)
        binary = true;
    bool ok;
    if (binary) {
        Input in = open();
        ok = ReadBinary(in, out, error);
    } else {
        Input counted = open();
        const size_t lines = CountLines(counted);
        Input in = open();
        ok = AsciiReader(in, lines).Read(out, error);
    }
    if (!ok) out = TMeshObject{};
    return ok;
}

bool ReadRegistered(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error) {
    TMeshObject mo;
    if (!TGLSTLVectorFile::ReadBytes(data, size, mo, error)) return false;
    out.clear();
    out.push_back(std::move(mo));
    return true;
}

bool ReadRegisteredStream(std::istream& in, std::vector<TMeshObject>& out, std::string& error) {
    TMeshObject mo;
    if (!TGLSTLVectorFile::ReadStream(in, mo, error)) return false;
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
    return ReadModel(
        std::string_view(reinterpret_cast<const char*>(data), size), size, [&] { return Input(data, size); },
        out, error);
}

bool TGLSTLVectorFile::ReadStream(std::istream& stream, TMeshObject& out, std::string& error) {
    const std::istream::pos_type start = stream.tellg();
    std::istream::pos_type end = -1;
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) end = stream.tellg();
    if (end == std::istream::pos_type(-1) || end < start || !stream.seekg(start)) {
        // A stream that cannot be wound back is read whole.
        stream.clear();
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                         std::istreambuf_iterator<char>());
        return ReadBytes(bytes.data(), bytes.size(), out, error);
    }
    const auto size = static_cast<size_t>(end - start);
    // The first bytes judge the form; leading blanks past them are read on to the first word.
    std::string head;
    auto firstWord = [&] {
        size_t i = 0;
        while (i < head.size() && static_cast<unsigned char>(head[i]) <= ' ')
            ++i;
        return i;
    };
    while (head.size() < size && (head.size() < SniffSize || firstWord() + 5 > head.size())) {
        const size_t had = head.size();
        head.resize(std::min(size, had + SniffSize));
        stream.read(head.data() + had, static_cast<std::streamsize>(head.size() - had));
        head.resize(had + static_cast<size_t>(stream.gcount()));
        if (head.size() == had) break;
    }
    return ReadModel(
        head, size,
        [&] {
            stream.clear();
            stream.seekg(start);
            return Input(stream, size);
        },
        out, error);
}

void TGLSTLVectorFile::LoadFromStream(std::istream& stream) {
    lastError_.clear();
    TMeshObject mo;
    if (!ReadStream(stream, mo, lastError_)) return;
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
    gls::RegisterVectorStreamReader("stl", &ReadRegisteredStream);
}
