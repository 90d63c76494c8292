/*
 * Checks how a machine definition is found, read, corrected and copied. The main INI names the
 * active machine and the machine list, the list leads to a folder, and the machine's own INI there
 * fills the groups of the reader. Each test prepares these files and settings first and then calls
 * load_active_machine_data, since values are taken over only by a load. Missing keys take defaults
 * without a message, while unusable values for some drive settings are reported and then replaced.
 * A second set of travel limits can be switched on after loading, and a reload switches it off.
 */
#include "core/Read_Machinedata_file.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "core/tests/support/FileSupport.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// The settings store as the reader sees it: a main INI in memory and a program folder.
struct TestSettings : IMachineDataSettings {
    // The folder name ends in a slash because file names are appended to it directly. The program
    // folder is created here, so tests can put files in it and paths can point to it.
    explicit TestSettings(const fs::path& dir)
        : main(std::make_unique<vcl::TMemIniFile>((dir / "Cutvane6.ini").string())),
          programFolder((dir / "program/").string()) {
        fs::create_directories(dir / "program");
    }
    // Hands out a bare pointer while main keeps ownership. Tests replace main between loads, so a
    // pointer fetched earlier must not be kept across such a change.
    vcl::TCustomIniFile* MainIni() override { return main.get(); }
    std::string ProgramFolder() override { return programFolder; }

    std::unique_ptr<vcl::TMemIniFile> main;
    std::string programFolder;
};

fs::path FixtureMachines() {
    return cvtest::FixtureDir() / "machines";
}

class MachineDefinition : public ::testing::Test {
protected:
    MachineDefinition() : dir(cvtest::MakeTempDir("machdef")), settings(dir), def(&settings) {}

    // A machine list in the temporary folder with the given "Millers" lines, and the main INI naming
    // it and the active machine.
    void UseList(const std::string& millers, const std::string& activeMachine) {
        // The list text goes under a single "Millers" heading, so the argument holds only
        // name=folder lines, each with its own line end.
        cvtest::WriteFile(dir / "Machine List.ini", "[Millers]\n" + millers);
        settings.main->WriteString("directories", "machine list file", (dir / "Machine List.ini").string());
        settings.main->WriteString("Default Settings", "Active Machine", activeMachine);
    }
    // The machine is listed second, after FIRST, so it has to be found by its name and not by
    // being the first entry.
    void UseFixture(const std::string& machine) {
        UseList("FIRST=" + FixtureMachines().string() + "/\n" + machine + "=" + FixtureMachines().string() +
                    "/\n",
                machine);
    }

    // Members are initialised in this order: settings is built from dir, and def receives the
    // address of settings. Moving def or settings up would hand over something not yet built.
    fs::path dir;
    TestSettings settings;
    TRead_Machinedata_file def;
};

TEST_F(MachineDefinition, ShippedSampleMachineLoadsEveryGroup) {
    // The shipped settings, list and definition, as a fresh installation reads them.
    settings.main = std::make_unique<vcl::TMemIniFile>((cvtest::ShippedDataDir() / "Cutvane6.ini").string());
    // The slash is added because the expected paths below are made by plain joining of folder and
    // file name.
    settings.programFolder = cvtest::ShippedDataDir().string() + "/";
    def.load_active_machine_data(); // the strict responder fails the test on any warning

    // The machine name is held in upper case, while the file it leads to keeps its own spelling,
    // Wrenbench.ini.
    EXPECT_EQ(def.machine, "WRENBENCH");
    EXPECT_EQ(fs::path(def.Machine_ini_name), cvtest::ShippedDataDir() / "ConfigM/Wrenbench.ini");
    EXPECT_TRUE(def.Metric_at_start);
    EXPECT_EQ(def.Post_Process.File_Extension, "FNC");
    EXPECT_TRUE(def.Post_Process.Force_Points);
    EXPECT_DOUBLE_EQ(def.Probing.Probe_Height, 40);
    EXPECT_DOUBLE_EQ(def.Material.maxX, 250);
    EXPECT_DOUBLE_EQ(def.Material.Position_Y, 110);
    EXPECT_EQ(def.Home.HomeTimeOut, 45000);
    EXPECT_DOUBLE_EQ(def.Feed.Maximum_Rate_Z, 1500);
    EXPECT_DOUBLE_EQ(def.Feed.MMPerStepX, 400);
    EXPECT_DOUBLE_EQ(def.Feed.MMPerStepMul, 1.0);
    EXPECT_EQ(def.Feed.MotorDirY, -1);
    EXPECT_DOUBLE_EQ(def.Feed.shortestTime, 0.02);
    EXPECT_EQ(def.Spindle.Maximum_Speed, 5000);
    EXPECT_EQ(def.Spindle.Minimum_Speed, 200);
    EXPECT_TRUE(def.Machine_Capability.cutter_comp);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_X_neg, -250);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_Y_neg, -150);
    EXPECT_FALSE(def.Machine_Capability.Under_Inspection);
    EXPECT_EQ(def.Tool_Change.Maximum_number, 20);
    EXPECT_FALSE(def.Tool_Change.Auto);
    EXPECT_EQ(def.Communications.ControlType, 100);
    EXPECT_EQ(def.Communications.Baud_rate, 57600);
    // Bare file names lie in the program folder; an empty Mint file is the machine's own.
    EXPECT_EQ(def.Communications.Mint_File, settings.programFolder + "WRENBENCH.mnt");
    EXPECT_EQ(def.InputDevices.MorvisDLL, settings.programFolder + "Wrenbench.dll");
    // The sample machine has no tutor keypad: "none" is never reported missing.
    EXPECT_EQ(vcl::UpperCase(vcl::ExtractFileName(def.InputDevices.TutorFile)), "NONE");
    // The records are indexed by the M number itself, so entry 6 is M6, the tool change.
    EXPECT_EQ(def.MCodes[6].Description, "Tool change");
    EXPECT_EQ(def.MCodes[6].TimeOut, 60000);
    EXPECT_TRUE(def.MCodes[6].enabled);
    EXPECT_EQ(def.MCodes[30].code, 30);

    // Switching replaces the travels in Machine_Capability itself, so its readers need no other
    // field: Y goes from -150 to -125. X is -250 in both sets and does not move.
    def.SetSecondLimits(true);
    EXPECT_TRUE(def.UseSecondLimits());
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_Y_neg, -125);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_Z_neg, -100);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_X_neg, -250);
}

TEST_F(MachineDefinition, ShippedRoutersKeepTheirMintFolderBesideTheProgram) {
    settings.main = std::make_unique<vcl::TMemIniFile>((cvtest::ShippedDataDir() / "Cutvane6.ini").string());
    settings.programFolder = cvtest::ShippedDataDir().string() + "/";
    const struct {
        const char* Name;
        int32_t ControlType;
    } routers[] = {{"ROUTER 4100 ATC", 11}, {"ROUTER 7700 PRO", 9}};
    for (const auto& r : routers) {
        // The name is changed in the INI held in memory, so one shipped settings file serves both
        // routers. Loading twice into the same reader also shows that the second machine fully
        // replaces the first.
        settings.main->WriteString("Default Settings", "Active Machine", r.Name);
        def.load_active_machine_data();
        EXPECT_EQ(def.machine, r.Name);
        EXPECT_EQ(def.Communications.ControlType, r.ControlType);
        // "Mint\ROUTER.mnt": a folder that lies beside the program is kept.
        EXPECT_EQ(def.Communications.Mint_File, settings.programFolder + "Mint/ROUTER.mnt") << r.Name;
        // The path was written with a backslash, so this also proves that it was converted to one
        // that can be opened.
        EXPECT_TRUE(fs::exists(def.Communications.Mint_File));
        EXPECT_TRUE(def.Tool_Change.ToolRack);
        EXPECT_TRUE(def.MCodes[24].enabled && def.MCodes[25].enabled);
    }
}

TEST_F(MachineDefinition, SparseDefinitionGivesDefaultsAndFixUps) {
    UseFixture("Sparse");
    def.load_active_machine_data();
    const TFeed& f = def.Feed;
    // A reference and not a copy, so the travel checks after SetSecondLimits see the switched
    // values.
    const TMachine_Capability& c = def.Machine_Capability;

    EXPECT_DOUBLE_EQ(def.Probing.Probing_Feed, 1000);
    EXPECT_EQ(def.Home.StyleIV, 2);
    EXPECT_EQ(def.Home.HomeTimeOut, 30000);
    EXPECT_DOUBLE_EQ(f.Maximum_Rate_X, 1000);
    EXPECT_DOUBLE_EQ(f.Minimum_Rate, 1000);
    EXPECT_DOUBLE_EQ(f.MMPerStepY, 200);
    EXPECT_DOUBLE_EQ(f.MMPerStepIV, 250); // 0 takes the X factor
    EXPECT_EQ(f.MotorDirIV, 1);           // 0 becomes 1
    EXPECT_DOUBLE_EQ(f.ContourAngle, 30);
    EXPECT_DOUBLE_EQ(f.MaxContourAngle, 60);
    EXPECT_DOUBLE_EQ(f.CreepFactor, 0.1);
    EXPECT_EQ(f.AccelProgram, 375);
    EXPECT_EQ(f.RapidFeedJog, 600);
    EXPECT_DOUBLE_EQ(c.Max_Cut_Depth, 20);
    EXPECT_TRUE(c.program_info);
    EXPECT_TRUE(c.RealMachineAvailable);
    EXPECT_DOUBLE_EQ(c.Travel_IV1_pos, 360);
    EXPECT_DOUBLE_EQ(c.Travel_Y1_neg, -200);
    EXPECT_DOUBLE_EQ(c.Table_Z, 20);
    EXPECT_EQ(c.IVLetter, 3); // 7 reads as 3
    // Without a largest billet it spans the first travel of each axis.
    EXPECT_DOUBLE_EQ(def.Material.maxX, 300);
    EXPECT_DOUBLE_EQ(def.Material.maxY, 200);
    EXPECT_DOUBLE_EQ(def.Material.maxZ, 200);
    EXPECT_EQ(def.Tool_Change.Maximum_number, 32);
    EXPECT_DOUBLE_EQ(def.Tool_Change.PotSpacing, -30);
    EXPECT_EQ(def.Communications.Stop_bits, 2);
    EXPECT_EQ(def.Communications.TCodeTimeOut, 60000);
    EXPECT_EQ(def.InputDevices.CIMBaudRate, 7);
    EXPECT_EQ(def.InputDevices.EditLines, 11); // 2 is out of range
    EXPECT_EQ(def.InputDevices.MorvisDLL, settings.programFolder + "Router.dll");

    // Without "Travel2" keys the second set is the first: switching changes nothing.
    def.SetSecondLimits(true);
    // The X travel runs from -290 to 10, and the distance, 10 - (-290) = 300, is the billet size
    // maxX checked above.
    EXPECT_DOUBLE_EQ(c.Travel_X_pos, 10);
    EXPECT_DOUBLE_EQ(c.Travel_X_neg, -290);
    EXPECT_DOUBLE_EQ(c.Travel_IV_pos, 360);

    // Booleans: "TRUE" in any case; anything else is false.
    EXPECT_TRUE(def.MCodes[3].enabled);
    EXPECT_TRUE(def.MCodes[4].enabled);
    EXPECT_FALSE(def.MCodes[5].enabled);
    // A code without a section still has its record.
    for (int n : {0, 7, 173}) {
        // The name is built from the index, so it is present even without a section. The code is
        // not: it stays 0 for M7 and M173 as well.
        EXPECT_EQ(def.MCodes[n].Name, "M" + std::to_string(n));
        EXPECT_FALSE(def.MCodes[n].enabled);
        EXPECT_EQ(def.MCodes[n].TimeOut, 5000);
        EXPECT_EQ(def.MCodes[n].code, 0);
    }
}

TEST_F(MachineDefinition, ValuesUnsafeToDriveWarnAndTakeTheDefault) {
    UseFixture("Faulty");
    cvtest::ScriptedDialogs dialogs;
    // A value that cannot be read and one that reads as 0 give different texts, and both end in
    // the default: 200 steps or direction 1. The IV axis is treated differently: in the sparse
    // definition its zeros are replaced without a message.
    dialogs.Message("Could not read machine parameter: Feed Maximum Rate X")
        .Message("Invalid machine parameter: Feed Steps per mill Y = 0")
        .Message("Could not read machine parameter: Feed Steps per mill Z")
        .Message("Invalid machine parameter: Feed Motor Direction X = 0");
    def.load_active_machine_data();

    EXPECT_DOUBLE_EQ(def.Feed.Maximum_Rate_X, 1000);
    EXPECT_DOUBLE_EQ(def.Feed.MMPerStepY, 200);
    EXPECT_DOUBLE_EQ(def.Feed.MMPerStepZ, 200);
    EXPECT_EQ(def.Feed.MotorDirX, 1);
    // A direction of -1 is valid and must survive, as only 0 is replaced.
    EXPECT_EQ(def.Feed.MotorDirY, -1);
    EXPECT_EQ(def.Home.HomeTimeOut, 30000);         // an unreadable integer is the default, silently
    EXPECT_EQ(def.Machine_Capability.IVLetter, -2); // negative stays as read
}

TEST_F(MachineDefinition, FindsTheFileWhereverTheListLeadsOrDefaults) {
    // Not listed: the active machine's file is looked for in the first listed machine's folder.
    UseList("OTHER=" + FixtureMachines().string() + "/\n", "sparse");
    def.load_active_machine_data();
    EXPECT_EQ(def.machine, "SPARSE");
    // The active machine was given as "sparse", yet Sparse.ini is found, so the search ignores
    // letter case even where the file system does not.
    EXPECT_EQ(fs::path(def.Machine_ini_name), FixtureMachines() / "Sparse.ini");
    EXPECT_DOUBLE_EQ(def.Feed.MMPerStepX, 250);

    // A list named relative to the program folder, naming a Windows-style folder beside itself.
    const fs::path program(settings.programFolder);
    // The list says "configM" with a backslash, but the folder on disk is "configm". The list file
    // and the machine are also named in another case below, so each step of the search must cope
    // with it.
    cvtest::WriteFile(program / "Machine List.ini", "[Millers]\nBENCH=configM\\\n");
    cvtest::WriteFile(program / "configm/Bench.ini", "[Spindle]\nMaximum Speed=2400\n");
    settings.main->WriteString("directories", "machine list file", "machine list.ini");
    settings.main->WriteString("Default Settings", "Active Machine", "bench");
    def.load_active_machine_data();
    EXPECT_EQ(fs::path(def.Machine_ini_name), program / "configm/Bench.ini");
    EXPECT_EQ(def.Spindle.Maximum_Speed, 2400);

    // No active machine, no list: every default, without a word.
    settings.main = std::make_unique<vcl::TMemIniFile>((dir / "missing.ini").string());
    def.load_active_machine_data();
    EXPECT_EQ(def.machine, "QUILLBED");
    EXPECT_EQ(def.Spindle.Maximum_Speed, 0);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_X_neg, -200);
    // The billet follows the default travel: with X reaching down to -200, maxX is 200.
    EXPECT_DOUBLE_EQ(def.Material.maxX, 200);

    // A reader without a settings object can still be loaded and falls back to the same default
    // machine.
    TRead_Machinedata_file unbound;
    unbound.load_active_machine_data();
    EXPECT_EQ(unbound.machine, "QUILLBED");
    // Only the file name is compared, because no settings object supplies a program folder here.
    EXPECT_EQ(fs::path(unbound.Communications.Mint_File).filename(), "QUILLBED.mnt");
}

TEST_F(MachineDefinition, MetricAtStartReadsBothStoredForms) {
    UseFixture("Sparse");
    const struct {
        const char* text;
        // Only a readable false, as a word or as 0, turns metric off. An empty or unknown text
        // counts as metric, the same as the default.
        bool metric;
    } cases[] = {{"TRUE", true}, {"false", false}, {"0", false}, {"1", true}, {"", true}, {"maybe", true}};
    for (const auto& c : cases) {
        settings.main->WriteString("Default Settings", "Metric", c.text);
        def.load_active_machine_data();
        EXPECT_EQ(def.Metric_at_start, c.metric) << c.text;
    }
}

TEST_F(MachineDefinition, ReloadForgetsRemovedKeysAndTheLimitChoice) {
    const fs::path file = dir / "machines/RIG.ini";
    // The file gives a second limit for Z only, and one value each that the rewritten file will
    // lack.
    cvtest::WriteFile(file, "[Machine Capability]\nTravel2 Z-=-50\nUnder Inspection=TRUE\n"
                            "[Input/Output Devices]\nEditor Lines=50\nTutor File=" +
                                (dir / "keys/pad.keys").string() + "\nMorvane VR DLL=C:\\Models\\Rig.dll\n");
    // The folder must exist before the load, or the tutor path would be moved to the program
    // folder. The file pad.keys is never created, so only its folder is looked at.
    fs::create_directories(dir / "keys");
    UseList("RIG=" + (dir / "machines").string() + "/\n", "Rig");
    def.load_active_machine_data();
    EXPECT_TRUE(def.Machine_Capability.Under_Inspection);
    EXPECT_EQ(def.InputDevices.EditLines, 50);
    // An existing folder is kept; a folder that does not exist gives the program folder.
    EXPECT_EQ(def.InputDevices.TutorFile, (dir / "keys/pad.keys").string());
    EXPECT_EQ(def.InputDevices.MorvisDLL, settings.programFolder + "Rig.dll");
    // Switched on before the reload, so that the reload has a choice to forget.
    def.SetSecondLimits(true);
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_Z_neg, -50);

    // The second Z limit stays in the file on purpose. The -200 checked below therefore shows that
    // the choice was reset, not that the key has gone.
    cvtest::WriteFile(file, "[Machine Capability]\nTravel2 Z-=-50\n");
    def.load_active_machine_data();
    EXPECT_FALSE(def.UseSecondLimits());
    EXPECT_DOUBLE_EQ(def.Machine_Capability.Travel_Z_neg, -200);
    // The keys behind these two values were removed, so they must return to false and 11 and not
    // keep TRUE and 50 from the first load.
    EXPECT_FALSE(def.Machine_Capability.Under_Inspection);
    EXPECT_EQ(def.InputDevices.EditLines, 11);
}

TEST_F(MachineDefinition, AssignToCopiesAllButTheLimitChoice) {
    UseFixture("Sparse");
    def.load_active_machine_data();
    def.get_exe_ini = "/x/Cutvane6.ini";
    // Switched on in the source only, so the false expected on the copy shows that the choice is
    // left behind.
    def.SetSecondLimits(true);

    TRead_Machinedata_file copy;
    // An old text in the target shows that the M code records are overwritten and not merely
    // filled where they are empty.
    copy.MCodes[3].Description = "old";
    def.AssignTo(copy);
    EXPECT_FALSE(copy.UseSecondLimits());
    EXPECT_EQ(copy.Machine_ini_name, def.Machine_ini_name);
    EXPECT_EQ(copy.get_exe_ini, "/x/Cutvane6.ini");
    EXPECT_EQ(copy.machine, "SPARSE");
    EXPECT_DOUBLE_EQ(copy.Feed.MMPerStepIV, 250);
    EXPECT_DOUBLE_EQ(copy.Material.maxX, 300);
    EXPECT_EQ(copy.InputDevices.MorvisDLL, def.InputDevices.MorvisDLL);
    EXPECT_EQ(copy.MCodes[3].Description, "Spindle on");
    EXPECT_EQ(copy.MCodes[173].Name, "M173");
}

TEST_F(MachineDefinition, ShowOpensTheRegisteredSettingsEditor) {
    // Without an editor the call must return quietly, so the reader can be used in programs that
    // have no settings window.
    def.show(true); // none registered: nothing happens
    TRead_Machinedata_file* seen = nullptr;
    bool locked = false;
    // The editor belongs to the class and not to one reader, so show passes along the reader it
    // was called on together with the lock flag.
    TRead_Machinedata_file::SettingsEditor = [&](TRead_Machinedata_file& d, bool l) {
        seen = &d;
        locked = l;
    };
    def.show(true);
    // The function refers to local variables of this test. It must be removed before they go out
    // of scope, since the class would keep it for later tests.
    TRead_Machinedata_file::SettingsEditor = nullptr;
    // Comparing addresses shows that the editor works on the reader itself, so its changes would
    // reach def.
    EXPECT_EQ(seen, &def);
    EXPECT_TRUE(locked);
}

} // namespace
