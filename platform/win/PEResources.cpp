// Resource directory of PE files, read from the bytes with every offset checked, and a writer of
// resource-only PE32 libraries.
#include "platform/win/PEResources.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace win {

// A number and a text never match, not even 10 and "10". An empty text counts as a number, since
// IsName looks only at whether Name is filled.
bool TResId::Matches(const TResId& other) const {
    if (IsName() != other.IsName()) return false;
    return IsName() ? vcl::UpperCase(Name) == vcl::UpperCase(other.Name) : Id == other.Id;
}

// For display: the number 16 gives "#16", a name comes back as stored.
std::string TResId::Text() const {
    return IsName() ? Name : "#" + std::to_string(Id);
}

namespace {

// Little-endian reads that refuse to pass the end of the bytes.
class TReader {
public:
    // Keeps a reference only, so the bytes must outlive the reader.
    explicit TReader(const std::vector<uint8_t>& b) : B(b) {}
    // The first test must come first: it keeps the subtraction from wrapping when at lies past the
    // end. Written as at + n <= size, the sum could overflow instead.
    bool Has(uint64_t at, uint64_t n) const { return at <= B.size() && n <= B.size() - at; }
    // U16 and U32 do no check of their own; the caller must have asked Has for the whole range
    // before.
    uint16_t U16(uint64_t at) const { return uint16_t(B[at] | B[at + 1] << 8); }
    uint32_t U32(uint64_t at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
    const std::vector<uint8_t>& B;
};

struct TSection {
    uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

// Walks the three-level tree of type, name and language depth first and appends one entry per
// leaf. Offsets inside the tree count from Base, while the data of a leaf is given by RVA, so both
// end in RvaToOffset. Visited and Total build up over the walk, so one parser serves one Parse.
class TDirectoryParser {
public:
    TDirectoryParser(const TReader& r, std::vector<TSection> sections, uint32_t rsrcRva, uint32_t rsrcSize)
        : R(r), Sections(std::move(sections)), Base(rsrcRva), Size(rsrcSize) {}

    // The one entry is the path shared by all levels. After a failure out may already hold some
    // entries; the caller drops them.
    bool Parse(std::vector<TResourceEntry>& out, std::string& error) {
        TResourceEntry entry;
        return Directory(0, 0, entry, out, error);
    }

private:
    // File offset of n bytes at an RVA, when they lie inside one section's raw data.
    bool RvaToOffset(uint32_t rva, uint32_t n, uint64_t& offset) const {
        for (const auto& s : Sections) {
            // The 64-bit arithmetic keeps a large rva plus n from wrapping around to a small
            // value. With a section at RVA 0x1000, raw size 0x200 and file offset 0x400, RVA
            // 0x1010 gives file offset 0x410. Has is still needed, because the section table
            // itself may point past the end of the file.
            if (rva >= s.VirtualAddress && uint64_t(rva) - s.VirtualAddress + n <= s.RawSize) {
                offset = uint64_t(s.RawOffset) + (rva - s.VirtualAddress);
                return R.Has(offset, n);
            }
        }
        return false;
    }
    // File offset of n bytes at an offset inside the resource directory.
    bool DirOffset(uint32_t off, uint32_t n, uint64_t& offset) const {
        // A range must fit the declared directory size first and a section's raw data second.
        return off <= Size && n <= Size - off && RvaToOffset(Base + off, n, offset);
    }

    bool ReadName(uint32_t field, TResId& id, std::string& error) const {
        // The top bit tells the two kinds apart: 0x0000000A is the number 10, 0x80000120 is a name
        // stored at directory offset 0x120.
        if (!(field & 0x80000000u)) {
            id = TResId(uint16_t(field & 0xFFFF));
            return true;
        }
        uint64_t at;
        if (!DirOffset(field & 0x7FFFFFFFu, 2, at)) return error = "name outside the resources", false;
        const uint16_t len = R.U16(at);
        uint64_t text;
        // The length counts UTF-16 units, so 3 means 6 bytes after the length word. A length of 0
        // is refused because an empty Name would turn the id into a number.
        if (len == 0 || !DirOffset((field & 0x7FFFFFFFu) + 2, uint32_t(len) * 2, text))
            return error = "bad resource name", false;
        id = TResId(vcl::Utf16LeToUtf8(
            std::string_view(reinterpret_cast<const char*>(R.B.data() + text), size_t(len) * 2)));
        return true;
    }

    bool Directory(uint32_t off, int level, TResourceEntry& path, std::vector<TResourceEntry>& out,
                   std::string& error) {
        if (level > 2) return error = "resource directory nested too deep", false;
        // An offset is accepted once in the whole walk, not just once per branch. That ends loops
        // and also refuses a table reached from two entries, so the work stays bounded by the
        // tables in the file.
        if (!Visited.insert(off).second) return error = "resource directory loops", false;
        uint64_t at;
        if (!DirOffset(off, 16, at)) return error = "resource directory outside the file", false;
        // Named and numbered entries follow each other in one array, so their two 16-bit counts
        // are added. The sum is at most 131070, and times 8 it still fits 32 bits.
        const uint32_t count = uint32_t(R.U16(at + 12)) + R.U16(at + 14);
        uint64_t entries;
        if (!DirOffset(off + 16, count * 8, entries))
            return error = "resource entries outside the file", false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t nameField = R.U32(entries + i * 8), target = R.U32(entries + i * 8 + 4);
            TResId id;
            if (!ReadName(nameField, id, error)) return false;
            // Each level overwrites only its own field before going down, so at a leaf the path
            // holds the ids of exactly the tables above it.
            if (level == 0) path.Type = id;
            if (level == 1) path.Name = id;
            if (level == 2) path.Language = id.Id;
            // Here the top bit marks a further table; without it the target is the offset of a
            // data entry.
            if (target & 0x80000000u) {
                if (!Directory(target & 0x7FFFFFFFu, level + 1, path, out, error)) return false;
            } else if (!Leaf(target, level, path, out, error)) {
                return false;
            }
        }
        return true;
    }

    bool Leaf(uint32_t off, int level, const TResourceEntry& path, std::vector<TResourceEntry>& out,
              std::string& error) {
        // The level is that of the table holding the entry, so a leaf is accepted only where type,
        // name and language are all set.
        if (level != 2) return error = "resource data above the language level", false;
        uint64_t at;
        if (!DirOffset(off, 16, at)) return error = "resource data entry outside the file", false;
        // Unlike the other offsets in the tree, this one is an RVA and is not measured from the
        // start of the directory. A size of 0 passes and gives empty Data.
        const uint32_t rva = R.U32(at), size = R.U32(at + 4);
        uint64_t data;
        if (!RvaToOffset(rva, size, data)) return error = "resource data outside the file", false;
        // The data must come from the file itself, so the total never exceeds what entries can
        // name: each entry costs at least 8 bytes of directory.
        Total += size;
        // Several entries may name the same bytes and each gets its own copy, so the sum can pass
        // the file size. A file of 10 KB may yield 640 KB at most; the test comes before the copy,
        // so the memory is never taken.
        if (Total > R.B.size() * 64) return error = "resource data larger than the file allows", false;
        TResourceEntry e = path;
        e.Data.assign(R.B.begin() + std::ptrdiff_t(data), R.B.begin() + std::ptrdiff_t(data + size));
        out.push_back(std::move(e));
        return true;
    }

    const TReader& R;
    std::vector<TSection> Sections;
    uint32_t Base, Size;
    std::set<uint32_t> Visited;
    uint64_t Total = 0;
};

// Lets a caller pass no error text and still return false in one statement.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

} // namespace

// Follows the headers to the resource directory and the section table, then hands both to the
// parser. Each read comes after a Has that covers it, so a new field needs its range checked
// first. Old entries go at once, and a failure leaves the library empty.
bool TResourceLibrary::Load(const std::vector<uint8_t>& bytes, std::string* error) {
    FEntries.clear();
    const TReader r(bytes);
    // 64 bytes are just enough for the header offset read next, which takes the four bytes from
    // 0x3C.
    if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return Fail(error, "not a PE file");
    const uint32_t pe = r.U32(0x3C);
    if (!r.Has(pe, 24) || std::memcmp(bytes.data() + pe, "PE\0\0", 4) != 0)
        return Fail(error, "not a PE file");
    const uint16_t sectionCount = r.U16(pe + 6), optSize = r.U16(pe + 20);
    const uint64_t opt = uint64_t(pe) + 24;
    if (!r.Has(opt, optSize) || optSize < 2) return Fail(error, "truncated optional header");
    const uint16_t magic = r.U16(opt);
    uint64_t dirs, countAt;
    // The two header formats differ in where the directory count and the directories start, 16
    // bytes later in PE32+ because of its wider fields.
    if (magic == 0x10b) {
        countAt = opt + 92, dirs = opt + 96;
    } else if (magic == 0x20b) {
        countAt = opt + 108, dirs = opt + 112;
    } else {
        return Fail(error, "unknown optional header");
    }
    // Resources are the third directory, so at least three must be counted and fit in the optional
    // header. For PE32 that means 96 + 24 = 120 bytes or more.
    if (countAt + 4 > opt + optSize || r.U32(countAt) < 3 || dirs + 3 * 8 > opt + optSize)
        return Fail(error, "no resource directory");
    // Index 2 times 8 bytes gives 16: the RVA, then the size.
    const uint32_t rsrcRva = r.U32(dirs + 16), rsrcSize = r.U32(dirs + 20);
    if (rsrcRva == 0 || rsrcSize == 0) return true; // a library without resources
    std::vector<TSection> sections;
    // The section table starts where the declared header size ends, which may differ from the
    // usual size.
    const uint64_t table = opt + optSize;
    if (!r.Has(table, uint64_t(sectionCount) * 40)) return Fail(error, "truncated section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t s = table + uint64_t(i) * 40;
        // The fields are read in the order TSection declares them, not in file order, where the
        // virtual size comes before the address.
        sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 16), r.U32(s + 20)});
    }
    std::string why;
    TDirectoryParser parser(r, std::move(sections), rsrcRva, rsrcSize);
    if (!parser.Parse(FEntries, why)) {
        FEntries.clear();
        return Fail(error, why);
    }
    return true;
}

bool TResourceLibrary::LoadFromFile(const std::string& path, std::string* error) {
    FEntries.clear();
    std::error_code ec;
    // Asking for the size first refuses a huge file before it is read. If the size can't be had,
    // or the file grows meanwhile, the second test on the bytes decides.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > MaxFileSize) return Fail(error, "file too large for a resource library");
    std::string bytes;
    if (!vcl::ReadFileBytes(path, bytes, error)) return false;
    if (bytes.size() > MaxFileSize) return Fail(error, "file too large for a resource library");
    return Load(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
}

// Searches in directory order. The pointer goes into FEntries and is void after the next Load.
const TResourceEntry* TResourceLibrary::Find(const TResId& type, const TResId& name) const {
    for (const auto& e : FEntries)
        if (e.Type.Matches(type) && e.Name.Matches(name)) return &e;
    return nullptr;
}

// ---- writer ----

namespace {

// Stores the low 16 bits only and does not grow the buffer; the room must be there already.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF), Put16(b, at + 2, v >> 16);
}
uint32_t Align(uint32_t v, uint32_t a) {
    // Rounds up to a multiple of a: 0x201 with 0x200 gives 0x400, while 0x200 stays 0x200.
    return (v + a - 1) / a * a;
}

// Named entries come first, sorted by upper-case name, then numbered ones by number.
bool IdLess(const TResId& a, const TResId& b) {
    if (a.IsName() != b.IsName()) return a.IsName();
    return a.IsName() ? vcl::UpperCase(a.Name) < vcl::UpperCase(b.Name) : a.Id < b.Id;
}

// One table, or one leaf when Leaf is set. Leaf points into the caller's resource list, which must
// stay unchanged until the section is built.
struct TNode {
    TResId Id;
    uint16_t Language = 0;
    std::vector<TNode> Children;
    const TResourceEntry* Leaf = nullptr;
    uint32_t Offset = 0; // of its directory (or data entry for a leaf)
};

// Finds or adds the child. The reference lasts only until the same parent gets another child, as
// the vector may move.
TNode& Child(TNode& parent, const TResId& id) {
    for (auto& c : parent.Children)
        if (c.Id.Matches(id)) return c;
    parent.Children.push_back({id, 0, {}, nullptr, 0});
    return parent.Children.back();
}

constexpr uint32_t kSectionRva = 0x1000, kFileAlign = 0x200, kSectionAlign = 0x1000;

// Builds the tree, sorts it, gives every part its offset, then writes into a buffer of the final
// size. The offsets must all be known before writing, because tables point forward to names and
// data.
std::vector<uint8_t> BuildResourceSection(const std::vector<TResourceEntry>& resources) {
    // Names are stored in upper case, as resource compilers store them, so that tools that compare
    // exactly still find them.
    const auto stored = [](const TResId& id) { return id.IsName() ? TResId(vcl::UpperCase(id.Name)) : id; };
    TNode root;
    for (const auto& r : resources) {
        TNode& name = Child(Child(root, stored(r.Type)), stored(r.Name));
        TNode leaf{TResId(r.Language), r.Language, {}, &r, 0};
        // Leaves are added without a search, so equal type, name and language stay as separate
        // entries, kept in the given order by the stable sort.
        name.Children.push_back(leaf);
    }
    const auto sortTree = [](auto& self, TNode& n) -> void {
        std::stable_sort(n.Children.begin(), n.Children.end(),
                         [](const TNode& a, const TNode& b) { return IdLess(a.Id, b.Id); });
        for (auto& c : n.Children)
            self(self, c);
    };
    sortTree(sortTree, root);

    // Layout: every directory table, then the data entries, then the names, then the data.
    uint32_t at = 0;
    // Breadth first, with dirs as its own queue: it grows inside the loop, hence the index. With
    // one resource under numbered ids the tables lie at 0, 24 and 48, its data entry at 72 and its
    // data at 88. The pointers hold because the tree no longer changes after the sort.
    std::vector<TNode*> dirs{&root}, leaves;
    for (size_t i = 0; i < dirs.size(); ++i) {
        dirs[i]->Offset = at;
        at += 16 + 8 * uint32_t(dirs[i]->Children.size());
        for (auto& c : dirs[i]->Children)
            (c.Leaf ? leaves : dirs).push_back(&c);
    }
    for (auto* l : leaves)
        l->Offset = at, at += 16;
    std::vector<std::pair<const TNode*, uint32_t>> names;
    for (auto* d : dirs)
        for (auto& c : d->Children)
            if (c.Id.IsName()) {
                names.push_back({&c, at});
                // A length word and the UTF-16 text, without a terminator.
                at += 2 + uint32_t(vcl::Utf8ToUtf16Le(c.Id.Name).size());
            }
    std::vector<uint32_t> dataAt;
    for (auto* l : leaves) {
        at = Align(at, 8);
        dataAt.push_back(at);
        at += uint32_t(l->Leaf->Data.size());
    }
    // Zero filled, so fields not written below, such as time stamps and code pages, are 0.
    std::vector<uint8_t> b(at, 0);
    const auto nameOffset = [&](const TNode* n) {
        for (auto& [node, off] : names)
            if (node == n) return off;
        return 0u;
    };
    for (auto* d : dirs) {
        uint16_t named = 0;
        for (auto& c : d->Children)
            named += c.Id.IsName() ? 1 : 0;
        // The sort has put named children first, so this count also tells a reader where the
        // numbered ones begin.
        Put16(b, d->Offset + 12, named);
        Put16(b, d->Offset + 14, uint32_t(d->Children.size()) - named);
        for (size_t i = 0; i < d->Children.size(); ++i) {
            const TNode& c = d->Children[i];
            const uint32_t e = d->Offset + 16 + uint32_t(i) * 8;
            Put32(b, e, c.Id.IsName() ? (0x80000000u | nameOffset(&c)) : c.Id.Id);
            Put32(b, e + 4, c.Leaf ? c.Offset : (0x80000000u | c.Offset));
        }
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        const auto& data = leaves[i]->Leaf->Data;
        // An RVA, so the section works only when mapped at kSectionRva. Data at 88 is written as
        // 0x1058.
        Put32(b, leaves[i]->Offset, kSectionRva + dataAt[i]);
        Put32(b, leaves[i]->Offset + 4, uint32_t(data.size()));
        std::copy(data.begin(), data.end(), b.begin() + dataAt[i]);
    }
    for (auto& [node, off] : names) {
        const std::string u = vcl::Utf8ToUtf16Le(node->Id.Name);
        Put16(b, off, uint32_t(u.size() / 2));
        std::copy(u.begin(), u.end(), b.begin() + off + 2);
    }
    return b;
}

} // namespace

// One block of 0x200 bytes holds all headers, and the section follows it in the file, mapped at
// 0x1000. A section of 100 bytes is padded to 0x200, which makes a file of 0x400 bytes.
std::vector<uint8_t> BuildResourceLibrary(const std::vector<TResourceEntry>& resources) {
    const std::vector<uint8_t> rsrc = BuildResourceSection(resources);
    const uint32_t rawSize = Align(uint32_t(rsrc.size()), kFileAlign);
    std::vector<uint8_t> b(kFileAlign + rawSize, 0);
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, 0x40);
    const size_t pe = 0x40, opt = pe + 24;
    std::memcpy(b.data() + pe, "PE\0\0", 4);
    Put16(b, pe + 4, 0x14C);   // i386
    Put16(b, pe + 6, 1);       // one section
    // 96 fixed bytes and 16 directories of 8 bytes each; the section header is placed by the same
    // number below.
    Put16(b, pe + 20, 224);    // optional header size
    Put16(b, pe + 22, 0x210E); // executable image, no line numbers or symbols, 32-bit, DLL
    Put16(b, opt, 0x10B);
    Put32(b, opt + 8, rawSize);      // initialised data
    Put32(b, opt + 20, kSectionRva); // base of code
    Put32(b, opt + 24, kSectionRva); // base of data
    Put32(b, opt + 28, 0x10000000);  // image base
    Put32(b, opt + 32, kSectionAlign);
    Put32(b, opt + 36, kFileAlign);
    Put16(b, opt + 40, 4), Put16(b, opt + 48, 4); // OS and subsystem version 4.0
    Put32(b, opt + 56, kSectionRva + Align(uint32_t(rsrc.size()) + 1, kSectionAlign));
    Put32(b, opt + 60, kFileAlign);                           // size of headers
    Put16(b, opt + 68, 2);                                    // GUI subsystem
    Put32(b, opt + 72, 0x100000), Put32(b, opt + 76, 0x1000); // stack reserve and commit
    Put32(b, opt + 80, 0x100000), Put32(b, opt + 84, 0x1000); // heap reserve and commit
    Put32(b, opt + 92, 16);                                   // data directories
    Put32(b, opt + 96 + 2 * 8, kSectionRva);
    Put32(b, opt + 96 + 2 * 8 + 4, uint32_t(rsrc.size()));
    const size_t sec = opt + 224;
    std::memcpy(b.data() + sec, ".rsrc", 5);
    // The true size here, the padded one as raw size below.
    Put32(b, sec + 8, uint32_t(rsrc.size()));
    Put32(b, sec + 12, kSectionRva);
    Put32(b, sec + 16, rawSize);
    Put32(b, sec + 20, kFileAlign);
    Put32(b, sec + 36, 0x40000040); // initialised data, readable
    std::copy(rsrc.begin(), rsrc.end(), b.begin() + kFileAlign);
    return b;
}

bool WriteResourceLibrary(const std::string& path, const std::vector<TResourceEntry>& resources,
                          std::string* error) {
    const auto b = BuildResourceLibrary(resources);
    return vcl::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                                error);
}

// ---- version resources ----

namespace {
// Marks the start of the fixed information; the writer stores it and the reader searches for it.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
}

std::vector<uint8_t> BuildVersionResource(const uint16_t fileVersion[4], const uint16_t productVersion[4]) {
    const std::string key = vcl::Utf8ToUtf16Le("VS_VERSION_INFO") + std::string(2, '\0');
    // The value must start on a 4-byte boundary. The key takes 32 bytes with its terminator, so 6
    // + 32 = 38 becomes 40 and the block is 92 bytes long.
    const uint32_t valueAt = Align(6 + uint32_t(key.size()), 4);
    std::vector<uint8_t> b(valueAt + 52, 0);
    Put16(b, 0, uint32_t(b.size()));
    Put16(b, 2, 52); // fixed file information
    Put16(b, 4, 0);  // binary value
    std::copy(key.begin(), key.end(), b.begin() + 6);
    Put32(b, valueAt, kFixedSignature);
    Put32(b, valueAt + 4, 0x00010000);
    Put32(b, valueAt + 8, uint32_t(fileVersion[0]) << 16 | fileVersion[1]);
    Put32(b, valueAt + 12, uint32_t(fileVersion[2]) << 16 | fileVersion[3]);
    Put32(b, valueAt + 16, uint32_t(productVersion[0]) << 16 | productVersion[1]);
    Put32(b, valueAt + 20, uint32_t(productVersion[2]) << 16 | productVersion[3]);
    Put32(b, valueAt + 24, 0x3F);       // file flags mask
    Put32(b, valueAt + 32, 0x00040004); // NT, Win32
    Put32(b, valueAt + 36, 2);          // a DLL
    return b;
}

bool ReadProductVersion(const std::vector<uint8_t>& v, uint16_t productVersion[4]) {
    const TReader r(v);
    // Steps by 4 because the fixed information is aligned, so the key need not be parsed; in a
    // block built above it is found at 40. Asking for all 52 bytes covers the reads below. Without
    // a match productVersion stays untouched.
    for (uint64_t at = 0; r.Has(at, 52); at += 4) {
        if (r.U32(at) != kFixedSignature) continue;
        const uint32_t ms = r.U32(at + 16), ls = r.U32(at + 20);
        productVersion[0] = uint16_t(ms >> 16), productVersion[1] = uint16_t(ms);
        productVersion[2] = uint16_t(ls >> 16), productVersion[3] = uint16_t(ls);
        return true;
    }
    return false;
}

} // namespace win
