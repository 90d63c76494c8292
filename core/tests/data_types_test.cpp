/*
 * Pins down the block record, its stored byte form, the modal record and the display text of a
 * move. Tables of member pointers let one loop visit many fields, and the filled-in records differ
 * from the defaults, so a field left out of a copy or a clear is noticed. The stored form is
 * tested in two steps: StoreCNCData and RestoreCNCData move values between block and record, while
 * ToBytes and FromBytes fix the layout. The text tests compare with written-out strings first and
 * then with vcl::FormatFloat over many values.
 */
#include "core/data_types.h"
#include "platform/rtl/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The mark as raw bits. Comparing bits instead of values shows that the very same double came
// through a copy or a file, and also tells 0.0 from -0.0.
constexpr uint64_t NotGivenBits = 0x4200C388D0000000ull;

// Ordinals travel in files, settings and window messages, so they are part of the contract.
static_assert(IEditorModern == 13 && iEdgeCAM == 10 && iMDI == 8);
static_assert(oMachine == 5 && oParsed == 4 && oDraw2D3D == 3);
static_assert(csSingleStepping == 5 && csRunning == 2);
static_assert(modeHWZ == 10 && jIVMinus == 12 && TXIO3 == 15 && ctUnknown == 10);
static_assert(CornerChamferPrefix == 38 && arcAngle == 36 && gCode == 19 && TableCount == 39);
static_assert(invaliddirective == 9 && subprogramdirective == 8 && MNoCon == 6 && MMNone == 7);
// Evaluated at compile time, so a changed mark stops the build before any test runs. Stored
// records carry these same eight bytes.
static_assert(std::bit_cast<uint64_t>(NotGivenReal) == NotGivenBits);

// Every real field of a block, so that a table can walk them.
struct RealField {
    const char* name;
    double TCNC_data::*field;
};
// arcAngle and arcRadius are not in this table: they start at 0 instead of the mark, and the tests
// that need them compare them by name.
constexpr RealField BlockReals[] = {{"F", &TCNC_data::F},        {"X", &TCNC_data::X},   {"Y", &TCNC_data::Y},
                                    {"Z", &TCNC_data::Z},        {"IV", &TCNC_data::IV}, {"A", &TCNC_data::A},
                                    {"I", &TCNC_data::I},        {"J", &TCNC_data::J},   {"K", &TCNC_data::K},
                                    {"R", &TCNC_data::R},        {"P", &TCNC_data::P},   {"V", &TCNC_data::V},
                                    {"angle", &TCNC_data::angle}};

struct IntField {
    const char* name;
    int32_t TCNC_data::*field;
};
constexpr IntField BlockWords[] = {{"S", &TCNC_data::S},
                                   {"M", &TCNC_data::M},
                                   {"T", &TCNC_data::T},
                                   {"G", &TCNC_data::G},
                                   {"H", &TCNC_data::H},
                                   {"Offset", &TCNC_data::Offset},
                                   {"LengthOffset", &TCNC_data::LengthOffset}};

// Reals carry the mark as exact bits, whole-number words carry -1000. Plane, the flags and the arc
// values have ordinary defaults and are left to the caller.
void ExpectNotGiven(const TCNC_data& b) {
    for (const auto& f : BlockReals)
        EXPECT_EQ(std::bit_cast<uint64_t>(b.*f.field), NotGivenBits) << f.name;
    for (const auto& f : BlockWords)
        EXPECT_EQ(b.*f.field, -1000) << f.name;
}

// A block with a distinct value in every field.
TCNC_data DistinctBlock() {
    // The counter runs on through both tables: S to LengthOffset get 101 to 107, then F to angle
    // get 8.5 to 20.5. Two swapped fields therefore never compare equal. G becomes 104, which is
    // no arc, so A and R are stored as they are.
    TCNC_data b;
    int n = 1;
    for (const auto& f : BlockWords)
        b.*f.field = 100 + n++;
    for (const auto& f : BlockReals)
        b.*f.field = 0.5 + n++;
    b.arcAngle = -90.125L;
    b.arcRadius = 12.5L;
    // From here on the values are chosen to differ from the defaults, such as plane 19 against 17
    // and Contour false against true.
    b.Plane = 19;
    b.Contour = false;
    b.Skip = true;
    b.CylinderMode = ZCylinderMode;
    b.LineNumber = -7;
    b.charIndex = -1;
    b.InputSource = 3;
    b.Misc_Message = "tool change";
    return b;
}

// A new field of the block must be added here or to the tables above, otherwise the copy test
// passes without looking at it.
void ExpectSameBlock(const TCNC_data& a, const TCNC_data& b) {
    for (const auto& f : BlockWords)
        EXPECT_EQ(a.*f.field, b.*f.field) << f.name;
    for (const auto& f : BlockReals)
        EXPECT_EQ(std::bit_cast<uint64_t>(a.*f.field), std::bit_cast<uint64_t>(b.*f.field)) << f.name;
    EXPECT_EQ(a.arcAngle, b.arcAngle);
    EXPECT_EQ(a.arcRadius, b.arcRadius);
    EXPECT_EQ(a.Plane, b.Plane);
    EXPECT_EQ(a.Contour, b.Contour);
    EXPECT_EQ(a.Skip, b.Skip);
    EXPECT_EQ(a.CylinderMode, b.CylinderMode);
    EXPECT_EQ(a.LineNumber, b.LineNumber);
    EXPECT_EQ(a.charIndex, b.charIndex);
    EXPECT_EQ(a.InputSource, b.InputSource);
    EXPECT_EQ(a.Misc_Message, b.Misc_Message);
}

TEST(CNCData, NewBlockHasNotGivenMarksAndDefaults) {
    const TCNC_data b;
    ExpectNotGiven(b);
    EXPECT_EQ(b.arcAngle, 0);
    EXPECT_EQ(b.arcRadius, 0);
    EXPECT_EQ(b.Plane, 17);
    EXPECT_TRUE(b.Contour);
    EXPECT_FALSE(b.Skip);
    EXPECT_EQ(b.CylinderMode, 0);
    EXPECT_EQ(b.LineNumber, 0);
    EXPECT_EQ(b.charIndex, 0);
    EXPECT_EQ(b.InputSource, 0);
    EXPECT_TRUE(b.Misc_Message.empty());
}

TEST(CNCData, CopyAndAssignCopyEveryFieldAndKeepMarks) {
    const TCNC_data fresh;
    TCNC_data copied(fresh);
    ExpectNotGiven(copied);

    const TCNC_data full = DistinctBlock();
    TCNC_data assigned;
    assigned.Assign(full);
    ExpectSameBlock(assigned, full);

    // Assigning a fresh block back puts every mark in again.
    assigned.Assign(fresh);
    ExpectNotGiven(assigned);
    ExpectSameBlock(assigned, fresh);
}

// --- stored form ---------------------------------------------------------------------------------

struct StoredField {
    const char* name;
    std::size_t offset;
    // Exactly one of the two pointers is set; the tests branch on word and take the width from it,
    // 4 bytes for a word and 8 for a real.
    double TCNC_dataF::*real; // null for an integer field
    int32_t TCNC_dataF::*word;
};
// The five words end at byte 20 and the reals start at 24, which leaves a gap of four bytes.
// Eleven reals of 8 bytes then reach up to 112, where the two flags follow.
const StoredField StoredFields[] = {
    {"S", 0, nullptr, &TCNC_dataF::S},  {"M", 4, nullptr, &TCNC_dataF::M},
    {"T", 8, nullptr, &TCNC_dataF::T},  {"G", 12, nullptr, &TCNC_dataF::G},
    {"H", 16, nullptr, &TCNC_dataF::H}, {"F", 24, &TCNC_dataF::F, nullptr},
    {"X", 32, &TCNC_dataF::X, nullptr}, {"Y", 40, &TCNC_dataF::Y, nullptr},
    {"Z", 48, &TCNC_dataF::Z, nullptr}, {"I", 56, &TCNC_dataF::I, nullptr},
    {"J", 64, &TCNC_dataF::J, nullptr}, {"K", 72, &TCNC_dataF::K, nullptr},
    {"R", 80, &TCNC_dataF::R, nullptr}, {"A", 88, &TCNC_dataF::A, nullptr},
    {"V", 96, &TCNC_dataF::V, nullptr}, {"angle", 104, &TCNC_dataF::angle, nullptr}};

// Builds the number from single bytes, so the result does not depend on the byte order of the
// host. Each byte is widened before the shift, because shifts of up to 56 bits do not fit an int.
// With size 4 the upper half stays zero.
uint64_t LittleEndianAt(const TCNC_dataF::Bytes& b, std::size_t at, std::size_t size) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return v;
}

TEST(CNCDataF, EachFieldIsWrittenLittleEndianAtItsOffsetAndReadBack) {
    for (const auto& f : StoredFields) {
        SCOPED_TRACE(f.name);
        TCNC_dataF r;
        uint64_t expected = 0;
        if (f.word) {
            r.*f.word = -123456789;
            // The cast to 32 bits unsigned keeps the sign from spreading into the upper half,
            // which LittleEndianAt leaves zero for a word.
            expected = static_cast<uint32_t>(-123456789);
        } else {
            // This value has no exact binary form, so the comparison by bits also covers the low
            // end of the fraction.
            r.*f.real = -1234.5678e-3;
            expected = std::bit_cast<uint64_t>(-1234.5678e-3);
        }
        const auto bytes = r.ToBytes();
        const std::size_t size = f.word ? 4 : 8;
        EXPECT_EQ(LittleEndianAt(bytes, f.offset, size), expected);
        // Nothing else of the record is touched.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Holds only because a new record starts with zeros in every field, unlike a new
            // block, whose fields start with marks.
            if (i < f.offset || i >= f.offset + size) {
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
            }
        }

        const TCNC_dataF back = TCNC_dataF::FromBytes(bytes);
        if (f.word) {
            EXPECT_EQ(back.*f.word, -123456789);
        } else {
            EXPECT_EQ(std::bit_cast<uint64_t>(back.*f.real), expected);
        }
    }
}

TEST(CNCDataF, FlagsArePlainBytesAndAnyNonZeroByteReadsTrue) {
    TCNC_dataF r;
    r.Contour = true;
    auto bytes = r.ToBytes();
    EXPECT_EQ(bytes[112], 1);
    EXPECT_EQ(bytes[113], 0);
    r.Contour = false;
    r.Skip = true;
    bytes = r.ToBytes();
    EXPECT_EQ(bytes[112], 0);
    EXPECT_EQ(bytes[113], 1);

    // 0x80 has its lowest bit clear, so a reader that tested only that bit would give false here.
    bytes[112] = 0x80;
    bytes[113] = 0;
    const TCNC_dataF back = TCNC_dataF::FromBytes(bytes);
    EXPECT_TRUE(back.Contour);
    EXPECT_FALSE(back.Skip);
}

TEST(CNCDataF, WriteReadWriteIsByteIdenticalWithPaddingZero) {
    TCNC_dataF r;
    StoreCNCData(DistinctBlock(), r);
    // Stray bytes in the in-memory padding never reach the file.
    std::memset(r.Padding1, 0xAB, sizeof r.Padding1);
    // Different patterns in the two gaps; if the writer copied the record's memory as a whole,
    // they would show up in the bytes checked below.
    std::memset(r.Padding2, 0xCD, sizeof r.Padding2);

    const auto first = r.ToBytes();
    // Bytes 20 to 23 lie between H and F, and 114 to 119 follow the two flags.
    for (std::size_t i : {20u, 21u, 22u, 23u, 114u, 115u, 116u, 117u, 118u, 119u})
        EXPECT_EQ(first[i], 0) << "padding byte " << i;
    const auto second = TCNC_dataF::FromBytes(first).ToBytes();
    EXPECT_EQ(first, second);
}

TEST(CNCDataF, NotGivenMarksSurviveTheStoredForm) {
    TCNC_dataF r;
    StoreCNCData(TCNC_data(), r);
    const auto bytes = r.ToBytes();
    EXPECT_EQ(LittleEndianAt(bytes, 24, 8), NotGivenBits);
    EXPECT_EQ(static_cast<int32_t>(LittleEndianAt(bytes, 0, 4)), -1000);

    const TCNC_dataF read = TCNC_dataF::FromBytes(bytes);
    for (const auto& f : StoredFields) {
        if (f.word) {
            EXPECT_EQ(read.*f.word, -1000) << f.name;
        } else {
            EXPECT_EQ(std::bit_cast<uint64_t>(read.*f.real), NotGivenBits) << f.name;
        }
    }

    // Starting from a filled block proves that the marks really overwrite old values; a fresh
    // block would hold them already.
    TCNC_data back = DistinctBlock();
    RestoreCNCData(read, back);
    // V and angle are left out because RestoreCNCData does not bring them back, although the
    // record holds them.
    for (auto field : {&TCNC_data::F, &TCNC_data::X, &TCNC_data::Y, &TCNC_data::Z, &TCNC_data::I,
                       &TCNC_data::J, &TCNC_data::K, &TCNC_data::R, &TCNC_data::A})
        EXPECT_EQ(std::bit_cast<uint64_t>(back.*field), NotGivenBits);
    for (auto field : {&TCNC_data::S, &TCNC_data::M, &TCNC_data::T, &TCNC_data::G, &TCNC_data::H})
        EXPECT_EQ(back.*field, -1000);
    EXPECT_TRUE(back.Contour);
    EXPECT_FALSE(back.Skip);
}

TEST(CNCDataF, BlockRoundTripCopiesTheStoredWordsOnly) {
    const TCNC_data source = DistinctBlock(); // G 104: no arc
    TCNC_dataF r;
    StoreCNCData(source, r);
    EXPECT_EQ(r.R, source.R);
    EXPECT_EQ(r.A, source.A);
    EXPECT_EQ(r.V, source.V);
    EXPECT_EQ(r.angle, source.angle);

    // The target's values differ from the source's, so a field copied by mistake shows. V and
    // angle were stored just above, yet they must still hold 9 and 10 after the restore.
    TCNC_data target; // every field not stored keeps what it held
    target.IV = 7;
    target.P = 8;
    target.V = 9;
    target.angle = 10;
    target.arcAngle = 11;
    target.LineNumber = 12;
    target.Misc_Message = "kept";
    RestoreCNCData(TCNC_dataF::FromBytes(r.ToBytes()), target);

    for (auto field : {&TCNC_data::F, &TCNC_data::X, &TCNC_data::Y, &TCNC_data::Z, &TCNC_data::I,
                       &TCNC_data::J, &TCNC_data::K, &TCNC_data::R, &TCNC_data::A})
        EXPECT_EQ(target.*field, source.*field);
    for (auto field : {&TCNC_data::S, &TCNC_data::M, &TCNC_data::T, &TCNC_data::G, &TCNC_data::H})
        EXPECT_EQ(target.*field, source.*field);
    EXPECT_EQ(target.Contour, source.Contour);
    EXPECT_EQ(target.Skip, source.Skip);
    EXPECT_EQ(target.IV, 7);
    EXPECT_EQ(target.P, 8);
    EXPECT_EQ(target.V, 9);
    EXPECT_EQ(target.angle, 10);
    EXPECT_EQ(target.arcAngle, 11);
    EXPECT_EQ(target.LineNumber, 12);
    EXPECT_EQ(target.Misc_Message, "kept");
    // The source has 106 here; Offset has no place in the record, so the target keeps the mark it
    // was created with.
    EXPECT_EQ(target.Offset, -1000);
}

TEST(CNCDataF, ArcAngleAndRadiusTravelInAAndR) {
    for (int32_t g : {2, 3}) {
        SCOPED_TRACE(g);
        TCNC_data arc;
        arc.G = g;
        // Decoys: for G 2 and G 3 the record's A and R must take arcAngle and arcRadius, so 1 and
        // 2 must not appear in it.
        arc.A = 1;
        arc.R = 2;
        arc.arcAngle = g == 2 ? 90 : -90;
        arc.arcRadius = 10;
        TCNC_dataF r;
        StoreCNCData(arc, r);
        EXPECT_EQ(r.A, g == 2 ? 90 : -90);
        EXPECT_EQ(r.R, 10);

        TCNC_data back;
        RestoreCNCData(TCNC_dataF::FromBytes(r.ToBytes()), back);
        EXPECT_EQ(back.G, g);
        // The restored G decides the meaning of the record's A and R: an arc takes them back as
        // arc angle and radius, whereas the G 104 block above left arcAngle alone.
        EXPECT_EQ(back.arcAngle, g == 2 ? 90 : -90);
        EXPECT_EQ(back.arcRadius, 10);
    }
}

// --- modal record ----------------------------------------------------------------------------------

// A record with something in every field.
TCNC_Groups FilledGroups() {
    // The change flags follow different patterns, every second group and every third value, so
    // that mixing up the two arrays would be noticed.
    TCNC_Groups g;
    for (int i = 0; i < TCNC_Groups::GroupCount; ++i) {
        g.groups[i] = 10 + i;
        g.group_changed[i] = i % 2 == 0;
    }
    for (int i = 0; i < TCNC_Groups::ValueCount; ++i) {
        g.Values[i] = 0.25L + i;
        g.Changed[i] = i % 3 == 0;
    }
    g.contour = true;
    g.InCycle = true;
    g.CylinderMode = YCylinderMode;
    g.CylinderRad = 40;
    g.Cycle_description = "G1 Z-2.000 ";
    g.Misc_Message = "message";
    g.LineNumber = 12;
    g.CharIndex = 345;
    g.InputSource = 2;
    g.vectorLength = 3.5;
    g.Angle = 45;
    g.Chamfer = 1.5L;
    g.CornerR = 2.5L;
    return g;
}

// Covers what both forms of Clear reset alike. Groups, values, LineNumber and CharIndex depend on
// the form used, so the callers check those.
void ExpectRestCleared(const TCNC_Groups& g) {
    for (int i = 0; i < TCNC_Groups::GroupCount; ++i)
        EXPECT_FALSE(g.group_changed[i]) << i;
    for (int i = 0; i < TCNC_Groups::ValueCount; ++i)
        EXPECT_FALSE(g.Changed[i]) << i;
    EXPECT_FALSE(g.contour);
    EXPECT_FALSE(g.InCycle);
    EXPECT_EQ(g.CylinderMode, 0);
    EXPECT_EQ(g.CylinderRad, 0);
    EXPECT_TRUE(g.Cycle_description.empty());
    EXPECT_TRUE(g.Misc_Message.empty());
    EXPECT_EQ(g.InputSource, 0);
    EXPECT_EQ(g.vectorLength, 0);
    EXPECT_EQ(g.Angle, 0);
    EXPECT_EQ(g.Chamfer, 0);
    EXPECT_EQ(g.CornerR, 0);
}

TEST(CNCGroups, AssignCopiesEveryField) {
    const TCNC_Groups source = FilledGroups();
    TCNC_Groups target;
    target.Assign(source);
    EXPECT_EQ(target.groups, source.groups);
    EXPECT_EQ(target.group_changed, source.group_changed);
    EXPECT_EQ(target.Values, source.Values);
    EXPECT_EQ(target.Changed, source.Changed);
    EXPECT_EQ(target.contour, source.contour);
    EXPECT_EQ(target.InCycle, source.InCycle);
    EXPECT_EQ(target.CylinderMode, source.CylinderMode);
    EXPECT_EQ(target.CylinderRad, source.CylinderRad);
    EXPECT_EQ(target.Cycle_description, source.Cycle_description);
    EXPECT_EQ(target.Misc_Message, source.Misc_Message);
    EXPECT_EQ(target.LineNumber, source.LineNumber);
    EXPECT_EQ(target.CharIndex, source.CharIndex);
    EXPECT_EQ(target.InputSource, source.InputSource);
    EXPECT_EQ(target.vectorLength, source.vectorLength);
    EXPECT_EQ(target.Angle, source.Angle);
    EXPECT_EQ(target.Chamfer, source.Chamfer);
    EXPECT_EQ(target.CornerR, source.CornerR);
}

TEST(CNCGroups, ClearPutsEverythingToZero) {
    TCNC_Groups g = FilledGroups();
    g.Clear();
    for (int i = 0; i < TCNC_Groups::GroupCount; ++i)
        EXPECT_EQ(g.groups[i], 0) << i;
    for (int i = 0; i < TCNC_Groups::ValueCount; ++i)
        EXPECT_EQ(g.Values[i], 0) << i;
    // Clear without an argument puts the line and character positions to 0, while Clear with a
    // value puts them to -1, even when that value is 0.
    EXPECT_EQ(g.LineNumber, 0);
    EXPECT_EQ(g.CharIndex, 0);
    ExpectRestCleared(g);
}

TEST(CNCGroups, ClearWithAValue) {
    struct Case {
        long double value;
        int32_t group;
    };
    // The values keep the number as given, while the groups get it rounded, halves to even: 2.5
    // gives 2 and 3.5 gives 4. 9e9 does not fit 32 bits, so the groups get 9999999 instead.
    const Case cases[] = {
        {9e9L, 9999999}, {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {2.6L, 3}, {0, 0}, {-1000, -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        // A newly filled record for each case, so that nothing cleared by the case before can hide
        // a field that was missed.
        TCNC_Groups g = FilledGroups();
        g.Clear(c.value);
        for (int i = 0; i < TCNC_Groups::GroupCount; ++i)
            EXPECT_EQ(g.groups[i], c.group) << i;
        for (int i = 0; i < TCNC_Groups::ValueCount; ++i)
            EXPECT_EQ(g.Values[i], c.value) << i;
        EXPECT_EQ(g.LineNumber, -1);
        EXPECT_EQ(g.CharIndex, -1);
        ExpectRestCleared(g);
    }
    // 9e9 stored as an extended value still compares exactly with the double mark.
    TCNC_Groups g;
    g.Clear(9e9L);
    EXPECT_TRUE(g.Values[xPrefix] == NotGivenReal);
}

// --- display text ----------------------------------------------------------------------------------

TEST(ConvertToString, MoveTexts) {
    struct Case {
        int32_t g;
        bool metric;
        double x, y, z, f;
        const char* text;
    };
    // A real of 9e9 or a G of 9999999 leaves its word out, but a G of -1000 is printed. With
    // metric false, lengths and feed are divided by 25.4, so 254 shows as F10.000. Each word ends
    // in a space, the last one too, and a value that rounds to nothing still appears as 0.000.
    const Case cases[] = {
        {1, true, 10, 9e9, -2.5, 100, "G1 X10.000 Z-2.500 F100.000 "},
        {9999999, true, 9e9, 9e9, 9e9, 9e9, ""},
        {9999999, false, 25.4, 9e9, 9e9, 9e9, "X1.000 "},
        {0, false, 9e9, -50.8, 12.7, 254, "G0 Y-2.000 Z0.500 F10.000 "},
        {-1000, true, 9e9, 9e9, 9e9, 9e9, "G-1000 "},
        {2, true, 0.0004, 1.23456, 1e6, 9e9, "G2 X0.000 Y1.235 Z1000000.000 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToString(c.g, c.metric, c.x, c.y, c.z, c.f), c.text) << c.text;
}

// The words of a move text are the "0.000" picture of the value, also where the picture's rounding
// (18 digits first, then half away from zero) and the nearest thousandth part: at half thousandths,
// a few units of the last place either side of them, and across the magnitudes.
TEST(ConvertToString, WordsAreThePictureOfTheValue) {
    std::vector<double> values = {0.0,    -0.0,    0.0001,   0.00049999999999999,
                                  0.0005, -0.0005, 0.0625,   1.0005,
                                  2.0015, -1.0005, 123.4565, 999.9995,
                                  1e-5,   -1e-5,   1e14,     9.99e14,
                                  1e15,   -1e15,   1e17,     1e18,
                                  1.5e300};
    // The fixed seed makes a failing value come up again in the next run.
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        // A half thousandth at some magnitude, moved by a few units of the last place.
        const double scale = std::pow(10.0, static_cast<int>(random() % 15) - 3);
        // With scale 1 and a draw of 1000 this is 1000.5 / 1000 = 1.0005, halfway between 1.000
        // and 1.001. The scale runs from 1e-3 to 1e11.
        const double half = (static_cast<double>(random() % 2000000) + 0.5) / 1000 * scale;
        double v = half;
        // Between -4 and 4 steps; 0 keeps the value as computed. Each nextafter call moves to the
        // neighbouring double, the smallest change that can tip the rounding.
        const int steps = static_cast<int>(random() % 9) - 4;
        for (int k = 0; k < std::abs(steps); ++k)
            v = std::nextafter(v, steps > 0 ? 1e300 : -1e300);
        values.push_back(random() % 2 ? v : -v);
        // A second value without any pattern: up to 53 random bits, divided by a power of two from
        // 2^0 to 2^69.
        values.push_back(
            std::ldexp(static_cast<double>(random() % (1ull << 53)), -static_cast<int>(random() % 70)));
    }
    for (double v : values) {
        // With metric set and the other words not given, the whole text is the X word alone, so
        // FormatFloat can serve as the reference for it.
        const std::string word = "X" + vcl::FormatFloat("0.000", v) + " ";
        ASSERT_EQ(ConvertToString(NotGivenCount, true, v, NotGivenReal, NotGivenReal, NotGivenReal), word)
            << std::hexfloat << v;
    }
}

} // namespace
