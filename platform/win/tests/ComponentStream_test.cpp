// Component streams: every value kind survives binary and text form, extended numbers decode
// portably, and broken streams or texts are refused with a reason.
#include "platform/win/ComponentStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace win;

namespace {

// The round-trip test compares the writer's output with this text character for character, so
// indentation, number suffixes and the line breaks inside lists and binary data must be the ones
// the writer produces. The values and their order are also checked one by one below.
const char* kSample = R"(object Machine: TGLCube
  Tag = 3
  TagFloat = 2.07
  Big = 100000
  Huge = 5000000000
  Name2 = 'It''s'#13#10'done'
  Wide = 'Gr'#252#223'e '#8364
  Visible = False
  Shown = True
  Kind = ndInside
  Parts = [cpTop, cpBottom]
  Empty = []
  Ratio = 0.5s
  Price = 12.5c
  When = 45000.25d
  Nothing = nil
  Blob = {
    00FF10}
  Numbers = (
    1
    'two'
    3.5)
  Paths = <
    item
      Name = 'Closed'
      Nodes = <
        item
          X = 1
        end>
    end
    item [2]
      Name = 'Open'
    end>
  object Child: TGLDummyCube [1]
    object TGLPlane
    end
  end
  inherited Door: TGLCube
  end
end
)";

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
// After a failed parse the caller goes on with whatever the object holds.
TStreamObject Parse(const std::string& text) {
    TStreamObject o;
    std::string error;
    EXPECT_TRUE(ParseComponentText(text, o, &error)) << error;
    return o;
}

} // namespace

TEST(ComponentStream, TextAndBinaryFormsRoundTripEveryValueKind) {
    const TStreamObject o = Parse(kSample);
    // Text to object and back is checked before any binary step, so a failure here points to the
    // text form alone.
    EXPECT_EQ(ComponentStreamToText(o), kSample);
    const auto bytes = WriteComponentStream(o);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TPF0");
    TStreamObject back;
    std::string error;
    ASSERT_TRUE(ReadComponentStream(bytes.data(), bytes.size(), back, &error)) << error;
    EXPECT_EQ(ComponentStreamToText(back), kSample);

    EXPECT_EQ(back.Name, "Machine");
    // Look-up ignores case: the property is stored as "Tag". The writer picks the integer kind by
    // size: 3 fits one byte, while 100000 is above 32767 and needs four.
    EXPECT_EQ(back.Find("tag")->Value.Kind, TValueType::vaInt8);
    EXPECT_EQ(back.Find("Big")->Value.Kind, TValueType::vaInt32);
    EXPECT_EQ(back.Find("Huge")->Value.Int, 5000000000LL);
    EXPECT_DOUBLE_EQ(back.Find("TagFloat")->Value.Real, 2.07);
    EXPECT_EQ(back.Find("Name2")->Value.Text, "It's\r\ndone");
    EXPECT_EQ(back.Find("Wide")->Value.Kind, TValueType::vaWString);
    // Text is held as UTF-8: character 252 becomes C3 BC, 223 becomes C3 9F and 8364 becomes E2 82
    // AC. The literal is split before the "e" because it would otherwise be read as a further hex
    // digit of \x9F.
    EXPECT_EQ(back.Find("Wide")->Value.Text, "Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x82\xAC");
    EXPECT_EQ(back.Find("Parts")->Value.Idents, (std::vector<std::string>{"cpTop", "cpBottom"}));
    EXPECT_EQ(back.Find("Blob")->Value.Binary, (std::vector<uint8_t>{0, 0xFF, 0x10}));
    EXPECT_DOUBLE_EQ(back.Find("Price")->Value.Real, 12.5);
    const auto& paths = back.Find("Paths")->Value;
    ASSERT_EQ(paths.Items.size(), 2u);
    EXPECT_TRUE(paths.Items[1].HasIndex);
    EXPECT_EQ(paths.Items[0].Properties[1].Value.Items.size(), 1u);
    ASSERT_EQ(back.Children.size(), 2u);
    EXPECT_EQ(back.Children[0].ChildPos, 1);
    EXPECT_EQ(back.Children[0].Children[0].ClassName, "TGLPlane");
    EXPECT_TRUE(back.Children[1].Flags & TStreamObject::ffInherited);
}

// The bytes are stored lowest first, with sign and exponent in the last two. For -2.5 these are
// 0xC000: the sign bit is set and the exponent is 0x4000 - 0x3FFF = 1. The top mantissa byte 0xA0
// is 1.25 times 0x80, which gives -(1.25 * 2).
TEST(ComponentStream, ExtendedNumbersDecodeFromTheirStoredBytes) {
    struct Case {
        uint8_t bytes[10];
        double value;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
        {{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, -2.5},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0, 0, 0, 0, 0, 0, 0, 0xC8, 0x05, 0x40}, 100.0},
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtendedToDouble(c.bytes), c.value);
        uint8_t back[10];
        DoubleToExtended(c.value, back);
        // Encoding must restore the very same ten bytes, not just an equal number.
        EXPECT_EQ(std::vector<uint8_t>(back, back + 10), std::vector<uint8_t>(c.bytes, c.bytes + 10));
    }
    uint8_t nan[10];
    DoubleToExtended(std::nan(""), nan);
    // NaN is unequal even to itself, so it is tested with isnan and kept out of the table above.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
    // Values beyond double range saturate; tiny ones underflow to zero or a subnormal.
    const uint8_t huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F - 1};
    EXPECT_TRUE(std::isinf(ExtendedToDouble(huge)));
    // The nan buffer serves again as scratch space. The wider format holds every double exactly,
    // the subnormal -3.25e-310 included, so plain equality is right.
    for (double v : {0.1, 1e300, -3.25e-310, 123456.789})
        EXPECT_EQ((DoubleToExtended(v, nan), ExtendedToDouble(nan)), v);
}

TEST(ComponentStream, BrokenStreamsAreRefusedWithAReason) {
    const auto good = WriteComponentStream(Parse(kSample));
    for (size_t n = 0; n + 1 < good.size(); ++n) { // every truncation
        TStreamObject o;
        std::string error;
        EXPECT_FALSE(ReadComponentStream(good.data(), n, o, &error)) << n;
        EXPECT_FALSE(error.empty());
    }
    // After the signature come class name "T", object name "A" and property name "P", each led by
    // its length. The reader gets as far as the value kind, 99, before it refuses.
    std::vector<uint8_t> unknown = {'T', 'P', 'F', '0', 1, 'T', 1, 'A', 1, 'P', 99};
    TStreamObject o;
    std::string error;
    EXPECT_FALSE(ReadComponentStream(unknown.data(), unknown.size(), o, &error));
    EXPECT_NE(error.find("unknown value kind"), std::string::npos) << error;

    std::vector<uint8_t> deep = {'T', 'P', 'F', '0', 1, 'T', 0, 1, 'P'};
    // Each of these bytes opens a list inside the one before, so the reader must stop at a depth
    // limit and not recurse 100000 levels.
    deep.insert(deep.end(), 100000, uint8_t(TValueType::vaList));
    EXPECT_FALSE(ReadComponentStream(deep.data(), deep.size(), o, &error));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;

    // The last four bytes, lowest first, claim a length of 2147483647, and no text follows.
    std::vector<uint8_t> longString = {'T', 'P', 'F', '0', 1, 'T', 0, 1, 'P', 12, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(ReadComponentStream(longString.data(), longString.size(), o, &error));
}

TEST(ComponentStream, BrokenTextsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"object A: TB\n  X = 1\n", "line 3: 'end' expected"},
        {"thing A: TB\nend\n", "line 1: 'object' expected"},
        {"object A: TB\n  X = 'open\nend\n", "line 2: unterminated string"},
        {"object A: TB\n  X = {0F1}\nend\n", "line 2: odd number of hex digits"},
        {"object A: TB\n  X 1\nend\n", "line 2: '=' expected"},
        {"object A: TB\nend\nobject C: TD\nend\n", "line 3: text after the last end"},
    };
    for (const auto& c : cases) {
        TStreamObject o;
        std::string error;
        EXPECT_FALSE(ParseComponentText(c.text, o, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}
