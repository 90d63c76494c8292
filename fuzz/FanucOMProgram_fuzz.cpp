// The emulated 0M control's program files: the input loaded as a ".fnc" through the 0M's program
// source into a memory that keeps the last token in the last line; its lines read by number, its
// program number taken from the first line, its lines rebuilt from the tokens.
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOMInput.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("fuzz.fnc", Data, Size).string();
    THeadlessFScreenSink programSink, mdiSink;
    TFanucMemory memory(programSink, mdiSink);
    memory.KeepLastToken = true;
    TFanucOMInput input(nullptr, memory);
    std::string name = file;
    cvfuzz::Check(input.LoadFile(name));

    // Every line is readable by its number, and nothing past the end.
    const int32_t count = memory.MainProg.Count();
    for (int32_t i = 0; i < count; ++i)
        cvfuzz::Check(input.GetLineNumber(i) == memory.MainProg[i]);
    cvfuzz::Check(input.GetLineNumber(count).empty());
    cvfuzz::Check(input.GetLineNumber(-1).empty());
    const int32_t number = input.ProgramNumber();
    cvfuzz::Check(count > 0 || number == 0);

    // With the last token kept, the rebuilt lines hold every token but the line ends, in order.
    vcl::TStringList lines, again;
    TokensToMainProg(memory.TokenList, lines, true);
    MainProgToTokens(lines, again);
    int32_t words = 0;
    for (int i = 0; i < memory.TokenList.Count(); ++i)
        if (memory.TokenList[i] != ";" && memory.TokenList[i] != "%") ++words;
    int32_t wordsAgain = 0;
    for (int i = 0; i < again.Count(); ++i)
        if (again[i] != ";" && again[i] != "%") ++wordsAgain;
    cvfuzz::Check(words == wordsAgain);
    return 0;
}
