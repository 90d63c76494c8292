// Helpers of the offsets and materials file tests: the small-file helpers, a folder the user may not
// write, and a running settings module whose main INI is on disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/NetUtils.h"
#include "core/tests/support/FileSupport.h"
#include "platform/testing/TestRoot.h"

namespace cvtest {

// Takes every write bit off a folder for the scope. The write probes hold root to the owner's write
// bit, so the folder is unwritable for a test running as root too.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::permissions(folder_,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    ~ReadOnlyFolder() {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path folder_;
};

// A settings module started from a program folder of its own, installed as NetUtil for the scope,
// with its main INI written to disk.
class RunningSettings {
public:
    RunningSettings() {
        const std::filesystem::path program = MakeTempDir("program");
        WriteFile(program / "Cutvane6.ini", "[Default Settings]\nActive Machine=WRENBENCH\n");
        setenv("CUTVANE_DATA_DIR", program.c_str(), 1);
        TNetUtilStart start;
        start.ProgramName = "Cutvane6";
        start.CurrentDir = MakeTempDir("current").string();
        util_ = std::make_unique<TNetUtil>(std::move(start));
        util_->UpdateMemINI();
        NetUtil = util_.get();
    }
    ~RunningSettings() {
        NetUtil = nullptr;
        util_.reset();
        unsetenv("CUTVANE_DATA_DIR");
    }
    RunningSettings(const RunningSettings&) = delete;
    RunningSettings& operator=(const RunningSettings&) = delete;

    std::string MainIniPath() const { return util_->get_EXE_INI(); }

private:
    std::unique_ptr<TNetUtil> util_;
};

} // namespace cvtest
