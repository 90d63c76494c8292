/*
 * Checks that each folder identifier maps to its fixed shell number and that the folders handed
 * out lie under one root directory. Containment is tested on the path text, and the temporary
 * directory must also exist on disk.
 */
#include "core/SpecialFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "platform/win/ShellFolders.h"

namespace fs = std::filesystem;

namespace {

// A path outside the root yields a relative path starting with "..", and unrelated paths yield an
// empty one. The root itself gives "." and counts as inside. Links are not resolved.
bool Inside(const std::string& path, const std::string& root) {
    const auto rel = fs::path(path).lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

TEST(SpecialFolders, EnumerationOrderAndShellNumbers) {
    // Indexed by the enumeration value, so reordering TFolderID breaks the match.
    const int expected[] = {0x0A, 0x03, 0x00, 0x10, 0x11, 0x14, 0x13, 0x12, 0x05, 0x04, 0x02, 0x08,
                            0x09, 0x0B, 0x07, 0x15, 0x1A, 0x1C, 0x23, 0x24, 0x25, 0x26, 0x27};
    static_assert(fiMyPictures == 22 && fiAppData == 16 && fiBitBucket == 0);
    for (int id = fiBitBucket; id <= fiMyPictures; ++id)
        EXPECT_EQ(FolderCSIDL(static_cast<TFolderID>(id)), expected[id]) << id;
}

TEST(SpecialFolders, EveryFolderAnswersUnderTheRoot) {
    const std::string root = win::CutvaneRoot();
    ASSERT_FALSE(root.empty());
    for (int id = fiBitBucket; id <= fiMyPictures; ++id) {
        const std::string folder = GetFolder(static_cast<TFolderID>(id));
        EXPECT_TRUE(Inside(folder, root)) << id << ": " << folder;
        EXPECT_TRUE(folder.back() != '/' && folder.back() != '\\') << id << ": " << folder;
    }
    EXPECT_EQ(GetFolder(fiAppDataCommon), root + "/common");
    EXPECT_NE(GetFolder(fiAppData), GetFolder(fiAppDataCommon));
    EXPECT_EQ(GetFolder(fiMyPictures), root + "/home/Pictures");

    const std::string temp = GetTempDir();
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(Inside(temp, root)) << temp;
    EXPECT_TRUE(fs::is_directory(temp));
}

} // namespace
