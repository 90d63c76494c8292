// Cutting words out of NC and Gerber blocks.
#pragma once

#include <cstdint>
#include <string>

// The word of the block around a character position: from the nearest of ValidLetters at or before
// the point (looking back from Position + 1) up to, not including, the next letter A to Z. Letters
// are compared in upper case; the word keeps the block's own case. When no valid letter lies before
// the point, the answer is the block up to and including its first letter (the whole block without
// one). On entry Position counts the characters before the point; on return it is the 1-based
// position of the word's last character. An empty block gives "" and leaves Position alone.
std::string FindTokenAtPos(const std::string& ValidLetters, const std::string& Block, int32_t& Position);
