// The start on damaged files, as a user meets them: a machine definition without the keys that make
// a machine, an offsets file that cannot be read whole, broken settings or machine list beside the
// program. Each is told, naming the file that was read; none is replaced on disk behind the user.
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "control/file_warning.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "interpreter/CycleExpand.h"
#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ShowModal.h"

#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using cvtest::WaitFor;
using cvtest::WriteFile;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 4000 bytes of noise, the same in every run.
std::string Noise() {
    std::mt19937 random(4000);
    std::string bytes(4000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The text without its lines that start with one of the keys.
std::string WithoutKeys(std::string text, const std::vector<std::string>& keys) {
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line)) {
        bool drop = false;
        for (const std::string& key : keys)
            drop = drop || line.rfind(key + "=", 0) == 0;
        if (!drop) kept += line + "\n";
    }
    return kept;
}

const std::vector<std::string> kEveryNeededKey = {
    "\"Feed\" \"Maximum Rate X\"",          "\"Feed\" \"Maximum Rate Y\"",
    "\"Feed\" \"Maximum Rate Z\"",          "\"Feed\" \"Steps per mill X\"",
    "\"Feed\" \"Steps per mill Y\"",        "\"Feed\" \"Steps per mill Z\"",
    "\"Machine Capability\" \"Travel X+\"", "\"Machine Capability\" \"Travel Y+\"",
    "\"Machine Capability\" \"Travel Z+\"", "\"Machine Capability\" \"Travel X-\"",
    "\"Machine Capability\" \"Travel Y-\"", "\"Machine Capability\" \"Travel Z-\"",
    "\"Communications\" \"Control Type\""};

class DamagedStartFiles : public cvtest::MainWindowTest {
protected:
    // The text of the one "not properly installed" message of the start, or "" when none came.
    std::string Reason(const cvtest::ScriptedDialogs& dialogs) {
        for (const vcl::TDialogRequest& shown : dialogs.Shown())
            if (shown.Text.find("Cutvane is not properly installed") != std::string::npos) return shown.Text;
        return "";
    }
    // File > Exit, then the program's own end: the window, then the settings module.
    void Exit() {
        ClickMenuItem("MenuExit");
        ASSERT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 10000));
        form.reset();
        NetUtil = nullptr;
        settings.reset();
    }
    fs::path OffsetsFile() const { return cvtest::TestRoot() / "common/Morvane/AllOffsets.MOF"; }
};

TEST_F(DamagedStartFiles, AMachineDefinitionWithoutTheKeysOfAMachineStopsTheStartNamingThem) {
    // Each start has a data folder of its own.
    const auto definition = [&] { return dataDir / "ConfigM/Wrenbench.ini"; };
    const std::string shipped = ReadText(definition());
    struct Case {
        const char* What;
        std::string Text;
        std::vector<std::string> Missing; // none: the start goes on
        const char* Told = nullptr;       // a message the start still gives
    };
    const std::vector<Case> cases = {
        {"emptied", "", kEveryNeededKey},
        {"4000 random bytes", Noise(), kEveryNeededKey},
        {"no control type, an empty travel",
         WithoutKeys(shipped, {"Control Type", "Travel Y-"}) + "\n[Machine Capability]\nTravel Y-=\n",
         {"\"Machine Capability\" \"Travel Y-\"", "\"Communications\" \"Control Type\""},
         "Could not read machine parameter: Machine Capability Travel Y-"},
        // A count factor that is no number is told as before and the machine starts on its default.
        {"a count factor that is no number",
         WithoutKeys(shipped, {"Steps per mill X"}) + "\n[Feed]\nSteps per mill X=four hundred\n",
         {},
         "Could not read machine parameter: Feed Steps per mill X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(definition(), c.Text);
        {
            cvtest::ScriptedDialogs dialogs;
            if (c.Told) dialogs.Message(c.Told);
            if (!c.Missing.empty()) dialogs.Message("The machine definition ");
            Start();
            const std::string reason = Reason(dialogs);
            if (c.Missing.empty()) {
                EXPECT_FALSE(form->Terminating());
                EXPECT_EQ(reason, "");
            } else {
                EXPECT_TRUE(form->Terminating());
                EXPECT_NE(reason.find("Reason: The machine definition " +
                                      BaseForm->MachData->Machine_ini_name +
                                      " lacks the keys a machine needs:"),
                          std::string::npos)
                    << reason;
                EXPECT_TRUE(fs::equivalent(BaseForm->MachData->Machine_ini_name, definition()));
                std::string listed;
                for (const std::string& key : c.Missing)
                    listed += "\r" + key;
                EXPECT_TRUE(reason.ends_with(listed)) << reason;
                // The first status tick ends the program.
                EXPECT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 5000));
            }
        }
        cvtest::SaveScreenshot(*form, "damaged_definition");
        TearDown();
        SetUp();
    }
}

TEST_F(DamagedStartFiles, BrokenSettingsAndMachineListsAreToldByTheFileThatWasRead) {
    struct Case {
        const char* What;
        const char* File; // in the data folder, beside the program
        std::string Text;
        const char* Reason; // followed by the file's path
    };
    const char* const kNoList = "Cannot find Machine List File in:\r";
    const char* const kNoMachines = "There are no machine config files listed in:\r";
    const std::vector<Case> cases = {
        {"settings emptied", "Cutvane6.ini", "", kNoList},
        {"settings of random bytes", "Cutvane6.ini", Noise(), kNoList},
        {"machine list emptied", "Machine List.ini", "", kNoMachines},
        {"machine list of random bytes", "Machine List.ini", Noise(), kNoMachines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path file = dataDir / c.File;
        WriteFile(file, c.Text);
        {
            cvtest::ScriptedDialogs dialogs;
            dialogs.Message("Reason: ");
            Start();
            EXPECT_TRUE(form->Terminating());
            const std::string reason = Reason(dialogs);
            EXPECT_TRUE(reason.ends_with("Reason: " + (c.Reason + file.string()))) << reason;
        }
        TearDown();
        SetUp();
    }
}

// The cycle script is named, and read, in the letter case it was installed with.
TEST_F(DamagedStartFiles, TheCycleScriptIsTheFileOnDiskWhateverItsLetterCase) {
    fs::rename(dataDir / "cycles.ini", dataDir / "CYCLES.INI");
    {
        cvtest::ScriptedDialogs dialogs;
        Start();
        EXPECT_EQ(TCycleExpand::CyclesFileName(), (dataDir / "CYCLES.INI").string());
    }
    TearDown();
    SetUp();
    fs::remove(dataDir / "cycles.ini");
    std::string listed;
    auto previous = vclui::SetModalHook([&](QDialog& dialog) {
        if (auto* warning = dynamic_cast<TFile_warn*>(&dialog))
            listed = warning->List->toPlainText().toStdString();
        return int(QDialog::Accepted);
    });
    Start();
    vclui::SetModalHook(previous);
    EXPECT_EQ(listed, TCycleExpand::CyclesFileName());
    EXPECT_EQ(fs::path(listed).parent_path(), dataDir);
}

// An offsets file that cannot be read whole is told and kept: the defaults that stand in for it are
// not written over it at the end, only once the user saves the offsets.
TEST_F(DamagedStartFiles, ADamagedOffsetsFileIsToldAndKeptUntilTheUserSaves) {
    const std::string shipped = ReadText(dataDir / "AllOffsets.MOF");
    const size_t tools = shipped.find("[MILL_TOOLS]");
    ASSERT_NE(tools, std::string::npos);
    struct Case {
        const char* What;
        std::string Text;
        const char* Lists; // as the message names the lists not read whole
        bool DefaultWorkOffset;
    };
    const std::vector<Case> cases = {
        {"emptied", "", "the work offsets, the tools and the tool library", true},
        {"4000 random bytes", Noise(), "the work offsets, the tools and the tool library", true},
        {"cut in its first work offset", shipped.substr(0, shipped.find("1_VRY")),
         "the work offsets, the tools and the tool library", true},
        {"cut in its tools", shipped.substr(0, tools + (shipped.size() - tools) / 3),
         "the tools and the tool library", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(OffsetsFile(), c.Text);
        {
            cvtest::ScriptedDialogs dialogs;
            dialogs.Message(std::string("The offsets file ") + OffsetsFile().string() +
                            " is damaged or incomplete: " + c.Lists + " could not be read whole");
            Start();
            EXPECT_FALSE(form->Terminating());
            EXPECT_EQ(Field("OffsetStat"), c.DefaultWorkOffset ? "Default Offset" : "G54");
            Exit();
        }
        EXPECT_TRUE(ReadText(OffsetsFile()) == c.Text) << "the file was written over";
        TearDown();
        SetUp();
    }

    // The user's save: the offsets editor opened and closed again from its toolbar button.
    WriteFile(OffsetsFile(), "");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("The offsets file ");
        Start();
        ClickToolButton("mat_offset");
        ASSERT_TRUE(WaitFor([&] { return BaseForm->OffsetEditorFrame != nullptr; }, 10000));
        cvtest::SaveScreenshot(*form, "damaged_offsets_editor");
        ClickToolButton("mat_offset");
        ASSERT_TRUE(WaitFor([&] { return BaseForm->OffsetEditorFrame == nullptr; }, 10000));
        EXPECT_TRUE(TWorkOffsets::HeldWholeIn(OffsetsFile().string(), "WORKOFFSETS"));
        EXPECT_NE(ReadText(OffsetsFile()).find("1_DESCRIPTION=Default Offset"), std::string::npos);
        Exit();
    }
    // The next start reads what was saved, without a word.
    {
        cvtest::ScriptedDialogs dialogs;
        Start();
        EXPECT_EQ(Field("OffsetStat"), "Default Offset");
        EXPECT_FALSE(dialogs.WasShown("The offsets file "));
    }
}

} // namespace
