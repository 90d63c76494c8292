// The line protocol between the TrioPC and TrioMCLoader stand-ins and the Trio simulator: the server
// greets with "TRIOSIM <version>", then every request is one line ("WORD args") answered by one line,
// "OK [values]" or "ERR text". Numbers are written with "." in their shortest exact form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::trioline {

inline constexpr std::string_view Greeting = "TRIOSIM";
// The longest line either side accepts (a 112-cell batch takes about 3 kB).
inline constexpr std::size_t MaxLine = 16384;
// The most values one table request may carry.
inline constexpr int MaxValues = 512;

// Shortest text that reads back as the same double; never depends on the locale.
std::string Number(double Value);
// A finite number in "." form, the whole text; nothing else.
std::optional<double> ParseNumber(std::string_view Text);

struct TRequest {
    std::string Word;                           // upper case
    std::string Rest;                           // the text after the word and one blank
    std::optional<std::vector<double>> Numbers; // Rest as blank-separated numbers, when it is that
};
TRequest ParseRequest(std::string_view Line);

struct TAnswer {
    bool Ok = false;
    std::vector<double> Values; // OK's numbers
    std::string Text;           // ERR's text
};
// False for a line that is neither a well-formed "OK" nor an "ERR" answer.
bool ParseAnswer(std::string_view Line, TAnswer& Answer);

// Splits a byte stream into lines ("\n", a "\r" before it dropped). A line longer than MaxLine
// breaks the stream: Broken() stays true and nothing more comes out.
class TLineBuffer {
public:
    void Add(std::string_view Bytes);
    std::optional<std::string> Next();
    bool Broken() const { return FBroken; }

private:
    std::string FData;
    std::size_t FStart = 0;
    bool FBroken = false;
};

} // namespace dev::trioline
