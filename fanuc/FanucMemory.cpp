/*
 * Keeps each NC program in two forms, block lines and tokens, and converts between them. Loading
 * runs the lines through MainProgToTokens and ParseLine into a token list that the screen then
 * loads; saving goes back through TokensToMainProg. EditKey changes the current screen, and after
 * an edit UpdateProgFromTokens rebuilds the matching lines, so the tokens lead and the lines
 * follow. The stored and the MDI program have separate lists and screens, and FCurrent selects the
 * screen that receives the keys.
 */
#include "fanuc/FanucMemory.h"

#include "platform/app/Dialogs.h"

#include <cctype>

namespace {

// Bounds the letter and digit loops of ParseLine, in bytes: a run of 40 letters is split into
// tokens of 32 and 8.
constexpr size_t MaxTokenLength = 32;

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The bytes of the character starting at Pos (a whole UTF-8 sequence, so that a token never holds
// half a character).
size_t CharLength(const std::string& s, size_t Pos) {
    const unsigned char c = static_cast<unsigned char>(s[Pos]);
    // The first byte gives the expected length, but only real continuation bytes are counted, so a
    // sequence cut short by the end of the line stays inside it. The result is at least 1, which
    // keeps ParseLine moving.
    size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t i = 1;
    while (i < n && Pos + i < s.size() && (static_cast<unsigned char>(s[Pos + i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Has to run before the tokeniser, because Skipped would drop both bytes of "Ø" and "X1Ø" would
// become "X1" instead of "X10".
std::string CheckFor0(const std::string& Line) {
    std::string out;
    out.reserve(Line.size());
    for (size_t i = 0; i < Line.size(); ++i) {
        if (static_cast<unsigned char>(Line[i]) == 0xC3 && i + 1 < Line.size() &&
            static_cast<unsigned char>(Line[i + 1]) == 0x98) {
            out += '0';
            ++i;
        } else {
            out += Line[i];
        }
    }
    return out;
}

bool Skipped(unsigned char c) {
    return c == ' ' || c == '%' || c < 33 || c > 126;
}

} // namespace

void ParseLine(const std::string& Line, vcl::TStringList& Tokens) {
    const std::string s = CheckFor0(Line);
    size_t p = 0;
    // Each pass builds one token: letters, then a sign, digit or point with the digits and points
    // after it. "N10X-1.5" gives "N10" and "X-1.5", while "X1-2" gives "X1" and "-2", since a sign
    // counts only at the start of a number.
    while (p < s.size()) {
        while (p < s.size() && Skipped(static_cast<unsigned char>(s[p])))
            p += CharLength(s, p);
        if (p >= s.size()) return;
        std::string token;
        auto take = [&](char c) {
            token += Upper(c);
            ++p;
        };
        if (s[p] == ':') {
            token += 'O';
            ++p;
        }
        // After ":" the token already holds "O", so no letters are collected here and ":1234"
        // becomes "O1234".
        if (token.empty() && IsLetter(s[p]))
            while (p < s.size() && IsLetter(s[p]) && token.size() < MaxTokenLength)
                take(s[p]);
        if (p < s.size()) {
            const char c = s[p];
            if (!IsDigit(c) && c != '-' && c != '+' && c != '.') {
                // One character of its own, whole even when it takes several bytes.
                if (token.size() < MaxTokenLength) {
                    const size_t n = CharLength(s, p);
                    if (n == 1)
                        take(c);
                    else {
                        token += s.substr(p, n);
                        p += n;
                    }
                }
            } else {
                take(c);
                while (p < s.size() && (IsDigit(s[p]) || s[p] == '.') && token.size() < MaxTokenLength)
                    take(s[p]);
            }
        }
        if (!token.empty()) Tokens.Add(token);
    }
}

void MainProgToTokens(const vcl::TStringList& Lines, vcl::TStringList& Tokens) {
    if (Lines.Count() == 0) return;
    Tokens.Clear();
    for (int i = 0; i < Lines.Count(); ++i) {
        const int before = Tokens.Count();
        ParseLine(Lines[i], Tokens);
        // The count is compared as well as the last token, so that a blank line still gets its own
        // ";" and a line already ending in ";" gets no second one.
        if (Tokens.Count() == before || Tokens[Tokens.Count() - 1] != ";") Tokens.Add(";");
    }
}

// The tokens "N10", "G0", ";", "M30", "%" give the lines "N10 G0 " and "M30 "; with KeepLast the
// second one is "M30 % ".
void TokensToMainProg(const vcl::TStringList& Tokens, vcl::TStringList& Lines, bool KeepLast) {
    if (Tokens.Count() == 0) return;
    Lines.Clear();
    std::string line;
    bool open = false;
    for (int i = 0; i < Tokens.Count(); ++i) {
        if (Tokens[i] == ";") {
            // A ";" terminator ends the last block too, an empty one included, so that every block
            // on the screen is one line and a save and a load give the same blocks again.
            Lines.Add(line);
            line.clear();
            open = false;
        } else if (KeepLast || i + 1 < Tokens.Count()) {
            line += Tokens[i] + " ";
            open = true;
        }
    }
    // open is set only when a token went into the line, so a last token that was left out adds no
    // empty line.
    if (open) Lines.Add(line);
}

// ---- TFanucMemory ---------------------------------------------------------------------------------

TFanucMemory::TFanucMemory(IFScreenSink& ProgramSink, IFScreenSink& MDISink)
    : FanucEditor(std::make_unique<TFScreen>(ProgramSink)),
      FanucMDIEditor(std::make_unique<TFScreen>(MDISink)) {
    TokenList.Add("O0000");
    TokenList.Add("%");
    TokenMDIList.Add("%");
    FanucEditor->SetSize(s11Row);
    FanucMDIEditor->SetSize(s11Row);
    FanucEditor->LoadStringList(&TokenList);
    FanucMDIEditor->LoadStringList(&TokenMDIList);
    FCurrent = FanucEditor.get();
}

TFanucMemory::~TFanucMemory() = default;

void TFanucMemory::SetMDICurrent(bool MDI) {
    FCurrent = MDI ? FanucMDIEditor.get() : FanucEditor.get();
}

void TFanucMemory::New() {
    // Only a changed program is offered for saving, as on closing; an unchanged one stays as it is.
    if (ProgramChanged && OnSaveChanges) OnSaveChanges();
    // Cleared only after the handler has run, which still finds the old program in place.
    ProgramChanged = false;
    CurrentLineNumber = 0;
    CurrentMDILine = 0;
    MainProg.Clear();
    MainProg.Add("O0000%");
    MainProgToTokens(MainProg, TokenList);
    FanucEditor->LoadStringList(&TokenList);
    SetFilename("");
}

bool TFanucMemory::LoadFile(const std::string& FileName) {
    vcl::TStringList lines;
    if (!lines.LoadFromFile(FileName)) {
        vcl::MessageDlg("Cannot open file \"" + FileName + "\".", vcl::mtError, {vcl::mbOK});
        return false;
    }
    MainProg.Clear();
    MainProg.AddStrings(lines);
    // MainProgToTokens leaves the tokens alone when the line list is empty, so this case needs a
    // branch of its own.
    if (MainProg.Count() == 0) {
        // An empty file is an empty program, not the one shown before.
        TokenList.Clear();
        TokenList.Add("%");
    } else {
        MainProgToTokens(MainProg, TokenList);
    }
    FanucEditor->LoadStringList(&TokenList);
    ProgramChanged = false;
    return true;
}

bool TFanucMemory::SaveFile(const std::string& FileName) {
    TokensToMainProg(TokenList, MainProg, KeepLastToken);
    if (!MainProg.SaveToFile(FileName)) {
        vcl::MessageDlg("Cannot write file \"" + FileName + "\".", vcl::mtError, {vcl::mbOK});
        return false;
    }
    return true;
}

void TFanucMemory::SetFilename(const std::string& Name) {
    FFileName = Name;
    if (OnCaption) OnCaption(Name);
}

void TFanucMemory::UpdateProgFromTokens(const TFScreen& Screen) {
    // The screen is recognised by its address; one that is not the program screen counts as MDI,
    // whose edits do not set ProgramChanged.
    if (&Screen == FanucEditor.get()) {
        TokensToMainProg(TokenList, MainProg, KeepLastToken);
        ProgramChanged = true;
    } else {
        TokensToMainProg(TokenMDIList, MDIProg, KeepLastToken);
    }
}

bool TFanucMemory::EditKey(int32_t Code, const std::string& Text) {
    TFScreen& screen = CurrentScreen();
    switch (Code) {
    case FanucKeyPageUp:
        screen.PageUp();
        return true;
    case FanucKeyPageDown:
        screen.PageDown();
        return true;
    case FanucKeyLeft:
        screen.CursorLeft();
        return true;
    case FanucKeyUp:
        screen.CursorUp();
        return true;
    case FanucKeyRight:
        screen.CursorRight();
        return true;
    case FanucKeyDown:
        screen.CursorDown();
        return true;
    default:
        break;
    }
    if (Code != FanucKeyDelete && Code != FanucKeyAlter && Code != FanucKeyInsert) return false;
    // The screen refuses edits outside edit mode; the program then has not changed either.
    if (screen.Mode() != mEdit) return true;
    if (Code == FanucKeyDelete) {
        screen.Delete();
    } else if (Code == FanucKeyAlter) {
        // Alter passes the text on whole, whereas Insert splits it first: "G1X10" is added as "G1"
        // and then "X10".
        if (!Text.empty()) screen.Alter(Text);
    } else {
        if (Text.empty()) return true;
        vcl::TStringList tokens;
        ParseLine(Text, tokens);
        for (int i = 0; i < tokens.Count(); ++i)
            screen.Add(tokens[i]);
    }
    // The rebuild reads the token lists, so it relies on the screen having made its edit in the
    // list it was loaded with.
    UpdateProgFromTokens(screen);
    return true;
}
