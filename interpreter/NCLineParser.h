// The NC line parser: turns one line of NC program text into the interpreter's modal record.
#pragma once

#include "core/data_types.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMacroVarsForm;

// The letter table: a token's word kind (TableItems) is the position of the whole token in this
// text, minus one; 0 (errorPrefix) when the token does not occur.
inline constexpr std::string_view TableList = "~XYZUVWPQRIJKFDLABCGM[HSTNO%(/!?]~~~~~,";
static_assert(TableList.size() == TableCount);

// The tokens of one line, in order, taken one by one from the front. The tokens' text is kept in
// one buffer whose storage is reused from line to line; a token read stays valid until the next Add
// or Clear.
class TTokenList {
public:
    void Clear() {
        count_ = 0;
        next_ = 0;
        used_ = 0;
    }
    void Add(std::string_view token);
    // Tokens not yet taken.
    std::size_t Remaining() const { return count_ - next_; }
    bool Empty() const { return next_ >= count_; }
    // The i-th token not yet taken.
    std::string_view operator[](std::size_t i) const { return At(next_ + i); }
    // Takes the next token; only when not Empty().
    std::string_view Take() { return At(next_++); }
    // All the tokens, taken or not: how many, how many are taken, the i-th of them.
    std::size_t Count() const { return count_; }
    std::size_t Taken() const { return next_; }
    std::string_view Token(std::size_t i) const { return At(i); }

private:
    friend class CNCLineParser; // its tokenizer writes the tokens in place

    struct Span {
        uint32_t start;
        uint32_t size;
    };
    std::string_view At(std::size_t i) const { return {text_.data() + spans_[i].start, spans_[i].size}; }
    // Room for Chars more characters of token text and as many more tokens.
    void Reserve(std::size_t Chars) {
        if (text_.size() < used_ + Chars) text_.resize(used_ + Chars);
        if (spans_.size() < count_ + Chars) spans_.resize(count_ + Chars);
    }

    std::vector<char> text_;  // the tokens' text, one after the other (the first used_ characters)
    std::vector<Span> spans_; // the first count_ are the tokens
    std::size_t used_ = 0;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

class CNCLineParser {
public:
    using EErrorNotify = interpreter::EErrorNotify;

    // IF lines run the rest of their line as a line of its own; nesting deeper than this is refused
    // as a structure error so that no line can exhaust the stack.
    static constexpr int MaxMacroNesting = 32;

    CNCLineParser() = default;
    CNCLineParser(const CNCLineParser&) = delete;
    CNCLineParser& operator=(const CNCLineParser&) = delete;

    // Also show each error in a message box (false unless set).
    bool ShowErrorDialogueBox() const { return show_errors; }
    void SetShowErrorDialogueBox(bool on) { show_errors = on; }
    // The error report: Sender (this parser), the record's LineNumber, error_string, error_message.
    const EErrorNotify& OnErrorEvent() const { return FOnErrorEvent; }
    void SetOnErrorEvent(EErrorNotify handler) { FOnErrorEvent = std::move(handler); }
    // The macro variable store (not owned). Without one, no number is a variable: "#n" reads as n,
    // assignments change nothing and macro lines are still checked for their structure.
    TMacroVarsForm* Macrovars() const { return FMacroVars; }
    void SetMacrovars(TMacroVarsForm* store) { FMacroVars = store; }

    // Parses one line into ops (the modal record: only what the line gives changes). False when the
    // line holds a token that is no word; bad values are reported through the error event and leave
    // the result of the last word handled.
    // A plain line (words of one letter and a plain number, blanks, block-skip marks, a trailing
    // comment) goes by a fast path; any other by the general one.
    bool ParseLineContents(std::string_view Line, TCNC_Groups& ops);
    // The fast path alone: false, and ops untouched, for a line that is not plain or that holds a
    // word the general path reports; true as ParseLineContents when it took the line.
    bool ParsePlainLine(std::string_view Line, TCNC_Groups& ops);
    // The general path alone, for any line; ParseLineContents gives the same result for every line.
    bool ParseLineGeneral(std::string_view Line, TCNC_Groups& ops);
    // The most words a line may give for the fast path.
    static constexpr std::size_t MaxPlainWords = 32;
    // Appends the tokens of line to List.
    static void ParseLine(std::string_view line, TTokenList& List);
    // Every Changed and group_changed flag false, Chamfer and CornerR 0.
    static void clear_all_changed(TCNC_Groups& ops);

    // Word routines: the value token and the record; true when the value was good.
    bool ParseGcode(std::string_view token, TCNC_Groups& ops);
    bool ParseMcode(std::string_view token, TCNC_Groups& ops);
    bool ParseMorvanePrefix(std::string_view token, TCNC_Groups& ops);
    bool updateSpeed_Group(std::string_view token, TCNC_Groups& ops);
    bool updateTool_Group(std::string_view token, TCNC_Groups& ops);

    // Value readers. ParseDouble: a real, or a (signed) "#n" reference; value 9e9 when not good.
    bool ParseDouble(std::string_view token, long double& value) const;
    // A whole number 0..2147483646 (or the rounded value of a "#n" variable); value kept when not good.
    bool ParseLongInt(std::string_view token, long double& value) const;
    // A whole number 0..Max: "#n" reads the variable rounded, a decimal point needs a zero fraction
    // ("1200.0" reads 1200, "3." 3, "1.5" is not good); value -1 when the text is no number.
    bool check_for_integer(std::string_view token, int32_t& value, int32_t Max) const;
    // The text of WholeLine from the second character after token (found in the upper-cased line) to
    // the end, case kept, its first NUL removed; true when it is not empty.
    static bool ParseString(std::string_view token, std::string_view WholeLine, std::string& astring);
    // The text of a "?" or "!" line: ParseString, except that a text written right after the mark
    // keeps its first character.
    static bool ParseMessage(std::string_view mark, std::string_view WholeLine, std::string& astring);
    // The word kind of token in table.
    static int Match(std::string_view token, std::string_view table);

    // Macro lines.
    static bool LineIsMacro(std::string_view FirstToken, TMacroTypes& WhichCommand);
    static bool TokenIsMaths(std::string_view Token, TMathsOps& WhichMath);
    static bool TokenIsCondition(std::string_view Token, TMacroConditions& WhichCondition);
    // Executes the macro line whose tokens are in TokenList, taking them from the front. False only
    // for an assignment whose target is no number; the caller then parses the tokens left.
    bool ParseMacroLine(TTokenList& TokenList, TCNC_Groups& ops, TMacroTypes WhichCommand);

private:
    class MacroLine;

    bool ParseWith(std::string_view Line, TCNC_Groups& ops, TTokenList& tokens, std::string& lineBuf);
    // Runs a line whose tokens are in tokens, from the first not taken.
    bool RunLine(std::string_view line, TCNC_Groups& ops, TTokenList& tokens);
    // Runs the rest of an IF line (the tokens of rest not taken) as a line of its own.
    void ParseNested(TTokenList& rest, TCNC_Groups& ops);
    void MacroError(const TCNC_Groups& ops, const std::string& error_string);
    bool ParseWords(std::string_view line, TCNC_Groups& ops, TTokenList& tokens);
    void Report(const TCNC_Groups& ops, const std::string& error_string, const std::string& error_message);
    bool ReadNumber(std::string_view text, long double& value) const;
    // The code of a G or M word: true when it is a whole number 0..Max. Word is set as ParseLongInt
    // sets it.
    bool ReadCode(std::string_view token, int32_t Max, long double& word, int32_t& code) const;
    // A G code 0..Max_G_code into its group; false for a code of no group.
    bool ApplyGcode(int32_t code, TCNC_Groups& ops);
    void ApplyMcode(int32_t code, TCNC_Groups& ops);
    bool IsMacroVariable(std::string_view number) const;

    bool show_errors = false;
    EErrorNotify FOnErrorEvent;
    TTokenList StringList;
    std::string FLine;                   // the line being parsed, kept so its storage is reused
    const std::string* ErrMsg = nullptr; // the report of a bad value of the word being handled
    TMacroVarsForm* FMacroVars = nullptr;
    int G_code_count = 0;
    std::bitset<64> FGroupsOnLine; // G-code groups the line has given a code of
    bool FReportedGroups = false;
    int FNesting = 0;
    // The rest of the outermost IF line being run, as a line of its own: the text of every IF line
    // inside it is a tail of this one, and their tokens are the ones of this line not yet taken.
    std::string_view FNestedText;
};
