/*
 * Builds cabinet files from small sources, lists and extracts them, and compares the results with
 * the sources and with the programs cabextract and gcab. The fixture prepares a folder and a
 * TCABFile for each test. Entries added to CABFileContents are packed by Compress; GetContents
 * then replaces that list with what the cabinet really holds, and the extract calls write below
 * TargetPath. Reading and extracting report failure by returning false, while Compress raises
 * ECABFileError.
 */
#include "core/cabfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "core/tests/support/FileSupport.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// The output of a command line made only of the test's own paths.
std::string Shell(const std::string& command) {
    std::string out;
    // The added redirection belongs to the last command of a chain: after "cd x && gcab y" the
    // errors of gcab are caught, those of cd are not. The exit code is dropped by the deleter, so
    // callers judge by the text or by the files produced.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        out += buffer;
    return out;
}

std::string Quoted(const fs::path& p) {
    // Single quotes keep spaces and shell characters literal. The path must not contain a single
    // quote itself, which would end the quoting early.
    return "'" + p.string() + "'";
}

// Each test gets a new fixture, so cabinets, lists and handlers never carry over from one test to
// the next.
class Cabinets : public ::testing::Test {
protected:
    Cabinets() : dir(cvtest::MakeTempDir("cab")) {
        // The long run of one letter makes the file shrink well, which the compression ratio check
        // relies on.
        cvtest::WriteFile(dir / "src/MILL.INI", std::string(4000, 'a') + "[Feed]\nDefault=500\n");
        cvtest::WriteFile(dir / "src/TOOLS.MOF", "[TOOLS]\nCount=3\n");
        cab.CABFile = (dir / "DISK.MACH").string();
        // The folder is only named here; extraction has to create it.
        cab.TargetPath = (dir / "out").string();
    }

    // The two sources, the first in "data" and the second at the top; then the cabinet.
    void BuildTwo(TCABFile& into) {
        // The reference is finished with before the next Add, so nothing depends on it staying
        // valid while the list grows.
        TCABFileEntry& first = into.CABFileContents().Add();
        first.Name = (dir / "src/MILL.INI").string();
        first.RelPath = "data";
        into.CABFileContents().Add().Name = (dir / "src/TOOLS.MOF").string();
        // A failed ASSERT leaves this function only. The calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(into.Compress());
    }

    fs::path dir;
    TCABFile cab;
};

TEST_F(Cabinets, StoredFoldersUseBackslashesAndComeBackOnExtraction) {
    std::vector<std::pair<int64_t, int64_t>> compressing;
    cab.OnCompressProgress = [&](void*, int64_t total, int64_t done) {
        compressing.emplace_back(total, done);
    };
    BuildTwo(cab);
    // One report is expected for each of the two sources, and in the last one the done count
    // equals the total.
    ASSERT_EQ(compressing.size(), 2u);
    EXPECT_EQ(compressing.back(), std::make_pair(cab.OriginalSize(), cab.OriginalSize()));
    EXPECT_EQ(cab.OriginalSize(), static_cast<int64_t>(fs::file_size(dir / "src/MILL.INI") +
                                                       fs::file_size(dir / "src/TOOLS.MOF")));
    EXPECT_GT(cab.CompressionRatio(), 50.0); // MSZIP on a run of one letter

    // A separate object, so the listing must come from the file and not from the list used to
    // build it.
    TCABFile reader;
    reader.CABFile = cab.CABFile;
    ASSERT_TRUE(reader.GetContents());
    ASSERT_EQ(reader.CABFileContents().Count(), 2);
    EXPECT_EQ(reader.CABFileContents().Items(0).Name, "data\\MILL.INI");
    EXPECT_EQ(reader.CABFileContents().Items(1).Name, "TOOLS.MOF");
    // Seven characters and a line end, twice, make 16 bytes.
    EXPECT_EQ(reader.CABFileContents().Items(1).Size, 16);
    // The stored date is the source's last change in local time, to the two seconds DOS keeps.
    const TCABFileEntry& listed = reader.CABFileContents().Items(1);
    EXPECT_TRUE(listed.DateCorrect);
    struct stat st {};
    ASSERT_EQ(stat((dir / "src/TOOLS.MOF").c_str(), &st), 0);
    time_t t = st.st_mtime;
    struct tm local {};
    localtime_r(&t, &local);
    // Date counts in days, so its fraction is the time of day: noon is 43200 / 86400 = 0.5. The
    // allowance of 2.5 seconds covers the two-second steps and some rounding.
    const double dayFraction = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    EXPECT_NEAR(listed.Date - std::floor(listed.Date), dayFraction, 2.5 / 86400);

    std::vector<std::string> progress;
    cab.OnDecompressProgress = [&](void*, const std::string& name, int64_t size, int64_t written) {
        progress.push_back(name + ":" + std::to_string(size) + ":" + std::to_string(written));
    };
    ASSERT_TRUE(cab.ExtractAll());
    EXPECT_EQ(cvtest::FileText(dir / "out/data/MILL.INI"), cvtest::FileText(dir / "src/MILL.INI"));
    EXPECT_EQ(cvtest::FileText(dir / "out/TOOLS.MOF"), "[TOOLS]\nCount=3\n");
    // The last report is for the second entry, with all of its 16 bytes written.
    EXPECT_EQ(progress.back(), "TOOLS.MOF:16:16");
    // The extracted file carries the stored date.
    struct stat out {};
    ASSERT_EQ(stat((dir / "out/TOOLS.MOF").c_str(), &out), 0);
    EXPECT_NEAR(static_cast<double>(out.st_mtime), static_cast<double>(st.st_mtime), 2.0);
}

TEST_F(Cabinets, OtherProgramsReadOursAndWeReadTheirs) {
    BuildTwo(cab);
    const std::string listing = Shell("cabextract -l " + Quoted(cab.CABFile));
    EXPECT_NE(listing.find("data/MILL.INI"), std::string::npos) << listing; // shown with "/"
    EXPECT_NE(listing.find("All done, no errors"), std::string::npos) << listing;
    // The listing reads just the headers; -t also unpacks the data and checks it.
    EXPECT_NE(Shell("cabextract -t " + Quoted(cab.CABFile)).find("All done, no errors"), std::string::npos);

    // Plain -c stores the files uncompressed, and the added z packs them with MSZIP, so both ways
    // of reading are covered.
    for (const char* flags : {"-c", "-cz"}) {
        const fs::path theirs = dir / (std::string("theirs") + flags + ".cab");
        // Changing into the folder first keeps the stored names free of any path.
        Shell("cd " + Quoted(dir / "src") + " && gcab " + flags + " " + Quoted(theirs) +
              " MILL.INI TOOLS.MOF");
        TCABFile reader;
        reader.CABFile = theirs.string();
        // A target for each pass, so files left by the first cannot satisfy the second.
        reader.TargetPath = (dir / ("x" + std::string(flags))).string();
        ASSERT_TRUE(reader.GetContents()) << flags;
        ASSERT_EQ(reader.CABFileContents().Count(), 2);
        ASSERT_TRUE(reader.ExtractFile("tools.mof")); // any letter case
        // The file takes its name from the cabinet, not from the lower-case request.
        EXPECT_EQ(cvtest::FileText(fs::path(reader.TargetPath) / "TOOLS.MOF"), "[TOOLS]\nCount=3\n");
        EXPECT_FALSE(fs::exists(fs::path(reader.TargetPath) / "MILL.INI"));
    }
}

TEST_F(Cabinets, FlatExtractionStillMakesTheStoredFolders) {
    BuildTwo(cab);
    // Files now go straight into the target, without their stored folder. That folder is still
    // made but stays empty.
    cab.ExtractRelative = false;
    ASSERT_TRUE(cab.ExtractAll());
    EXPECT_TRUE(fs::is_regular_file(dir / "out/MILL.INI"));
    EXPECT_TRUE(fs::is_directory(dir / "out/data"));
    EXPECT_TRUE(fs::is_empty(dir / "out/data"));
}

TEST_F(Cabinets, SelectedEntriesAndRefusedOverwrites) {
    BuildTwo(cab);
    cvtest::WriteFile(dir / "out/TOOLS.MOF", "mine");
    std::vector<std::string> asked;
    cab.OnOverWriteFile = [&](void*, const std::string& path, bool& allow) {
        asked.push_back(path);
        allow = false;
    };
    ASSERT_TRUE(cab.GetContents());
    cab.CABFileContents().SelectAll();
    // A refused overwrite is the user's choice and not an error, so the call still succeeds.
    ASSERT_TRUE(cab.ExtractSelected());
    EXPECT_EQ(cvtest::FileText(dir / "out/TOOLS.MOF"), "mine");
    // The question comes once, for the file that already exists; MILL.INI is new and is written
    // without asking.
    EXPECT_EQ(asked, std::vector<std::string>{(dir / "out/TOOLS.MOF").string()});
    EXPECT_TRUE(fs::exists(dir / "out/data/MILL.INI"));

    // Clears the first results so they cannot pass for the second. It also leaves nothing to
    // overwrite, so the refusing handler has no say.
    fs::remove_all(dir / "out");
    cab.CABFileContents().SelectNone();
    cab.CABFileContents().Items(1).Selected = true;
    ASSERT_TRUE(cab.ExtractSelected());
    EXPECT_FALSE(fs::exists(dir / "out/data/MILL.INI"));
    EXPECT_TRUE(fs::exists(dir / "out/TOOLS.MOF"));
}

TEST_F(Cabinets, NotACabinetListsNothingAndSaysNothing) {
    // Starts with the four letters of a real cabinet, so checking the signature alone is not
    // enough.
    cvtest::WriteFile(cab.CABFile, "MSCF but not really a cabinet at all");
    // An old entry shows that a failed listing empties the list and does not keep stale names.
    cab.CABFileContents().Add().Name = "left over";
    EXPECT_FALSE(cab.GetContents());
    EXPECT_EQ(cab.CABFileContents().Count(), 0);
    EXPECT_FALSE(cab.ExtractAll());
    cab.CABFile = (dir / "missing.cab").string();
    EXPECT_FALSE(cab.GetContents());
}

TEST_F(Cabinets, EntryWithoutADateIsListedWithNow) {
    cab.CompressionType = typNone;
    BuildTwo(cab);
    // Clear the first entry's date and time words in the cabinet.
    std::string bytes = cvtest::FileText(cab.CABFile);
    // Bytes 16 and 17 of the header are the low half of the offset of the first file entry, low
    // byte first: 0x2C and 0x01 give 300. The casts stop bytes of 0x80 and above from turning
    // negative.
    const auto filesAt = static_cast<size_t>(static_cast<unsigned char>(bytes[16]) |
                                             static_cast<unsigned char>(bytes[17]) << 8);
    // Within a file entry the date word is at byte 10 and the time word at byte 12, after two
    // four-byte fields and one of two bytes.
    for (size_t i = 10; i < 14; ++i)
        bytes[filesAt + i] = 0;
    cvtest::WriteFile(cab.CABFile, bytes);
    ASSERT_TRUE(cab.GetContents());
    EXPECT_FALSE(cab.CABFileContents().Items(0).DateCorrect);
    EXPECT_TRUE(cab.CABFileContents().Items(1).DateCorrect);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Seconds divided by 86400 are days since 1970, and 25569 moves them to the day count that
    // Date uses: one day after the start of 1970 is 25570.
    EXPECT_NEAR(cab.CABFileContents().Items(0).Date, now / 86400 + 25569, 1.0); // within a day (time zone)
}

TEST_F(Cabinets, EntryLeavingTheTargetIsSkippedAndTheExtractionFails) {
    TCABFileEntry& evil = cab.CABFileContents().Add();
    evil.Name = (dir / "src/TOOLS.MOF").string();
    evil.RelPath = "..\\..";
    cab.CABFileContents().Add().Name = (dir / "src/MILL.INI").string();
    // Packing accepts the path; the check belongs to extraction, where the target is known.
    ASSERT_TRUE(cab.Compress());
    ASSERT_TRUE(cab.GetContents());
    EXPECT_EQ(cab.CABFileContents().Items(0).Name, "..\\..\\TOOLS.MOF");
    // The target lies two levels down, so even a wrongly written file would stay inside the test's
    // own folder.
    fs::create_directories(dir / "deep/out");
    cab.TargetPath = (dir / "deep/out").string();
    EXPECT_FALSE(cab.ExtractAll());
    // The place "..\\.." leads to from deep/out; the next line checks one level up as well.
    EXPECT_FALSE(fs::exists(dir / "TOOLS.MOF"));
    EXPECT_FALSE(fs::exists(dir / "deep/TOOLS.MOF"));
    // The bad entry comes first, so finding this file shows that extraction skips it and carries
    // on.
    EXPECT_TRUE(fs::exists(dir / "deep/out/MILL.INI"));
}

TEST_F(Cabinets, RebuildOverALongerCabinetEqualsAFreshOne) {
    cvtest::WriteFile(cab.CABFile, std::string(100000, 'x'));
    BuildTwo(cab);
    TCABFile fresh;
    fresh.CABFile = (dir / "FRESH.MACH").string();
    BuildTwo(fresh);
    // Equal bytes show that the old tail was cut off and that the cabinet's own name does not
    // enter its contents.
    EXPECT_EQ(cvtest::FileText(cab.CABFile), cvtest::FileText(fresh.CABFile));
    EXPECT_LT(fs::file_size(cab.CABFile), 100000u);
}

TEST_F(Cabinets, CompressionFailuresRaiseTheLibraryText) {
    // Before anything is packed there are no sizes to divide, and the ratio is 0.
    EXPECT_EQ(cab.CompressionRatio(), 0.0);
    EXPECT_EQ(cab.Version(), "1.5.5.1");
    // The setter is accepted but has no effect.
    cab.SetVersion("9.9.9.9");
    EXPECT_EQ(cab.Version(), "1.5.5.1");

    // Stands in for an earlier cabinet, which both failures below must leave untouched.
    cvtest::WriteFile(cab.CABFile, "old");
    cab.CABFileContents().Add().Name = (dir / "src/TOOLS.MOF").string();
    cab.CompressionType = typLZX;
    try {
        cab.Compress();
        FAIL() << "LZX was written";
    } catch (const ECABFileError& e) {
        EXPECT_STREQ(e.what(), "Unknown compression type");
    }
    // Back to a supported type, so that the next failure can only come from the missing source. A
    // good entry precedes it, so the error arises with valid input already in the list.
    cab.CompressionType = typMSZIP;
    cab.CABFileContents().Add().Name = (dir / "src/NOSUCH.INI").string();
    EXPECT_THROW(cab.Compress(), ECABFileError);
    EXPECT_EQ(cvtest::FileText(cab.CABFile), "old");
    EXPECT_FALSE(cab.ConvertToSFX());
    EXPECT_FALSE(cab.MakeSFX());
    EXPECT_EQ(CABErrorText(6), "Could not create cabinet file");
    // A code without a text of its own gets a general message instead of failing.
    EXPECT_EQ(CABErrorText(42), "Unknown error");
}

TEST_F(Cabinets, ContentsFromMasks) {
    cvtest::WriteFile(dir / "src/sub/DEEP.INI", "x");
    // The folder sub.INI matches the mask itself, while sub does not, which separates the two
    // searches below.
    cvtest::WriteFile(dir / "src/sub.INI/INNER.INI", "y");
    TCABFileContents& list = cab.CABFileContents();
    list.AddFolder((dir / "src/*.INI").string());
    ASSERT_EQ(list.Count(), 1); // folders are not added
    EXPECT_EQ(list.Items(0).Name, (dir / "src/MILL.INI").string());
    // The full path is compared without regard to case.
    EXPECT_TRUE(list.IsInList((dir / "src/mill.ini").string()));
    list.Clear();
    // Only sub-folders whose names match the mask are searched.
    list.AddFiles((dir / "src/*.INI").string(), "top", true);
    // These are MILL.INI and INNER.INI. DEEP.INI is left out because its folder does not match.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).RelPath, "top");
    EXPECT_EQ(list.Items(1).Name, (dir / "src/sub.INI/INNER.INI").string());
    // The sub-folder is joined to the given path with a backslash, the separator that cabinets
    // store.
    EXPECT_EQ(list.Items(1).RelPath, "top\\sub.INI");
}

} // namespace
