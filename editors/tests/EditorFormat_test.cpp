// The format file's keys: defaults, padding, style codes, custom colours, and the main INI as the
// format file.
#include "editors/EditorFormat.h"

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. Binary mode keeps the line ends exactly as given.
std::string WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Opens a new INI object, so the value comes from the file on disk and not from the memory of the
// object that wrote it. The default text tells an absent key from an empty one.
std::string ReadBack(const std::string& path, const std::string& key) {
    vcl::TMemIniFile ini(path);
    return ini.ReadString(EditFormSection, key, "<missing>");
}

} // namespace

TEST(EditorFormat, MissingKeysGiveTheDefaults) {
    vcl::TMemIniFile ini((cvtest::MakeTempDir() / "none.NCF").string());
    TEditorFormat f;
    // A value other than the default shows that Read sets a missing key back to 1 instead of
    // leaving the field alone.
    f.numberInc = 7;
    f.Read(ini);
    EXPECT_EQ(f.BackgroundColour, 16777215);
    EXPECT_EQ(f.padding_store, " ");
    EXPECT_EQ(f.padding, " ");
    EXPECT_EQ(f.LineEnd_Store, ";");
    EXPECT_EQ(f.numberS_store, "N");
    EXPECT_EQ(f.numberstart, 0);
    EXPECT_EQ(f.numberInc, 1);
    EXPECT_EQ(f.NumberSize, 0);
    EXPECT_TRUE(f.allow_formatting);
    // The character tables are checked from slot 1 to slot 12. 16777215 is 0xFFFFFF, white, and 0
    // is black.
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(f.CharData.colours[i], 0);
        EXPECT_EQ(f.CharData.backcolours[i], 16777215);
        EXPECT_TRUE(f.CharData.Styles[i].none());
    }
}

TEST(EditorFormat, PaddingOfOneBlankIsWrittenAsSpaceAndOtherPaddingAsItIs) {
    const fs::path dir = cvtest::MakeTempDir();
    // Each case gives the text in the file, the padding in use after Read and the text Write puts
    // back. The word SPACE becomes one blank and returns as SPACE; "_" and "--" pass through both
    // ways unchanged.
    for (const auto& [stored, inUse, written] :
         {std::tuple<std::string, std::string, std::string>{"SPACE", " ", "SPACE"},
          {"_", "_", "_"},
          {"--", "--", "--"}}) {
        const std::string path = WriteFile(dir / "pad.NCF", "[EditForm]\npadding=" + stored + "\n");
        TEditorFormat f;
        {
            vcl::TMemIniFile ini(path);
            f.Read(ini);
        }
        EXPECT_EQ(f.padding_store, inUse) << stored;
        EXPECT_EQ(f.padding, inUse) << stored;
        vcl::TMemIniFile out(path);
        f.Write(out);
        // The INI object keeps its changes in memory, so the file must be updated before ReadBack
        // opens it again.
        ASSERT_TRUE(out.UpdateFile());
        EXPECT_EQ(ReadBack(path, "padding"), written) << stored;
    }
}

// The style code is a sum of bits, bold 1 and italic 2, so 3 means both. The slots used below are
// 6 for X, 7 for Y, 11 for "(" and 12 for "[".
TEST(EditorFormat, StyleCodesZeroToThreeSetTheStyleOthersKeepIt) {
    const std::string path = WriteFile(cvtest::MakeTempDir() / "s.NCF",
                                       "[EditForm]\nToken X Style=7\nToken Y Style=3\nToken ( Colour=255\n"
                                       "Token ( BackColour=65535\nToken [ Style=2\nformatting=0\n");
    TEditorFormat f;
    // Code 7 for X lies outside 0 to 3, so Read must leave this bold as it is, and Write later
    // stores it as 1.
    f.CharData.Styles[6][fsBold] = true; // X was bold before
    vcl::TMemIniFile ini(path);
    f.Read(ini);
    EXPECT_TRUE(f.CharData.Styles[6][fsBold]);
    EXPECT_FALSE(f.CharData.Styles[6][fsItalic]);
    EXPECT_TRUE(f.CharData.Styles[7][fsBold] && f.CharData.Styles[7][fsItalic]);
    EXPECT_EQ(f.CharData.colours[11], 255);
    EXPECT_EQ(f.CharData.backcolours[11], 65535);
    EXPECT_TRUE(f.CharData.Styles[12][fsItalic] && !f.CharData.Styles[12][fsBold]);
    EXPECT_FALSE(f.allow_formatting);

    vcl::TMemIniFile out(path);
    f.Write(out);
    // These reads use the object just written to, without updating the file, so they check what
    // Write stored in memory.
    EXPECT_EQ(out.ReadString(EditFormSection, "Token X Style", ""), "1");
    EXPECT_EQ(out.ReadString(EditFormSection, "Token Y Style", ""), "3");
    EXPECT_EQ(out.ReadString(EditFormSection, "Token ( Colour", ""), "255");
    EXPECT_EQ(out.ReadString(EditFormSection, "formatting", ""), "0");
    for (int code = 0; code <= 3; ++code) {
        TFontStyles s;
        ASSERT_TRUE(StyleFromCode(code, s));
        EXPECT_EQ(StyleCode(s), code);
    }
    TFontStyles kept;
    kept[fsItalic] = true;
    // A refused code returns false and must leave the style passed in untouched, which the italic
    // set above makes visible.
    EXPECT_FALSE(StyleFromCode(-1, kept));
    EXPECT_FALSE(StyleFromCode(4, kept));
    EXPECT_TRUE(kept[fsItalic]);
}

// The sixteen colours map to the keys ColorA to ColorP, index 0 being A and 15 being P, with
// values as six hex digits and no prefix. A missing key and an unreadable one, here ColorC, both
// read as white.
TEST(EditorFormat, CustomColoursAreKeysOfTheFormatSection) {
    const std::string path =
        WriteFile(cvtest::MakeTempDir() / "c.NCF", "[EditForm]\nColorB=00FF00\nColorC=junk\n");
    vcl::TMemIniFile ini(path);
    std::array<uint32_t, 16> colours = TEditorFormat::ReadCustomColours(ini);
    EXPECT_EQ(colours[0], 0xFFFFFFu);
    EXPECT_EQ(colours[1], 0x00FF00u);
    EXPECT_EQ(colours[2], 0xFFFFFFu);
    colours[15] = 0x123456;
    TEditorFormat::WriteCustomColours(ini, colours);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBack(path, "ColorP"), "123456");
    EXPECT_EQ(ReadBack(path, "ColorA"), "FFFFFF");
    // Nothing but keys: the file still reads as an INI with its one section.
    vcl::TStringList lines;
    ASSERT_TRUE(lines.LoadFromFile(path));
    EXPECT_EQ(lines[0], "[EditForm]");
}

TEST(EditorFormat, TheMainIniAsFormatFileKeepsItsKeysThroughLaterSettingsWrites) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    TNetUtil settings(std::move(start));
    // The global points at a local object for the length of this test, so it is cleared at the end
    // before that object goes out of scope.
    NetUtil = &settings;
    const std::string mainIni = MainIniFileName();
    ASSERT_FALSE(mainIni.empty());
    // Never the INI shipped beside the program.
    EXPECT_EQ(mainIni.rfind(cvtest::TestRoot().string(), 0), 0u) << mainIni;
    {
        TFormatIni format(mainIni);
        // For the main INI the wrapper must hand out the settings module's own object. With a
        // second copy in memory, a later update from the settings module could write the file
        // without the format keys.
        EXPECT_EQ(&format.Ini(), settings.MainIni.get());
        TEditorFormat f;
        f.numberInc = 5;
        f.padding_store = " ";
        f.Write(format.Ini());
        EXPECT_TRUE(format.Update());
    }
    // A later write of the settings module does not lose them.
    settings.MainIni->WriteString("Default Settings", "Later", "1");
    settings.UpdateMemINI();
    EXPECT_EQ(ReadBack(mainIni, "numberInc"), "5");
    EXPECT_EQ(ReadBack(mainIni, "padding"), "SPACE");
    NetUtil = nullptr;
}
