/*
 * Cuts one word out of a block by scanning back to its letter, then forward to the next letter.
 */
#include "core/StringUtils.h"

#include <algorithm>

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    c = Upper(c);
    return c >= 'A' && c <= 'Z';
}

} // namespace

std::string FindTokenAtPos(const std::string& ValidLetters, const std::string& Block, int32_t& Position) {
    if (Block.empty()) return {};
    const auto length = static_cast<int64_t>(Block.size());
    std::string valid = ValidLetters;
    std::transform(valid.begin(), valid.end(), valid.begin(), Upper);
    // 1-based positions; at(p) is the character at p.
    const auto at = [&Block](int64_t p) { return Block[static_cast<size_t>(p - 1)]; };

    // The sum is made in 64 bits so that the largest Position cannot overflow; one past the end
    // starts at the last character.
    int64_t s = std::clamp<int64_t>(static_cast<int64_t>(Position) + 1, 0, length);
    while (s > 0 && valid.find(Upper(at(s))) == std::string::npos)
        --s;
    // In "G01X10Y5" with "XY" and Position 4, s stops at 4 and e at 7, which gives "X10" and
    // Position 6.
    int64_t e = s + 1;
    while (e <= length && !IsLetter(at(e)))
        ++e;
    Position = static_cast<int32_t>(e - 1);
    if (s > 0) return Block.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s));
    return Block.substr(0, static_cast<size_t>(std::min(e, length)));
}
