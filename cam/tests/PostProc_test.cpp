/*
 * Makes moves through a post-processor and compares the program lines it collects in CNCProg. The
 * post-processor remembers position, feed, tool and plane and leaves out what has not changed, so
 * the order of calls decides which words appear. Other tests write post files into a scratch
 * folder and check how they are read, refused and listed. The last one compares a sample program
 * in each dialect with a stored file.
 */
#include "cam/PostProcForm.h"

#include "support/PostSamples.h"

#include "core/SpecialFolders.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const TAxisSet XY = AxesOf({0, 1});
const TAxisSet Z = AxesOf({2});

std::vector<std::string> Lines(const TPostProc& p) {
    return std::vector<std::string>(p.CNCProg.begin(), p.CNCProg.end());
}

// Creates missing folders first, as a stream cannot. Binary mode writes the line ends as given,
// and the file is closed before the path is returned.
fs::path WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// CUTVANE_ROOT must be set before this is called, because a path cannot be made from a null
// pointer.
fs::path Scratch() {
    return fs::path(std::getenv("CUTVANE_ROOT")) / "scratch";
}

// ---- The post-processor ----------------------------------------------------------------------------

TEST(PostProc, MovesOfTheBuiltInDialect) {
    TPostProc p;
    p.SetFeed(250);
    p.RapidMove(XY, MakePositions(10, 20));
    p.FeedMove(XY, MakePositions(30, 20));
    p.RapidMove(XY, MakePositions(30, 20)); // already there: nothing
    p.FeedMove(XY, MakePositions(40, 20));  // a rapid that wrote nothing leaves the run of feeds
    // X is already 40, so only Y is written.
    p.RapidMove(XY, MakePositions(40, 30));
    p.FeedMove(XY, MakePositions(40, 25)); // after a rapid: G1 again, the feed restated
    p.FeedMove(XY, MakePositions(45, 25)); // a run of feeds: bare words
    p.SetFeed(300);
    p.FeedMove(XY, MakePositions(50, 25)); // the feed changed: restated
    EXPECT_EQ(Lines(p),
              (std::vector<std::string>{"G0 X10.000Y20.000", "G1 X30.000 F250", "X40.000", "G0 Y30.000",
                                        "G1 Y25.000 F250", "X45.000", "G1 X50.000 F300"}));
}

TEST(PostProc, ToolChangeRestatesEveryAxisAndTheSameToolWritesNothing) {
    TPostProc p;
    p.FSpeed = 12000;
    p.RapidMove(AxesOf({0, 1, 2}), MakePositions(1, 2, 3));
    // The first call writes the stop, change and spindle lines; the second adds none. The change
    // also drops the known position, which is why the move to the same point below is written with
    // all three axes.
    p.SetTool(7);
    p.SetTool(7);
    p.RapidMove(AxesOf({0, 1, 2}), MakePositions(1, 2, 3));
    EXPECT_EQ(Lines(p), (std::vector<std::string>{"G0 X1.000Y2.000Z3.000", "M05", "G90 M6 T0707",
                                                  "M03 S12000", "G0 X1.000Y2.000Z3.000"}));
}

TEST(PostProc, TemplatesAndVariables) {
    TPostProc p;
    // Worked numbers: 300 - 256 = 44 is the comma, 40 is '(' and 91 is '['. A name that is unknown
    // or not closed gives '?', whereas a known but empty one also wipes the text before it.
    const struct {
        std::string templ, expected;
    } cases[] = {
        {"(Source File: {SOURCEFILE}", ""}, // an empty value drops what came before it
        {"A{SOURCEFILE}B", "B"},
        {"{300}", ","}, // digits modulo 256
        {"{40}x{91}", "(x["},
        {"{nothing}", "?"},
        {"Z{safe2}", "Z2.000"}, // names are case-insensitive
        {"{MMINCHCODE}", "G21"},
        {"{DATE} {TIME}", "07/03/2026 09:04:05"},
        {"{TOOLDIAM}", "6.000"},
        {"{BILLET1}", "80.000"},
        {"{unclosed", "?"},
    };
    // A fixed clock makes {DATE} and {TIME} predictable; {TOOLDIAM} and {BILLET1} take their
    // values from the two setters below.
    p.FClock = [] { return camtest::LocalTime(7, 3, 2026, 9, 4, 5); };
    p.SetCurrentToolDiam(6);
    p.SetBillet(1, 80);
    for (const auto& c : cases)
        EXPECT_EQ(p.ParseString(c.templ), c.expected) << c.templ;
    p.Header();
    EXPECT_EQ(p.CNCProg[0], "G21") << "the source file line is not written";
}

TEST(PostProc, PlungePercentClampsAndNumberFormats) {
    TPostProc p;
    // The setter turns 0.5 into 100 and caps 250 at 200; 30 passes unchanged.
    for (auto [in, out] : {std::pair{0.5, 100.0}, {250.0, 200.0}, {30.0, 30.0}}) {
        p.SetPlungePercent(in);
        EXPECT_EQ(p.FPlungePercent, out) << in;
    }
    p.FInchMode = true;
    p.AxisFormat[0] = "%1.4f";
    // Positions are held in millimetres, so 25.4 is one inch. The mode is switched back
    // afterwards, or the checks below would be scaled too.
    EXPECT_EQ(p.FormatAxisPos(0, 25.4L), "1.0000");
    p.FInchMode = false;
    p.FeedFormat = "%4D";
    // 0.2 would otherwise print as a feed of zero; the format pads the 1 to four characters.
    EXPECT_EQ(p.FormatFeed(0.2L), "   1") << "an integer feed is at least 1";
    EXPECT_EQ(p.FormatTool(1), "0101");
    p.AxisFormat[1] = "%1d";
    p.SetShift(1, 1);
    EXPECT_EQ(p.FormatAxisPos(1, 13.6L), "13");
    p.AxisFormat[2] = "%s";
    EXPECT_EQ(p.FormatAxisPos(2, 1), "?") << "a refused format writes no exception out";
}

TEST(PostProc, ArcsByCentreRadiusAndAsFeeds) {
    TPostProc p;
    p.SetFeed(100);
    p.RapidMove(AxesOf({0, 1, 2}), MakePositions(0, 0, 0));
    p.FeedMove(XY, MakePositions(10, 0));
    // Clockwise in X-Y, centre 5 to the right of the start: G2 with a trailing space, no feed word.
    EXPECT_TRUE(p.ArcMove(XY, MakePositions(20, 0), MakePositions(15, 0), MakePositions(0, 0, -1)));
    EXPECT_EQ(p.CNCProg.Count(), 4);
    EXPECT_EQ(p.CNCProg[2], "G17");
    EXPECT_EQ(p.CNCProg[3], "G2 X20.000Y0.000 I5.000J0.000 ");
    // Radius 0.05: a feed move to the end.
    EXPECT_TRUE(p.ArcMove(XY, MakePositions(20.1, 0), MakePositions(20.05, 0), MakePositions(0, 0, 1)));
    EXPECT_EQ(p.CNCProg[4], "G1 X20.100");
    // X-Z: plane line and K word.
    EXPECT_TRUE(
        p.ArcMove(AxesOf({0, 2}), MakePositions(30.1, 0), MakePositions(25.1, 0), MakePositions(0, 1, 0)));
    EXPECT_EQ(p.CNCProg[5], "G18");
    EXPECT_EQ(p.CNCProg[6], "G3 X30.100Z0.000 I5.000K0.000 ");
    // Radius words.
    p.FOutputCentre = false;
    // The plane goes back from X-Z to X-Y, so G17 is written again. The radius is 35.1 - 30.1 = 5.
    EXPECT_TRUE(p.ArcMove(XY, MakePositions(40.1, 0), MakePositions(35.1, 0), MakePositions(0, 0, 1)));
    EXPECT_EQ(p.CNCProg[7], "G17");
    EXPECT_EQ(p.CNCProg[8], "G3 X40.100Y0.000 R5.000 ");
}

TEST(PostProc, ArcWithUnknownStartIsRefused) {
    TPostProc p;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Error posting arc move - start point not defined");
    // No move came before, so there is no start to measure the centre from. The arc is refused
    // before a line is written, the plane line included.
    EXPECT_FALSE(p.ArcMove(XY, MakePositions(20, 0), MakePositions(15, 0), MakePositions(0, 0, -1)));
    EXPECT_EQ(p.CNCProg.Count(), 0);
}

TEST(PostProc, ExpandedAndQuadrantArcs) {
    TPostProc p;
    p.FExpandArcs = true;
    p.FArcStepSize = 1;
    p.SetFeed(100);
    p.RapidMove(AxesOf({0, 1, 2}), MakePositions(10, 0, 0));
    ASSERT_TRUE(p.ArcMove(XY, MakePositions(0, 10), MakePositions(0, 0), MakePositions(0, 0, 1)));
    // The quarter circle is 15.7 long, so steps of 1 give well over ten feed lines. The last has
    // bare words because it continues a run of feeds.
    EXPECT_GT(p.CNCProg.Count(), 10) << "a quarter of radius 10 in steps of 1";
    EXPECT_EQ(p.CNCProg[p.CNCProg.Count() - 1].substr(0, 7), "X0.000Y");
    TPostProc q;
    q.FSingleQuadArcs = true;
    q.FAbsoluteCentre = true;
    q.SetFeed(100);
    q.RapidMove(AxesOf({0, 1, 2}), MakePositions(10, 0, 0));
    // The half circle is split at (0, 10), where it enters the next quadrant. With absolute
    // centres both parts carry I0 J0; relative ones would be I-10 and then J-10. The feed is
    // stated once, on the first part.
    ASSERT_TRUE(q.ArcMove(XY, MakePositions(-10, 0), MakePositions(0, 0), MakePositions(0, 0, 1)));
    EXPECT_EQ(Lines(q), (std::vector<std::string>{"G0 X10.000Y0.000Z0.000", "G17",
                                                  "G3 X0.000Y10.000 I0.000J0.000  F100",
                                                  "G3 X-10.000Y0.000 I0.000J0.000 "}));
}

// ---- Post files ------------------------------------------------------------------------------------

TEST(PostFiles, DefaultsOfAFileAndTheBooleanWords) {
    const fs::path file = WriteFile(Scratch() / "four.ppl", "[AXES]\nNUMBER OF AXES=4\n");
    TPostProc p;
    // Setting the file also reads it, so the values can be checked at once.
    p.SetPostFile(file.string());
    EXPECT_EQ(p.FNumAxes, 4);
    EXPECT_EQ(p.FAxesLetters, (std::vector<std::string>{"X", "Y", "Z", "A"}));
    EXPECT_EQ(p.FCentreLetters, (std::vector<std::string>{"I", "J", "K", "L"}));
    EXPECT_EQ(p.AxisFormat, std::vector<std::string>(4, "%1.3f"));
    EXPECT_EQ(p.FAxisSeperator, " ");
    // Switches a file leaves out are off. That differs from the built-in dialect used when no file
    // can be read, where modal positions are on.
    EXPECT_FALSE(p.FModalPositions || p.FAddComments || p.FPlaneSwitching || p.FOutputCentre || p.FInchMode);
    EXPECT_EQ(p.FPlungePercent, 25);
    for (auto [word, expected] :
         {std::pair{"yes", true}, {"Y", true}, {"T", true}, {"1", true}, {"On", false}}) {
        // The same path is written again, so the post-processor has to be told to read it anew.
        WriteFile(file, std::string("[AXES]\nMODAL POSITIONS=") + word + "\n");
        EXPECT_TRUE(p.ReadPostFile());
        EXPECT_EQ(p.FModalPositions, expected) << word;
    }
    // In a file 0.5 is taken as a fraction, 50 percent, while SetPlungePercent turns the same
    // number into 100. Values above 200 are capped in both.
    for (auto [value, expected] : {std::pair{"0.5", 50.0}, {"300", 200.0}, {"40", 40.0}}) {
        WriteFile(file, std::string("[LINEAR MOVES]\nPLUNGE FEED PERCENTAGE=") + value + "\n");
        EXPECT_TRUE(p.ReadPostFile());
        EXPECT_EQ(p.FPlungePercent, expected) << value;
    }
    // {44} is decoded to a comma. Lines in the header section are kept as text, so X=1 is not
    // split at the equals sign.
    WriteFile(file, "[AXES]\nAXIS SEPERATOR={44}\n[HEADER]\nG90\nX=1\n");
    EXPECT_TRUE(p.ReadPostFile());
    EXPECT_EQ(p.FAxisSeperator, ",");
    EXPECT_EQ(std::vector<std::string>(p.FHeader.begin(), p.FHeader.end()),
              (std::vector<std::string>{"G90", "X=1"}));
}

TEST(PostFiles, MissingFileGivesTheBuiltInDialect) {
    TPostProc p;
    p.SetPostFile("");
    EXPECT_FALSE(p.ReadPostFile());
    EXPECT_TRUE(p.FModalPositions);
    EXPECT_EQ(p.FHeader.Count(), 10);
    // A bare file name is looked for in the posts folder.
    p.SetPostFile("nowhere.ppl");
    EXPECT_EQ(p.FPostFile, TPostProc::PostsFolder() + "nowhere.ppl");
}

TEST(PostFiles, HostileFilesAreRefusedWithTheReason) {
    // Formats have to be checked before use: %s does not fit a number, %*d takes an extra
    // argument, and a huge width would make a huge line. The number of axes sizes the lists kept
    // per axis, so it needs bounds as well.
    const struct {
        std::string text, reason;
    } cases[] = {
        {"[AXES]\nNUMBER OF AXES=100000000\n", "NUMBER OF AXES"},
        {"[AXES]\nNUMBER OF AXES=0\n", "NUMBER OF AXES"},
        {"[FORMAT STRINGS]\nTOOL=%s\n", "TOOL"},
        {"[FORMAT STRINGS]\nAXIS0=%999999999.3f\n", "AXIS0"},
        {"[FORMAT STRINGS]\nAXIS2=%s\n", "AXIS2"},
        {"[FORMAT STRINGS]\nFEEDRATE=%*d\n", "FEEDRATE"},
        {"[FORMAT STRINGS]\nLINENUMBER=%5s\n", "LINENUMBER"},
    };
    for (const auto& c : cases) {
        const fs::path file = WriteFile(Scratch() / "bad.ppl", c.text);
        TPostProc p;
        p.SetPostFile(file.string());
        EXPECT_FALSE(p.ReadPostFile()) << c.text;
        EXPECT_NE(p.FPostFileError.find(c.reason), std::string::npos) << p.FPostFileError;
        // Nothing of the refused file may stay behind: three axes and modal positions show that
        // the built-in dialect is in force.
        EXPECT_EQ(p.FNumAxes, 3);
        EXPECT_TRUE(p.FModalPositions) << "the built-in dialect stands";
    }
}

// Points the data folder at a scratch folder, giving the tests two places for post files: the
// program folder and its posts folder. The exact lists expected below need both to start without
// post files from another test.
class Catalogue : public ::testing::Test {
protected:
    Catalogue() {
        program = Scratch() / "program";
        fs::create_directories(program);
        // Has to come before PostsFolder is asked, so that the answer lies under the scratch
        // folder. The variable holds for the whole process, hence the destructor removes it for
        // the tests that use the shipped files.
        setenv("CUTVANE_DATA_DIR", program.c_str(), 1);
        posts = fs::path(TPostProc::PostsFolder());
        fs::create_directories(posts);
    }
    ~Catalogue() override { unsetenv("CUTVANE_DATA_DIR"); }
    fs::path program, posts;
};

TEST_F(Catalogue, MakersFirstInOrderAndRealNamesKept) {
    WriteFile(program / "Alpha.ppl", "[OPTIONS]\nCOMMENT=First\n");
    WriteFile(program / "MORVANE_MILL.ppl", "[OPTIONS]\nCOMMENT=Test\n");
    WriteFile(posts / "zeta_morvane.PPL", "[AXES]\nNUMBER OF AXES=4\n");
    WriteFile(posts / "beta.ppl", "");
    TPostProc p;
    // The maker's name is matched in either case and lifts a file above the rest, so zeta_morvane
    // comes before Alpha. A comment in the file is appended to its name.
    EXPECT_EQ(std::vector<std::string>(p.PostNamesList().begin(), p.PostNamesList().end()),
              (std::vector<std::string>{"MORVANE_MILL - Test", "zeta_morvane", "Alpha - First", "beta"}));
    // Names and paths share one order, because an index into the names is what selects the file.
    EXPECT_EQ(p.PostFilesList()[1], (posts / "zeta_morvane.PPL").string());
    p.SetPostFileFromIndex(1);
    EXPECT_EQ(p.FNumAxes, 4) << "the mixed-case file opens";
    // An index past the end falls back to the built-in dialect with its three axes.
    p.SetPostFileFromIndex(9);
    EXPECT_EQ(p.FNumAxes, 3);
}

TEST_F(Catalogue, MakersFilesMoveUpStably) {
    // [M1, A, M2] sorted by name: the maker's files keep their own order above the rest.
    WriteFile(program / "A_MORVANE1.ppl", "");
    WriteFile(program / "B.ppl", "");
    WriteFile(program / "C_MORVANE2.ppl", "");
    TPostProc p;
    EXPECT_EQ(std::vector<std::string>(p.PostNamesList().begin(), p.PostNamesList().end()),
              (std::vector<std::string>{"A_MORVANE1", "C_MORVANE2", "B"}));
}

TEST_F(Catalogue, EmptyCatalogueComplainsOnlyWhenAskedFor) {
    {
        TPostProc p; // creating the post-processor shows nothing
        p.SetPostFile("");
        EXPECT_FALSE(p.ReadPostFile());
    }
    // The script starts after the block above, so the message is expected from asking for the
    // names, not from creating a post-processor.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("There are no post processor files located in:");
    TPostProc p;
    EXPECT_EQ(p.PostNamesList().Count(), 0);
}

TEST(PostFiles, ShippedCatalogueHasTheMakersFileFirst) {
    TPostProc p;
    ASSERT_GE(p.PostNamesList().Count(), 3);
    EXPECT_EQ(p.PostNamesList()[0], "MORVANE_MILL - Built-in dialect");
}

// ---- Golden programs -------------------------------------------------------------------------------

TEST(PostGolden, SampleProgramInEveryDialect) {
    for (const std::string& dialect : camtest::PostDialects()) {
        TPostProc p;
        camtest::PostSampleProgram(p, dialect);
        // PostGoldenParse runs these same stored files through the interpreter and counts them, so
        // a changed or added one has to satisfy that test too.
        const std::string expectedFile =
            (cvtest::FixtureDir() / ("post_" + camtest::DialectName(dialect) + ".fnc")).string();
        // CV_POST_GOLDEN_OUT names a folder to keep the programs made, to review a change of dialect.
        const char* keep = std::getenv("CV_POST_GOLDEN_OUT");
        const fs::path actualFile =
            (keep ? fs::path(keep) : Scratch()) / ("post_" + camtest::DialectName(dialect) + ".fnc");
        fs::create_directories(actualFile.parent_path());
        {
            // The inner scope closes the file before the comparison, so it is complete even if an
            // assertion ends the test.
            std::ofstream out(actualFile, std::ios::binary);
            for (const std::string& l : p.CNCProg)
                out << l << "\r\n";
        }
        std::ifstream in(expectedFile, std::ios::binary);
        ASSERT_TRUE(in) << expectedFile << " (the output is in " << actualFile << ")";
        std::vector<std::string> expected;
        for (std::string l; std::getline(in, l);) {
            // The lines end in CR LF and getline removes just the LF.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            expected.push_back(l);
        }
        const std::vector<std::string> actual = Lines(p);
        // The sizes must agree before the loop, which indexes both lists.
        ASSERT_EQ(actual.size(), expected.size()) << dialect << ": see " << actualFile;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << dialect << " line " << i + 1;
    }
}

} // namespace
