/*
 * Splits a line of G-code into tokens and gives each token a kind and a display style. Next takes
 * one token per call: it first resumes a comment left open in fRange and otherwise picks a branch
 * by the character at fRun; the branch sets fTokenID and moves fRun on. A letter leaves its kind
 * in fCurrentTokenID, which the number after it takes over. GetTokenAttribute then turns fTokenID
 * into one of the attributes that the constructor made.
 */
#include "editors/SynSampleSyn.h"

#include "platform/ui/Colors.h"

#include <cctype>

using vclui::TSynFontStyles;

namespace {

TSynFontStyles Styles(bool bold, bool italic) {
    TSynFontStyles s;
    s[vclui::synBold] = bold;
    s[vclui::synItalic] = italic;
    return s;
}

// The address letters and the kind and range each gives.
struct TLetterKind {
    char Letter;
    TtkTokenKind Kind;
    TRangeState Range;
};
// LetterOf searches these rows by upper-case letter. A new letter needs a row here, a value in
// both enums, an attribute and a case in GetTokenAttribute.
constexpr TLetterKind Letters[] = {
    {'G', tkGComment, rsGComment}, {'X', tkXComment, rsXComment}, {'Y', tkYComment, rsYComment},
    {'Z', tkZComment, rsZComment}, {'F', tkFComment, rsFComment}, {'M', tkMComment, rsMComment},
    {'T', tkTComment, rsTComment}, {'S', tkSComment, rsSComment}, {'L', tkLComment, rsLComment},
    {'K', tkKComment, rsKComment},
};

const TLetterKind* LetterOf(char c) {
    // The cast to unsigned char is needed because std::toupper is undefined for a negative char,
    // such as a byte of UTF-8 text.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& l : Letters)
        if (l.Letter == upper) return &l;
    return nullptr;
}

// Registered with the hosts' list of placeable highlighters when the program starts.
const bool registered = [] {
    vclui::RegisterPlaceableHighlighter("Test", [] { return std::make_unique<TSynSampleSyn>(); });
    return true;
}();

} // namespace

TSynSampleSyn::TSynSampleSyn() {
    CaseSensitive = false;
    // AddAttribute receives the unique_ptr, so the fields filled below are plain pointers that
    // this class must not delete.
    auto add = [this](const char* name, int32_t fg, int32_t bg, TSynFontStyles style) {
        TAttr* a = AddAttribute(std::make_unique<TAttr>(name, name));
        a->SetForeground(fg);
        a->SetBackground(bg);
        a->SetStyle(style);
        return a;
    };
    using namespace vclui;
    fBraceCommentAttri = add("Brace", clNavy, clNone, Styles(false, true));
    fBracketCommentAttri = add("Bracket", clNavy, clNone, Styles(true, true));
    fGCommentAttri = add("GComment", clTeal, clWhite, Styles(true, false));
    fXCommentAttri = add("XComment", clGreen, clNone, {});
    fYCommentAttri = add("YComment", clOlive, clNone, {});
    fZCommentAttri = add("ZComment", clMaroon, clNone, {});
    fMCommentAttri = add("MComment", clBlack, clNone, {});
    fTCommentAttri = add("TComment", clBlack, clNone, {});
    fFCommentAttri = add("FComment", clBlack, clNone, {});
    fSCommentAttri = add("SComment", clBlack, clNone, {});
    fLCommentAttri = add("LComment", clBlack, clYellow, {});
    fKCommentAttri = add("KComment", clBlack, clNone, {});
    fUnknownAttri = add("Unknown", clNone, clNone, {});
    DefaultFilter = GetDefaultFilterString();
    fRange = rsUnKnown;
}

vclui::TSynHighlighterAttributes* TSynSampleSyn::GetDefaultAttribute(int32_t Index) {
    return Index >= vclui::SYN_ATTR_COMMENT && Index <= vclui::SYN_ATTR_WHITESPACE ? fUnknownAttri : nullptr;
}

std::string TSynSampleSyn::GetSampleSource() {
    return "(TURNED SPIGOT - SAMPLE)\r\n"
           "[BILLET X40 Y40 Z60\r\n"
           "G21 G90 G40\r\n"
           "T1 M6 (ROUGHING TOOL)\r\n"
           "S1200 M3\r\n"
           "G0 X22 Z2\r\n"
           "G1 Z-30 F0.2\r\n"
           "G1 X26 Z-32\r\n"
           "G0 X60 Z10\r\n"
           "M5\r\n"
           "M30\r\n";
}

vclui::TSynHighlighterAttributes* TSynSampleSyn::GetTokenAttribute() {
    switch (fTokenID) {
    case tkBraceComment:
        return fBraceCommentAttri;
    case tkBracketComment:
        return fBracketCommentAttri;
    case tkGComment:
        return fGCommentAttri;
    case tkXComment:
        return fXCommentAttri;
    case tkYComment:
        return fYCommentAttri;
    case tkZComment:
        return fZCommentAttri;
    case tkFComment:
        return fFCommentAttri;
    case tkMComment:
        return fMCommentAttri;
    case tkTComment:
        return fTCommentAttri;
    case tkSComment:
        return fSCommentAttri;
    case tkLComment:
        return fLCommentAttri;
    case tkKComment:
        return fKCommentAttri;
    case tkUnknown:
        return fUnknownAttri;
    }
    return nullptr;
}

// An open comment is tested first, because letters and digits inside it are plain text. For
// "X-12.5" the first call yields "X" and the second "-12.5", both as tkXComment. "(" and "[" are
// tokens of one character too, and the next call reads the text behind them.
void TSynSampleSyn::Next() {
    fTokenPos = fRun;
    if (fRange == rsBraceComment) {
        BraceCommentProc();
    } else if (fRange == rsBracketComment) {
        BracketCommentProc();
    } else {
        // fRun may already equal fLen here, so the tests below check the bound before they use c.
        // With no text left the last branch runs, and UnknownProc makes the step to fLen + 1 that
        // GetEol waits for.
        const char c = CharAt(fRun);
        if (fRun < fLen && (c == '\n' || c == '\r')) {
            LineBreakProc();
        } else if (fRun < fLen && c == '(') {
            fTokenID = tkBraceComment;
            fRange = rsBraceComment;
            ++fRun;
        } else if (fRun < fLen && c == '[') {
            fTokenID = tkBracketComment;
            fRange = rsBracketComment;
            ++fRun;
        } else if (fRun < fLen && IsIdentChar(c)) {
            NumberProc();
        } else if (const TLetterKind* letter = fRun < fLen ? LetterOf(c) : nullptr) {
            fTokenID = letter->Kind;
            fCurrentTokenID = letter->Kind;
            fRange = letter->Range;
            ++fRun;
        } else {
            UnknownProc();
        }
    }
    TSynCustomHighlighter::Next();
}

void TSynSampleSyn::LineBreakProc() {
    fTokenID = tkUnknown;
    fRange = rsUnKnown;
    if (CharAt(fRun) == '\r' && fRun + 1 < fLen && CharAt(fRun + 1) == '\n') ++fRun;
    ++fRun;
}

void TSynSampleSyn::BraceCommentProc() {
    if (fRun < fLen && (CharAt(fRun) == '\n' || CharAt(fRun) == '\r')) {
        LineBreakProc();
        return;
    }
    fTokenID = tkBraceComment;
    if (fRun >= fLen) {
        // The end-of-line position of an open comment: the comment goes on over the next line, or
        // ends here.
        ++fRun;
        if (!closedBrackets) fRange = rsUnKnown;
        return;
    }
    // When closedBrackets is set and no ")" turns up, fRange stays rsBraceComment, so GetRange
    // still reports the open comment at the end of the line.
    while (fRun < fLen && CharAt(fRun) != ')')
        ++fRun;
    if (fRun < fLen) {
        ++fRun; // the ")" itself
        fRange = rsUnKnown;
    } else if (!closedBrackets) {
        ++fRun;
        fRange = rsUnKnown;
    }
}

// A directive runs to the end of its line and "]" has no special role. For "[BILLET X40" one call
// takes "[", the next "BILLET X40" as a single token, and the one after clears fRange and steps
// past the end, so the directive does not reach the next line.
void TSynSampleSyn::BracketCommentProc() {
    const char c = CharAt(fRun);
    if (fRun >= fLen || c == '\n' || c == '\r') {
        fTokenID = tkUnknown;
        fRange = rsUnKnown;
        if (fRun < fLen)
            LineBreakProc();
        else
            ++fRun;
        return;
    }
    fTokenID = tkBracketComment;
    while (fRun < fLen && CharAt(fRun) != '\n' && CharAt(fRun) != '\r')
        ++fRun;
}

// Gathers the characters without checking that they form a valid number. The caller has already
// seen one of them, so the token is not empty.
void TSynSampleSyn::NumberProc() {
    fTokenID = fCurrentTokenID;
    while (fRun < fLen && IsIdentChar(CharAt(fRun)))
        ++fRun;
}

// Forgetting the letter means that a number must follow its letter directly: in "G 1" the space
// makes the 1 tkUnknown.
void TSynSampleSyn::UnknownProc() {
    fTokenID = tkUnknown;
    fCurrentTokenID = tkUnknown;
    ++fRun;
}
