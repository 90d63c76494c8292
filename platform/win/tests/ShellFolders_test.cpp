/*
 * Checks where the program's folders lie: below one root, whatever the environment says, apart
 * from the data folder, which can be set by a variable of its own. The tests change environment
 * variables and write a user-dirs file that later lookups would see, so both are undone by
 * destructors, even when an assertion ends a test early. The environment has to supply
 * XDG_CONFIG_HOME for the first test.
 */
#include "platform/win/ShellFolders.h"

#include "platform/testing/TestRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares path parts without touching the disk. \"/r/home\" against \"/r\" gives \"home\" and is
// inside; \"/rx\" gives \"../rx\" and is not, though it begins with the same characters. An empty
// result means the two cannot be related.
bool Inside(const std::string& path, const std::string& root) {
    const auto rel = fs::path(path).lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// Sets environment variables for one test and puts the old values back.
class EnvScope {
public:
    ~EnvScope() {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable is kept as nullopt, so it is unset again later and not left as an empty
        // string.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value, 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const int kAllFolders[] = {
    win::sfDesktop,          win::sfPrograms,     win::sfControls,     win::sfPrinters,      win::sfPersonal,
    win::sfStartUp,          win::sfRecent,       win::sfSendTo,       win::sfBitBucket,     win::sfStartMenu,
    win::sfDesktopDirectory, win::sfDrives,       win::sfNetwork,      win::sfNetHood,       win::sfFonts,
    win::sfTemplates,        win::sfAppData,      win::sfLocalAppData, win::sfCommonAppData, win::sfWindows,
    win::sfSystem,           win::sfProgramFiles, win::sfMyPictures};

TEST(ShellFolders, EveryFolderLiesUnderTheRootAndExists) {
    const std::string root = win::CutvaneRoot();
    ASSERT_FALSE(root.empty());
    for (int id : kAllFolders) {
        const std::string folder = win::SpecialFolderPath(id);
        EXPECT_TRUE(Inside(folder, root)) << id << ": " << folder;
        EXPECT_TRUE(fs::is_directory(folder)) << id << ": " << folder;
        // Callers add their own separator, as in root + \"/common\".
        EXPECT_NE(folder.back(), '/') << id;
    }
    EXPECT_EQ(win::SpecialFolderPath(win::sfCommonAppData), root + "/common");
    EXPECT_EQ(win::SpecialFolderPath(win::sfAppData), std::getenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(win::SpecialFolderPath(win::sfPersonal), root + "/home/Documents");
    // An unknown number gives an empty path, not a default folder.
    EXPECT_EQ(win::SpecialFolderPath(0x7F), "");
    EXPECT_TRUE(Inside(win::TempDirectory(), root));
}

TEST(ShellFolders, VariablesPointingOutsideTheRootAreNotFollowed) {
    const std::string root = win::CutvaneRoot();
    EnvScope env;
    env.Set("HOME", "/root-elsewhere");
    env.Set("XDG_CONFIG_HOME", "/elsewhere/.config");
    env.Set("TMPDIR", "/elsewhere/tmp");
    // Each variable that leads outside is replaced by the default place below the root.
    EXPECT_EQ(win::UserHome(), root + "/home");
    EXPECT_EQ(win::SpecialFolderPath(win::sfAppData), root + "/home/.config");
    EXPECT_EQ(win::TempDirectory(), root + "/tmp");
}

TEST(ShellFolders, UserDirsFileNamesTheDocumentsFolder) {
    const std::string config = win::UserConfigHome();
    struct Remove {
        std::string file;
        // Without this, later lookups of the documents folder would still follow the test's file.
        ~Remove() { fs::remove(file); }
    } remove{config + "/user-dirs.dirs"};
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookups below.
    std::ofstream(remove.file) << "# written by xdg-user-dirs-update\n"
                                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                  "XDG_PICTURES_DIR=\"/outside/Bilder\"\n";
    // $HOME in the file stands for the home folder below the root. The pictures entry leads
    // outside, so the default name is used instead.
    EXPECT_EQ(win::SpecialFolderPath(win::sfPersonal), win::UserHome() + "/Dokumente");
    EXPECT_EQ(win::SpecialFolderPath(win::sfMyPictures), win::UserHome() + "/Pictures");
}

TEST(ShellFolders, DataFolderBesideTheProgram) {
    EXPECT_EQ(win::ProgramDataDir(), fs::path(CV_DATA_DIR).string());
    EnvScope env;
    env.Set("CUTVANE_DATA_DIR", "/opt/x/share/cutvane6/");
    // The trailing slash is dropped, and this path is taken as given, without being tied to the
    // root.
    EXPECT_EQ(win::ProgramDataDir(), "/opt/x/share/cutvane6");
}

} // namespace
