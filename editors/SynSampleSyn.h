// TSynSampleSyn: the G-code highlighter of the tabbed editor: address letters and their numbers in
// the letter's style, "(" brace comments and "[" directive lines.
#pragma once

#include "platform/ui/SynHighlighter.h"

// A letter and the number behind it share one kind, so there is no separate kind for numbers.
// tkUnknown covers spaces, line breaks and characters without a rule.
enum TtkTokenKind : int32_t {
    tkBraceComment,
    tkBracketComment,
    tkGComment,
    tkXComment,
    tkYComment,
    tkZComment,
    tkFComment,
    tkMComment,
    tkTComment,
    tkSComment,
    tkLComment,
    tkKComment,
    tkUnknown
};

// The state that GetRange hands out and SetRange puts back, so that reading can resume at a later
// line. Next acts on the brace and bracket values alone; with a letter's range it reads on just as
// with rsUnKnown.
enum TRangeState : int32_t {
    rsUnKnown,
    rsBraceComment,
    rsBracketComment,
    rsGComment,
    rsXComment,
    rsYComment,
    rsZComment,
    rsFComment,
    rsMComment,
    rsTComment,
    rsSComment,
    rsLComment,
    rsKComment
};

class TSynSampleSyn : public vclui::TSynCustomHighlighter {
public:
    using TAttr = vclui::TSynHighlighterAttributes;

    TSynSampleSyn();

    TAttr* GetDefaultAttribute(int32_t Index) override;
    std::string GetSampleSource() override;
    std::string GetFriendlyLanguageName() override { return "Test"; }
    std::string GetLanguageName() override { return "Test"; }
    // The position fLen counts as a step of its own: a line of 3 characters ends at fRun 4. The
    // test is for equality, so a branch of Next must not jump beyond fLen + 1.
    bool GetEol() override { return fRun == fLen + 1; }
    int32_t GetRange() override { return fRange; }
    TAttr* GetTokenAttribute() override;
    int32_t GetTokenKind() override { return fTokenID; }
    void Next() override;
    // The number is cast without a check, so pass a value that came from GetRange.
    void SetRange(int32_t Value) override { fRange = static_cast<TRangeState>(Value); }
    void ResetRange() override { fRange = rsUnKnown; }
    bool IsIdentChar(char C) override { return C == '-' || C == '.' || (C >= '0' && C <= '9'); }

    TtkTokenKind GetTokenID() const { return fTokenID; }

    TAttr* BraceComment() const { return fBraceCommentAttri; }
    TAttr* BracketComment() const { return fBracketCommentAttri; }
    TAttr* GComment() const { return fGCommentAttri; }
    TAttr* XComment() const { return fXCommentAttri; }
    TAttr* YComment() const { return fYCommentAttri; }
    TAttr* ZComment() const { return fZCommentAttri; }
    TAttr* MComment() const { return fMCommentAttri; }
    TAttr* FComment() const { return fFCommentAttri; }
    TAttr* TComment() const { return fTCommentAttri; }
    TAttr* SComment() const { return fSCommentAttri; }
    TAttr* LComment() const { return fLCommentAttri; }
    TAttr* KComment() const { return fKCommentAttri; }
    TAttr* Unknown() const { return fUnknownAttri; }

    // True: a "(" comment runs on over the following lines until ")"; false: it ends with its line.
    bool closedBrackets = true;

private:
    // These helpers each set fTokenID and move fRun forward; one that left fRun in place would
    // make a loop over Next run for ever.
    void LineBreakProc();
    void BraceCommentProc();
    void BracketCommentProc();
    void NumberProc();
    void UnknownProc();

    TRangeState fRange = rsUnKnown;
    TtkTokenKind fTokenID = tkUnknown;
    // Kind of the last address letter, kept for the number that follows; UnknownProc clears it.
    TtkTokenKind fCurrentTokenID = tkUnknown;
    // Set in the constructor and valid as long as the attributes handed to AddAttribute live.
    TAttr* fBraceCommentAttri;
    TAttr* fBracketCommentAttri;
    TAttr* fGCommentAttri;
    TAttr* fXCommentAttri;
    TAttr* fYCommentAttri;
    TAttr* fZCommentAttri;
    TAttr* fMCommentAttri;
    TAttr* fTCommentAttri;
    TAttr* fFCommentAttri;
    TAttr* fSCommentAttri;
    TAttr* fLCommentAttri;
    TAttr* fKCommentAttri;
    TAttr* fUnknownAttri;
};
