#include "cam/ContourUnion.h"
#include "cam/GerberRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace gls;

namespace {

// Net covered area of a polygon's outline (holes count negative).
double CopperArea(const TGLMultiPolygon& p) {
    double a = 0;
    for (const auto& loop : p.GetOutline())
        for (size_t i = 0; i < loop.size(); ++i) {
            const auto& u = loop[i];
            const auto& v = loop[(i + 1) % loop.size()];
            a += static_cast<double>(u.X) * v.Y - static_cast<double>(v.X) * u.Y;
        }
    return a / 2;
}

std::string Sample(const std::string& name) {
    return std::string(CV_SOURCE_TREE) + "/data/samples/pcb/" + name;
}

} // namespace

TEST(GerberRead, CoordinatesByFormatZerosAndUnits) {
    struct Case {
        const char* text;
        double x, y;
    } cases[] = {
        {"%FSLAX24Y24*%\n%ADD10C,1*%\nX12345Y-6789D01*\n", 1.2345, -0.6789},
        {"%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,1*%\nX12345Y-6789D01*\n", 31.3563, -17.24406},
        {"%FSTAX23Y23*%\n%ADD10C,1*%\nX12Y5D02*\n", 12, 50},
        {"%FSLIX23Y23*%\n%ADD10C,1*%\nX1000*\nX1000*\n", 2.0, 0},
        // Both statements of one parameter block count: the board is in inches.
        {"%FSLAX24Y24*MOIN*%\n%ADD10C,1*%\nX10000Y20000D02*\n", 25.4, 50.8},
    };
    for (const auto& c : cases) {
        TGerberReader r;
        ASSERT_TRUE(r.ReadText(c.text)) << c.text;
        ASSERT_FALSE(r.OperationList.empty());
        EXPECT_NEAR(r.OperationList.back()->Xpos, c.x, 1e-9) << c.text;
        EXPECT_NEAR(r.OperationList.back()->Ypos, c.y, 1e-9) << c.text;
    }
}

TEST(GerberRead, ApertureDefinitions) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadText("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\n%ADD11R,0.060X0.040X0.020*%\n"
                           "%ADD12P,0.1X6*%\n%ADD13C,0*%\n"));
    ASSERT_EQ(r.Apertures.size(), 4u);
    EXPECT_EQ(r.GetAperture(10)->ApType, apCircle);
    EXPECT_NEAR(r.GetAperture(10)->Dimensions[0], 0.254, 1e-9);
    const TApertureData* rect = r.GetAperture(11);
    EXPECT_EQ(rect->ApType, apRectangle);
    ASSERT_EQ(rect->Dimensions.size(), 3u);
    EXPECT_NEAR(rect->Dimensions[0], 1.524, 1e-9);
    EXPECT_NEAR(rect->Dimensions[1], 1.016, 1e-9);
    EXPECT_NEAR(rect->Dimensions[2], 0.508, 1e-9);
    EXPECT_DOUBLE_EQ(r.GetAperture(12)->Dimensions[1], 6);
    EXPECT_DOUBLE_EQ(r.GetAperture(13)->Dimensions[0], 0.001);
    EXPECT_EQ(r.GetAperture(99), nullptr);
}

TEST(GerberRead, OperationsAndModes) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD10C,1*%\nD10*\nX1000Y1000D01*\nG01*\nD3*\n"));
    ASSERT_EQ(r.OperationList.size(), 4u);
    EXPECT_EQ(r.OperationList[0]->ActiveApertureID, 10);
    EXPECT_EQ(r.OperationList[0]->ActiveDCode, -1); // D10 selects only
    EXPECT_TRUE(r.OperationList[1]->Operates);
    EXPECT_FALSE(r.OperationList[2]->Operates) << "a bare G01 must not repeat the last D01";
    EXPECT_EQ(r.OperationList[3]->ActiveDCode, 3);
    EXPECT_DOUBLE_EQ(r.OperationList[3]->Xpos, 1.0);
    EXPECT_EQ(r.OperationList[1]->OpAsString(),
              "Ap:10 G:0 D:1 M:0 X:1 Y:1 Z:0 I:0 J:0 LastX:0 LastY:0 LastZ:0 Level Dark Polarity");
}

TEST(GerberRead, FailuresReportAndKeepTheOldBoard) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"%FS*%\n%ADD10C,1*%\n", "Invalid format string: %FS*%"},
        // A primitive the macro language does not have, and arithmetic that cannot be worked out.
        {"%FSLAX24Y24*%\n%AMDONUT*1,1,0.5,0,0*9,1,0.5*%\n%ADD10DONUT*%\n",
         "Unsupported aperture macro: DONUT"},
        {"%FSLAX24Y24*%\n%AMBAD*1,1,($1x2,0,0*%\n%ADD10BAD,1*%\n", "Invalid aperture macro: BAD"},
        {"%FSLAX24Y24*%\n%AMBAD*4,1,3,0,0,1,0,0*%\n%ADD10BAD*%\n", "Invalid aperture macro: BAD"},
        {"%FSLAX24Y24*%\n%ADD10THERMAL,1*%\n", "Unsupported aperture macro: THERMAL"},
        {"%FSLAX24Y24*%\n%ADD10C,1*%\nX1.5Y2D01*\n", "Invalid number in command 3: "},
        {"%FSLAX24Y24*%\n%ADD10C,1*%\nD2147483648*\n", "Invalid number in command 3: "},
        {"%FSLAX24Y24*%\n%ADD10C,5000*%\n", "Aperture too large: "},
        {"%FSLAX24Y24*%\n%ADD10P,1X1000000000*%\n", "Invalid polygon aperture: "},
        {"%FSLAX24Y24*%\nX1Y1D01*\n", ""}, // no aperture
    };
    for (const auto& c : cases) {
        TGerberReader r;
        std::string said;
        r.OnErrorNotify = [&](void*, const std::string& m, const std::string&) { said = m; };
        ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD11C,2*%\nX5000Y5000D03*\n"));
        EXPECT_FALSE(r.ReadText(c.text)) << c.text;
        EXPECT_EQ(said, c.message) << c.text;
        ASSERT_EQ(r.Apertures.size(), 1u) << c.text;
        EXPECT_EQ(r.Apertures[0]->ID, 11);
        ASSERT_EQ(r.OperationList.size(), 1u);
        EXPECT_DOUBLE_EQ(r.OperationList[0]->Xpos, 5.0);
    }
    TGerberReader r;
    EXPECT_FALSE(r.ReadFile("no such file.gbl"));
    // One 50 MB line of flashes: refused with a reason, in bounded work.
    std::string huge = "%FSLAX24Y24*%\n%ADD10C,1*%\n";
    for (int i = 0; i < 6'500'000; ++i)
        huge += "X1Y1D03*";
    std::string said;
    r.OnErrorNotify = [&](void*, const std::string& m, const std::string&) { said = m; };
    EXPECT_FALSE(r.ReadText(huge));
    EXPECT_EQ(said, "The file is too large: ");
}

TEST(GerberRead, DrillFiles) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadDrillText("T1\r\nX1000Y2000\r\n"));
    ASSERT_EQ(r.DrillList.size(), 1u);
    EXPECT_EQ(r.DrillList[0].Tool, 1);
    EXPECT_NEAR(r.DrillList[0].Diam, 0.801, 1e-12);
    EXPECT_DOUBLE_EQ(r.DrillList[0].XPos, 1.0);
    EXPECT_DOUBLE_EQ(r.DrillList[0].YPos, 2.0);
    EXPECT_FALSE(r.ReadDrillText("M48\nT1C0.8\nM30\n"));
    EXPECT_EQ(r.DrillList.size(), 1u) << "a failed read keeps the holes";
    // The samples: the drill file is in the artwork's format.
    ASSERT_TRUE(r.ReadFile(Sample("DEMO.GBL")));
    ASSERT_TRUE(r.ReadDrillFile(Sample("DEMO.DRL")));
    ASSERT_EQ(r.DrillList.size(), 4u);
    EXPECT_DOUBLE_EQ(r.DrillList[2].XPos, 5.0);
    EXPECT_DOUBLE_EQ(r.DrillList[2].YPos, 15.0);
    EXPECT_NEAR(r.DrillList[2].Diam, 1.0, 1e-12) << "the diameter the file gives tool 2";
}

// Drill files that state their own units, zeros, number format and tool sizes are read by what they
// state, whatever the artwork's format was; co-ordinates with a decimal point stand as written.
TEST(GerberRead, DrillFilesInTheirOwnFormat) {
    struct Case {
        const char* name;
        const char* text;
        double x, y, diam; // the first hole, mm, worked out by hand
    } const cases[] = {
        // leading zeros left out: right-aligned, 3.3 is metric's usual format
        {"METRIC,TZ", "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX53575Y12700\nM30\n", 53.575, 12.7, 0.8},
        // trailing zeros left out: left-aligned, 2.4 in inches: 01.2 in, 00.5 in
        {"INCH,LZ", "M48\nINCH,LZ\nT1C0.0315\n%\nT1\nX012Y005\nM30\n", 30.48, 12.7, 0.8001},
        {"decimal", "M48\nMETRIC\nFMAT,2\nT1C0.8\nT2C1.2\n%\nT2\nX53.575Y-12.7\nM30\n", 53.575, -12.7, 1.2},
        {"FILE_FORMAT", "M48\n;FILE_FORMAT=3:3\nINCH,TZ\nT3C0.04\n%\nT3\nX1000Y500\nM30\n", 25.4, 12.7,
         1.016},
        {"pattern", "M48\nMETRIC,TZ,000.00\nT1C0.9\n%\nT1\nX5357Y1\nM30\n", 53.57, 0.01, 0.9},
        {"M72", "M48\nM72\nT1F200S6C0.0315\n%\nT1\nX1.2Y0.5\nM30\n", 30.48, 12.7, 0.8001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGerberReader r;
        ASSERT_TRUE(r.ReadDrillText(c.text));
        ASSERT_EQ(r.DrillList.size(), 1u) << "header words are neither tools nor holes";
        EXPECT_NEAR(r.DrillList[0].XPos, c.x, 1e-9);
        EXPECT_NEAR(r.DrillList[0].YPos, c.y, 1e-9);
        EXPECT_NEAR(r.DrillList[0].Diam, c.diam, 1e-9);
    }
    // A drill file that states nothing keeps the artwork's format.
    TGerberReader r;
    ASSERT_TRUE(r.ReadText("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.06*%\nD10*\nX12000Y5000D03*\nM02*\n"));
    ASSERT_TRUE(r.ReadDrillText("T1\nX12000Y5000\n"));
    EXPECT_NEAR(r.DrillList[0].XPos, 30.48, 1e-9);
    EXPECT_NEAR(r.DrillList[0].Diam, 0.801, 1e-12);
    // A tool definition without a usable diameter is refused with its line.
    EXPECT_FALSE(r.ReadDrillText("M48\nMETRIC\nT1C\n%\nT1\nX1.0Y1.0\n"));
}

// A board written by gerbv, an independent program: its RS-274X artwork and its drill file each in
// their own format. Every hole lands on the centre of a pad the artwork flashes.
TEST(GerberRead, AGerbvExportedBoardPutsEveryHoleOnItsPad) {
    const auto dir = std::filesystem::temp_directory_path() / ("gerbv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.gbr") << "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0600*%\n%ADD11R,0.0700X0.0700*%\n"
                                     "D10*\nX12000Y5000D03*\nX15000Y5000D03*\nD11*\nX20000Y10000D03*\n"
                                     "D10*\nX12000Y5000D02*\nX15000Y5000D01*\nM02*\n";
    std::ofstream(dir / "in.drl") << "M48\nINCH,TZ\nT1C0.0315\nT2C0.0400\n%\nT1\nX012000Y005000\n"
                                     "X015000Y005000\nT2\nX020000Y010000\nM30\n";
    const std::string d = dir.string();
    for (const char* kind : {"rs274x", "drill"}) {
        const std::string in = d + (kind[0] == 'r' ? "/in.gbr" : "/in.drl");
        const std::string out = d + (kind[0] == 'r' ? "/out.gbr" : "/out.drl");
        const std::string command =
            std::string("gerbv -x ") + kind + " -o '" + out + "' '" + in + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0)
            << "gerbv (scripts/setup installs it) could not export " << kind;
    }
    TGerberReader r;
    ASSERT_TRUE(r.ReadFile(d + "/out.gbr"));
    ASSERT_TRUE(r.ReadDrillFile(d + "/out.drl"));
    std::vector<std::pair<double, double>> pads;
    for (const auto& op : r.OperationList)
        if (op->ActiveDCode == 3) pads.emplace_back(op->Xpos, op->Ypos);
    ASSERT_EQ(pads.size(), 3u);
    ASSERT_EQ(r.DrillList.size(), 3u);
    // 1.2 in, 0.5 in and so on; the tools' diameters as the file gives them (gerbv rounds to 0.032).
    const double expected[3][3] = {
        {30.48, 12.7, 0.032 * 25.4}, {38.1, 12.7, 0.032 * 25.4}, {50.8, 25.4, 1.016}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.DrillList[i].XPos, pads[i].first, 1e-6);
        EXPECT_NEAR(r.DrillList[i].YPos, pads[i].second, 1e-6);
        EXPECT_NEAR(r.DrillList[i].XPos, expected[i][0], 1e-6);
        EXPECT_NEAR(r.DrillList[i].YPos, expected[i][1], 1e-6);
        EXPECT_NEAR(r.DrillList[i].Diam, expected[i][2], 1e-6);
    }
    std::filesystem::remove_all(dir);
}

TEST(GerberCopper, FlashesTracksAndHoles) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD10C,1.0*%\nD10*\nX5000Y5000D03*\n"));
    TGLMultiPolygon copper;
    ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, 0));
    ASSERT_EQ(copper.Contours.size(), 1u);
    const auto& n = copper.Contours[0].Nodes;
    EXPECT_EQ(n.Count(), 22);
    EXPECT_NEAR(n[0].X, 5.5, 1e-5);
    EXPECT_NEAR(n[0].Y, 5.0, 1e-5);
    EXPECT_NEAR(n[n.Count() - 1].X, 5.5, 1e-5);
    r.DrawCircuit(copper, nullptr, nullptr, 0.2);
    r.GetExtents(copper);
    EXPECT_NEAR(r.Extents.XMax, 5.6, 1e-4);

    // A stadium, drawn either way round.
    std::vector<double> areas;
    for (const char* move : {"X0Y0D02*\nX10000Y0D01*\n", "X10000Y0D02*\nX0Y0D01*\n"}) {
        ASSERT_TRUE(r.ReadText(std::string("%FSLAX23Y23*%\n%ADD10C,0.5*%\nD10*\n") + move));
        r.DrawCircuit(copper, nullptr, nullptr, 0);
        r.GetExtents(copper);
        EXPECT_NEAR(r.Extents.XMin, -0.25, 1e-4);
        EXPECT_NEAR(r.Extents.XMax, 10.25, 1e-4);
        areas.push_back(CopperArea(copper));
        // the round ends are chords at 0.15 mm steps
        EXPECT_NEAR(areas.back(), 10 * 0.5 + M_PI * 0.0625, 0.3);
    }
    EXPECT_NEAR(areas[0], areas[1], 1e-3);

    // A ring reports its hole; a large offset closes the hole but keeps the diameter.
    ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD10C,1.0X0.6*%\nD10*\nX0Y0D03*\nX0Y0D01*\n"));
    std::vector<double> drills;
    r.DrawCircuit(
        copper, [&](double, double, double d) { drills.push_back(d); }, nullptr, 0);
    ASSERT_EQ(drills.size(), 2u); // the flash and the D01 on the same point
    EXPECT_DOUBLE_EQ(drills[0], 0.6);
    EXPECT_NEAR(CopperArea(copper), M_PI * (0.25 - 0.09), 0.03);
    r.DrawCircuit(copper, nullptr, nullptr, 0.8);
    EXPECT_NEAR(CopperArea(copper), M_PI * 0.81, 0.03);
    EXPECT_DOUBLE_EQ(r.GetAperture(10)->DrillDiam, 0.6);

    // A hexagon grown by the offset; turned by its rotation.
    ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD10P,2.0X6*%\n%ADD11P,2.0X6X90*%\nD10*\nX0Y0D03*\n"));
    r.DrawCircuit(copper, nullptr, nullptr, 0.2);
    r.GetExtents(copper);
    EXPECT_NEAR(r.Extents.XMax, 1.1, 1e-4);
    ASSERT_TRUE(r.ReadText("%FSLAX23Y23*%\n%ADD11P,2.0X6X90*%\nD11*\nX0Y0D03*\n"));
    r.DrawCircuit(copper, nullptr, nullptr, 0);
    r.GetExtents(copper);
    EXPECT_NEAR(r.Extents.YMax, 1.0, 1e-4);
    EXPECT_NEAR(r.Extents.XMax, std::sqrt(3.0) / 2, 1e-4);
}

TEST(GerberCopper, ClearPolarityRegionsAndEnd) {
    struct Case {
        const char* body;
        double area;
    } cases[] = {
        // a 2 x 2 pad with a 1 x 1 clear flash in it
        {"%ADD10R,2X2*%\n%ADD11R,1X1*%\nD10*\nX0Y0D03*\n%LPC*%\nD11*\nX0Y0D03*\n", 3},
        // two overlapping pads: the clear flash still cuts
        {"%ADD10R,2X2*%\n%ADD11R,1X1*%\nD10*\nX0Y0D03*\nX500Y0D03*\n%LPC*%\nD11*\nX0Y0D03*\n", 5 - 1},
        // a clear flash on no copper adds nothing
        {"%ADD11R,1X1*%\n%LPC*%\nD11*\nX0Y0D03*\n", 0},
        // regions either way round
        {"%ADD10C,1*%\nG36*\nX0Y0D02*\nG01X4000Y0D01*\nX4000Y3000D01*\nX0Y3000D01*\nX0Y0D01*\nG37*\n", 12},
        {"%ADD10C,1*%\nG36*\nX0Y0D02*\nG01X0Y3000D01*\nX4000Y3000D01*\nX4000Y0D01*\nX0Y0D01*\nG37*\n", 12},
        {"%ADD10C,1*%\nG36*\nG37*\n", 0},
        // the end stops the drawing
        {"%ADD10R,1X1*%\nD10*\nX0Y0D03*\nM02*\nX5000Y0D03*\n", 1},
    };
    for (const auto& c : cases) {
        TGerberReader r;
        ASSERT_TRUE(r.ReadText(std::string("%FSLAX23Y23*%\n") + c.body)) << c.body;
        TGLMultiPolygon copper;
        r.DrawCircuit(copper, nullptr, nullptr, 0);
        EXPECT_NEAR(CopperArea(copper), c.area, 0.01) << c.body;
    }
}

TEST(GerberCopper, SingleQuadrantArcsUseTheRightCentre) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadFile(Sample("DEMO_INCH.GBR")));
    EXPECT_EQ(r.Units(), TUnits::Inch);
    TGLMultiPolygon copper;
    ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, 0));
    r.GetExtents(copper);
    // The quarter arc from (1.0, 0.2) to (0.7, 0.5) inches about (0.7, 0.2) stays below Y 0.5 in.
    EXPECT_LT(r.Extents.YMax, 1.0 * 25.4 + 0.8);
    EXPECT_GT(r.Extents.YMax, 0.5 * 25.4);
    EXPECT_NEAR(r.Extents.XMin, 0.2 * 25.4 - 0.762, 1e-3);
    ASSERT_TRUE(r.ReadFile(Sample("DEMO.GBL")));
    ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, 0));
    EXPECT_GT(CopperArea(copper), 100);
}

namespace {

// The point's winding in a set of boundary loops (exterior loops counter-clockwise add one).
int Winding(const TPolygonList& loops, double x, double y) {
    int w = 0;
    for (const auto& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
            const auto& a = loop[i];
            const auto& b = loop[(i + 1) % loop.size()];
            const double cross = (b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y);
            if (a.Y <= y && b.Y > y && cross > 0) ++w;
            if (a.Y > y && b.Y <= y && cross < 0) --w;
        }
    return w;
}

// A small board of crossing tracks, pads of both kinds and a region with a clear cut-out.
std::string SmallBoard() {
    std::string s = "%FSLAX34Y34*%\n%MOMM*%\n%ADD10C,0.3*%\n%ADD11C,1.6X0.8*%\n%ADD12R,1.5X1.5*%\nD10*\n";
    unsigned seed = 47;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < 300; ++i) {
        const int x = 20000 + next(200000), y = 20000 + next(150000);
        s += "X" + std::to_string(x) + "Y" + std::to_string(y) + "D02*\nX" +
             std::to_string(x + next(60000) - 30000) + "Y" + std::to_string(y + next(60000) - 30000) +
             "D01*\n";
    }
    for (int i = 0; i < 100; ++i)
        s += std::string(i % 2 ? "D11*\n" : "D12*\n") + "X" + std::to_string(20000 + next(200000)) + "Y" +
             std::to_string(20000 + next(150000)) + "D03*\n";
    s += "G36*\nX50000Y50000D02*\nG01X90000D01*\nY80000D01*\nX50000D01*\nY50000D01*\nG37*\n";
    return s + "%LPC*%\nD12*\nX70000Y65000D03*\nM02*\n";
}

} // namespace

// The copper's outline comes from the scanline union; it covers what the tessellator covers, loop for
// loop, on the samples and on a board of many overlapping tracks, with and without the cutter's offset.
TEST(GerberCopper, UnionOutlineCoversWhatTheTessellatorCovers) {
    const std::string board = SmallBoard();
    for (const std::string& file : {std::string("DEMO.GBL"), std::string("DEMO_INCH.GBR"), std::string()}) {
        TGerberReader r;
        ASSERT_TRUE(file.empty() ? r.ReadText(board) : r.ReadFile(Sample(file))) << file;
        for (double offset : {0.0, 0.25, 0.65}) {
            SCOPED_TRACE(file + " offset " + std::to_string(offset));
            TGLMultiPolygon copper;
            ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, offset));
            TGLMultiPolygon tessellated;
            tessellated.Contours = copper.Contours;
            const TPolygonList& theirs = tessellated.GetOutline();
            ASSERT_TRUE(tessellated.OutlineError().empty());
            const double area = CopperArea(tessellated);
            ASSERT_GT(area, 1);
            r.GetExtents(tessellated);
            const auto extents = r.Extents;
            // As the copper has it, and in about eight strips stitched together.
            for (size_t perStrip : {UnionContoursPerStrip, std::max<size_t>(2, copper.Contours.size() / 8)}) {
                SCOPED_TRACE(perStrip);
                TGLMultiPolygon mine;
                mine.Contours = copper.Contours;
                mine.SetOutline(perStrip == UnionContoursPerStrip ? copper.GetOutline()
                                                                  : UnionOutline(copper, perStrip));
                const TPolygonList& loops = mine.GetOutline();
                // A hole that touches its exterior at one point may come as part of that loop.
                EXPECT_NEAR(static_cast<double>(loops.size()), static_cast<double>(theirs.size()),
                            1 + static_cast<double>(theirs.size()) / 50);
                EXPECT_NEAR(CopperArea(mine), area, area * 1e-5);
                r.GetExtents(mine);
                EXPECT_NEAR(r.Extents.XMin, extents.XMin, 1e-4);
                EXPECT_NEAR(r.Extents.XMax, extents.XMax, 1e-4);
                EXPECT_NEAR(r.Extents.YMin, extents.YMin, 1e-4);
                EXPECT_NEAR(r.Extents.YMax, extents.YMax, 1e-4);
                // Inside and outside agree over a grid of the board.
                int differ = 0, points = 0;
                for (double x = extents.XMin; x <= extents.XMax; x += 0.37)
                    for (double y = extents.YMin; y <= extents.YMax; y += 0.41, ++points)
                        if ((Winding(loops, x, y) > 0) != (Winding(theirs, x, y) > 0)) ++differ;
                EXPECT_LE(differ, points / 500) << differ << " of " << points;
            }
        }
    }
}

TEST(GerberMacros, PrimitivesVariablesAndExposure) {
    // Each macro flashed once at the origin; areas and extents worked out by hand (circles are
    // polygons of 0.15 mm chords, hence the tolerances: a chord of a 1 mm circle sags 0.0025 mm).
    struct Case {
        const char* name;
        const char* macro;
        const char* aperture;
        double area, xmin, xmax, ymin, ymax;
    } cases[] = {
        // A 2 x 2 square less a centred square whose side an assignment works out: 2 - 0.5 x 2 = 1.
        {"assignment and exposure off", "%AMDONUTBOX*$3=$1-$2x2*21,1,$1,$1,0,0,0*21,0,$3,$3,0,0,0*%",
         "%ADD12DONUTBOX,2X0.5*%", 3, -1, 1, -1, 1},
        // Parentheses before the product: (0.5 + 0.5) x 2 = 2 mm across.
        {"parentheses", "%AMDISC*1,1,($1+$1)x2,0,0*%", "%ADD12DISC,0.5*%", M_PI, -1, 1, -1, 1},
        // A 2 x 1 bar centred at (1, 0), turned 45 degrees about the origin: corners (0, -0.5),
        // (2, -0.5), (2, 0.5), (0, 0.5) go to (0.354, -0.354), (1.768, 1.061), (1.061, 1.768),
        // (-0.354, 0.354).
        {"rotation about the origin", "%AMBAR*21,1,2,1,1,0,45*%", "%ADD12BAR*%", 2, -0.35355, 1.76777,
         -0.35355, 1.76777},
        // A hexagon of circumscribed diameter 2, a vertex on +X: area 3 x sqrt(3) / 2.
        {"polygon", "%AMHEX*5,1,6,0,0,2,0*%", "%ADD12HEX*%", 3 * std::sqrt(3.0) / 2, -1, 1, -0.86603,
         0.86603},
        // A triangle outline (base 4, height 2) with a clear vector line 0.2 wide across it along
        // y = 0.5, where the triangle is 3 wide: 4 - 0.2 x 3.
        {"outline and clear vector line", "%AMTRI*4,1,3,-2,0,2,0,0,2,-2,0,0*20,0,0.2,-3,0.5,3,0.5,0*%",
         "%ADD12TRI*%", 4 - 0.2 * 3, -2, 2, 0, 2},
        // The octagon macro of older PCB programs: circumscribed diameter 1.08239 x $1, turned 22.5
        // degrees so its flats face the axes, 1 across them; area 8 x 0.5^2 x tan 22.5.
        {"octagon with a product", "%AMOC8*5,1,8,0,0,1.08239X$1,22.5*%", "%ADD12OC8,1*%",
         8 * 0.25 * std::tan(M_PI / 8), -0.5, 0.5, -0.5, 0.5},
        // Thermal: a ring of 2 and 1.2 less four gaps 0.4 wide, each 0.4 x 0.4 with curved ends
        // (0.1618 by the integral); the gaps on the axes cut the ring's rightmost point to
        // sqrt(1 - 0.2^2).
        {"thermal", "%AMTHERM*7,0,0,2,1.2,0.4,0*%", "%ADD12THERM*%", M_PI * (1 - 0.36) - 4 * 0.1618, -0.97980,
         0.97980, -0.97980, 0.97980},
        // Moire: rings and a crosshair 3.2 long reaching past them.
        {"moire", "%AMTARGET*6,0,0,3,0.25,0.25,2,0.1,3.2,0*%", "%ADD12TARGET*%", -1, -1.6, 1.6, -1.6, 1.6},
        // Inches: a 0.1 x 0.05 inch centre line is 2.54 x 1.27 mm.
        {"inch", "%MOIN*%\n%AMBOX*21,1,$1,$2,0,0,0*%", "%ADD12BOX,0.1X0.05*%", 2.54 * 1.27, -1.27, 1.27,
         -0.635, 0.635},
    };
    for (const auto& c : cases) {
        TGerberReader r;
        std::string said;
        r.OnErrorNotify = [&](void*, const std::string& m, const std::string& d) { said = m + d; };
        const std::string text =
            std::string("%FSLAX46Y46*%\n") + c.macro + "\n" + c.aperture + "\nD12*\nX0Y0D03*\nM02*\n";
        ASSERT_TRUE(r.ReadText(text)) << c.name << ": " << said;
        ASSERT_EQ(r.GetAperture(12)->ApType, apMacro) << c.name;
        TGLMultiPolygon copper;
        ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, 0)) << c.name;
        if (c.area > 0) EXPECT_NEAR(CopperArea(copper), c.area, 0.01 * c.area + 0.002) << c.name;
        r.GetExtents(copper);
        EXPECT_NEAR(r.Extents.XMin, c.xmin, 3e-3) << c.name;
        EXPECT_NEAR(r.Extents.XMax, c.xmax, 3e-3) << c.name;
        EXPECT_NEAR(r.Extents.YMin, c.ymin, 3e-3) << c.name;
        EXPECT_NEAR(r.Extents.YMax, c.ymax, 3e-3) << c.name;
    }

    // The tool's offset grows a macro's copper by half the tool on every side.
    TGerberReader r;
    ASSERT_TRUE(
        r.ReadText("%FSLAX46Y46*%\n%AMBOX*21,1,$1,$2,0,0,0*%\n%ADD12BOX,2X1*%\nD12*\nX5000000Y0D03*\n"));
    TGLMultiPolygon copper;
    ASSERT_TRUE(r.DrawCircuit(copper, nullptr, nullptr, 0.4));
    r.GetExtents(copper);
    EXPECT_NEAR(r.Extents.XMin, 3.8, 2e-3);
    EXPECT_NEAR(r.Extents.XMax, 6.2, 2e-3);
    EXPECT_NEAR(r.Extents.YMax, 0.7, 2e-3);
}

TEST(GerberMacros, RoundedPadsOfABoardWithAttributes) {
    TGerberReader r;
    std::string said;
    r.OnErrorNotify = [&](void*, const std::string& m, const std::string& d) { said = m + d; };
    ASSERT_TRUE(r.ReadFile(std::string(CV_SOURCE_TREE) + "/cam/tests/data/roundrect_pads.gtl")) << said;
    ASSERT_EQ(r.Apertures.size(), 2u);
    TGLMultiPolygon copper;
    int holes = 0;
    ASSERT_TRUE(r.DrawCircuit(
        copper, [&](double, double, double) { ++holes; }, nullptr, 0));
    EXPECT_EQ(holes, 0);
    // Each pad: a 1.4 x 1.2 rectangle (corner centres at +-0.45, +-0.35, radius 0.25) whose corners
    // are rounded, 1.4 x 1.2 - (4 - pi) x 0.25^2; the 0.25 track shows for 10 - 1.4 mm between them,
    // swept by a round aperture this small drawn as a hexagon: 0.25 x cos 30 to 0.25 wide.
    const double pad = 1.4 * 1.2 - (4 - M_PI) * 0.0625;
    EXPECT_GT(CopperArea(copper), 2 * pad + 8.6 * 0.25 * std::cos(M_PI / 6) - 0.005);
    EXPECT_LT(CopperArea(copper), 2 * pad + 8.6 * 0.25 + 0.005);
    EXPECT_EQ(copper.GetOutline().size(), 1u);
    r.GetExtents(copper);
    EXPECT_NEAR(r.Extents.XMin, 9.3, 1e-3);
    EXPECT_NEAR(r.Extents.XMax, 20.7, 1e-3);
    EXPECT_NEAR(r.Extents.YMin, 9.4, 1e-3);
    EXPECT_NEAR(r.Extents.YMax, 10.6, 1e-3);
}
