// Number text with "." as the decimal separator whatever the process locale, with the run-time
// library's rounding and layout rules.
//
// The throwing forms (StrToFloat, StrToInt, Format with a bad argument) raise EConvertError for code
// that catches it inside its own module; exceptions never cross a module's public boundary, so prefer
// the Def and Try forms wherever a default will do.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vcl {

// Raised by the throwing conversions; the message names the offending text.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Layouts of FloatToStrF.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// The separators, fixed: numbers in files, NC text and displays always use them.
inline constexpr char DecimalSeparator = '.';
inline constexpr char ThousandSeparator = ',';

// FloatToStr: the general form with 15 significant digits: fixed notation unless the decimal exponent
// is 15 or more or the value is below 0.0001, then "1E15", "1.5E-7"; trailing zeros removed; "0" for
// any zero; "INF", "-INF", "NAN".
std::string FloatToStr(double value);
// FloatToStrF(Value, Format, Precision, Digits):
//   ffGeneral  as FloatToStr with Precision significant digits; Digits = minimum exponent digits (0..4);
//   ffExponent "-d.dddE+ddd": Precision significant digits, Digits = minimum exponent digits (0..4);
//   ffFixed    at most Precision significant digits and exactly Digits decimals ("12345.680" for
//              12345.6789, 7, 3); a value with more than Precision integer digits goes to the general form;
//   ffNumber   as ffFixed with "," between thousands.
// Precision is clamped to 1..18, Digits to 0..18. Halves round away from zero on the value's 18-digit
// decimal form. A value that rounds to zero has no "-".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// FormatFloat(Format, Value): picture formats "0.000", "#,##0.00", "0.###", "00", "0.00E+00", quoted
// literals, and up to three ";" sections (positive;negative;zero). An empty format gives FloatToStr.
std::string FormatFloat(std::string_view format, double value);

// One argument of Format: an integer, a real, a text or a character.
class TVarRec {
public:
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) TVarRec(T v)
        : value_(static_cast<int64_t>(v)) {}
    TVarRec(double v) : value_(v) {}
    TVarRec(float v) : value_(static_cast<double>(v)) {}
    TVarRec(long double v) : value_(static_cast<double>(v)) {}
    TVarRec(char c) : value_(std::string(1, c)) {}
    TVarRec(const char* s) : value_(std::string(s ? s : "")) {}
    TVarRec(std::string s) : value_(std::move(s)) {}
    TVarRec(std::string_view s) : value_(std::string(s)) {}
    TVarRec(bool) = delete; // as in Format, a Boolean is no valid argument: write "TRUE"/"FALSE" or 1/0

    bool IsInteger() const { return std::holds_alternative<int64_t>(value_); }
    bool IsFloat() const { return std::holds_alternative<double>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    int64_t AsInteger() const { return std::get<int64_t>(value_); }
    double AsFloat() const { return std::get<double>(value_); }
    const std::string& AsString() const { return std::get<std::string>(value_); }

private:
    std::variant<int64_t, double, std::string> value_;
};

// Format(Fmt, Args): "%" ["index:"] ["-"] [width] ["." precision] type, width and precision may be "*".
//   d  integer; precision = minimum digits ("%.2d" of 5 is "05", of -5 "-05")
//   u  integer as unsigned 32-bit; x  upper-case hexadecimal, precision = minimum digits
//   f  fixed, precision decimals (default 2); n  as f with "," between thousands
//   e  "-d.ddd...E+ddd", precision significant digits (default 15)
//   g  general form, precision significant digits (default 15), exponent of at least 3 digits
//   s  text or character; precision = maximum characters
//   %% a "%". Width pads with blanks on the left, or on the right after "-".
// Integers are accepted by e/f/g/n; a real given to d/u/x, a missing argument or an unknown type raises
// EConvertError.
std::string Format(std::string_view fmt, const std::vector<TVarRec>& args);
template <class... A> std::string Format(std::string_view fmt, const A&... args) {
    return Format(fmt, std::vector<TVarRec>{TVarRec(args)...});
}

// StrToFloat: optional blanks, sign, digits with one optional ".", optional exponent "E[+|-]ddd",
// optional blanks; anything else (a "," too) raises EConvertError. A value too small for a double is 0.
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& value);
// StrToInt: optional leading blanks, sign, decimal digits or hexadecimal after "$", "0x" or "x"; no
// trailing text. Out of the 32-bit range (64-bit for the Int64 forms) is an error; hexadecimal may
// give the full unsigned range, taken as two's complement.
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt64(std::string_view s, int64_t& value);

// Round: nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2). NaN gives 0;
// values beyond the 64-bit range give its nearest end.
int64_t Round(double value);
// Trunc: towards zero (NaN 0, saturating like Round). Int: the integer part as a real. Frac: value - Int.
int64_t Trunc(double value);
double Int(double value);
double Frac(double value);

} // namespace vcl
