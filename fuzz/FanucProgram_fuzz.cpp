// The emulated Fanuc control's program files: the input loaded as a ".fnc" into the program memory,
// shown page by page to its end, searched, read back line by line, and tokenised again from its lines.
#include "fanuc/Fanuc21Input.h"
#include "fanuc/FanucMemory.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/Strings.h"

#include <cstdlib>

namespace {

// Every token but an empty program's "%" terminator is a word or a sign of its own.
void CheckTokens(const vcl::TStringList& tokens) {
    const bool empty = tokens.Count() == 1 && tokens[0] == "%";
    for (int i = 0; i < tokens.Count() && !empty; ++i) {
        const std::string& t = tokens[i];
        cvfuzz::Check(!t.empty());
        const unsigned char first = static_cast<unsigned char>(t[0]);
        cvfuzz::Check(first > 32 && first < 127 && first != '%');
        cvfuzz::Check(t.size() <= 32 + 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("fuzz.fnc", Data, Size).string();
    THeadlessFScreenSink programSink, mdiSink;
    TFanucMemory memory(programSink, mdiSink);
    TFanuc21Input input(nullptr, memory);
    std::string name = file;
    cvfuzz::Check(input.LoadFile(name));
    CheckTokens(memory.TokenList);

    // The lines rebuilt from the tokens give the same tokens again (a word that ended its line
    // comes back with the blank that followed it in the rebuilt line).
    vcl::TStringList lines, again;
    TokensToMainProg(memory.TokenList, lines);
    if (lines.Count() > 0) {
        MainProgToTokens(lines, again);
        cvfuzz::Check(again.Count() == memory.TokenList.Count());
        for (int i = 0; i < again.Count(); ++i)
            cvfuzz::Check(vcl::TrimRight(again[i]) == vcl::TrimRight(memory.TokenList[i]));
    }

    // Every page is reached, none holds more rows than a page and a wrapped row.
    TFScreen& screen = *memory.FanucEditor;
    for (int page = 0; page <= memory.TokenList.Count() && !screen.OnLastPage(); ++page) {
        screen.PageDown();
        cvfuzz::Check(screen.Rows().size() <= 12);
    }
    cvfuzz::Check(screen.OnLastPage());
    cvfuzz::Check(programSink.LiveLabels() <= 12 * 40);
    if (memory.TokenList.Count() > 1) {
        screen.FSearchStr = memory.TokenList[0];
        screen.CursorUp();
        cvfuzz::Check(screen.BlockIndex() == 0 || screen.BlockIndex() < memory.TokenList.Count());
    }

    // The interpreter's reading ends one empty line after the last.
    std::string line;
    int32_t number = 0, source = 0, calls = 0;
    while (input.GetNextLine(line, number, source) >= 0)
        cvfuzz::Check(++calls <= memory.MainProg.Count() + 1);
    return 0;
}
