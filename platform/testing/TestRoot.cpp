/*
 * Gives the test process a throwaway directory tree and points its environment at it.
 * InstallTestRoot sets g_root, which the other functions build on and which a static object's
 * destructor deletes at exit. It has to run before MakeTempDir: with g_root still empty, the new
 * folder's path would be relative to the working directory.
 */
#include "platform/testing/TestRoot.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>

namespace cvtest {
namespace {

// Must stay declared above g_remover: statics of one file are destroyed in reverse order, so the
// path is still alive when the remover reads it.
std::filesystem::path g_root;

struct RootRemover {
    ~RootRemover() {
        // Setting CV_KEEP_TEST_ROOT to any value, even an empty one, keeps the tree for
        // inspection.
        if (!g_root.empty() && std::getenv("CV_KEEP_TEST_ROOT") == nullptr) {
            std::error_code ec;
            std::filesystem::remove_all(g_root, ec);
        }
    }
} g_remover;

void SetEnv(const char* name, const std::filesystem::path& value) {
    setenv(name, value.c_str(), 1);
}

} // namespace

void InstallTestRoot() {
    if (!g_root.empty()) return;
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer; g_root then
    // copies the result.
    std::string tmpl = (std::filesystem::temp_directory_path() / "cutvane-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (made == nullptr) std::abort();
    g_root = made;
    SetEnv("CUTVANE_ROOT", g_root);
    SetEnv("HOME", g_root / "home");
    SetEnv("XDG_CONFIG_HOME", g_root / "home/.config");
    SetEnv("XDG_DATA_HOME", g_root / "home/.local/share");
    SetEnv("XDG_CACHE_HOME", g_root / "home/.cache");
    SetEnv("XDG_RUNTIME_DIR", g_root / "run");
    // testing::TempDir() is /tmp/ for every process otherwise: tests run side by side by ctest
    // then overwrite each other's scratch files of the same name.
    SetEnv("TEST_TMPDIR", g_root / "scratch");
    std::filesystem::create_directories(g_root / "scratch");
    std::filesystem::create_directories(g_root / "home/.config");
    std::filesystem::create_directories(g_root / "home/.local/share");
    std::filesystem::create_directories(g_root / "run");
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone (mode 0700), whatever the
    // umask gave the new folder.
    std::filesystem::permissions(g_root / "run", std::filesystem::perms::owner_all);
}

const std::filesystem::path& TestRoot() {
    return g_root;
}

std::filesystem::path MakeTempDir(const char* prefix) {
    static std::atomic<int> counter{0};
    // One counter serves all prefixes: "a" and then "b" give a-1 and b-2. It is atomic so that
    // threads get different folders.
    std::filesystem::path dir = g_root / (std::string(prefix) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path FixtureDir() {
    const char* dir = std::getenv("CV_TEST_DATA");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

std::filesystem::path ShippedDataDir() {
    const char* src = std::getenv("CV_SOURCE_DIR");
    return src ? std::filesystem::path(src) / "data" : std::filesystem::path(CV_TESTING_DATA_DIR);
}

} // namespace cvtest
