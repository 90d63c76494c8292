/*
 * Checks the registry that is kept as folders on disk, going through TRegistry and, for the
 * storage layout, through the file system. Keys are opened by absolute or relative path and
 * without regard to case, and values written by one instance are read by another. The tests share
 * the stored tree, so two of them first delete the branch they use, and the user and machine roots
 * are shown to be separate.
 */
#include "platform/win/Registry.h"

#include "platform/win/ShellFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(Registry, RoundTripOfStringsAndIntegersAcrossInstances) {
    win::TRegistry().DeleteKey("Software\\Morvane");
    {
        win::TRegistry reg;
        // A leading backslash starts at the root key; without one the path continues from the open
        // key. The true asks for missing keys to be created.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Morvane\\Cutvane6\\Grid", true));
        EXPECT_TRUE(reg.WriteString("Layout", "1,2,3"));
        EXPECT_TRUE(reg.WriteInteger("Count", -42));
        // Equals signs, blanks, backslashes and line ends must come back unchanged, however the
        // values are kept on disk.
        EXPECT_TRUE(reg.WriteString("Odd = name\\x", "line1\nline2\r=end\\"));
        EXPECT_TRUE(reg.WriteString("", "default"));
        EXPECT_TRUE(reg.WriteInteger("Count", 2147483647)); // replaces, keeps its place
    }
    win::TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Morvane\\Nothing", false));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\morvane\\CUTVANE6\\grid", false));
    // The path keeps the caller's spelling, while the folder checked below has the spelling the
    // key was created with.
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\morvane\\CUTVANE6\\grid");
    EXPECT_EQ(reg.ReadString("LAYOUT"), "1,2,3");
    EXPECT_EQ(reg.ReadInteger("count"), 2147483647);
    EXPECT_EQ(reg.ReadString("odd = NAME\\x"), "line1\nline2\r=end\\");
    EXPECT_EQ(reg.ReadString(""), "default");
    // Names come in the order of their first write, so the second write of Count leaves it in
    // second place.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Layout", "Count", "Odd = name\\x", ""}));
    // The other type, or nothing, reads as empty.
    EXPECT_EQ(reg.ReadInteger("Layout"), 0);
    EXPECT_EQ(reg.ReadString("Count"), "");
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_TRUE(reg.DeleteValue("LAYOUT"));
    EXPECT_FALSE(reg.ValueExists("Layout"));
    EXPECT_FALSE(reg.DeleteValue("Layout"));

    // Stored under the per-user configuration folder, one folder per key, no temporary file left.
    const fs::path key = fs::path(win::UserConfigHome()) / "Morvane/registry/Software/Morvane/Cutvane6/Grid";
    EXPECT_EQ(fs::path(win::TRegistry::RootFolder(win::HKEY_CURRENT_USER)),
              fs::path(win::UserConfigHome()) / "Morvane/registry");
    ASSERT_TRUE(fs::is_regular_file(key / ".values"));
    // The value file is the single item in the folder, so a left-over temporary file would make
    // this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(key), fs::directory_iterator()), 1);
}

TEST(Registry, SubKeysRelativePathsAndRecursiveDelete) {
    win::TRegistry reg;
    reg.DeleteKey("Software\\Test");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test", true));
    ASSERT_TRUE(reg.OpenKey("beta\\deep\\deeper", true)); // relative to the current key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Test\\beta\\deep\\deeper");
    EXPECT_TRUE(reg.WriteInteger("x", 1));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\Alpha", true));
    // The slash is part of the key name, not a separator, although each key is a folder on disk.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\a/b", true));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\.dot", true));
    ASSERT_TRUE(reg.OpenKey("\\software\\TEST", false));
    // Sorted without regard to case: a plain byte order would put Alpha before a/b, because 'A' is
    // 0x41 and 'a' is 0x61.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{".dot", "a/b", "Alpha", "beta"}));
    EXPECT_TRUE(reg.KeyExists("BETA\\Deep"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Test\\A/B"));

    // Relative to the open key Software\\Test, and it takes the keys below beta with it. A second
    // delete finds nothing and fails, and an empty name is refused.
    EXPECT_TRUE(reg.DeleteKey("Beta"));
    EXPECT_FALSE(reg.KeyExists("beta\\deep\\deeper"));
    EXPECT_FALSE(reg.DeleteKey("beta"));
    EXPECT_FALSE(reg.DeleteKey(""));
    // With no key open, a path without a leading backslash starts at the root again.
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("Software\\Test\\Alpha"));
}

TEST(Registry, MachineRootAndReadOnlyKeys) {
    win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Shared", true));
    EXPECT_TRUE(reg.WriteString("Path", "C:\\x"));
    EXPECT_EQ(fs::path(win::TRegistry::RootFolder(win::HKEY_LOCAL_MACHINE)),
              fs::path(win::CutvaneRoot()) / "common/Morvane/registry");

    reg.SetRootKey(win::HKEY_CURRENT_USER);
    // Changing the root also closes the open key, so no old path is carried into the other tree.
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_FALSE(reg.KeyExists("Software\\Shared"));

    reg.SetRootKey(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\shared"));
    EXPECT_EQ(reg.ReadString("PATH"), "C:\\x");
    EXPECT_FALSE(reg.WriteString("Path", "other"));
    EXPECT_FALSE(reg.DeleteValue("Path"));
    EXPECT_EQ(reg.ReadString("Path"), "C:\\x");
    // Opening for reading does not create a missing key.
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Missing"));
}

} // namespace
