// Random and hostile lines: the parser must neither crash nor run away, and the record must stay sane.
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"
#include "platform/app/Dialogs.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Answers every dialog with OK and counts them (macro structure errors always show one).
class AcceptAll : public vcl::DialogResponder {
public:
    // Members are initialised in the order of their declaration, so count is 0 before this object
    // can receive a dialog.
    AcceptAll() : previous_(vcl::SetDialogResponder(this)) {}
    // Gives dialogs back to the responder that was in place before.
    ~AcceptAll() override { vcl::SetDialogResponder(previous_); }
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
        ++count;
        vcl::TDialogAnswer a;
        a.ModalResult = vcl::mrOk;
        return a;
    }
    // Runs over the whole test, unlike the error count of the fixture, which Feed resets for each
    // line.
    long count = 0;

private:
    vcl::DialogResponder* previous_;
};

class ParserFuzz : public ::testing::Test {
protected:
    ParserFuzz() {
        parser.SetMacrovars(&store);
        parser.SetOnErrorEvent([this](void*, int32_t pos, const std::string&, const std::string&) {
            EXPECT_EQ(pos, ops.LineNumber);
            ++errors;
        });
        // Clear comes before the line number so that it cannot overwrite it; the handler compares
        // every report with that number.
        ops.Clear();
        ops.LineNumber = 11;
    }

    // Feed, answering how much the peak resident memory of this process grew meanwhile (KB).
    long FeedMeasuringPeakKB(const std::string& line) {
        rusage before{}, after{};
        // ru_maxrss is the highest value the process has reached, not its present use. If an
        // earlier test peaked higher, the growth reads as 0, so the figure can be too low but does
        // not blame this line for older memory.
        getrusage(RUSAGE_SELF, &before);
        Feed(line);
        getrusage(RUSAGE_SELF, &after);
        return after.ru_maxrss - before.ru_maxrss;
    }

    // Parses one line and checks what must hold for any input.
    void Feed(const std::string& line) {
        errors = 0;
        // The result is ignored, because for arbitrary text either answer is right.
        parser.ParseLineContents(line, ops);
        // Every word reports at most three errors (value missing, value bad, too many G codes), and
        // every word takes at least one character; a nested IF adds at most one more.
        EXPECT_LE(errors, 3 * static_cast<long>(line.size()) + CNCLineParser::MaxMacroNesting + 2);
        // A fatal check leaves this function alone, not the test, so callers that loop ask
        // HasFatalFailure. Values must stay finite because the record is modal: one infinity would
        // be carried into every later line.
        for (long double v : ops.Values)
            ASSERT_TRUE(std::isfinite(v));
        // Assignments in the line can write to the store, so an overflow in an expression would
        // show here.
        for (int i = 1; i <= 531; ++i)
            ASSERT_TRUE(std::isfinite(store.GetValue(i)));
        // The lower bound of -1 allows for a group without a value; a refused speed or tool must
        // not leave a number outside the range.
        ASSERT_TRUE(ops.groups[group_s] >= -1 && ops.groups[group_s] <= Max_Speed);
        ASSERT_TRUE(ops.groups[group_t] >= -1 && ops.groups[group_t] <= Max_tools);
    }

    AcceptAll dialogs;
    TMacroVarsForm store;
    CNCLineParser parser;
    TCNC_Groups ops;
    long errors = 0;
};

TEST_F(ParserFuzz, RandomLines) {
    // Holds word letters, operators, keywords and fragments of numbers, so that chance builds
    // half-finished expressions. NUL is built with a length, since a string made from the literal
    // would be empty.
    static const std::string pieces[] = {"G",          "M",           "X",
                                         "Y",          "Z",           "S",
                                         "T",          "F",           "N",
                                         "#",          "##",          "#1",
                                         "#500",       "#4003",       "#5001",
                                         "-",          "+",           ".",
                                         "0",          "1",           "9",
                                         "12",         "3.",          "=",
                                         "*",          "/",           "(",
                                         "[",          "]",           ",",
                                         "R",          "C",           "?",
                                         "!",          "IF",          "EQ",
                                         "NE",         "GT",          "GOTO",
                                         "THEN",       "SIN",         "ATAN",
                                         "ROUND",      "SQRT",        " ",
                                         ";",          "%",           ":",
                                         "\xC3\x98",   "\xff",        std::string(1, '\0'),
                                         "\t",         "E",           "BILLET",
                                         "SUBPROGRAM", "99999999999", "1e5",
                                         "copyright"};
    // The fixed seed repeats the same lines on every run of one build, so a failing line can be
    // found again.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            // Every seventh piece is a random byte, which brings in characters the list does not
            // have.
            if (k % 7 == 6)
                line += static_cast<char>(byte(random));
            else
                line += pieces[piece(random)];
        }
        SCOPED_TRACE(line);
        Feed(line);
        // The record and the store carry over between lines, so after a fatal failure later lines
        // would start from a bad state.
        if (HasFatalFailure()) return;
    }
}

TEST_F(ParserFuzz, HostileLines) {
    // Each entry strains one thing: a token of a megabyte, NULs in front of a word, a number far
    // too long, a long expression, or a construct that breaks off at once, like "IF[" or a bare
    // "#".
    const std::string hostile[] = {
        std::string(1 << 20, 'X'),
        std::string(1 << 20, '1'),
        std::string(1 << 20, '#'),
        std::string(1 << 16, '\0') + "X5",
        std::string(100000, '('),
        "X" + std::string(5000, '9'),
        "S" + std::string(5000, '9') + ".0",
        "#1 = " +
            [] {
                // Leaves an expression of 100,000 terms with an operator at its very end and no
                // operand after it.
                std::string s;
                for (int i = 0; i < 100000; ++i)
                    s += "1+";
                return s;
            }(),
        "#1 = " +
            [] {
                // The product would have about 22,000 digits, while an 80-bit long double ends
                // near 4,932, so this line tests that overflow does not reach the store.
                std::string s;
                for (int i = 0; i < 2000; ++i)
                    s += "99999999999*";
                return s;
            }(),
        [] {
            // The same code 50,000 times on one line, which checks the bound on the number of
            // errors.
            std::string s;
            for (int i = 0; i < 50000; ++i)
                s += "G1";
            return s;
        }(),
        [] {
            std::string s;
            // The numbers run from 0 to 5999, well past the variables Feed checks, and each is
            // followed directly by another "#".
            for (int i = 0; i < 20000; ++i)
                s += "#" + std::to_string(i % 6000) + "#";
            return s;
        }(),
        [] {
            // Without spaces, and far beyond the nesting limit.
            std::string s;
            for (int i = 0; i < 20000; ++i)
                s += "IF[1EQ1]";
            return s + "#1=#1+1";
        }(),
        "IF[",
        "GOTO",
        "#",
        "[",
        ",",
        "?",
    };
    for (const std::string& line : hostile) {
        // Shows just the beginning, because some of these lines are a megabyte long.
        SCOPED_TRACE(line.substr(0, 40));
        Feed(line);
        if (HasFatalFailure()) return;
    }
}

TEST_F(ParserFuzz, IfNestingIsBounded) {
    // Builds depth conditions that are all true, so the assignment at the end runs if every level
    // is accepted.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "IF [1 EQ 1] ";
        return s + "#1 = #1 + 1";
    };
    Feed(nested(CNCLineParser::MaxMacroNesting));
    // An unset variable counts as 0 here, so one run of the assignment gives 1; a second run would
    // give 2.
    EXPECT_EQ(store.GetValue(1), 1);
    EXPECT_EQ(errors, 0);
    Feed(nested(CNCLineParser::MaxMacroNesting + 1));
    // Still 1: one level too many refuses the line before its assignment runs.
    EXPECT_EQ(store.GetValue(1), 1);
    EXPECT_EQ(errors, 1);
    // Counts both calls to Feed, so the accepted line showed no dialog and the refused one showed
    // one.
    EXPECT_EQ(dialogs.count, 1);
}

// 200,000 nested IFs on one line of 2.4 MB are refused at the nesting limit before the inner lines
// are built: each would hold a copy of the rest of the line (32 levels of 2.4 MB and its tokens once
// took 924 MB). The peak resident memory of this process may grow by far less than that.
TEST_F(ParserFuzz, AVeryDeepIfLineIsRefusedBeforeItTakesMemory) {
    std::string line;
    // Each piece has 12 characters, so 200,000 of them make 2,400,000 and the assignment adds 11.
    for (int i = 0; i < 200000; ++i)
        line += "IF [1 EQ 1] ";
    line += "#1 = #1 + 1";
    ASSERT_GT(line.size(), 2400000u);
    const long grownKB = FeedMeasuringPeakKB(line);
    // Still 0, so nothing of the line was carried out, and the one error shows that the refusal is
    // reported once and not per level.
    EXPECT_EQ(store.GetValue(1), 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(dialogs.count, 1);
    EXPECT_LT(grownKB, 200 * 1024) << "the peak grew by " << grownKB / 1024 << " MB";
}

// IFs nested to the limit with a long rest run it once: the inner lines are tails of the outermost
// one, not copies of it (32 copies of 1.2 MB and their tokens once took 600 MB).
TEST_F(ParserFuzz, IfsNestedToTheLimitDoNotCopyTheRestOfTheLine) {
    std::string line;
    // Exactly the limit, so the line must be accepted and the assignment carried out.
    for (int i = 0; i < CNCLineParser::MaxMacroNesting; ++i)
        line += "IF [1 EQ 1] ";
    line += "#1 = #1 + 1";
    // Adds 1.2 MB without changing the result: 0 + 1 and then 300,000 zeros give 1. A copy of the
    // rest at each level would show in the peak.
    for (int i = 0; i < 300000; ++i)
        line += " + 0";
    const long grownKB = FeedMeasuringPeakKB(line);
    EXPECT_EQ(store.GetValue(1), 1);
    EXPECT_EQ(errors, 0);
    EXPECT_LT(grownKB, 200 * 1024) << "the peak grew by " << grownKB / 1024 << " MB";
}

// The fast path for plain lines and the general path must leave every field of the record, the
// result and the error reports exactly alike, line after line of one program.
class FastPathMatchesGeneral : public ::testing::Test {
protected:
    // Each side has its own store, record and error list, so neither parser can see what the other
    // has changed.
    struct Side {
        TMacroVarsForm store;
        CNCLineParser parser;
        TCNC_Groups ops;
        std::vector<std::string> errors;
    };

    FastPathMatchesGeneral() {
        for (Side* s : {&fast, &general}) {
            s->parser.SetMacrovars(&s->store);
            // Captures the pointer to the side, not the loop's own variable; both sides are
            // members and live as long as the parser that calls this.
            s->parser.SetOnErrorEvent(
                [s](void*, int32_t pos, const std::string& text, const std::string& message) {
                    s->errors.push_back(std::to_string(pos) + "|" + text + "|" + message);
                });
            // Lines such as X#1 and Y-#101 then read values other than 0, and a variable that was
            // not looked up would show.
            s->store.SetValue(1, 2.5);
            s->store.SetValue(101, 7);
            s->ops.Clear();
            s->ops.groups.fill(-1);
            s->ops.groups[group01] = 0;
            s->ops.groups[group02] = 17;
            s->ops.groups[group03] = 90;
            s->ops.LineNumber = 3;
            // This text and the chamfer below are leftovers on purpose: if one path cleared them
            // and the other did not, the records would differ.
            s->ops.Misc_Message = "old";
            s->ops.Chamfer = 1;
        }
    }

    // An 80-bit long double keeps its value in the first 10 bytes; the rest is padding with no
    // defined content and must stay out of the comparison. Comparing bits also tells -0 from 0.
    static bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

    // Every difference between the two records, as text.
    static std::string Differences(const TCNC_Groups& a, const TCNC_Groups& b) {
        std::ostringstream out;
        for (int i = 0; i < TCNC_Groups::GroupCount; ++i) {
            if (a.groups[i] != b.groups[i])
                out << " groups[" << i << "] " << a.groups[i] << "/" << b.groups[i];
            if (a.group_changed[i] != b.group_changed[i]) out << " group_changed[" << i << "]";
        }
        for (int i = 0; i < TCNC_Groups::ValueCount; ++i) {
            // Compared by bits so that a word like Z-0 must keep its sign on both paths.
            if (!SameBits(a.Values[i], b.Values[i]))
                out << " Values[" << i << "] " << a.Values[i] << "/" << b.Values[i];
            if (a.Changed[i] != b.Changed[i]) out << " Changed[" << i << "]";
        }
        if (a.contour != b.contour || a.InCycle != b.InCycle || a.CylinderMode != b.CylinderMode ||
            a.CylinderRad != b.CylinderRad || a.LineNumber != b.LineNumber || a.CharIndex != b.CharIndex ||
            a.InputSource != b.InputSource || a.vectorLength != b.vectorLength || a.Angle != b.Angle)
            out << " plain fields";
        if (!SameBits(a.Chamfer, b.Chamfer) || !SameBits(a.CornerR, b.CornerR)) out << " Chamfer/CornerR";
        if (a.Cycle_description != b.Cycle_description || a.Misc_Message != b.Misc_Message) out << " texts";
        return out.str();
    }

    // Feeds one line to both; false when they differ (the failure says how).
    bool Same(const std::string& line) {
        fast.errors.clear();
        general.errors.clear();
        // The fast path is first tried on a copy, which leaves fast.ops as it was for the full
        // call below.
        TCNC_Groups alone = fast.ops;
        // The errors are not cleared after this call, so one reported by the fast path itself
        // would remain as an extra entry and fail the comparison with the general side.
        const bool plain = fast.parser.ParsePlainLine(line, alone);
        plainLines += plain;
        // A refused line goes on to the general path with the same record, so a refusal must leave
        // nothing half written.
        if (!plain) {
            EXPECT_EQ(Differences(alone, fast.ops), "") << "touched by the fast path: " << line;
        }
        const bool a = fast.parser.ParseLineContents(line, fast.ops);
        const bool b = general.parser.ParseLineGeneral(line, general.ops);
        // For an accepted line the normal entry point must give the same record as the fast path
        // called alone.
        if (plain) {
            EXPECT_EQ(Differences(alone, fast.ops), "") << "line: " << line;
        }
        EXPECT_EQ(a, b) << "line: " << line;
        EXPECT_EQ(Differences(fast.ops, general.ops), "") << "line: " << line;
        EXPECT_EQ(fast.errors, general.errors) << "line: " << line;
        // The user variables and the system variables a "#" on the line fills in.
        for (const auto& [first, last] : {std::pair{1, 200}, std::pair{500, 531}, std::pair{4000, 4140}})
            for (int i = first; i <= last; ++i)
                EXPECT_TRUE(SameBits(fast.store.GetValue(i), general.store.GetValue(i)))
                    << "line: " << line << " #" << i;
        // Looks at the whole test, so after any failed check it stays false and the loops end.
        return !::testing::Test::HasFailure();
    }

    AcceptAll dialogs;
    Side fast, general;
    // Lets a test see whether a line took the fast path, since equal records alone would not tell.
    long plainLines = 0;
};

TEST_F(FastPathMatchesGeneral, EdgeCaseLines) {
    // Each with whether the fast path must take it.
    const std::vector<std::pair<std::string, bool>> lines = {
        {"", true},
        {" \t ", true},
        {"N10 G01 X10.5 Y-3 F200", true},
        {"n10g1x-.5y+2.z0a1b2c3u4v5w6p7q8r9i10j11k12d3l4f5", true},
        {"X.5 Y5. Z-0 A+0.000 B00012.50", true},
        {"X-1234.56789 Y1234567890 Z.000000001", true},
        {"X1.2345678901", false},
        {"X12345678901", true},
        {"X123456789012", false},
        {"X" + std::string(40, '1'), false},
        {"G" + std::string(12, '0') + "1", false},
        {"X", false},
        {"X-", false},
        {"X.", false},
        {"X+ 5", false},
        {"X 5\tY\t6", true},
        {"X5-3", false},
        {"X5.5.5", false},
        {"X5#1", false},
        {"XY5", false},
        {"G X5", false},
        {"E5", false},
        {"G1 G2", false},
        {"G0 G17 G21 G40 G49 G80 G90 G94 G98 G54 G69 G15 G50 G28", true},
        {"G922 P1", true},
        {"G107 G4 X1", false},
        {"G5", false},
        {"G1.0 M3. S1200.000 H2.0", true},
        {"G1.5", false},
        {"G-0 M-0 S-0 N-0", true},
        {"G-1", false},
        {"M173 S50000 N2147483646 O2147483646 H99", true},
        {"M174", false},
        {"S50001", false},
        {"N2147483647", false},
        {"T0101", true},
        {"T101 T1 T10 T10.0 T100", true},
        {"T101.5", false},
        {"T-1", false},
        {"T1234", true},
        {"T12345", false},
        {"/X5", true},
        {"X5 / Y6 //", true},
        {"X/5", false},
        {"G1 X5 (cut", true},
        {"(comment only", true},
        {"G1 X5 (C) Copyright 2004", false},
        {"copyright X5", false},
        {"G1 (#1 X5", false},
        {"G1 X5 ; Y6 % Z7", true},
        {std::string("X1\0Y2", 5), true},
        {"X\xC3\x98.5", false},
        {"X5 \xff", false},
        {":1234", false},
        {"O1234", true},
        {"X10,R2", false},
        {"X10 ,C1.5", false},
        {"[BILLET X100 Y50 Z20] X7", false},
        {"? Check the tool", false},
        {"N5 ! done", false},
        {"#1 = #1 + 1", false},
        {"X#1 Y-#101", false},
        {"IF [#1 GT 1] X5", false},
        {"N10 GOTO 20", false},
        {"X5 = 3", false},
        {[] {
             // Exactly MaxPlainWords words, the longest line the fast path has to accept.
             std::string s;
             for (std::size_t i = 0; i < CNCLineParser::MaxPlainWords; ++i)
                 s += "X" + std::to_string(i) + " ";
             return s;
         }(),
         true},
        {[] {
             // The <= makes one word more than the limit, and the line must then go to the general
             // path as a whole.
             std::string s;
             for (std::size_t i = 0; i <= CNCLineParser::MaxPlainWords; ++i)
                 s += "Y" + std::to_string(i);
             return s;
         }(),
         false},
    };
    for (const auto& [line, plain] : lines) {
        const long before = plainLines;
        // After a difference the two records no longer agree, and every later line would fail
        // because of it.
        if (!Same(line)) return;
        // Fails also when a line is parsed correctly but by the other path.
        EXPECT_EQ(plainLines - before, plain ? 1 : 0) << "line: " << line;
    }
}

TEST_F(FastPathMatchesGeneral, GeneratedLines) {
    // Mostly words of a letter and a number, now and then something that is not plain.
    static const std::string odd[] = {"(",        "/",         "#",         "#1",   "[",
                                      "]",        ",",         "=",         ":",    "?",
                                      "!",        "%",         ";",         "\t",   std::string(1, '\0'),
                                      "\xC3\x98", "\xff",      "E",         "IF",   "EQ",
                                      "GOTO",     "COPYRIGHT", "copyright", "-",    "+",
                                      ".",        "..",        "1e5",       "THEN", "SIN"};
    // Both cases and all letters, including E, which is not a word and has to give the same error
    // on both sides.
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::mt19937 random(271828);
    // n must not be 0. The slight unevenness of the remainder does not matter here.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Builds the number after a letter. One in six gets a minus and one in six a plus; the shape
    // then decides between codes, large integers and free decimals.
    auto number = [&] {
        std::string s;
        const std::size_t sign = pick(6);
        if (sign == 0) s += '-';
        if (sign == 1) s += '+';
        const std::size_t shape = pick(10);
        if (shape == 0) return s + std::to_string(pick(1000)); // codes of every group and none
        // Goes up to 59999 and so past the highest speed of 50000.
        if (shape == 1) return s + std::to_string(pick(60000));
        // Codes with leading zeros and a fraction of zeros, such as 0007.00, which still count as
        // whole numbers.
        if (shape == 2)
            return s + std::string(pick(4), '0') + std::to_string(pick(200)) + "." +
                   std::string(pick(3), '0');
        // Both may be 0, which leaves a bare point or no number at all. Six digits on each side
        // with a point make 13 characters, past the limit of 11.
        const std::size_t whole = pick(7), decimals = pick(7);
        for (std::size_t k = 0; k < whole; ++k)
            s += static_cast<char>('0' + pick(10));
        // Shape 3 leaves the point out, and both groups of digits then form one integer.
        if (shape != 3) s += '.';
        for (std::size_t k = 0; k < decimals; ++k)
            s += static_cast<char>('0' + pick(10));
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        // From 0 to 8 words, so empty lines occur too.
        const std::size_t words = pick(9);
        for (std::size_t k = 0; k < words; ++k) {
            if (pick(40) == 0) line += odd[pick(std::size(odd))];
            line += letters[pick(letters.size())];
            // A gap between letter and number is allowed in a plain word.
            if (pick(4) == 0) line += pick(2) ? " " : "\t";
            line += number();
            if (pick(3) == 0) line += ' ';
        }
        // An open comment at the end, which the fast path must accept as well.
        if (pick(20) == 0) line += " (note " + std::to_string(i);
        if (!Same(line)) return;
    }
    // Most of them took the fast path and were still the same.
    EXPECT_GT(plainLines, 5000);
}

} // namespace
