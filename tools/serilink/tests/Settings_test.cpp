/*
 * Tests the INI settings, the port list and the recent-files list with real files in the test
 * folder and real pseudo-terminals. A round trip writes through one TMemIniFile, calls UpdateFile
 * and reads with a second object, so the values must have passed through the disk. The steps
 * within a test build on each other, so their order matters.
 */
#include "tools/serilink/FileHistory.h"
#include "tools/serilink/NetUtils.h"
#include "tools/serilink/Settings.h"

#include "platform/rtl/StringList.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include "tools/serilink/tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using serilinktest::ReadAll;
using serilinktest::Root;

TEST(SerilinkSettings, FileNamedAfterTheProgramInTheStartFolder) {
    EXPECT_EQ(serilink::SettingsFileName("/opt/bin/serilink", "/work/here"), "/work/here/serilink.ini");
    EXPECT_EQ(serilink::SettingsFileName("/opt/bin/serilink", ""), "/opt/bin/serilink.ini");
    // The literal stands for two backslashes and the expected text for one; the forward slash
    // comes from joining the folder and the file name.
    EXPECT_EQ(serilink::SettingsFileName("/opt/bin/serilink", "C:\\\\data"), "C:\\data/serilink.ini");
    serilink::TNetUtil util("/opt/bin/Serilink", Root().string());
    EXPECT_EQ(util.SettingsFile(), (Root() / "Serilink.ini").string());
    EXPECT_EQ(util.PositionsFile(), (Root() / "Serilink.fps").string());
}

TEST(SerilinkSettings, RoundTripWithOneZeroBooleansAndDefaults) {
    const std::string file = (Root() / "serilink.ini").string();
    {
        vcl::TMemIniFile ini(file);
        serilink::TSendOptions o;
        serilink::TDefaults d;
        // Nothing is stored yet, so both loads must give back the structs' own defaults.
        serilink::LoadOptions(ini, o, d);
        EXPECT_EQ(o, serilink::TSendOptions{});
        EXPECT_EQ(d.FontSize, 8);
        EXPECT_EQ(d.HistorySize, 10);
        const serilink::TCommSettings s = serilink::LoadCommSettings(ini, 4);
        EXPECT_EQ(s, serilink::TCommSettings{});
        EXPECT_EQ(s.DataBits, 3);

        // Values in the struct's order: port 2, baud position 14 (256000, the last one), parity 4
        // (Space), data bits 1 ("6"), stop bits 1 ("1.5"), both flow choices 0, handshaking on.
        serilink::TCommSettings c{2, 14, 4, 1, 1, 0, 0, true};
        o = {true, "REM", "(", true, false, false, true};
        d.FileDirectory = "/nc/progs";
        d.FontSize = 12;
        // Both saves are needed for all of o to come back: this one writes the line-feed options,
        // SaveOptions the rest.
        serilink::SaveCommSettings(ini, c, o);
        serilink::SaveOptions(ini, o, d);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string text = ReadAll(file);
    EXPECT_NE(text.find("STRIP BLANK=1"), std::string::npos);
    EXPECT_NE(text.find("LOWERCASE OUTPUT=0"), std::string::npos);
    EXPECT_NE(text.find("APPEND LF BEFORE=1"), std::string::npos);
    EXPECT_NE(text.find("HANDSHAKING=1"), std::string::npos);

    vcl::TMemIniFile ini(file);
    serilink::TSendOptions o;
    serilink::TDefaults d;
    serilink::LoadOptions(ini, o, d);
    EXPECT_EQ(o, (serilink::TSendOptions{true, "REM", "(", true, false, false, true}));
    EXPECT_EQ(d.FileDirectory, "/nc/progs");
    EXPECT_EQ(d.FontSize, 12);
    const serilink::TCommSettings s = serilink::LoadCommSettings(ini, 4);
    EXPECT_EQ(s, (serilink::TCommSettings{2, 14, 4, 1, 1, 0, 0, true}));
    // A port beyond the list, and any index outside its list, selects the first entry.
    EXPECT_EQ(serilink::LoadCommSettings(ini, 2).Port, 0);
    // 15 is one past the last baud position and -1 one before the first parity, so both ends of
    // the range check are tried.
    ini.WriteInteger("COMSETTINGS", "BAUDRATE", 15);
    ini.WriteInteger("COMSETTINGS", "PARITY", -1);
    ini.WriteString("OPTIONS", "STRIP BLANK", "7"); // any integer other than 0 is true
    EXPECT_EQ(serilink::LoadCommSettings(ini, 4).BaudRate, 0);
    EXPECT_EQ(serilink::LoadCommSettings(ini, 4).Parity, 0);
    serilink::LoadOptions(ini, o, d);
    EXPECT_TRUE(o.StripBlank);
}

TEST(SerilinkSettings, PortListNamesTheMappedPortsInOrder) {
    win::TPseudoTerminal a, b;
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    // Mapped as 41 first and 12 second, so finding COM12 in front shows that the list goes by
    // number and not by the order of mapping.
    ASSERT_TRUE(win::MapComPort(41, a.SlaveName()));
    ASSERT_TRUE(win::MapComPort(12, b.SlaveName()));
    const auto list = serilink::LoadComPortList();
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.Name + "=" + std::to_string(e.Number));
    // Looked up by text rather than by position, so other mapped ports do not disturb the check.
    const auto at12 = std::find(names.begin(), names.end(), "COM12=12");
    const auto at41 = std::find(names.begin(), names.end(), "COM41=41");
    ASSERT_NE(at12, names.end());
    ASSERT_NE(at41, names.end());
    EXPECT_LT(at12, at41);
}

TEST(FileHistory, SizeThreeKeepsTheNewestThreeNewestFirst) {
    serilink::TFileHistory history;
    history.Size = 3;
    for (const char* f : {"/p/A.FNC", "/p/B.FNC", "/p/C.FNC", "/p/D.FNC"})
        history.AddFile(f);
    // The list runs from oldest to newest and loses entries at the front; the menu shows the same
    // paths in reverse.
    EXPECT_EQ(history.Files(), (std::vector<std::string>{"/p/B.FNC", "/p/C.FNC", "/p/D.FNC"}));
    EXPECT_EQ(history.MenuPaths(), (std::vector<std::string>{"/p/D.FNC", "/p/C.FNC", "/p/B.FNC"}));

    const std::string file = (Root() / "h.ini").string();
    {
        vcl::TMemIniFile ini(file);
        // With room for three, adding C again pushes out B and leaves C, D, C. D stands second,
        // which is the number looked for in the file below.
        history.AddFile("/p/C.FNC"); // twice in the list, once in the file
        history.SaveHistory(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string text = ReadAll(file);
    size_t count = 0;
    // Restarting one character after each hit finds every occurrence, so a second line for C would
    // be counted.
    for (size_t at = text.find("/p/C.FNC"); at != std::string::npos; at = text.find("/p/C.FNC", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_NE(text.find("/p/D.FNC=2"), std::string::npos);
    vcl::TMemIniFile ini(file);
    serilink::TFileHistory again;
    again.Size = 3;
    again.LoadHistory(ini, nullptr);
    // Only two files come back: the repeated path was one entry in the file.
    EXPECT_EQ(again.Files(), (std::vector<std::string>{"/p/C.FNC", "/p/D.FNC"}));
}

} // namespace
