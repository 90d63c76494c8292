// Tests of the settings password: a program folder of its own (CUTVANE_DATA_DIR), whose INI beside
// the program holds the digest.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/NewPassword.h"
#include "core/tests/support/FileSupport.h"
#include "platform/testing/TestRoot.h"

namespace cvtest {

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = MakeTempDir("program");
        setenv("CUTVANE_DATA_DIR", program.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        unsetenv("CUTVANE_DATA_DIR");
    }
    std::filesystem::path Ini() const { return program / "Cutvane6.ini"; }
    // Writes the INI beside the program with the digest of the password after the given lines.
    void Store(const std::string& password, const std::string& otherLines = "") {
        WriteFile(Ini(), "[Default Settings]\n" + otherLines +
                             "Access=" + TNewPassword::GetFlashCode(password) + "\n");
    }

    std::filesystem::path program;
};

} // namespace cvtest
