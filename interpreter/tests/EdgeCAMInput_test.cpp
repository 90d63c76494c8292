/*
 * Writes small simulation files with SimWriter and checks the blocks and window texts that
 * TEdgeCAMInput makes from them. A test takes a header, stock and tool, appends tool paths or raw
 * records, then calls Open, which saves, loads and rewinds, and RunAll, which drains the blocks.
 * Files go to the folder in CUTVANE_ROOT, and several tests write the same JOB.SIM there. Where an
 * error message is expected, the scripted dialog has to exist before Open and stay alive until the
 * run is over. The EdgeCAMSim tests work one level lower, on the converter, stock, record and byte
 * reader classes directly.
 */
#include "interpreter/EdgeCAMInput.h"
#include "interpreter/tests/support/SimWriter.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using cvtest::SimWriter;
using Move = SimWriter::Move;

// CUTVANE_ROOT has to be set before the tests run: getenv gives null for an unset variable, and a
// path cannot be built from null.
std::string Path(const std::string& Name) {
    return (std::filesystem::path(std::getenv("CUTVANE_ROOT")) / Name).string();
}

// Header, a 100 x 60 x 20 box with its top at Z 0 and one 10 mm end mill.
SimWriter MillingPrefix(bool Metric = true) {
    // The box is given as its low corner, then its high corner. The tool has number 7 in the file,
    // but the source counts tools itself, so tests expect it back as tool 1.
    SimWriter w;
    w.Header(Metric).BoxStock(-50, -30, -20, 50, 30, 0).MillTool(7, "EM10", 10, 0, 50);
    return w;
}

// Limit turns a source that never ends into a full vector instead of a hang. The end-of-file block
// is handed out like the others, so it is the last element of a finished run.
std::vector<TCNC_dataF> RunAll(TEdgeCAMInput& Source, size_t Limit = 100) {
    std::vector<TCNC_dataF> blocks;
    TCNC_dataF block;
    while (blocks.size() < Limit && Source.GetNextBlock(block))
        blocks.push_back(block);
    return blocks;
}

// Null means that LoadFile refused the file, so tests of refused files compare with nullptr and
// the others must check before they use the source.
std::unique_ptr<TEdgeCAMInput> Open(const SimWriter& W, const std::string& Name = "JOB.SIM") {
    W.Save(Path(Name));
    auto source = std::make_unique<TEdgeCAMInput>(nullptr);
    std::string file = Path(Name);
    if (!source->LoadFile(file)) return nullptr;
    source->Rewind();
    return source;
}

} // namespace

TEST(EdgeCAMInput, MillingFileGivesTheBlockSequenceAndWindowTexts) {
    SimWriter w = MillingPrefix();
    // The first value of a row is the kind of move: 1 becomes G0, 2 becomes G1 and 3, used in the
    // arc test, an arc. The last three are X, Y and Z.
    w.ToolPath("Rough", 500, 2000,
               {{1, 0, 0, 0, 0, 5, 5, 10}, {2, 0, 0, 0, 0, 5, 5, -2}, {2, 0, 0, 0, 0, 20, 5, -2}});
    auto source = Open(w);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetInputPos(), csBegin);
    const auto blocks = RunAll(*source);
    // Ten blocks are units, billet, one without operation, three moves and four closing blocks: a
    // rapid in Z, G28, spindle stop and end of file. Because of those four, other tests find the
    // last move at size() - 5.
    ASSERT_EQ(blocks.size(), 10U);
    EXPECT_EQ(blocks[0].G, 21);
    EXPECT_EQ(blocks[1].G, BilletDef);
    EXPECT_DOUBLE_EQ(blocks[1].X, 100);
    EXPECT_DOUBLE_EQ(blocks[1].Y, 60);
    EXPECT_DOUBLE_EQ(blocks[1].Z, 20);
    EXPECT_EQ(blocks[2].G, fnc_noOperation);
    EXPECT_EQ(blocks[3].G, 0);
    EXPECT_EQ(blocks[3].M, 3);
    EXPECT_EQ(blocks[3].S, 2000);
    EXPECT_DOUBLE_EQ(blocks[3].F, 500);
    EXPECT_DOUBLE_EQ(blocks[3].X, 5 + 50); // the billet offsets move the path onto the stock
    EXPECT_DOUBLE_EQ(blocks[3].Y, 5 + 30);
    EXPECT_EQ(blocks[4].G, 1);
    EXPECT_EQ(blocks[4].M, fnc_noOperation);
    // The file's X 20 plus the billet offset 50.
    EXPECT_DOUBLE_EQ(blocks[5].X, 70);
    EXPECT_EQ(blocks[5].M, fnc_noOperation); // spindle start is handed out once
    EXPECT_EQ(blocks[6].G, 0);
    // The closing rapid goes to Z 10 in the unit of the file. The inch test sees the same height
    // as 254 mm.
    EXPECT_DOUBLE_EQ(blocks[6].Z, 10);
    EXPECT_EQ(blocks[7].G, 28);
    EXPECT_DOUBLE_EQ(blocks[7].X, 0);
    EXPECT_EQ(blocks[8].M, 5);
    EXPECT_EQ(blocks[9].G, EndOfFile);
    EXPECT_EQ(source->GetInputPos(), csEnd);

    ASSERT_EQ(source->ToolRows().size(), 1U);
    EXPECT_EQ(source->ToolRows()[0].ToolNo, "1");
    EXPECT_EQ(source->ToolRows()[0].ToolType, "End Mill");
    EXPECT_EQ(source->ToolRows()[0].Diameter, "10.000 mm");
    EXPECT_EQ(source->ToolRows()[0].Length, "50.000 mm");
    // A blank line closes each section. The tool path adds its name and its speed and feed, with
    // three decimals.
    const std::vector<std::string> header = {"EdgeCAM Milling",
                                             "Metric Units",
                                             "",
                                             "Billet Definition",
                                             "  X = 100.000 mm",
                                             "  Y = 60.000 mm",
                                             "  Z = 20.000 mm",
                                             "",
                                             "Rough",
                                             "S = 2000.000  F = 500.000",
                                             ""};
    EXPECT_EQ(source->HeaderLines(), header);
    EXPECT_EQ(source->StatusText(), "Completed = 100%");
    EXPECT_EQ(source->Caption(), "EdgeCAM Input - JOB.SIM");

    // Rewind repeats the run block for block.
    source->Rewind();
    EXPECT_EQ(source->StatusText(), "Completed = 0%");
    const auto again = RunAll(*source);
    ASSERT_EQ(again.size(), blocks.size());
    // Comparing the raw bytes also covers the fields that the checks above leave out.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(again[i].ToBytes(), blocks[i].ToBytes()) << "block " << i;
}

TEST(EdgeCAMInput, InchFileConvertsAndClosesAt254Millimetres) {
    SimWriter w;
    // This file has no stock, so no billet offset is added and X 1 inch becomes exactly 25.4.
    w.Header(false).MillTool(1, "T", 0.5, 0, 2);
    w.ToolPath("", 10, 1000, {{1, 0, 0, 0, 0, 1, 0, 0}});
    auto source = Open(w);
    ASSERT_NE(source, nullptr);
    const auto blocks = RunAll(*source);
    ASSERT_GE(blocks.size(), 6U);
    const TCNC_dataF& move = blocks[blocks.size() - 5];
    EXPECT_DOUBLE_EQ(move.X, 25.4);
    // Feeds are converted as well: 10 inches per minute become 254 mm per minute.
    EXPECT_DOUBLE_EQ(move.F, 254);
    EXPECT_EQ(blocks[0].G, 22);
    EXPECT_NEAR(blocks[blocks.size() - 4].Z, 254, 1e-9);
    // Tool texts stay in the unit of the file, with four decimals for inches, although the moves
    // are in millimetres.
    EXPECT_EQ(source->ToolRows()[0].Diameter, "0.5000 inch");
}

TEST(EdgeCAMInput, RefusesTurningFilesAndFilesWithoutToolPaths) {
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Incorrect file type, unable to continue.");
        SimWriter w;
        // The second argument of Header makes this a turning file. Loading stops with the message,
        // so Open gives null.
        w.Header(true, 1).MillTool(1, "T", 10, 0, 50).ToolPath("", 0, 0, {{1, 0, 0, 0, 1, 0, 0}});
        EXPECT_EQ(Open(w, "TURN.SIM"), nullptr);
        EXPECT_TRUE(dialogs.WasShown("EdgeCAM Turning"));
    }
    // Stock and tool alone are not enough: without a tool path the load is refused.
    EXPECT_EQ(Open(MillingPrefix(), "NOPATH.SIM"), nullptr);
    SimWriter w = MillingPrefix();
    w.ToolPath("", 0, 0, {{1, 0, 0, 0, 1, 0, 0}});
    // Here a tool path is present, and the extension is what gets the file refused.
    EXPECT_EQ(Open(w, "JOB.NC"), nullptr);
}

TEST(EdgeCAMInput, ArcsGiveTheDirectedSweepInEachPlane) {
    // The sign of the radius gives the direction: negative is G3, positive is G2. From (10, 0) to
    // (0, 10) around the origin, G3 sweeps a quarter, given as -90, while G2 goes the long way
    // round, 360 - 90 = 270. Equal start and end points mean a full circle of 360, not an empty
    // move.
    struct Case {
        const char* name;
        int16_t plane;
        float radius;
        float sx, sy, sz, ex, ey, ez;
        int32_t g;
        double a;
    } cases[] = {
        {"XY quarter G3", 1, -10, 10, 0, 0, 0, 10, 0, 3, -90},
        {"XY three-quarter G2", 1, 10, 10, 0, 0, 0, 10, 0, 2, 270},
        {"XY full G2", 1, 10, 10, 0, 0, 10, 0, 0, 2, 360},
        {"ZX quarter G3", 2, -10, 10, 0, 0, 0, 0, 10, 3, -90},
        {"ZY three-quarter G2", 3, 10, 0, 10, 0, 0, 0, 10, 2, 270},
    };
    for (const Case& c : cases) {
        SimWriter w;
        w.Header().MillTool(1, "T", 10, 0, 50);
        w.ToolPath("", 100, 1000,
                   {{1, 0, 0, 0, 0, c.sx, c.sy, c.sz}, {3, c.plane, 0, 0, c.radius, c.ex, c.ey, c.ez}});
        auto source = Open(w);
        ASSERT_NE(source, nullptr) << c.name;
        const auto blocks = RunAll(*source);
        ASSERT_GE(blocks.size(), 4U) << c.name;
        const TCNC_dataF& arc = blocks[blocks.size() - 5];
        EXPECT_EQ(arc.G, c.g) << c.name;
        EXPECT_NEAR(arc.A, c.a, 1e-6) << c.name;
        // R is the plain size of the radius, since the direction is already in G and in the sign
        // of A.
        EXPECT_DOUBLE_EQ(arc.R, 10) << c.name;
    }
}

TEST(EdgeCAMInput, ToolChangeIsHandedOutOnce) {
    SimWriter w = MillingPrefix();
    // The change asks for tool 7 of the file, and the block must carry the source's own number, 1.
    w.ToolPath("", 100, 1000, {{1, 0, 0, 0, 0, 1, 1, 1}}).ToolChange(7);
    for (int i = 0; i < 3; ++i)
        w.Record(16).I32(1).I16(0).I16(0); // sync records: blocks that repeat the words
    auto source = Open(w);
    ASSERT_NE(source, nullptr);
    int toolChanges = 0;
    for (const auto& b : RunAll(*source)) {
        if (b.M == 6) {
            ++toolChanges;
            EXPECT_EQ(b.T, 1);
        }
    }
    // If M6 stayed set after it was handed out, the three sync blocks would repeat it and the
    // count would be higher.
    EXPECT_EQ(toolChanges, 1);
}

TEST(EdgeCAMInput, StlStockOffTheOriginIsSizedByItsTriangles) {
    SimWriter w;
    // The nine numbers are the three corners of one triangle. X runs from 10 to 60, Y from 20 to
    // 50 and Z from 5 to 25, giving 50 x 30 x 20. Measured from zero the size would come out as 60
    // x 50 x 25.
    w.Header().StlStock({10, 20, 5, 60, 20, 5, 60, 50, 25}).MillTool(1, "T", 10, 0, 50);
    w.ToolPath("", 100, 1000, {{1, 0, 0, 0, 0, 0, 0, 0}});
    auto source = Open(w);
    ASSERT_NE(source, nullptr);
    const auto blocks = RunAll(*source);
    ASSERT_GE(blocks.size(), 2U);
    EXPECT_EQ(blocks[1].G, BilletDef);
    EXPECT_DOUBLE_EQ(blocks[1].X, 50);
    EXPECT_DOUBLE_EQ(blocks[1].Y, 30);
    EXPECT_DOUBLE_EQ(blocks[1].Z, 20);
}

TEST(EdgeCAMInput, DamagedFilesStopWithAMessage) {
    // A huge count fails the record at once.
    SimWriter w = MillingPrefix();
    w.ToolPath("", 100, 1000, {{1, 0, 0, 0, 0, 1, 1, 1}});
    w.Record(19).I32(1).I32(0x7FFFFFFF);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("the record of type 19 at byte");
        auto source = Open(w, "HUGE.SIM");
        // The file still opens. The bad record ends the run with the message and a normal
        // end-of-file block, so a caller needs no second way to stop.
        ASSERT_NE(source, nullptr);
        const auto blocks = RunAll(*source);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().G, EndOfFile);
    }
    // A file cut inside its last record stops there with the message.
    SimWriter cut = MillingPrefix();
    cut.ToolPath("", 100, 1000, {{1, 0, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 2, 2, 2}}).ToolChange(7);
    // The tool change record is 18 bytes long, so it starts 18 before the end. This must be worked
    // out before the resize, which leaves 12 of those bytes.
    const size_t changeAt = cut.Bytes.size() - 18;
    cut.Bytes.resize(cut.Bytes.size() - 6);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("the record of type 24 at byte " + std::to_string(changeAt));
        auto source = Open(cut, "CUT.SIM");
        ASSERT_NE(source, nullptr);
        const auto blocks = RunAll(*source);
        EXPECT_EQ(blocks.back().G, EndOfFile);
        TCNC_dataF block;
        // Once the end-of-file block is out, further calls give no block.
        EXPECT_FALSE(source->GetNextBlock(block));
    }
    // A string with a bad version is a damaged record, never an exception.
    SimWriter bad = MillingPrefix();
    bad.ToolPath("", 100, 1000, {{1, 0, 0, 0, 0, 1, 1, 1}});
    bad.Record(11).I32(1).Str("seq", 2);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("BAD_VERSION");
        auto source = Open(bad, "BADSTR.SIM");
        ASSERT_NE(source, nullptr);
        EXPECT_NO_THROW(RunAll(*source));
    }
}

TEST(EdgeCAMSim, ConverterRules) {
    TCNCFiler c;
    c.AddToolDef("A", 3, 10, 5, 0, 0, 0, 0, 20);
    // Number 3 is already taken, so this second definition is dropped and the first one, A, stays.
    c.AddToolDef("B", 3, 20, 0, 0, 0, 0, 0, 20);
    ASSERT_EQ(c.ToolDefs.size(), 1U);
    EXPECT_EQ(c.GetToolDef(3)->ToolNo, 1);
    std::vector<std::string> types;
    c.OnToolInfo = [&](const std::string&, const std::string& type, const std::string&, const std::string&) {
        types.push_back(type);
    };
    // The type follows from the diameter and the corner radius. A has radius 5 on diameter 10,
    // exactly half, so it is a ballnose; radius 0 is an end mill and radius 1, in between, is
    // unknown. The 0.3 makes E a drill.
    c.AddToolDef("C", 4, 10, 0, 0, 0, 0, 0, 20);
    c.AddToolDef("D", 5, 10, 1, 0, 0, 0, 0, 20);
    c.AddToolDef("E", 6, 10, 0, 0, 0, 0.3, 0, 20);
    // Tool texts wait until the header is found. A was added before the callback was set and is
    // still reported here, first in order; the dropped B is not.
    c.SetHeaderFound(true);
    EXPECT_EQ(types, (std::vector<std::string>{"Ballnose", "End Mill", "Unknown", "Drill"}));

    TSimulationBoxStock box;
    box.Box.ptMin = {-50, -30, -20, 0};
    box.Box.ptMax = {50, 30, 0, 0};
    const TBilletDef dims = box.GetDims();
    EXPECT_DOUBLE_EQ(dims.X, 100);
    // The X and Y offsets are the negated low corner, 50 and 30, which moves that corner to zero.
    // OffsetZ goes by the top of the box instead, which is already at 0.
    EXPECT_DOUBLE_EQ(dims.OffsetX, 50);
    EXPECT_DOUBLE_EQ(dims.OffsetY, 30);
    EXPECT_DOUBLE_EQ(dims.OffsetZ, 0);

    TSimulationRotatedStock turned;
    // In a profile the first value runs along the axis and the third is the radius. Radius 20
    // gives X 40 as a diameter, and length 80 gives Z.
    for (auto p : {TSimPoint{0, 0, 0, 0}, TSimPoint{80, 0, 20, 0}})
        turned.Profile.AddPoint(p);
    const TBilletDef t = turned.GetDims();
    EXPECT_DOUBLE_EQ(t.X, 40);
    EXPECT_DOUBLE_EQ(t.Z, 80);
    EXPECT_DOUBLE_EQ(t.OffsetZ, -80);
    // Off the origin the box starts empty, not at (0, 0, 0).
    TSimulationRotatedStock far;
    for (auto p : {TSimPoint{100, 0, 50, 0}, TSimPoint{120, 0, 60, 0}})
        far.Profile.AddPoint(p);
    // Z is 120 - 100 = 20 and X is twice 60 - 50. A box that began at the origin would give 120
    // for both.
    EXPECT_DOUBLE_EQ(far.GetDims().Z, 20);
    EXPECT_DOUBLE_EQ(far.GetDims().X, 20);
}

TEST(EdgeCAMSim, FilerReadsLittleEndianAndMarksTheEnd) {
    SimWriter w;
    // A string is a 32-bit 1, a byte, a character count and then 16-bit characters. The last I16
    // is not part of it and stays behind for the short reads below.
    w.I32(1).Put<uint8_t>(0).I32(3).Put<uint16_t>('a').Put<uint16_t>(0x00E9).Put<uint16_t>('c').I16(-2);
    TSimFiler f(w.Bytes);
    std::string s;
    ASSERT_TRUE(f.ReadString(s));
    // The literal is split because a c right after \xA9 would be taken as another hex digit.
    EXPECT_EQ(s, "a\xC3\xA9"
                 "c");
    int32_t big = 0;
    EXPECT_FALSE(f.Read(big)); // two bytes left: a short read, not the end
    EXPECT_FALSE(f.EndOfFile());
    EXPECT_EQ(big, 0);
    // The end is marked by a read that finds nothing left, so it takes this second try. The short
    // read before it left big unchanged.
    EXPECT_FALSE(f.Read(big));
    EXPECT_TRUE(f.EndOfFile());
}

namespace {

// Answers every dialog with OK: the mutated files below show error messages nobody reads.
class AnswerAll : public vcl::DialogResponder {
public:
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
        vcl::TDialogAnswer a;
        a.ModalResult = vcl::mrOk;
        return a;
    }
};

} // namespace

TEST(EdgeCAMInput, MutatedFilesNeverCrashOrRunAway) {
    SimWriter w = MillingPrefix();
    w.ToolPath("P", 100, 1000, {{1, 0, 0, 0, 0, 1, 1, 1}, {3, 1, 0, 0, 5, 2, 2, 2}}).ToolChange(7);
    w.Record(19).I32(1).I32(2).I32(1).I32(2).I32(0);
    AnswerAll answers;
    // The responder is installed for all dialogs, so the previous one must be put back before
    // answers goes out of scope.
    vcl::DialogResponder* previous = vcl::SetDialogResponder(&answers);
    // A fixed seed gives the same mutations on each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245U + 12345U; };
    for (int round = 0; round < 300; ++round) {
        SimWriter m = w;
        // One to four bytes change per round. The right side of an assignment is evaluated first,
        // so the value uses the first draw and the position the second. The shift skips the low
        // bits, which repeat quickly in this kind of generator.
        for (int k = 0; k < 1 + round % 4; ++k)
            m.Bytes[next() % m.Bytes.size()] = static_cast<uint8_t>(next() >> 8);
        // Every fifth round also cuts the file, possibly down to nothing.
        if (round % 5 == 0) m.Bytes.resize(next() % m.Bytes.size());
        // A refused file is a valid outcome. A file that opens must end by itself before the limit
        // of 10000 blocks.
        if (auto source = Open(m, "MUT.SIM")) {
            EXPECT_LT(RunAll(*source, 10000).size(), 10000U) << "round " << round;
        }
    }
    vcl::SetDialogResponder(previous);
}

TEST(EdgeCAMSim, RecordsAnswerTheirTypeAndFamily) {
    struct Case {
        SIM_TYPE Type;
        SIM_BASE_TYPE Base;
    };
    for (const Case& c :
         {Case{SIM_HEADER_TYPE, SIM_BASE_HEADER_TYPE}, Case{SIM_MILL_TOOL_TYPE, SIM_BASE_TOOL_TYPE},
          Case{SIM_TURN_TOOL_TYPE, SIM_BASE_TOOL_TYPE}, Case{SIM_BOX_STOCK_TYPE, SIM_BASE_STOCK_TYPE},
          Case{SIM_STL_STOCK_TYPE, SIM_BASE_STOCK_TYPE}, Case{SIM_TOOLPATH_TYPE, SIM_BASE_TOOLPATH_TYPE},
          Case{SIM_BAR_FEED_TYPE, SIM_BASE_TOOLPATH_TYPE}, Case{SIM_TURRET_TYPE, SIM_BASE_TURRET_TYPE},
          Case{SIM_TARGET_TYPE, SIM_BASE_UNKNOWN_TYPE}}) {
        const std::unique_ptr<TSimulationBase> record = CreateSimRecord(c.Type);
        ASSERT_NE(record, nullptr) << c.Type;
        EXPECT_EQ(record->GetType(), c.Type);
        EXPECT_EQ(record->GetBaseType(), c.Base) << c.Type;
    }
    // Move data has no record class of its own, so the factory gives null and callers must check
    // for it. A target record does exist, but its family is unknown.
    EXPECT_EQ(CreateSimRecord(SIM_MOVEDATA_TYPE), nullptr);
    EXPECT_EQ(TSimulationBase().GetBaseType(), SIM_BASE_UNKNOWN_TYPE);
    EXPECT_EQ(SIM_BASE_SPINDLE_TYPE, 12); // thirteen families
}
