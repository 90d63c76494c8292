// Random and hostile lines: the parser must neither crash nor run away, and the record must stay sane.
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"
#include "platform/app/Dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// Answers every dialog with OK and counts them (macro structure errors always show one).
class AcceptAll : public vcl::DialogResponder {
public:
    AcceptAll() : previous_(vcl::SetDialogResponder(this)) {}
    ~AcceptAll() override { vcl::SetDialogResponder(previous_); }
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
        ++count;
        vcl::TDialogAnswer a;
        a.ModalResult = vcl::mrOk;
        return a;
    }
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
        ops.Clear();
        ops.LineNumber = 11;
    }

    // Parses one line and checks what must hold for any input.
    void Feed(const std::string& line) {
        errors = 0;
        parser.ParseLineContents(line, ops);
        // Every word reports at most three errors (value missing, value bad, too many G codes), and
        // every word takes at least one character; a nested IF adds at most one more.
        EXPECT_LE(errors, 3 * static_cast<long>(line.size()) + CNCLineParser::MaxMacroNesting + 2);
        for (long double v : ops.Values)
            ASSERT_TRUE(std::isfinite(v));
        for (int i = 1; i <= 531; ++i)
            ASSERT_TRUE(std::isfinite(store.GetValue(i)));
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
    std::mt19937 random(20240601);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        const int n = length(random);
        for (int k = 0; k < n; ++k) {
            if (k % 7 == 6)
                line += static_cast<char>(byte(random));
            else
                line += pieces[piece(random)];
        }
        SCOPED_TRACE(line);
        Feed(line);
        if (HasFatalFailure()) return;
    }
}

TEST_F(ParserFuzz, HostileLines) {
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
                std::string s;
                for (int i = 0; i < 100000; ++i)
                    s += "1+";
                return s;
            }(),
        "#1 = " +
            [] {
                std::string s;
                for (int i = 0; i < 2000; ++i)
                    s += "99999999999*";
                return s;
            }(),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i)
                s += "G1";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 20000; ++i)
                s += "#" + std::to_string(i % 6000) + "#";
            return s;
        }(),
        [] {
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
        SCOPED_TRACE(line.substr(0, 40));
        Feed(line);
        if (HasFatalFailure()) return;
    }
}

TEST_F(ParserFuzz, IfNestingIsBounded) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "IF [1 EQ 1] ";
        return s + "#1 = #1 + 1";
    };
    Feed(nested(CNCLineParser::MaxMacroNesting));
    EXPECT_EQ(store.GetValue(1), 1);
    EXPECT_EQ(errors, 0);
    Feed(nested(CNCLineParser::MaxMacroNesting + 1));
    EXPECT_EQ(store.GetValue(1), 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(dialogs.count, 1);
}

} // namespace
