// The token finder over Gerber and NC blocks: the first two bytes choose the valid letters and the
// position, the rest is the block. The word always lies inside the block and either ends where the
// position says, starting with a valid letter, or is the start of the block.
#include "core/StringUtils.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

const char* const LetterSets[] = {"GM", "X", "XYD", "TNG", "D", ""};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    const std::string letters = LetterSets[Data[0] % (sizeof(LetterSets) / sizeof(LetterSets[0]))];
    const int32_t start = static_cast<int32_t>(static_cast<int8_t>(Data[1]));
    const std::string block = cvfuzz::Text(Data + 2, Size - 2);
    int32_t position = start;
    const std::string token = FindTokenAtPos(letters, block, position);
    if (block.empty()) {
        cvfuzz::Check(token.empty() && position == start);
        return 0;
    }
    cvfuzz::Check(!token.empty());
    cvfuzz::Check(position >= 0 && position <= static_cast<int32_t>(block.size()));
    // Either the word ends at the position, or it is the start of the block.
    const size_t size = token.size();
    const bool endsThere = static_cast<size_t>(position) >= size &&
                           block.compare(static_cast<size_t>(position) - size, size, token) == 0;
    cvfuzz::Check(endsThere || block.compare(0, size, token) == 0);
    cvfuzz::Check(!endsThere || letters.find(Upper(token.front())) != std::string::npos ||
                  block.compare(0, size, token) == 0);
    return 0;
}
