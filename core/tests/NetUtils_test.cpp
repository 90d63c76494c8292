/*
 * These tests run TNetUtil in a folder tree under the test root, with a program folder and a
 * current folder of their own and a shared maker folder for the all-users files. A test writes the
 * INI files it needs, creates the utility with Start and works on the settings held in memory in
 * MainIni. UpdateMemINI, CloseMemINI or destroying the utility brings them to the disk, where the
 * test reads them again. That order matters because several queries, such as GetVRMachIni, read
 * the file on disk and miss changes that have not been saved. The remaining tests cover the
 * command line, the program name, file locations and per-user copies.
 */
#include "core/NetUtils.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/tests/support/FileSupport.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

namespace fs = std::filesystem;

namespace {

// Reads the file through an object of its own, so settings still waiting in MainIni do not show up
// here. "<missing>" marks an absent key or file.
std::string ReadOnDisk(const fs::path& file, const char* section, const char* key) {
    vcl::TIniFile ini(file.string());
    return ini.ReadString(section, key, "<missing>");
}

// Works on the path text alone, so it also judges files that do not exist. A path beside the root
// becomes "../x" and fails; the root itself becomes "." and counts as inside.
bool Inside(const std::string& path, const fs::path& root) {
    const fs::path rel = fs::path(path).lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

fs::path Root() {
    return cvtest::TestRoot();
}

fs::path MakerFolder() {
    return Root() / "common" / "Morvane";
}

// A program folder of its own (the folder beside the program) holding the given INI beside the
// program, and a current folder to start in; CUTVANE_DATA_DIR points at the program folder.
class NetUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets new program and current folders, but the all-users, programs and per-user
        // folders are shared through the root and have to be emptied below.
        program = cvtest::MakeTempDir("program");
        current = cvtest::MakeTempDir("current");
        setenv("CUTVANE_DATA_DIR", program.c_str(), 1);
        // Every test starts as a fresh installation, also when several run in one process.
        fs::remove_all(MakerFolder());
        // remove_all accepts a folder that does not exist, so the very first test needs no special
        // case.
        fs::remove_all(Root() / "programs");
        fs::remove_all(win::SpecialFolderPath(win::sfAppData) + "/Morvane");
    }
    // The variable belongs to the whole process and would otherwise lead later tests to this
    // test's program folder.
    void TearDown() override { unsetenv("CUTVANE_DATA_DIR"); }

    // Call this before Start when the utility should find the text as its starting content.
    void BesideIni(const std::string& text, const char* name = "Cutvane6.ini") {
        cvtest::WriteFile(program / name, text);
    }

    // The name, the arguments and the current folder are handed over explicitly, so neither the
    // test binary's name nor the process's working folder matters. Returning a unique_ptr lets a
    // test trigger the save on destruction with reset().
    std::unique_ptr<TNetUtil> Start(const std::string& name = "Cutvane6",
                                    std::vector<std::string> args = {}) {
        TNetUtilStart start;
        start.ProgramName = name;
        start.Arguments = std::move(args);
        start.CurrentDir = current.string();
        return std::make_unique<TNetUtil>(std::move(start));
    }

    fs::path program;
    fs::path current;
};

// ---- The main INI and its all-users copy ----------------------------------------------------------

TEST_F(NetUtilTest, FirstStartCreatesTheAllUsersCopyAndTheNextStartReadsIt) {
    fs::copy_file(cvtest::ShippedDataDir() / "Cutvane6.ini", program / "Cutvane6.ini");
    // The copy ends in .INI and the file beside the program in .ini; the path comparisons below
    // depend on that difference.
    const fs::path allUsers = MakerFolder() / "Cutvane6.INI";

    auto first = Start();
    EXPECT_EQ(first->get_EXE_INI(), allUsers.string());
    EXPECT_EQ(first->ProgramFileExeIni(), (program / "Cutvane6.ini").string());
    EXPECT_TRUE(first->CanWriteToIni);
    // Starting only reads. The settings already come from the file beside the program, but the
    // all-users copy appears when the utility is destroyed.
    EXPECT_FALSE(fs::exists(allUsers));
    EXPECT_EQ(first->MainIni->ReadInteger("Default Settings", "Look Ahead", 0), 30);
    EXPECT_EQ(first->MainIni->ReadInteger("Default Settings", "ScreenUpdate", 0), 300);
    EXPECT_EQ(first->MainIni->ReadString("Default Settings", "Active Machine", ""), "WRENBENCH");
    // Destroying the utility writes the copy, although no setting was changed.
    first.reset();

    ASSERT_TRUE(fs::exists(allUsers));
    // Both files go through the same reader before they are compared, so the check is about
    // sections and keys and not about the raw bytes.
    vcl::TMemIniFile beside((program / "Cutvane6.ini").string()), copy(allUsers.string());
    vcl::TStringList besideLines, copyLines;
    beside.GetStrings(besideLines);
    copy.GetStrings(copyLines);
    EXPECT_EQ(copyLines.Text(), besideLines.Text());

    // From now on the INI beside the program is only the starting content: it is neither read nor written.
    BesideIni("[Default Settings]\nLook Ahead=12\n");
    auto second = Start();
    // 30 comes from the all-users copy; 12 would mean that the file beside the program was read
    // again.
    EXPECT_EQ(second->MainIni->ReadInteger("Default Settings", "Look Ahead", 0), 30);
    second->MainIni->WriteInteger("Default Settings", "Look Ahead", 8);
    // Saves while the utility stays alive, so the 8 has to be on disk before reset().
    second->UpdateMemINI();
    EXPECT_EQ(ReadOnDisk(allUsers, "Default Settings", "Look Ahead"), "8");
    second.reset();
    EXPECT_EQ(cvtest::FileText(program / "Cutvane6.ini"), "[Default Settings]\nLook Ahead=12\n");
}

TEST_F(NetUtilTest, CaseVariantsOfTheMainIniNameAreOneFile) {
    BesideIni("[Default Settings]\nMarker=beside\n");
    for (const char* variant : {"cutvane6.ini", "CUTVANE6.INI", "Cutvane6.Ini"}) {
        SCOPED_TRACE(variant);
        // Remove the previous spelling first, otherwise two variants would lie side by side and
        // the result would depend on which one is found.
        fs::remove_all(MakerFolder());
        cvtest::WriteFile(MakerFolder() / variant, "[Default Settings]\nMarker=all users\n");

        auto util = Start();
        // The path keeps the spelling found on disk and not the program's own, so the later save
        // goes back into the same file.
        EXPECT_EQ(util->get_EXE_INI(), (MakerFolder() / variant).string());
        EXPECT_EQ(util->MainIni->ReadString("Default Settings", "Marker", ""), "all users");
        util->MainIni->WriteString("Default Settings", "Marker", "saved");
        util.reset();

        // A companion program finds the same file under its own spelling of the name.
        auto companion = Start("Netroster");
        // With this preference the companion looks for the version 6 program's settings and not
        // for its own.
        companion->V6Preference = true;
        EXPECT_EQ(companion->getIniFilePath(), (MakerFolder() / variant).string());
        companion.reset();

        // Collect every file whose folded stem is cutvane6. Exactly one entry with the original
        // spelling proves that no save created a second file, and files under other names are
        // ignored.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(MakerFolder()))
            if (win::FoldCase(entry.path().stem().string()) == "cutvane6")
                names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{variant});
        EXPECT_EQ(ReadOnDisk(MakerFolder() / variant, "Default Settings", "Marker"), "saved");
    }
}

TEST_F(NetUtilTest, OldStyleKeepsTheSettingsInTheCurrentFolder) {
    BesideIni("[Default Settings]\nMarker=beside\n");
    cvtest::WriteFile(current / "CUTVANE6.ini", "[Default Settings]\nMarker=current\n");
    auto util = Start();
    // The switch happens after the start, and from here on MainIni holds the settings of the
    // current folder. The lookup there ignores case too, since the file is spelled CUTVANE6.ini.
    util->SetOldStyle(true);
    EXPECT_EQ(util->get_EXE_INI(), (current / "CUTVANE6.ini").string());
    EXPECT_EQ(util->MainIni->ReadString("Default Settings", "Marker", ""), "current");
    util->MainIni->WriteString("Default Settings", "Marker", "changed");
    util.reset();
    EXPECT_EQ(ReadOnDisk(current / "CUTVANE6.ini", "Default Settings", "Marker"), "changed");
    // The utility began in the normal style, yet neither the switch nor the destruction may leave
    // an all-users copy behind.
    EXPECT_FALSE(fs::exists(MakerFolder() / "Cutvane6.INI"));
}

// ---- Saves that cannot reach the disk ------------------------------------------------------------

// Gives a folder back its rights when the test ends, so the test root can be removed.
struct RestoreRights {
    fs::path folder;
    // Runs on every way out of the test, including an ASSERT that returns early. The call replaces
    // the rights as a whole, which gives back writing.
    ~RestoreRights() { fs::permissions(folder, fs::perms::owner_all); }
};

TEST_F(NetUtilTest, UnwritableMainIniWarnsOnceAndTheProgramGoesOn) {
    BesideIni("[Default Settings]\nLook Ahead=30\n");
    fs::create_directories(MakerFolder());
    // Reading and entering the folder still work, so lookups succeed, but no file can be created
    // in it.
    fs::permissions(MakerFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    // Declared before the dialogs and the utility and therefore destroyed after them, so the
    // folder stays read-only through their last save attempt.
    RestoreRights restore{MakerFolder()};

    {
        // Nothing changed, nothing lost: no message.
        cvtest::ScriptedDialogs none;
        auto util = Start();
        EXPECT_FALSE(util->CanWriteToIni);
        util->UpdateMemINI();
        util.reset();
        EXPECT_TRUE(none.Shown().empty());
    }

    cvtest::ScriptedDialogs dialogs;
    // One answer is scripted for the four chances to save that follow: two updates, the close and
    // the destruction.
    dialogs.Message("could not be saved", vcl::mrOk);
    auto util = Start();
    EXPECT_FALSE(util->CanWriteToIni);
    // Finding the file unwritable at the start is not reported yet; the warning waits until a
    // change would be lost.
    EXPECT_TRUE(dialogs.Shown().empty());
    util->MainIni->WriteInteger("Default Settings", "Look Ahead", 12);
    util->UpdateMemINI();
    util->UpdateMemINI();
    util->CloseMemINI();
    // A close that cannot save keeps the store, so the program can go on with the changed value of
    // 12.
    ASSERT_NE(util->MainIni, nullptr);
    EXPECT_EQ(util->MainIni->ReadInteger("Default Settings", "Look Ahead", 0), 12);
    util.reset();

    // Checked after reset(), so the count also covers the destructor.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_NE(dialogs.Shown()[0].Text.find((MakerFolder() / "Cutvane6.INI").string()), std::string::npos);
    EXPECT_EQ(dialogs.Shown()[0].Type, vcl::mtWarning);
    EXPECT_FALSE(fs::exists(MakerFolder() / "Cutvane6.INI"));
}

TEST_F(NetUtilTest, FailedWriteWarnsOnceAndKeepsTheStore) {
    BesideIni("[Default Settings]\nLook Ahead=30\n");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("could not be saved", vcl::mrOk);
    auto util = Start();
    // Unlike in the previous test, the location looks writable at the start and the failure only
    // comes with the save itself.
    ASSERT_TRUE(util->CanWriteToIni);
    const fs::path target = util->get_EXE_INI();
    fs::create_directories(target); // a folder in the file's place: no rename can replace it

    util->MainIni->WriteInteger("Default Settings", "Look Ahead", 12);
    util->UpdateMemINI();
    util->CloseMemINI();
    ASSERT_NE(util->MainIni, nullptr);
    EXPECT_EQ(dialogs.Shown().size(), 1u);

    // With the empty folder out of the way, the same close can succeed. It has to write the 12
    // that the failed attempts left in memory.
    fs::remove(target);
    util->CloseMemINI();
    // After a successful close there is no store, so MainIni must not be used again before
    // ReOpenMemINI.
    EXPECT_EQ(util->MainIni, nullptr);
    EXPECT_EQ(ReadOnDisk(target, "Default Settings", "Look Ahead"), "12");
    util->ReOpenMemINI();
    EXPECT_EQ(util->MainIni->ReadInteger("Default Settings", "Look Ahead", 0), 12);
    util.reset();
    // The successful save and the destruction add no message to the one already shown.
    EXPECT_EQ(dialogs.Shown().size(), 1u);
}

// ---- Command line and edition --------------------------------------------------------------------

TEST_F(NetUtilTest, CommandLineGivesTheFileAndEveryOption) {
    // The first argument is the file and the rest are joined with commas, with slashes kept: "/a",
    // "/b" and "last" become "/a,/b,last". Without arguments both strings are empty.
    struct Case {
        std::vector<std::string> args;
        const char* file;
        const char* options;
    } cases[] = {
        {{}, "", ""},
        {{"part.fnc"}, "part.fnc", ""},
        {{"part.fnc", "/a"}, "part.fnc", "/a"},
        {{"part.fnc", "/a", "/b", "last"}, "part.fnc", "/a,/b,last"},
    };
    for (const Case& c : cases) {
        auto util = Start("Cutvane6", c.args);
        EXPECT_EQ(util->DefaultFNC(), c.file);
        EXPECT_EQ(util->OptionString(), c.options);
        // The folder handed over has no slash at its end; DefaultPath adds one so that a file name
        // can be appended directly.
        EXPECT_EQ(util->DefaultPath(), current.string() + "/");
    }

    const char* argv[] = {"/usr/bin/whatever", "part.fnc", "x", "y"};
    // The first entry is the path of the program and must not end up among the arguments, or it
    // would be taken for the file.
    const TNetUtilStart start = TNetUtilStart::FromCommandLine(4, argv);
    EXPECT_EQ(start.Arguments, (std::vector<std::string>{"part.fnc", "x", "y"}));
    EXPECT_FALSE(start.ProgramName.empty());
}

TEST_F(NetUtilTest, ProgramNameDecidesEditionAndFileNames) {
    // Known programs get their fixed spelling whatever the case of the input; an unknown name such
    // as millpro passes through unchanged.
    struct NameCase {
        const char* exe;
        const char* product;
    } names[] = {{"cutvane6", "Cutvane6"},
                 {"NETROSTER", "Netroster"},
                 {"serilink", "Serilink"},
                 {"millpro", "millpro"}};
    for (const NameCase& n : names)
        EXPECT_EQ(ProductProgramName(n.exe), n.product);

    // The name passed to Start drives everything here: its capitals become the EXE name, and the
    // INI, FPS and program-side ini files take it as their stem. Only Cutvane6 counts as that
    // edition.
    struct Case {
        const char* name;
        const char* exeName;
        bool cutvane6;
    } cases[] = {{"Cutvane6", "CUTVANE6", true}, {"Millpro", "MILLPRO", false}};
    for (const Case& c : cases) {
        const std::string name = c.name;
        auto util = Start(name);
        EXPECT_EQ(util->get_EXE_Name(), c.exeName);
        EXPECT_EQ(util->isThisCutvane6(), c.cutvane6);
        EXPECT_FALSE(util->isThisCutvane5());
        EXPECT_EQ(fs::path(util->get_EXE_INI()).filename(), name + ".INI");
        EXPECT_EQ(fs::path(util->FPSFile()).filename(), name + ".FPS");
        EXPECT_EQ(fs::path(util->ProgramFileExeIni()).filename(), name + ".ini");
        EXPECT_EQ(util->Get_app_path(), program.string() + "/");
    }
}

// ---- File locations ------------------------------------------------------------------------------

TEST_F(NetUtilTest, EveryFileLocationLiesUnderTheRoot) {
    // The locations are tested for the milling program and for a companion, since the two take
    // different ways to their settings.
    BesideIni("[Default Settings]\nActive Machine=WRENBENCH\n");
    for (const char* name : {"Cutvane6", "Netroster"}) {
        SCOPED_TRACE(name);
        auto util = Start(name);
        const std::string locations[] = {
            util->get_EXE_INI(),       util->Get_app_path(),      util->DefaultPath(),
            util->ProgramFileExeIni(), util->AppDataAllUsers(),   util->getIniFilePath(),
            util->GetVRIniFile(),      util->MILLToolingFile(),   util->MILLToolingDirectory(),
            util->FPSFile(),           util->JustInstalledFile(), util->LathemarkDefaultFile(),
            util->CutvanePath(),
        };
        for (const std::string& location : locations)
            EXPECT_TRUE(Inside(location, Root())) << location;
        // The all-users folder comes without a slash at the end, while the tooling directory below
        // has one, so callers must join names differently.
        EXPECT_EQ(util->AppDataAllUsers(), (Root() / "common").string());
        EXPECT_EQ(util->MILLToolingFile(), (MakerFolder() / "AllOffsets.MOF").string());
        EXPECT_EQ(util->MILLToolingDirectory(), MakerFolder().string() + "/");
        // The folder for the FPS file has to exist, because the file is going to be created in it.
        EXPECT_TRUE(fs::is_directory(fs::path(util->FPSFile()).parent_path()));
        // No such program is installed under the root, and that is answered with an empty string.
        EXPECT_EQ(util->SpinvaneEXE(), "");
    }
}

TEST_F(NetUtilTest, ActiveMachineDefinitionFallsBackToTheQuillbedFolder) {
    BesideIni(
        "[Default Settings]\nActive Machine=Wrenbench\n[directories]\nmachine list file=Machine List.ini\n");
    // The list maps a machine name to its folder, written with a backslash at the end. The names
    // are in capitals while the active machine is "Wrenbench", so the match ignores case.
    cvtest::WriteFile(program / "Machine List.ini", "[Millers]\nWRENBENCH=ConfigM\\\nQUILLBED=Quill\\\n");
    cvtest::WriteFile(program / "ConfigM" / "Wrenbench.ini", "[Tool Change]\nTool Rack=True\n");
    // Left empty on purpose: the fallback has to name a path here even though no definition file
    // exists.
    fs::create_directories(program / "Quill");

    auto util = Start();
    // The reads go to the INI on disk, which the first start has not written yet.
    EXPECT_EQ(util->GetVRMachIni(), "");
    util->UpdateMemINI();

    struct Case {
        const char* machine;
        fs::path definition;
        bool atc;
    } cases[] = {
        {"Wrenbench", program / "ConfigM" / "Wrenbench.ini", true},
        {"Unlisted", program / "Quill" / "UNLISTED.ini", false},
    };
    // An unlisted machine gets the QUILLBED folder and its own name in capitals, giving
    // Quill/UNLISTED.ini. That file does not exist, so no tool changer is reported.
    for (const Case& c : cases) {
        util->MainIni->WriteString("Default Settings", "Active Machine", c.machine);
        // Needed on every pass, because without it the query would still see the previous machine
        // on disk.
        util->UpdateMemINI();
        EXPECT_EQ(util->GetVRMachIni(), c.definition.string()) << c.machine;
        EXPECT_EQ(util->GetVRATCFitted(), c.atc) << c.machine;
    }
}

TEST_F(NetUtilTest, ShippedSettingsFindTheSampleMachine) {
    // Without the variable the utility falls back to the shipped data folder as its program
    // folder.
    unsetenv("CUTVANE_DATA_DIR");
    auto util = Start();
    EXPECT_EQ(util->ProgramFileExeIni(), (cvtest::ShippedDataDir() / "Cutvane6.ini").string());
    // The machine lookup reads the INI on disk, so the starting content must be written there
    // first.
    util->UpdateMemINI();
    const std::string definition = util->GetVRMachIni();
    EXPECT_TRUE(fs::is_regular_file(definition)) << definition;
    EXPECT_EQ(util->GetVRUnits(), Metric);
    EXPECT_EQ(util->GetVRCurrentMachine(), "WRENBENCH");
}

TEST_F(NetUtilTest, CompanionReadsTheMillingProgramsSettingsThenItsOwn) {
    // Each file holds only part of the answers, so the results show where each came from: machine
    // and units from the milling program, the material file from the companion. Metric=0 selects
    // inches.
    cvtest::WriteFile(MakerFolder() / "Cutvane6.INI",
                      "[Default Settings]\nActive Machine=WRENBENCH\nMetric=0\n");
    cvtest::WriteFile(MakerFolder() / "Netroster.INI", "[Materials]\nMaterial File=own.MAT\n");
    auto util = Start("Netroster");
    util->V6Preference = true;
    EXPECT_EQ(util->GetVRIniFile(), (MakerFolder() / "Cutvane6.INI").string());
    EXPECT_EQ(util->GetVRCurrentMachine(), "WRENBENCH");
    EXPECT_EQ(util->GetVRUnits(), Inch);
    EXPECT_EQ(util->GetVRMaterialFile(), "own.MAT");

    util->V6Preference = false; // no version-5 settings: the program's own INI answers
    EXPECT_EQ(util->GetVRIniFile(), (MakerFolder() / "Netroster.INI").string());
    // Netroster.INI has no Metric key, so this is the default; Inch would mean that the other file
    // is still being read.
    EXPECT_EQ(util->GetVRUnits(), Metric);
}

TEST_F(NetUtilTest, ToolingFileNamedInTheSettingsMustExist) {
    BesideIni("[Default Settings]\n");
    // The file is in lower case while the setting below says SHOP.MOF. The lookup must accept it
    // and return the spelling on disk.
    cvtest::WriteFile(current / "shop.mof", "[WORKOFFSETS]\n");
    const std::string fallback = (MakerFolder() / "AllOffsets.MOF").string();
    struct Case {
        std::string value;
        std::string file;
    } cases[] = {
        {"", fallback},
        {(current / "missing.MOF").string(), fallback},
        {(current / "SHOP.MOF").string(), (current / "shop.mof").string()},
    };
    auto util = Start();
    for (const Case& c : cases) {
        util->MainIni->WriteString("Offsets", "Tool Offset File", c.value);
        // The setting is read from the saved file, so each value has to be written before the
        // question.
        util->UpdateMemINI();
        EXPECT_EQ(util->MILLToolingFile(), c.file) << c.value;
    }
}

TEST_F(NetUtilTest, MillingProgramOfTheChosenVersion) {
    const fs::path programs = Root() / "programs" / "Morvane";
    const fs::path v5 = programs / "Cutvane5" / "Cutvane5.exe", v6 = programs / "Cutvane6" / "Cutvane6.exe";
    struct Case {
        bool have5, have6, prefer6;
        fs::path chosen;
    } cases[] = {
        {true, false, true, v5},
        {false, true, false, v6},
        {true, true, true, v6},
        {true, true, false, v5},
    };
    // The preference only decides when both versions are present. With a single one installed that
    // one is chosen, even against the preference.
    auto util = Start("Netroster");
    for (const Case& c : cases) {
        fs::remove_all(programs);
        // Empty files are enough, since the choice depends on the program being there and not on
        // its content.
        if (c.have5) cvtest::WriteFile(v5, "");
        if (c.have6) cvtest::WriteFile(v6, "");
        util->V6Preference = c.prefer6;
        EXPECT_EQ(util->CutvanePath(), c.chosen.string());
    }
}

// ---- Per-user copies -----------------------------------------------------------------------------

TEST_F(NetUtilTest, JustInstalledMarkerIsCopiedOnceAndNeverOverwritten) {
    auto util = Start();
    // With no shared marker to copy, the path is still returned but no file appears.
    EXPECT_FALSE(fs::exists(util->JustInstalledFile()));

    cvtest::WriteFile(MakerFolder() / "JustInstalled.ini", "[CUTVANE6]\nJUSTINSTALLED=TRUE\n");
    // Asking for the path makes the per-user copy, so this call has to come after the shared
    // marker is written.
    const fs::path perUser = util->JustInstalledFile();
    EXPECT_TRUE(Inside(perUser.string(), Root() / "home"));
    EXPECT_EQ(ReadOnDisk(perUser, "CUTVANE6", "JUSTINSTALLED"), "TRUE");

    // The user's copy now says FALSE while the shared one still says TRUE. Another copy would
    // bring TRUE back and the program would look newly installed again.
    cvtest::WriteFile(perUser, "[CUTVANE6]\nJUSTINSTALLED=FALSE\n");
    EXPECT_EQ(util->JustInstalledFile(), perUser.string());
    EXPECT_EQ(ReadOnDisk(perUser, "CUTVANE6", "JUSTINSTALLED"), "FALSE");
}

TEST_F(NetUtilTest, PersonalSetupFolderCopiesOnlyMissingFiles) {
    const fs::path source = MakerFolder() / "Documents" / "CNC Files";
    cvtest::WriteFile(source / "a.fnc", "shipped a");
    cvtest::WriteFile(source / "b.txt", "shipped b");
    cvtest::WriteFile(source / "4ro zodi Z1 ivi" / "c.fnc", "shipped c");
    const fs::path target = fs::path(win::SpecialFolderPath(win::sfPersonal)) / "Morvane" / "CNC Files";
    // Put in place before the copy, with other text than the shipped a.fnc, so that overwriting
    // would be noticed.
    cvtest::WriteFile(target / "a.fnc", "user's a");

    auto util = Start();
    // An empty pattern takes files of different types, but only those directly in the folder. The
    // existing a.fnc is passed over and b.txt is added.
    util->CopyPersonalSetupDirectory("CNC Files", "");
    // The sub-folder is named with a backslash and asked for by itself. Its only file is c.fnc, so
    // *.TXT finds nothing to copy.
    util->CopyPersonalSetupDirectory("CNC Files\\4ro zodi Z1 ivi", "*.TXT");
    EXPECT_EQ(cvtest::FileText(target / "a.fnc"), "user's a");
    EXPECT_EQ(cvtest::FileText(target / "b.txt"), "shipped b");
    EXPECT_FALSE(
        fs::exists(target / "4ro zodi Z1 ivi" / "c.fnc")); // sub-folders and other types are not taken
    // The pattern is in capitals and the file is c.fnc, so matching has to ignore case. The
    // backslash must also become a real folder level in the target.
    util->CopyPersonalSetupDirectory("CNC Files\\4ro zodi Z1 ivi", "*.FNC");
    EXPECT_EQ(cvtest::FileText(target / "4ro zodi Z1 ivi" / "c.fnc"), "shipped c");
}

} // namespace
