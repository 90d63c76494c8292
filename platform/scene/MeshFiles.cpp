/*
 * Turns the bytes of STL and OBJ files into meshes, and keeps a table of readers found by
 * lower-case file extension. Lookups copy the reader out under the table's lock, so it runs with
 * the lock released and may itself register formats. Text files pass through WordReader, whose
 * words are views into the caller's buffer, so that buffer must outlive the parse. ReadSTL and
 * ReadOBJ build a local mesh and replace the output list only on success; on failure they return
 * false with a message.
 */
#include "platform/scene/MeshFiles.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace gls {

namespace {

// A dot counts only after the last slash or backslash: "dir/Part.STL" gives ".stl", while
// "a.b/mesh" gives "".
std::string LowerExtension(const std::string& name) {
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = name.substr(dot);
    for (auto& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// One lock guards all three maps, which share their keys. The built-in readers have no entry in
// descriptions, so their description reads as "" until someone registers one.
struct Registry {
    std::mutex lock;
    std::map<std::string, TVectorFileReader> readers{
        {".stl", &ReadSTL}, {".obj", &ReadOBJ}, {".3ds", &Read3DS}};
    std::map<std::string, std::string> descriptions;
    std::map<std::string, TVectorStreamReader> streamReaders;
};

// A function-local static is built on the first call, so registrations made from other static
// initialisers work in whatever order these run.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// Shifting the bytes together gives the same value on any host byte order and needs no alignment:
// 00 00 80 3F becomes 0x3F800000, which is 1.0.
float ReadFloatLE(const uint8_t* p) {
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

bool Finite(const TAffineVector& v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// Stores three unshared vertices with one flat normal. A zero normal is replaced by one worked out
// from the corner order.
void AddFacet(TMeshObject& mo, const TAffineVector& n, const TAffineVector (&v)[3]) {
    const TAffineVector normal = VectorLength(n) > 0 ? VectorNormalize(n) : CalcPlaneNormal(v[0], v[1], v[2]);
    for (const auto& p : v) {
        mo.Vertices.Add(p);
        mo.Normals.Add(normal);
    }
}

// Facets start at byte 84 and take 50 bytes each: normal, three corners, then two bytes that are
// skipped. Two facets thus need 184 bytes; anything after the last facet is ignored.
bool ReadBinarySTL(const uint8_t* data, size_t size, TMeshObject& mo, std::string& error) {
    if (size < 84) {
        error = "STL file too short";
        return false;
    }
    const uint32_t count =
        uint32_t(data[80]) | uint32_t(data[81]) << 8 | uint32_t(data[82]) << 16 | uint32_t(data[83]) << 24;
    // The product needs 64 bits: 100,000,000 facets take 5,000,000,000 bytes, which would wrap to
    // 705,032,704 in 32 bits and pass for a smaller file.
    if (uint64_t(count) * 50 > size - 84) {
        error = "STL facet count past the end of the file";
        return false;
    }
    for (uint32_t f = 0; f < count; ++f) {
        const uint8_t* p = data + 84 + size_t(f) * 50;
        TAffineVector n{ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8)};
        TAffineVector v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = {ReadFloatLE(p + 12 + k * 12), ReadFloatLE(p + 16 + k * 12), ReadFloatLE(p + 20 + k * 12)};
        if (!Finite(n) || !Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) {
            error = "STL facet " + std::to_string(f + 1) + " holds a number that is not finite";
            return false;
        }
        AddFacet(mo, n, v);
    }
    return true;
}

// Splits text into lines of blank-separated words, upper-cased keywords kept as they are.
class WordReader {
public:
    WordReader(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
    // The next non-empty line's words; false at the end.
    bool NextLine(std::vector<std::string_view>& words) {
        while (pos_ < text_.size()) {
            size_t end = text_.find_first_of("\r\n", pos_);
            if (end == std::string_view::npos) end = text_.size();
            const std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++lineNo_;
            words.clear();
            size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                    ++i;
                size_t j = i;
                while (j < line.size() && line[j] != ' ' && line[j] != '\t')
                    ++j;
                if (j > i) words.push_back(line.substr(i, j - i));
                i = j;
            }
            // Callers rely on this: after true, w[0] exists and holds at least one character.
            if (!words.empty()) return true;
        }
        return false;
    }
    int LineNo() const { return lineNo_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int lineNo_ = 0;
};

// Only the file's word is lower-cased, so b must be given in lower case.
bool SameWord(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// A finite number filling the whole word; numbers use "." whatever the locale.
bool ParseFloat(std::string_view w, float& out) {
    // from_chars accepts a leading minus but no plus.
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), d);
    // The pointer test refuses trailing characters, as in "1.5x". The limit lies just under the
    // largest float, so 1e39, fine as a double, is refused before the cast could overflow.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(d) || std::fabs(d) > 3.4e38)
        return false;
    out = static_cast<float>(d);
    return true;
}

// The count is checked before any word is read. Words after the third number are ignored, and v
// may be partly written on failure.
bool ParseVector(const std::vector<std::string_view>& w, size_t from, TAffineVector& v) {
    return w.size() >= from + 3 && ParseFloat(w[from], v.X) && ParseFloat(w[from + 1], v.Y) &&
           ParseFloat(w[from + 2], v.Z);
}

// Expects each statement on its own line, seven lines to a facet, and stops at the first
// "endsolid"; later text is not read.
bool ReadAsciiSTL(const uint8_t* data, size_t size, TMeshObject& mo, std::string& error) {
    WordReader in(data, size);
    std::vector<std::string_view> w;
    auto fail = [&](const std::string& why) {
        error = "STL line " + std::to_string(in.LineNo()) + ": " + why;
        return false;
    };
    if (!in.NextLine(w) || !SameWord(w[0], "solid")) return fail("\"solid\" expected");
    while (in.NextLine(w)) {
        if (SameWord(w[0], "endsolid")) return true;
        if (!SameWord(w[0], "facet") || w.size() != 5 || !SameWord(w[1], "normal"))
            return fail("facet expected");
        TAffineVector n, v[3];
        if (!ParseVector(w, 2, n)) return fail("bad normal");
        if (!in.NextLine(w) || w.size() != 2 || !SameWord(w[0], "outer") || !SameWord(w[1], "loop"))
            return fail("\"outer loop\" expected");
        for (auto& p : v)
            if (!in.NextLine(w) || w.size() != 4 || !SameWord(w[0], "vertex") || !ParseVector(w, 1, p))
                return fail("bad vertex");
        if (!in.NextLine(w) || !SameWord(w[0], "endloop")) return fail("\"endloop\" expected");
        if (!in.NextLine(w) || !SameWord(w[0], "endfacet")) return fail("\"endfacet\" expected");
        AddFacet(mo, n, v);
    }
    return fail("\"endsolid\" missing");
}

} // namespace

namespace {
// Brings "stl", ".stl" and ".STL" to the key ".stl", the same one a file name yields. Only the
// last part counts: "tar.gz" becomes ".gz".
std::string KeyOf(const std::string& extension) {
    return LowerExtension("x" + (extension.starts_with(".") ? extension : "." + extension));
}
} // namespace

void RegisterVectorFileFormat(const std::string& extension, TVectorFileReader reader,
                              const std::string& description) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    r.readers[KeyOf(extension)] = std::move(reader);
    r.descriptions[KeyOf(extension)] = description;
    // A stream reader must therefore be registered after the file reader for its extension, or it
    // is lost here.
    r.streamReaders.erase(KeyOf(extension));
}

void RegisterVectorStreamReader(const std::string& extension, TVectorStreamReader reader) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    r.streamReaders[KeyOf(extension)] = std::move(reader);
}

TVectorStreamReader FindVectorStreamReader(const std::string& fileName) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    const auto it = r.streamReaders.find(LowerExtension(fileName));
    return it == r.streamReaders.end() ? TVectorStreamReader{} : it->second;
}

std::string VectorFileFormatDescription(const std::string& extension) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    const auto it = r.descriptions.find(KeyOf(extension));
    return it == r.descriptions.end() ? std::string() : it->second;
}

TVectorFileReader FindVectorFileReader(const std::string& fileName) {
    auto& r = TheRegistry();
    std::lock_guard g(r.lock);
    const auto it = r.readers.find(LowerExtension(fileName));
    // An empty function tests false; callers must test it, since calling it throws
    // std::bad_function_call.
    return it == r.readers.end() ? TVectorFileReader{} : it->second;
}

bool ReadSTL(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error) {
    TMeshObject mo;
    mo.Mode = momTriangles;
    // A binary file may begin with "solid" too; its size then matches its facet count exactly.
    bool binary = true;
    if (size >= 5 && std::memcmp(data, "solid", 5) == 0) {
        binary = false;
        if (size >= 84) {
            const uint32_t count = uint32_t(data[80]) | uint32_t(data[81]) << 8 | uint32_t(data[82]) << 16 |
                                   uint32_t(data[83]) << 24;
            // One facet makes exactly 134 bytes. In a text file these four bytes are characters:
            // four spaces would read as 538,976,288 facets, far from matching the size.
            binary = uint64_t(count) * 50 + 84 == size;
        }
    }
    if (!(binary ? ReadBinarySTL(data, size, mo, error) : ReadAsciiSTL(data, size, mo, error))) return false;
    out.clear();
    out.push_back(std::move(mo));
    return true;
}

// Every face corner becomes a vertex of its own, with its texture point and normal beside it; v,
// vt and vn serve only as lookup lists while parsing. A file without faces still succeeds, with no
// face groups.
bool ReadOBJ(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error) {
    WordReader in(data, size);
    std::vector<std::string_view> w;
    std::vector<TAffineVector> v, vn;
    std::vector<TTexPoint> vt;
    TMeshObject mo;
    mo.Name = "obj";
    mo.Mode = momFaceGroups;
    // Faces may come before any "usemtl", "g" or "o", so back() needs a group from the start.
    mo.FaceGroups.emplace_back();
    bool anyNormal = false;
    auto fail = [&](const std::string& why) {
        error = "OBJ line " + std::to_string(in.LineNo()) + ": " + why;
        return false;
    };
    // One OBJ index (1-based, or negative from the end) into a list of n entries; -1 when absent.
    auto index = [](std::string_view s, size_t n, int& out) {
        if (s.empty()) {
            out = -1;
            return true;
        }
        long long k = 0;
        bool neg = false;
        size_t i = 0;
        if (s[0] == '-') neg = true, i = 1;
        // Refuses a lone "-", and with at most 12 digits k cannot overflow.
        if (i >= s.size() || s.size() - i > 12) return false;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            k = k * 10 + (s[i] - '0');
        }
        // With n = 8, "3" gives 2 and "-1" gives 7, while "0", "9" and "-9" are refused.
        const long long r = neg ? static_cast<long long>(n) - k : k - 1;
        if (k == 0 || r < 0 || r >= static_cast<long long>(n)) return false;
        out = static_cast<int>(r);
        return true;
    };
    while (in.NextLine(w)) {
        const auto key = w[0];
        if (key[0] == '#') continue;
        if (key == "v" || key == "vn") {
            TAffineVector p;
            if (!ParseVector(w, 1, p)) return fail("bad vector");
            (key == "v" ? v : vn).push_back(p);
        } else if (key == "vt") {
            TTexPoint t;
            if (w.size() < 2 || !ParseFloat(w[1], t.S) || (w.size() > 2 && !ParseFloat(w[2], t.T)))
                return fail("bad texture point");
            vt.push_back(t);
        } else if (key == "f") {
            if (w.size() < 4) return fail("a face needs three corners");
            std::vector<int> corner;
            for (size_t c = 1; c < w.size(); ++c) {
                const auto s = w[c];
                const auto a = s.find('/');
                // For "7/2" b stays npos, and substr cuts the oversized length to the rest, "2".
                // For "7//3" the middle is empty, so the texture index counts as absent.
                const auto b = a == std::string_view::npos ? a : s.find('/', a + 1);
                int iv, it = -1, in_ = -1;
                // Indices are checked against the entries read so far, so a face cannot name a
                // later vertex. An empty vertex part comes back as -1 and is refused too.
                if (!index(s.substr(0, a), v.size(), iv) || iv < 0) return fail("vertex index out of range");
                if (a != std::string_view::npos && !index(s.substr(a + 1, b - a - 1), vt.size(), it))
                    return fail("texture index out of range");
                if (b != std::string_view::npos && !index(s.substr(b + 1), vn.size(), in_))
                    return fail("normal index out of range");
                // The three lists grow together, so one corner index serves them all.
                mo.Vertices.Add(v[iv]);
                mo.TexCoords.Add(it >= 0 ? vt[it] : TTexPoint{});
                mo.Normals.Add(in_ >= 0 ? vn[in_] : TAffineVector{});
                anyNormal = anyNormal || in_ >= 0;
                corner.push_back(mo.Vertices.Count() - 1);
            }
            // Splits the face into a fan around its first corner: five corners give (0,1,2),
            // (0,2,3) and (0,3,4).
            for (size_t c = 1; c + 1 < corner.size(); ++c) {
                auto& idx = mo.FaceGroups.back().VertexIndices;
                idx.Add(corner[0]);
                idx.Add(corner[c]);
                idx.Add(corner[c + 1]);
            }
        } else if (key == "usemtl" || key == "g" || key == "o") {
            // A group still empty is reused, so "o", "g" and "usemtl" in a row open one group, not
            // three.
            if (mo.FaceGroups.back().VertexIndices.Count() > 0) mo.FaceGroups.emplace_back();
            if (key == "usemtl" && w.size() > 1) mo.FaceGroups.back().MaterialName = std::string(w[1]);
        }
        // Other statements (mtllib, s, l, p) carry nothing the scene draws.
    }
    std::erase_if(mo.FaceGroups, [](const TFGVertexIndexList& fg) { return fg.VertexIndices.Count() == 0; });
    if (!anyNormal) mo.BuildNormals();
    out.clear();
    out.push_back(std::move(mo));
    return true;
}

} // namespace gls
