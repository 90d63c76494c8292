#include "platform/win/FileAccess.h"

#include "platform/testing/TestRoot.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// These hold for root too: the probes go by the permission bits, not by what root could force.
TEST(FileAccess, ReadOnlyFolderAndFileAreNotWritable) {
    const fs::path dir = cvtest::MakeTempDir("ro");
    std::ofstream(dir / "kept.ini") << "[A]\nx=1\n";
    EXPECT_TRUE(win::UserMayCreateIn(dir.string()));
    EXPECT_TRUE(win::UserMayWrite((dir / "kept.ini").string()));

    fs::permissions(dir / "kept.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(win::UserMayWrite((dir / "kept.ini").string()));

    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(win::UserMayCreateIn(dir.string()));
    fs::permissions(dir, fs::perms::owner_all);
}

TEST(FileAccess, ProbesNeverTouchTheFile) {
    const fs::path dir = cvtest::MakeTempDir("touch");
    const fs::path file = dir / "settings.ini";
    std::ofstream(file) << "[Default Settings]\nMetric=1\n";
    const auto before = fs::last_write_time(file);
    EXPECT_TRUE(win::UserMayWrite(file.string()));
    EXPECT_NE(win::GetDriveType(file.string()), win::TDriveType::CDRom);
    EXPECT_EQ(Contents(file), "[Default Settings]\nMetric=1\n");
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST(FileAccess, MissingPathsAndVolumes) {
    const fs::path dir = cvtest::MakeTempDir("missing");
    EXPECT_FALSE(win::UserMayWrite((dir / "none.ini").string()));
    EXPECT_FALSE(win::UserMayCreateIn((dir / "none").string()));
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(win::UserMayCreateIn((dir / "file").string())); // not a folder
    // Volume queries go to the nearest existing folder.
    EXPECT_NE(win::GetDriveType((dir / "a/b/c.ini").string()), win::TDriveType::NoRootDir);
    EXPECT_GT(win::FreeBytes((dir / "a/b/c.ini").string()), 0);
    EXPECT_FALSE(win::IsReadOnlyVolume(dir.string()));
    // /sys is mounted read-only in containers; wherever it is, it must classify as CD-ROM class.
    if (win::IsReadOnlyVolume("/sys")) {
        EXPECT_EQ(win::GetDriveType("/sys"), win::TDriveType::CDRom);
    }
}

} // namespace
