// The text rules of the editor commands, without a window: token occurrences and their values, the
// bulk rewrites of lines (case, padding, line-end token, numbering) and the code on a line that the
// keyboard help opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CNCLineParser;

// The value-alteration modes of CheckForTokens.
enum Tmodifiers { moNone, moPercentage, moabove, mobelow, moAt };

// The slashed zero as the text holds it (UTF-8).
inline constexpr const char* SlashedZero = "\xC3\x98";

// The length in bytes of the number character at Pos ("+", "-", ".", "0" to "9", or the two bytes
// of the slashed zero), 0 when there is none.
int32_t NumberCharAt(const std::string& Text, size_t Pos);
// The length in bytes of the token occurrence whose letter is at Pos: the letter, the padding when
// it is one character long and follows the letter, then every number character.
int32_t GetNumberSize(const std::string& Text, size_t Pos, const std::string& Padding);
// The value of an occurrence's characters after its letter (padding included, leading blanks
// allowed, "." always); false when they do not read as a number.
bool ReadTokenValue(const std::string& Digits, double& Value);
// The value as an occurrence writes it: up to 15 significant digits, no trailing zeros.
std::string WriteTokenValue(double Value);
// Characters (UTF-16 units, the text control's positions) in the first Bytes bytes of Text.
int32_t CharCount(const std::string& Text, size_t Bytes);

// ---- Bulk line edits --------------------------------------------------------------------------------
// "a" to "z" and "A" to "Z" only.
std::string ChangeLineCase(const std::string& Line, bool Upper);
// Directive and comment lines ("(" or "[" first) stay as they are in every rewrite below.
bool IsCommentLine(const std::string& Line);
std::string AddLinePadding(const std::string& Line, const std::string& Padding);
std::string RemoveLinePadding(const std::string& Line, const std::string& Padding);
// The whole token is compared: a line that already ends with it stays as it is.
std::string AppendLineEnd(const std::string& Line, const std::string& Token);
std::string RemoveLineEnd(const std::string& Line, const std::string& Token);
// Numbers (or, with Remove, un-numbers) the lines; empty lines are left out.
std::vector<std::string> NumberLines(const std::vector<std::string>& Lines, const std::string& Token,
                                     int32_t Start, bool Remove, int32_t Width, int32_t Increment,
                                     const std::string& Padding);

// ---- Code help ---------------------------------------------------------------------------------------
// The help topic of the code on a line: the text is cut at its first control character and loses
// characters from the front until Parser reads it; then 10000 + the G value, else 20000 + the M
// value, else 10.
int32_t CodeHelpTopic(CNCLineParser& Parser, std::string Text);
