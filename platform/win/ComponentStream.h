// Component streams: the binary "TPF0" form (reader and writer, every value kind, 80-bit extended
// decoded portably) and its text form ("object Name: TClass ... end"), both ways.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Value kinds with their stored codes.
enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

struct TStreamProperty;

struct TCollectionItem {
    bool HasIndex = false;
    int64_t Index = 0;
    std::vector<TStreamProperty> Properties;
};

// One value. Integers of every width are in Int; Extended, Single, Double, Date and Currency in Real
// (Currency as its decimal value); strings of every kind as UTF-8 in Text (identifiers too); a
// set's identifiers in Idents.
struct TStreamValue {
    TValueType Kind = TValueType::vaNull;
    int64_t Int = 0;
    double Real = 0;
    std::string Text;
    std::vector<std::string> Idents;
    std::vector<uint8_t> Binary;
    std::vector<TStreamValue> List;
    std::vector<TCollectionItem> Items;

    static TStreamValue Integer(int64_t v); // the narrowest integer kind that holds v
    static TStreamValue Extended(double v);
    static TStreamValue String(std::string v); // vaString, or vaWString when not 7-bit or longer than 255
    static TStreamValue Ident(std::string v);
    static TStreamValue Boolean(bool v);
    static TStreamValue Set(std::vector<std::string> v);
    bool IsInteger() const;
    bool IsReal() const;
    bool IsText() const; // any string kind, not identifiers
};

struct TStreamProperty {
    std::string Name; // dotted path, "Position.X"
    TStreamValue Value;
};

struct TStreamObject {
    enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
    uint8_t Flags = 0;
    int64_t ChildPos = 0;
    std::string ClassName;
    std::string Name;
    std::vector<TStreamProperty> Properties;
    std::vector<TStreamObject> Children;

    const TStreamProperty* Find(const std::string& name) const; // case-insensitive
};

// Limits that keep a hostile stream from exhausting the stack or memory.
constexpr int kMaxStreamDepth = 64;

// The binary form with its "TPF0" signature. False with a reason when it is truncated, nests
// deeper than kMaxStreamDepth, or holds an unknown value kind.
bool ReadComponentStream(const uint8_t* data, size_t size, TStreamObject& root, std::string* error = nullptr);
std::vector<uint8_t> WriteComponentStream(const TStreamObject& root);

// The text form, two-space indents, strings quoted with #nn for other characters.
std::string ComponentStreamToText(const TStreamObject& root);
// False with "line N: reason" when the text is not a well-formed object.
bool ParseComponentText(const std::string& text, TStreamObject& root, std::string* error = nullptr);

// 80-bit extended precision, little-endian, as stored.
double ExtendedToDouble(const uint8_t bytes[10]);
void DoubleToExtended(double v, uint8_t bytes[10]);

} // namespace win
