// Resource libraries: what the writer stores the reader finds again (PE32 and PE32+), names without
// regard to case, a standard tool reads our files, and corrupt files are refused without a crash.
#include "platform/win/PEResources.h"

#include "platform/rtl/TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

using namespace win;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    // The iterators cannot become bytes, so the braces pick the range constructor, which copies
    // the text byte by byte.
    return {s.begin(), s.end()};
}

// Four resources under three types: a numbered type with a named entry, a named type holding two
// names, and a version record found by number. Column has mixed case and language 1033, and the
// two version arrays differ, so a reader that confuses case, language or version fields gives a
// wrong answer.
std::vector<TResourceEntry> Sample() {
    const uint16_t fv[4] = {1, 2, 3, 4}, pv[4] = {5, 6, 7, 8};
    return {{RT_RCDATA, "MACHINE", 0, Bytes("TPF0 tree")},
            {"STL", "WHEEL", 0, Bytes("solid wheel")},
            {"STL", "Column", 1033, Bytes("solid column")},
            {RT_VERSION, 1, 0, BuildVersionResource(fv, pv)}};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened before its shift: a byte of 0x80 or more moved up by 24 would not
    // fit in a signed int.
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
// File offsets with the PE signature at 0x40: the 4-byte signature and the 20-byte file header put
// the optional header at 88. The resource section's data starts at 0x200.
constexpr size_t kOpt = 0x40 + 24, kRsrc = 0x200;

// The same library with a PE32+ optional header.
std::vector<uint8_t> AsPE32Plus(std::vector<uint8_t> b) {
    // A PE32 optional header is 96 bytes of fields and 16 directories of 8 bytes, 224 together,
    // with the 40-byte section header behind it. Both parts are saved before the area is cleared.
    std::vector<uint8_t> dirs(b.begin() + kOpt + 96, b.begin() + kOpt + 96 + 128);
    std::vector<uint8_t> section(b.begin() + kOpt + 224, b.begin() + kOpt + 264);
    std::fill(b.begin() + kOpt, b.begin() + kOpt + 264, 0);
    // Magic 0x20B, low byte first. The optional header grows from 224 to 240 bytes, which still
    // fits in the low byte of its size field; the directory count now sits at 108 and the
    // directories start at 112.
    b[kOpt] = 0x0B, b[kOpt + 1] = 0x02;
    b[0x40 + 20] = 240;
    Put32(b, kOpt + 108, 16);
    std::copy(dirs.begin(), dirs.end(), b.begin() + kOpt + 112);
    // The section header moves up 16 bytes and ends at 88 + 280 = 368, short of the section data
    // at 512, so the resource data stays where it was.
    std::copy(section.begin(), section.end(), b.begin() + kOpt + 240);
    return b;
}

// Collects standard output until fread returns 0. The exit status is dropped and a failed popen
// gives an empty string, so callers judge by the text alone.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

TEST(PEResources, WrittenResourcesAreFoundByTypeAndNameInBothHeaderForms) {
    const auto pe32 = BuildResourceLibrary(Sample());
    for (const auto& bytes : {pe32, AsPE32Plus(pe32)}) {
        TResourceLibrary lib;
        std::string error;
        ASSERT_TRUE(lib.Load(bytes, &error)) << error;
        ASSERT_EQ(lib.Entries().size(), 4u);
        const auto* machine = lib.Find(RT_RCDATA, "machine");
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(std::string(machine->Data.begin(), machine->Data.end()), "TPF0 tree");
        const auto* column = lib.Find("stl", "COLUMN");
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->Language, 1033);
        // A longer name must not match WHEEL, and WHEEL must not turn up under a type that does
        // not hold it.
        EXPECT_EQ(lib.Find("STL", "WHEELS"), nullptr);
        EXPECT_EQ(lib.Find(RT_RCDATA, "WHEEL"), nullptr);
        const auto* version = lib.Find(RT_VERSION, 1);
        ASSERT_NE(version, nullptr);
        uint16_t pv[4];
        ASSERT_TRUE(ReadProductVersion(version->Data, pv));
        // 5 and 8 come from the product version; 1 and 4 would mean that the file version had been
        // read.
        EXPECT_EQ(pv[0], 5);
        EXPECT_EQ(pv[3], 8);
    }
}

TEST(PEResources, WrestoolListsTheResourcesOfOurLibraries) {
    // CUTVANE_ROOT has to be set, since a std::string cannot be built from a null pointer.
    const std::string path = std::string(std::getenv("CUTVANE_ROOT")) + "/Sample.dll";
    ASSERT_TRUE(WriteResourceLibrary(path, Sample()));
    const std::string list = RunCommand("wrestool -l '" + path + "' 2>&1");
    // wrestool prints a named type in place of a name under it, so the names are checked by
    // extracting them.
    size_t stl = 0;
    // Stepping one past the start of a match keeps find from returning the same match again.
    for (size_t at = 0; (at = list.find("--type='STL'", at)) != std::string::npos; ++at)
        ++stl;
    EXPECT_EQ(stl, 2u) << list;
    // 10 and 16 are the numbers behind RT_RCDATA and RT_VERSION.
    EXPECT_NE(list.find("--type=10 --name='MACHINE'"), std::string::npos) << list;
    EXPECT_NE(list.find("--type=16 --name=1"), std::string::npos) << list;
    const auto extract = [&](const char* type, const char* name) {
        // Standard error is not merged here as it is for the listing, because the output is
        // compared byte for byte with the stored data.
        return RunCommand(std::string("wrestool -x --raw --type=") + type + " --name=" + name + " '" + path +
                          "'");
    };
    EXPECT_EQ(extract("STL", "WHEEL"), "solid wheel");
    EXPECT_EQ(extract("STL", "COLUMN"), "solid column");
    EXPECT_EQ(extract("10", "MACHINE"), "TPF0 tree");
}

TEST(PEResources, CorruptFilesAreRefusedWithAReason) {
    const auto good = BuildResourceLibrary(Sample());
    const uint32_t rootEntry = kRsrc + 16; // first entry of the root directory
    // Each case spoils one field or length. A header offset of 0xFFFFFFF0 plus 24 wraps to 8 in
    // 32-bit arithmetic, so a careless bounds check would pass it. The high bit of an entry's
    // second word marks a subdirectory, so 0x80000000 means the directory at offset 0, which is
    // the root itself.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"no MZ", [](auto& b) { b[0] = 'X'; }},
        {"header offset past the end", [](auto& b) { Put32(b, 0x3C, 0xFFFFFFF0u); }},
        {"truncated in the directory", [](auto& b) { b.resize(kRsrc + 20); }},
        {"truncated in the data", [](auto& b) { b.resize(b.size() - 0x1F0); }},
        {"directory loops to the root", [&](auto& b) { Put32(b, rootEntry + 4, 0x80000000u); }},
        {"subdirectory far outside", [&](auto& b) { Put32(b, rootEntry + 4, 0xFFFFFFF0u); }},
        {"name offset outside", [&](auto& b) { Put32(b, rootEntry, 0xFFFFFFFFu); }},
        {"entry count past the section", [](auto& b) { b[kRsrc + 14] = 0xFF, b[kRsrc + 15] = 0xFF; }},
        {"huge data size",
         [](auto& b) {
             // The first data entry, reached through the first entry of each level, claims 2 GB.
             const uint32_t type = U32(b, kRsrc + 20) & 0x7FFFFFFF;
             // The offset is the second word of an entry, and entries follow a 16-byte directory
             // header, hence + 20. The mask removes the subdirectory bit; the third level points
             // to a data entry, so its offset needs no mask.
             const uint32_t name = U32(b, kRsrc + type + 20) & 0x7FFFFFFF;
             const uint32_t leaf = U32(b, kRsrc + name + 20);
             // A data entry holds its address first and its size in the next four bytes.
             Put32(b, kRsrc + leaf + 4, 0x7FFFFFFF);
         }},
    };
    for (const auto& c : cases) {
        // The damage is done to a copy, so one case cannot affect the next.
        auto bytes = good;
        c.spoil(bytes);
        TResourceLibrary lib;
        std::string error;
        EXPECT_FALSE(lib.Load(bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(lib.Entries().empty()) << c.what;
    }
}

TEST(PEResources, EveryPrefixOfALibraryIsReadOrRefusedSafely) {
    const auto good = BuildResourceLibrary(Sample());
    // Steps of 7 keep the run short and still cut 4-byte fields at each alignment: 0, 7, 14 and 21
    // leave 0, 3, 2 and 1 when divided by 4.
    for (size_t n = 0; n < good.size(); n += 7) {
        TResourceLibrary lib;
        std::vector<uint8_t> part(good.begin(), good.begin() + std::ptrdiff_t(n));
        // Either result is accepted, and no error string is passed. A prefix that does load may
        // not yield more entries than were written.
        if (lib.Load(part)) {
            EXPECT_LE(lib.Entries().size(), 4u);
        }
    }
}

TEST(PEResources, MissingAndOversizedFilesAreRefused) {
    TResourceLibrary lib;
    std::string error;
    EXPECT_FALSE(lib.LoadFromFile(std::string(std::getenv("CUTVANE_ROOT")) + "/none.dll", &error));
    EXPECT_FALSE(error.empty());
    const std::string big = std::string(std::getenv("CUTVANE_ROOT")) + "/big.dll";
    FILE* f = fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // One byte over the limit is the smallest size that must be refused.
    ASSERT_EQ(ftruncate(fileno(f), off_t(TResourceLibrary::MaxFileSize) + 1), 0); // sparse
    fclose(f);
    // The first failure left its text here, which must not be taken for the second one's.
    error.clear();
    EXPECT_FALSE(lib.LoadFromFile(big, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}
