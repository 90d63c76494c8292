/*
 * Checks how a machine's type and serial number are read from a controller, through slots in
 * GetMachineDetails and through variables in GetTrioMachineDetails. One fake controller serves
 * both, with a table of values, a set of indexes that fail and a log of what was read. The table
 * tests start from a stale type and serial, so what a failed read clears can be told from what it
 * leaves alone. The two readers treat characters differently: slots give a serial of fixed length
 * with defaults filled in, while variables drop what cannot be printed.
 */
#include "core/ControllerTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace {

// The codes are what controllers keep, so values and order are a contract.
static_assert(idUnknown == 0 && Quillbed == 1 && Turn510 == 26 && Turn530 == 33 && Z9Router == 41 &&
              Tracemill == 42 && TMachineIDCount == 43);
// Slot 5 holds the tens of the type code, slot 6 the units, and slots 7 to 15 the nine serial
// characters. Slots() below fills them in this order.
static_assert(nvMachIDx10 == 5 && nvMachIDx1 == 6 && nvSNO_0 == 7 && nvSNO_8 == 15 && nvTCTYPE == 19);
static_assert(vr_machine == 2 && vr_EncoderFitter == 8 && vr_ZOffset == 8);
static_assert(CONTROLLER_NEXTMOVEE100 == 12 && CONTROLLER_TRIOMOTION == 100 && CONTROLLER_LASTID == 13);

// A controller whose slots or variables answer from a table; listed indexes fail to read, absent
// ones read 0 as on a blank controller.
class FakeController : public IMintNVReader, public ITrioVrReader {
public:
    std::map<int32_t, double> values;
    std::set<int32_t> failing;
    std::set<int32_t> read;

    bool Get_NVLong(int32_t Index, int32_t& Value) override {
        double v = 0;
        // A failed read leaves Value untouched, so the code under test must go by the result and
        // not by the value.
        if (!Lookup(Index, v)) return false;
        Value = static_cast<int32_t>(v);
        return true;
    }
    bool GetVr(int32_t Index, double& Value) override { return Lookup(Index, Value); }

private:
    bool Lookup(int32_t index, double& value) {
        // Logged before the failure check, so an index counts as read even when it fails.
        read.insert(index);
        if (failing.count(index)) return false;
        auto it = values.find(index);
        value = it == values.end() ? 0 : it->second;
        return true;
    }
};

// Puts the values in consecutive slots from 5 on. A short list leaves the rest absent, and absent
// slots read as 0: {4, 3} gives type code 43 and a serial of zeros.
std::map<int32_t, double> Slots(std::initializer_list<double> fromSlot5) {
    std::map<int32_t, double> m;
    int32_t slot = nvMachIDx10;
    for (double v : fromSlot5)
        m[slot++] = v;
    return m;
}

TEST(ControllerTypes, MachineDescriptionGivesTheDisplayNames) {
    EXPECT_STREQ(MachineDescription[idUnknown], "Unlisted/Other");
    EXPECT_STREQ(MachineDescription[Quillbed], "Quillbed");
    EXPECT_STREQ(MachineDescription[Turn510], "TURN510NS");
    EXPECT_STREQ(MachineDescription[Z9Router], "KLV200 (Z9 Router)");
    EXPECT_STREQ(MachineDescription[Tracemill], "Tracemill");
    // An entry left out of the table could leave a null pointer, which would break any caller that
    // prints the name.
    for (const char* text : MachineDescription)
        ASSERT_NE(text, nullptr);

    EXPECT_EQ(MachineDescriptionOf(Tracemill), "Tracemill");
    // 43 is the first code past the table. Codes outside 0 to 42 get the text of entry 0 and do
    // not index the array.
    for (int32_t code : {-1, 43, 1000, INT32_MIN})
        EXPECT_EQ(MachineDescriptionOf(static_cast<TMachineID>(code)), "Unlisted/Other") << code;
}

TEST(ControllerTypes, MachineIDFromCodeKeepsOnlyKnownCodes) {
    // Codes 0 to 42 keep their value; the others become idUnknown and not an enum value without a
    // name.
    EXPECT_EQ(MachineIDFromCode(0), idUnknown);
    EXPECT_EQ(MachineIDFromCode(1), Quillbed);
    EXPECT_EQ(MachineIDFromCode(42), Tracemill);
    EXPECT_EQ(MachineIDFromCode(43), idUnknown);
    EXPECT_EQ(MachineIDFromCode(-1), idUnknown);
    EXPECT_EQ(MachineIDFromCode(int64_t{1} << 40), idUnknown);
}

TEST(ControllerTypes, GetMachineDetailsReadsTypeAndSerialFromMintSlots) {
    const double serialA = 65, serial0 = 0;
    // The type is tens x 10 + units, so 4 and 2 give 42, and negative tens count as 0, which turns
    // -1 and 3 into 3. Tens of 214748365 would give 2147483652, just past the int32_t range, and
    // must end as unknown and not as a wrapped number.
    const struct {
        const char* what;
        std::map<int32_t, double> slots;
        std::set<int32_t> failing;
        TMachineID id;
        // Codes 32 to 126 are kept. Others become "H" in the first place and "0" in the rest, and
        // a slash is put in after the sixth character: 65, 0, 49 to 55 give "A01234/567".
        const char* serial;
        // The two failures differ: an unreadable type slot gives idUnknown but the serial is still
        // read, while an unreadable serial slot empties the whole serial and keeps the type.
        bool ok;
    } cases[] = {
        {"type 42 and mixed serial",
         Slots({4, 2, serialA, serial0, 49, 50, 51, 52, 53, 54, 55}),
         {},
         Tracemill,
         "A01234/567",
         true},
        {"code 43 is unknown", Slots({4, 3}), {}, idUnknown, "H00000/000", true},
        {"negative tens count as 0", Slots({-1, 3}), {}, QuillbedCompact, "H00000/000", true},
        {"negative units", Slots({0, -1}), {}, idUnknown, "H00000/000", true},
        {"huge tens do not overflow", Slots({214748365, 2}), {}, idUnknown, "H00000/000", true},
        {"largest tens", Slots({2147483647, 0}), {}, idUnknown, "H00000/000", true},
        {"blank controller", {}, {}, idUnknown, "H00000/000", true},
        {"printable bounds",
         Slots({0, 7, 32, 126, 31, 127, 255, -65, 90, 33, 256}),
         {},
         Orlith,
         " ~0000/Z!0",
         true},
        {"unprintable first character",
         Slots({1, 2, 10, 65, 66, 67, 68, 69, 70, 71, 72}),
         {},
         Grosvel,
         "HABCDE/FGH",
         true},
        {"type slot unreadable",
         Slots({4, 2, 65, 66, 67, 68, 69, 70, 71, 72, 73}),
         {nvMachIDx1},
         idUnknown,
         "ABCDEF/GHI",
         false},
        {"serial slot unreadable",
         Slots({1, 1, 65, 66, 67, 68, 69, 70, 71, 72, 73}),
         {nvSNO_5},
         Tamblet,
         "",
         false},
        {"last serial slot unreadable", Slots({1, 1}), {nvSNO_8}, Tamblet, "", false},
    };
    for (const auto& c : cases) {
        FakeController mint;
        mint.values = c.slots;
        mint.failing = c.failing;
        TMachineID id = Pinrel;
        std::string serial = "stale";
        EXPECT_EQ(GetMachineDetails(&mint, id, serial), c.ok) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
        EXPECT_EQ(serial, c.serial) << c.what;
    }
}

TEST(ControllerTypes, GetMachineDetailsWithoutControllerOnlyClearsTheSerial) {
    TMachineID id = Router7700ATC;
    std::string serial = "A01234/567";
    EXPECT_FALSE(GetMachineDetails(nullptr, id, serial));
    // Without a controller the type stays as it was, unlike a failed type read, which sets
    // idUnknown.
    EXPECT_EQ(id, Router7700ATC);
    EXPECT_EQ(serial, "");
}

TEST(ControllerTypes, GetTrioMachineDetailsReadsTypeAndSerialFromVariables) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Puts the type in vr_machine and the serial in variables from 10 on. Those not given read as
    // 0, which adds no character.
    auto vars = [](double type, std::initializer_list<double> serial) {
        std::map<int32_t, double> m{{vr_machine, type}};
        int32_t vr = 10;
        for (double v : serial)
            m[vr++] = v;
        return m;
    };
    // Ten codes for "H01234/007". The slash is stored as code 47 here and not put in by the
    // reader.
    const std::initializer_list<double> sample = {72, 48, 49, 50, 51, 52, 47, 48, 48, 55};
    // Fractions are cut off, so 33.9 is type 33 and 126.5 is "~". NaN, infinities and 1e300 have
    // to be sorted out before the conversion, since C++ leaves it undefined for a value that does
    // not fit the integer. Dropped codes shorten the serial: 65, 126.5 and 32 are what remains of
    // ten.
    const struct {
        const char* what;
        std::map<int32_t, double> vars;
        std::set<int32_t> failing;
        TMachineID id;
        const char* serial;
        bool ok;
    } cases[] = {
        {"type 42 and ten characters", vars(42, sample), {}, Tracemill, "H01234/007", true},
        {"type truncated", vars(33.9, {65.7, 66.2}), {}, Turn530, "AB", true},
        {"negative fraction truncates to 0", vars(-0.5, {}), {}, idUnknown, "", true},
        {"code 43 is unknown", vars(43, sample), {}, idUnknown, "H01234/007", true},
        {"negative type", vars(-3, sample), {}, idUnknown, "H01234/007", true},
        {"NaN type", vars(nan, sample), {}, idUnknown, "H01234/007", true},
        {"huge type", vars(1e300, sample), {}, idUnknown, "H01234/007", true},
        {"blank controller", {}, {}, idUnknown, "", true},
        {"unprintable codes left out",
         vars(7, {65, 0, 13, 10, 31, 127, 200, -66, 126.5, 32}),
         {},
         Orlith,
         "A~ ",
         true},
        {"non-finite codes left out", vars(7, {inf, 66, nan, 67, -inf, 1e19, 68}), {}, Orlith, "BCD", true},
        {"type variable unreadable", vars(42, sample), {vr_machine}, idUnknown, "H01234/007", false},
        {"serial variable unreadable", vars(42, sample), {15}, Tracemill, "", false},
        {"last serial variable unreadable", vars(42, sample), {19}, Tracemill, "", false},
    };
    for (const auto& c : cases) {
        FakeController trio;
        trio.values = c.vars;
        trio.failing = c.failing;
        TMachineID id = Pinrel;
        std::string serial = "stale";
        EXPECT_EQ(GetTrioMachineDetails(&trio, id, serial), c.ok) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
        EXPECT_EQ(serial, c.serial) << c.what;
    }
}

TEST(ControllerTypes, GetTrioMachineDetailsReadsOnlyTypeAndSerialVariables) {
    FakeController trio;
    TMachineID id = idUnknown;
    std::string serial;
    EXPECT_TRUE(GetTrioMachineDetails(&trio, id, serial));
    // The table is empty, so the serial stays empty, yet all ten of its variables are read: a 0
    // does not end the reading early.
    EXPECT_EQ(trio.read, (std::set<int32_t>{2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));

    id = Router7700ATC;
    serial = "X";
    EXPECT_FALSE(GetTrioMachineDetails(nullptr, id, serial));
    EXPECT_EQ(id, Router7700ATC);
    EXPECT_EQ(serial, "");
}

} // namespace
