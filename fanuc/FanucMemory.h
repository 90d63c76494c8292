// The program memory of an emulated Fanuc control: the stored program and the MDI program, each as
// block lines (what the interpreter reads) and as tokens (what the character screens show and edit),
// the tokeniser between the two, ".fnc" files and the edits made from the program page.
#pragma once

#include "fanuc/FScreenUnit.h"
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Appends the tokens of one NC line: words (N10, X-1.5), single characters ("(", ";"); blanks, "%"
// and control characters never become tokens, a leading ":" reads as "O" and "Ø" as "0".
void ParseLine(const std::string& Line, vcl::TStringList& Tokens);
// Lines to tokens, each line ending in ";"; an empty line list changes nothing.
void MainProgToTokens(const vcl::TStringList& Lines, vcl::TStringList& Tokens);
// Tokens to lines: each token followed by one blank, ";" ends a line; the last token (the
// terminator) never enters a line, and when it is ";" it ends the last one. An empty token list
// changes nothing.
// With KeepLast (the 0M) the last token enters the last line like any other.
void TokensToMainProg(const vcl::TStringList& Tokens, vcl::TStringList& Lines, bool KeepLast = false);

// The key codes the program page acts on.
inline constexpr int32_t FanucKeyPageUp = 33, FanucKeyPageDown = 34, FanucKeyLeft = 37, FanucKeyUp = 38,
                         FanucKeyRight = 39, FanucKeyDown = 40, FanucKeyDelete = 46, FanucKeyAlter = 233,
                         FanucKeyInsert = 234;

class TFanucMemory {
public:
    // The sinks carry the labels of the program and the MDI character screens; not owned.
    TFanucMemory(IFScreenSink& ProgramSink, IFScreenSink& MDISink);
    ~TFanucMemory();
    TFanucMemory(const TFanucMemory&) = delete;
    TFanucMemory& operator=(const TFanucMemory&) = delete;

    vcl::TStringList MainProg, TokenList, MDIProg, TokenMDIList;
    int32_t CurrentLineNumber = 0;
    int32_t CurrentMDILine = 0;
    std::string FFileName;
    bool ProgramChanged = false;
    std::unique_ptr<TFScreen> FanucEditor, FanucMDIEditor;

    // The character screen that is current: the program one or the MDI one.
    TFScreen& CurrentScreen() const { return *FCurrent; }
    bool MDICurrent() const { return FCurrent == FanucMDIEditor.get(); }
    void SetMDICurrent(bool MDI);

    // An empty stored program (the one block O0000); unsaved edits are offered for saving first.
    void New();
    // The file's lines become the stored program. A file that cannot be read is reported and the
    // memory stays as it was (false).
    bool LoadFile(const std::string& FileName);
    // The stored program, rebuilt from its tokens, into the file; false (reported) when not written.
    bool SaveFile(const std::string& FileName);
    // The file of the stored program; the window caption follows it.
    void SetFilename(const std::string& Name);

    // One edit or cursor key on the current character screen (refused outside edit mode); Text is the
    // key-in text. True when the key was one of the program page's.
    bool EditKey(int32_t Code, const std::string& Text);
    // The line list of the program shown by Screen, from its tokens.
    void UpdateProgFromTokens(const TFScreen& Screen);

    // The caption of the window (the file name).
    std::function<void(const std::string& Caption)> OnCaption;
    // Asks where to save the changed program (the program source's SaveNotify).
    std::function<void()> OnSaveChanges;
    // The 0M's programs keep their last token in the last line.
    bool KeepLastToken = false;

private:
    TFScreen* FCurrent = nullptr;
};
