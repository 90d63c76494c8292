// Component streams in binary and text form.
#include "platform/win/ComponentStream.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace win {

using VT = TValueType;

// ---- values ----

TStreamValue TStreamValue::Integer(int64_t v) {
    // The kind is the narrowest one that holds the value, because the kind decides how many bytes
    // the binary writer emits: 100 becomes vaInt8, 200 becomes vaInt16 and 40000 becomes vaInt32.
    TStreamValue r;
    r.Kind = v >= -128 && v <= 127              ? VT::vaInt8
             : v >= -32768 && v <= 32767        ? VT::vaInt16
             : v >= INT32_MIN && v <= INT32_MAX ? VT::vaInt32
                                                : VT::vaInt64;
    r.Int = v;
    return r;
}
TStreamValue TStreamValue::Extended(double v) {
    TStreamValue r;
    r.Kind = VT::vaExtended, r.Real = v;
    return r;
}
TStreamValue TStreamValue::String(std::string v) {
    TStreamValue r;
    // vaString has a one-byte length and a single-byte code page in the stream, so it is picked
    // only for pure ASCII of up to 255 bytes. Longer text, or text with any byte from 0x80 up,
    // becomes vaWString, which is written as UTF-16 with a four-byte count.
    bool ascii = v.size() <= 255;
    for (unsigned char c : v)
        ascii = ascii && c < 0x80;
    r.Kind = ascii ? VT::vaString : VT::vaWString, r.Text = std::move(v);
    return r;
}
TStreamValue TStreamValue::Ident(std::string v) {
    TStreamValue r;
    r.Kind = VT::vaIdent, r.Text = std::move(v);
    return r;
}
TStreamValue TStreamValue::Boolean(bool v) {
    TStreamValue r;
    r.Kind = v ? VT::vaTrue : VT::vaFalse;
    return r;
}
TStreamValue TStreamValue::Set(std::vector<std::string> v) {
    TStreamValue r;
    r.Kind = VT::vaSet, r.Idents = std::move(v);
    return r;
}
bool TStreamValue::IsInteger() const {
    return Kind == VT::vaInt8 || Kind == VT::vaInt16 || Kind == VT::vaInt32 || Kind == VT::vaInt64;
}
bool TStreamValue::IsReal() const {
    return Kind == VT::vaExtended || Kind == VT::vaSingle || Kind == VT::vaDouble || Kind == VT::vaDate ||
           Kind == VT::vaCurrency;
}
bool TStreamValue::IsText() const {
    return Kind == VT::vaString || Kind == VT::vaLString || Kind == VT::vaWString || Kind == VT::vaUTF8String;
}

const TStreamProperty* TStreamObject::Find(const std::string& name) const {
    // Names match without regard to case, and the first of several equal names wins. The result
    // points into Properties, so it dies when that vector is changed or the object goes.
    const std::string key = vcl::UpperCase(name);
    for (const auto& p : Properties)
        if (vcl::UpperCase(p.Name) == key) return &p;
    return nullptr;
}

// ---- 80-bit extended ----

double ExtendedToDouble(const uint8_t b[10]) {
    // The ten bytes are little-endian: a 64-bit mantissa with an explicit integer bit, then 15
    // exponent bits and the sign. Bits beyond a double's 53 are rounded away in the conversion.
    uint64_t mant = 0;
    for (int i = 7; i >= 0; --i)
        mant = mant << 8 | b[i];
    const unsigned se = unsigned(b[8]) | unsigned(b[9]) << 8;
    const bool negative = se & 0x8000;
    const int exp = int(se & 0x7FFF);
    double v;
    if (exp == 0x7FFF)
        v = (mant << 1) == 0 ? std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    else
        v = std::ldexp(static_cast<double>(mant), (exp == 0 ? 1 : exp) - 16383 - 63);
    return negative ? -v : v;
}

void DoubleToExtended(double v, uint8_t b[10]) {
    uint64_t mant = 0;
    // signbit is used instead of v < 0 so that -0.0 keeps its sign; zero leaves both mantissa and
    // exponent at 0.
    unsigned se = std::signbit(v) ? 0x8000 : 0;
    if (std::isnan(v)) {
        se |= 0x7FFF, mant = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        se |= 0x7FFF, mant = 0x8000000000000000ull;
    } else if (v != 0) {
        int e;
        // frexp returns f in [0.5, 1), so scaling by 2^64 always sets the top bit and still fits
        // 64 bits. The exponent is one less than e because extended counts from [1, 2): 1.0 gives
        // f = 0.5 and e = 1, so the mantissa is 2^63 and the exponent field 16383.
        const double f = std::frexp(std::fabs(v), &e);
        mant = static_cast<uint64_t>(std::ldexp(f, 64));
        se |= unsigned(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(mant >> (8 * i));
    b[8] = uint8_t(se), b[9] = uint8_t(se >> 8);
}

// ---- binary reader ----

namespace {

// Recursive-descent reader over a borrowed buffer, which must outlive it. P is the next unread
// byte and never passes N, because it moves only after a length check. Methods return false on
// failure, and the callers pass that straight up, so a half-filled result must be thrown away.
class TBinaryReader {
public:
    TBinaryReader(const uint8_t* d, size_t n) : D(d), N(n) {}

    // Layout: an optional flags byte, class name, object name, properties up to a zero byte, then
    // child objects up to another zero byte. Depth starts at 0 for the root and limits the
    // recursion, so deep nesting in the input cannot exhaust the stack.
    bool Object(TStreamObject& o, int depth) {
        if (depth > kMaxStreamDepth) return Fail("objects nested too deep");
        uint8_t b;
        if (!Peek(b)) return false;
        // This byte is either the flags prefix or the length of the class name. A high nibble of F
        // means flags, with the low nibble holding them: F2 carries flags 2, while 07 is left
        // unread and begins a seven-character class name.
        if ((b & 0xF0) == 0xF0) {
            ++P;
            o.Flags = b & 0x0F;
            if (o.Flags & TStreamObject::ffChildPos) {
                TStreamValue pos;
                if (!Value(pos, depth) || !pos.IsInteger()) return Fail("bad child position");
                o.ChildPos = pos.Int;
            }
        }
        if (!Short(o.ClassName) || !Short(o.Name)) return false;
        // A bare zero byte already means the end of the children, so an empty class name can only
        // turn up after a flags prefix or at the root.
        if (o.ClassName.empty()) return Fail("object without a class");
        if (!Properties(o.Properties, depth)) return false;
        while (true) {
            if (!Peek(b)) return false;
            if (b == 0) break;
            // The child is built in place in the vector and filled by reference; the parent's
            // vector does not grow again until that child is complete.
            o.Children.emplace_back();
            if (!Object(o.Children.back(), depth + 1)) return false;
        }
        ++P;
        return true;
    }

    bool AtEnd() const { return P == N; }
    size_t Pos() const { return P; }
    std::string Error;

private:
    bool Fail(const std::string& why) {
        // The first message is kept: the innermost failure is the most exact, and callers such as
        // Object may report a broader one on the way out.
        if (Error.empty()) Error = why + " at byte " + std::to_string(P);
        return false;
    }
    // Written as a comparison with what is left rather than as P + n <= N, which could wrap for a
    // huge n.
    bool Need(size_t n) { return n <= N - P || Fail("stream truncated"); }
    bool Peek(uint8_t& b) {
        if (!Need(1)) return false;
        b = D[P];
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (!Need(n)) return false;
        std::memcpy(out, D + P, n);
        P += n;
        return true;
    }
    template <class T> bool Le(T& v) {
        uint8_t b[sizeof(T)];
        if (!Bytes(b, sizeof(T))) return false;
        uint64_t u = 0;
        // Assembling from the last byte down gives the little-endian value whatever the byte order
        // of the machine; the cast then restores the sign of signed types.
        for (size_t i = sizeof(T); i-- > 0;)
            u = u << 8 | b[i];
        v = static_cast<T>(u);
        return true;
    }
    bool Raw(std::string& s, size_t n) {
        if (!Need(n)) return false;
        s.assign(reinterpret_cast<const char*>(D + P), n);
        P += n;
        return true;
    }
    bool Short(std::string& s) {
        uint8_t n;
        return Le(n) && Raw(s, n);
    }
    bool Long(std::string& s, size_t unit) {
        int32_t n;
        if (!Le(n)) return false;
        // The count is in units, not bytes, so 5 UTF-16 units take 10 bytes. The product is formed
        // in 64 bits, where the largest count times 2 cannot overflow, and it is checked before
        // anything is allocated.
        if (n < 0 || uint64_t(n) * unit > N - P) return Fail("string longer than the stream");
        return Raw(s, size_t(n) * unit);
    }
    // Single-byte strings may hold either encoding: bytes that form valid UTF-8 are kept as they
    // are, and all others are converted from code page 1252. Text in the tree is therefore UTF-8.
    static std::string Ansi(const std::string& s) { return vcl::IsValidUtf8(s) ? s : vcl::Cp1252ToUtf8(s); }

    bool Properties(std::vector<TStreamProperty>& props, int depth) {
        while (true) {
            uint8_t b;
            if (!Peek(b)) return false;
            // A zero name length ends the list, so a property can never have an empty name in the
            // stream.
            if (b == 0) break;
            TStreamProperty p;
            if (!Short(p.Name) || !Value(p.Value, depth)) return false;
            props.push_back(std::move(p));
        }
        ++P;
        return true;
    }

    bool Value(TStreamValue& v, int depth) {
        // Objects and values share one depth count: a property value starts at the depth of its
        // object, and each list element or collection adds one. Mixed nesting therefore stays
        // within the same limit.
        if (depth > kMaxStreamDepth) return Fail("values nested too deep");
        uint8_t kind;
        if (!Le(kind)) return false;
        // Checked before the cast, so the switch sees only numbers within the range of the
        // enumeration.
        if (kind > uint8_t(VT::vaDouble)) return Fail("unknown value kind " + std::to_string(kind));
        v.Kind = VT(kind);
        switch (v.Kind) {
        case VT::vaNull:
            return Fail("value missing");
        case VT::vaInt8: {
            int8_t i;
            // The comma yields true after the assignment; without it a stored 0 would count as a
            // failed read.
            return Le(i) && (v.Int = i, true);
        }
        case VT::vaInt16: {
            int16_t i;
            return Le(i) && (v.Int = i, true);
        }
        case VT::vaInt32: {
            int32_t i;
            return Le(i) && (v.Int = i, true);
        }
        case VT::vaInt64:
            return Le(v.Int);
        case VT::vaExtended: {
            uint8_t e[10];
            return Bytes(e, 10) && (v.Real = ExtendedToDouble(e), true);
        }
        case VT::vaSingle: {
            uint32_t u;
            float f;
            if (!Le(u)) return false;
            // memcpy carries the bit pattern over without breaking the aliasing rules; the float
            // then widens to double without loss.
            std::memcpy(&f, &u, 4);
            v.Real = f;
            return true;
        }
        case VT::vaDouble:
        case VT::vaDate: {
            uint64_t u;
            if (!Le(u)) return false;
            std::memcpy(&v.Real, &u, 8);
            return true;
        }
        case VT::vaCurrency: {
            int64_t c;
            // Currency is a 64-bit integer counting ten-thousandths: 123400 stands for 12.34.
            return Le(c) && (v.Real = double(c) / 10000.0, true);
        }
        case VT::vaString:
            return Short(v.Text) && (v.Text = Ansi(v.Text), true);
        case VT::vaIdent:
            return Short(v.Text);
        case VT::vaLString:
            return Long(v.Text, 1) && (v.Text = Ansi(v.Text), true);
        case VT::vaUTF8String:
            return Long(v.Text, 1);
        case VT::vaWString:
            // The raw UTF-16 bytes pass through Text for a moment and are replaced by UTF-8.
            return Long(v.Text, 2) && (v.Text = vcl::Utf16LeToUtf8(v.Text), true);
        case VT::vaFalse:
        case VT::vaTrue:
        case VT::vaNil:
            return true;
        case VT::vaBinary: {
            std::string s;
            if (!Long(s, 1)) return false;
            v.Binary.assign(s.begin(), s.end());
            return true;
        }
        case VT::vaSet:
            while (true) {
                std::string ident;
                if (!Short(ident)) return false;
                // An empty name closes the set, and an empty set is that one zero byte.
                if (ident.empty()) return true;
                v.Idents.push_back(std::move(ident));
            }
        case VT::vaList:
            while (true) {
                uint8_t b;
                if (!Peek(b)) return false;
                // The end byte is only peeked at, because any other byte is the kind of the next
                // element and Value has to read it itself.
                if (b == 0) return ++P, true;
                v.List.emplace_back();
                if (!Value(v.List.back(), depth + 1)) return false;
            }
        case VT::vaCollection:
            while (true) {
                uint8_t b;
                if (!Peek(b)) return false;
                if (b == 0) return ++P, true;
                TCollectionItem item;
                // An item may begin with an integer index. Its kind byte tells it apart from the
                // vaList byte that must open the item's properties, so an item without an index
                // goes straight to that check.
                if (b == uint8_t(VT::vaInt8) || b == uint8_t(VT::vaInt16) || b == uint8_t(VT::vaInt32)) {
                    TStreamValue index;
                    if (!Value(index, depth + 1)) return false;
                    item.HasIndex = true, item.Index = index.Int;
                }
                uint8_t list;
                if (!Le(list)) return false;
                if (list != uint8_t(VT::vaList)) return Fail("collection item without its list");
                // Properties eats the zero byte that ends this item; the next zero at the top of
                // the loop ends the whole collection.
                if (!Properties(item.Properties, depth + 1)) return false;
                v.Items.push_back(std::move(item));
            }
        }
        return Fail("unknown value kind");
    }

    const uint8_t* D;
    size_t N, P = 0;
};

// ---- binary writer ----

class TBinaryWriter {
public:
    // The output grows here. The writer mirrors TBinaryReader step by step, so a change to the
    // layout has to be made in both classes.
    std::vector<uint8_t> B;

    void Object(const TStreamObject& o) {
        // A class name of 240 characters or more would read as the flags prefix, so it gets one.
        if (o.Flags || std::min<size_t>(o.ClassName.size(), 255) >= 0xF0) {
            B.push_back(uint8_t(0xF0 | (o.Flags & 0x0F)));
            // The position follows the flags byte directly and is written as an ordinary value
            // with its own kind byte, the form the reader expects there.
            if (o.Flags & TStreamObject::ffChildPos) Value(TStreamValue::Integer(o.ChildPos));
        }
        Short(o.ClassName);
        Short(o.Name);
        Properties(o.Properties);
        for (const auto& c : o.Children)
            Object(c);
        // Ends the children. Properties has already written its own zero, so an object with
        // neither properties nor children finishes with two.
        B.push_back(0);
    }

private:
    template <class T> void Le(T v) {
        uint64_t u = static_cast<uint64_t>(v);
        for (size_t i = 0; i < sizeof(T); ++i)
            B.push_back(uint8_t(u >> (8 * i)));
    }
    void Short(const std::string& s) {
        // The length has to fit one byte, so at most the first 255 bytes are written and the count
        // always agrees with them.
        const size_t n = std::min<size_t>(s.size(), 255);
        B.push_back(uint8_t(n));
        B.insert(B.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
    }
    void Long(const std::string& s) {
        Le(int32_t(s.size()));
        B.insert(B.end(), s.begin(), s.end());
    }
    void Properties(const std::vector<TStreamProperty>& props) {
        for (const auto& p : props) {
            Short(p.Name);
            Value(p.Value);
        }
        B.push_back(0);
    }
    void Value(const TStreamValue& v) {
        // The kind byte always comes first; for null, the two booleans and nil it is the whole
        // value.
        B.push_back(uint8_t(v.Kind));
        switch (v.Kind) {
        case VT::vaNull:
        case VT::vaFalse:
        case VT::vaTrue:
        case VT::vaNil:
            break;
        case VT::vaInt8:
            Le(int8_t(v.Int));
            break;
        case VT::vaInt16:
            Le(int16_t(v.Int));
            break;
        case VT::vaInt32:
            Le(int32_t(v.Int));
            break;
        case VT::vaInt64:
            Le(v.Int);
            break;
        case VT::vaExtended: {
            uint8_t e[10];
            DoubleToExtended(v.Real, e);
            B.insert(B.end(), e, e + 10);
            break;
        }
        case VT::vaSingle: {
            // Narrowed to float before the bits are copied, since the stream holds four bytes for
            // this kind.
            const float f = float(v.Real);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Le(u);
            break;
        }
        case VT::vaDouble:
        case VT::vaDate: {
            uint64_t u;
            std::memcpy(&u, &v.Real, 8);
            Le(u);
            break;
        }
        case VT::vaCurrency:
            // Rounded to the nearest unit, because a product that lands just below a whole number
            // would lose one ten-thousandth if it were cut off.
            Le(int64_t(std::llround(v.Real * 10000.0)));
            break;
        case VT::vaString:
            Short(vcl::Utf8ToCp1252(v.Text));
            break;
        case VT::vaIdent:
            Short(v.Text);
            break;
        case VT::vaLString:
            Long(vcl::Utf8ToCp1252(v.Text));
            break;
        case VT::vaUTF8String:
            Long(v.Text);
            break;
        case VT::vaWString: {
            const std::string u = vcl::Utf8ToUtf16Le(v.Text);
            // The count is in UTF-16 units, half the byte length, which matches the unit of 2 the
            // reader passes to Long. A character outside the basic plane counts as two.
            Le(int32_t(u.size() / 2));
            B.insert(B.end(), u.begin(), u.end());
            break;
        }
        case VT::vaBinary:
            Le(int32_t(v.Binary.size()));
            B.insert(B.end(), v.Binary.begin(), v.Binary.end());
            break;
        case VT::vaSet:
            for (const auto& i : v.Idents)
                Short(i);
            B.push_back(0);
            break;
        case VT::vaList:
            for (const auto& i : v.List)
                Value(i);
            B.push_back(0);
            break;
        case VT::vaCollection:
            for (const auto& item : v.Items) {
                if (item.HasIndex) Value(TStreamValue::Integer(item.Index));
                // This marker is required even for an item without properties; the reader rejects
                // an item that lacks it.
                B.push_back(uint8_t(VT::vaList));
                Properties(item.Properties);
            }
            B.push_back(0);
            break;
        }
    }
};

} // namespace

bool ReadComponentStream(const uint8_t* data, size_t size, TStreamObject& root, std::string* error) {
    // The tree is emptied at the start and again on failure, so the caller never sees old content
    // or a partly read object.
    root = TStreamObject();
    if (size < 4 || std::memcmp(data, "TPF0", 4) != 0) {
        if (error) *error = "no component stream signature";
        return false;
    }
    // The reader starts after the signature, so the byte positions in its messages count from
    // there: byte 0 is offset 4 of the data. Bytes that follow the root object are not looked at.
    TBinaryReader r(data + 4, size - 4);
    if (!r.Object(root, 0)) {
        if (error) *error = r.Error;
        root = TStreamObject();
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteComponentStream(const TStreamObject& root) {
    TBinaryWriter w;
    w.B = {'T', 'P', 'F', '0'};
    w.Object(root);
    // B is a member of a local object, which a plain return would copy; the move hands the buffer
    // over.
    return std::move(w.B);
}

// ---- text writer ----

namespace {

std::string RealText(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
    std::string s = vcl::FloatToStr(v);
    double back;
    // The short text is kept only when it parses back to the same double. Otherwise 17 significant
    // digits are used, enough to tell any two doubles apart: if 0.30000000000000004 came out as
    // 0.3, the second form would replace it.
    if (!vcl::TryStrToFloat(s, back) || back != v) s = vcl::FloatToStrF(v, vcl::ffGeneral, 17, 0);
    return s;
}

// Printable ASCII in quotes, everything else as #code point.
std::string QuotedText(const std::string& utf8) {
    // Without this the loop would produce nothing at all, and the property would have no value to
    // parse.
    if (utf8.empty()) return "''";
    const std::string u16 = vcl::Utf8ToUtf16Le(utf8);
    std::string out;
    bool open = false;
    for (size_t i = 0; i + 1 < u16.size(); i += 2) {
        uint32_t c = uint8_t(u16[i]) | uint32_t(uint8_t(u16[i + 1])) << 8;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < u16.size()) {
            const uint32_t lo = uint8_t(u16[i + 2]) | uint32_t(uint8_t(u16[i + 3])) << 8;
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written as #128512. The extra step of i passes over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        }
        // open tells whether a quote is pending, so runs share one pair of quotes. The text it's
        // followed by a line feed becomes 'it''s'#10. Digits count as printable and so are always
        // quoted, which keeps them from being taken as part of a preceding # code.
        if (c >= 0x20 && c < 0x7F) {
            if (!open) out += '\'', open = true;
            if (c == '\'') out += '\'';
            out += char(c);
        } else {
            if (open) out += '\'', open = false;
            out += '#' + std::to_string(c);
        }
    }
    if (open) out += '\'';
    return out;
}

// Turns an object tree into indented text by appending to S. Value writes neither leading
// indentation nor a final line break; Properties adds both around it, so nested kinds must indent
// their own inner lines.
class TTextWriter {
public:
    std::string S;

    void Object(const TStreamObject& o, int indent) {
        Pad(indent);
        // One keyword has to do for both flags: when inline and inherited are both set, only
        // inline is written.
        S += (o.Flags & TStreamObject::ffInline)      ? "inline "
             : (o.Flags & TStreamObject::ffInherited) ? "inherited "
                                                      : "object ";
        if (!o.Name.empty()) S += o.Name + ": ";
        S += o.ClassName;
        if (o.Flags & TStreamObject::ffChildPos) S += " [" + std::to_string(o.ChildPos) + "]";
        S += '\n';
        Properties(o.Properties, indent + 1);
        for (const auto& c : o.Children)
            Object(c, indent + 1);
        Pad(indent);
        S += "end\n";
    }

private:
    void Pad(int indent) { S.append(size_t(indent) * 2, ' '); }
    void Properties(const std::vector<TStreamProperty>& props, int indent) {
        for (const auto& p : props) {
            Pad(indent);
            S += p.Name + " = ";
            Value(p.Value, indent);
            S += '\n';
        }
    }
    void Value(const TStreamValue& v, int indent) {
        switch (v.Kind) {
        case VT::vaNull:
            break;
        case VT::vaInt8:
        case VT::vaInt16:
        case VT::vaInt32:
        case VT::vaInt64:
            S += std::to_string(v.Int);
            break;
        case VT::vaExtended:
        case VT::vaDouble:
            S += RealText(v.Real);
            break;
        case VT::vaSingle:
            // The suffix records the kind, which the digits alone do not show: 1.5s is read back
            // by Number as vaSingle. vaExtended and vaDouble share the form without a suffix,
            // which reads as vaExtended when it has a point or an exponent.
            S += RealText(v.Real) + "s";
            break;
        case VT::vaCurrency:
            S += RealText(v.Real) + "c";
            break;
        case VT::vaDate:
            S += RealText(v.Real) + "d";
            break;
        case VT::vaString:
        case VT::vaLString:
        case VT::vaWString:
        case VT::vaUTF8String:
            // The four text kinds look the same here; on parsing, TStreamValue::String chooses the
            // kind again from the content.
            S += QuotedText(v.Text);
            break;
        case VT::vaIdent:
            S += v.Text;
            break;
        case VT::vaFalse:
            S += "False";
            break;
        case VT::vaTrue:
            S += "True";
            break;
        case VT::vaNil:
            S += "nil";
            break;
        case VT::vaSet:
            S += '[';
            for (size_t i = 0; i < v.Idents.size(); ++i)
                S += (i ? ", " : "") + v.Idents[i];
            S += ']';
            break;
        case VT::vaBinary: {
            static const char* hex = "0123456789ABCDEF";
            S += '{';
            for (size_t i = 0; i < v.Binary.size(); ++i) {
                // Breaks the line before the first byte and after each 32, so a full line has 64
                // hex digits. Empty data stays {} on one line.
                if (i % 32 == 0) S += '\n', Pad(indent + 1);
                S += hex[v.Binary[i] >> 4], S += hex[v.Binary[i] & 15];
            }
            S += '}';
            break;
        }
        case VT::vaList:
            S += '(';
            for (const auto& i : v.List) {
                S += '\n';
                Pad(indent + 1);
                Value(i, indent + 1);
            }
            S += ')';
            break;
        case VT::vaCollection:
            S += '<';
            for (const auto& item : v.Items) {
                S += '\n';
                Pad(indent + 1);
                S += "item";
                if (item.HasIndex) S += " [" + std::to_string(item.Index) + "]";
                S += '\n';
                // Items stand one level in from the property and their own properties two, so the
                // end of each item lines up with its start.
                Properties(item.Properties, indent + 2);
                Pad(indent + 1);
                S += "end";
            }
            S += '>';
            break;
        }
    }
};

} // namespace

std::string ComponentStreamToText(const TStreamObject& root) {
    TTextWriter w;
    w.Object(root, 0);
    return w.S;
}

// ---- text parser ----

namespace {

// Recursive-descent parser over text it only refers to, so the string must outlive it. P is the
// read position and Line the current line for messages. Keywords are matched without regard to
// case, and most steps skip white space before they look at the next character.
class TTextParser {
public:
    explicit TTextParser(const std::string& t) : T(t) {}

    bool Root(TStreamObject& o) {
        Skip();
        if (!Object(o, 0)) return false;
        Skip();
        return P == T.size() || Fail("text after the last end");
    }
    std::string Error;

private:
    bool Fail(const std::string& why) {
        // Keeps the first message, which names the line where parsing really stopped.
        if (Error.empty()) Error = "line " + std::to_string(Line) + ": " + why;
        return false;
    }
    void Skip() {
        while (P < T.size() && std::isspace(static_cast<unsigned char>(T[P]))) {
            // The only place where Line advances, so code that moves P past a line break by other
            // means would put the messages out of step.
            if (T[P] == '\n') ++Line;
            ++P;
        }
    }
    static bool IdentChar(char c) {
        // The dot counts as part of a word, so a dotted property name such as Font.Size is read in
        // one piece.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }
    std::string Word() {
        // Returns an empty string, with P at the offending character, when no word begins there.
        // Callers test for that, as a loop that ignored it would make no progress.
        Skip();
        const size_t s = P;
        while (P < T.size() && IdentChar(T[P]))
            ++P;
        return T.substr(s, P - s);
    }
    bool PeekChar(char c) {
        Skip();
        return P < T.size() && T[P] == c;
    }
    bool Expect(char c) {
        if (!PeekChar(c)) return Fail(std::string("'") + c + "' expected");
        ++P;
        return true;
    }
    bool IsKeyword(const std::string& w, const char* k) { return vcl::UpperCase(w) == vcl::UpperCase(k); }
    bool PeekWordIs(const char* k) {
        const size_t save = P, line = Line;
        const bool is = IsKeyword(Word(), k);
        // Both are put back: rewinding P alone would count the skipped line breaks a second time.
        P = save, Line = line;
        return is;
    }
    bool Integer(int64_t& v) {
        Skip();
        const size_t s = P;
        if (P < T.size() && (T[P] == '-' || T[P] == '+')) ++P;
        while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P])))
            ++P;
        const std::string text = T.substr(s, P - s);
        try {
            size_t used = 0;
            // stoll throws for a missing digit as well as for a number beyond 64 bits, and the
            // catch turns both into a parse error.
            v = std::stoll(text, &used);
            return used == text.size() || Fail("integer expected");
        } catch (...) {
            return Fail("integer expected");
        }
    }

    bool Object(TStreamObject& o, int depth) {
        if (depth > kMaxStreamDepth) return Fail("objects nested too deep");
        const std::string kw = Word();
        if (IsKeyword(kw, "inherited"))
            o.Flags |= TStreamObject::ffInherited;
        else if (IsKeyword(kw, "inline"))
            o.Flags |= TStreamObject::ffInline;
        else if (!IsKeyword(kw, "object"))
            return Fail("'object' expected");
        // The first word can be the name or the class, and only a following colon settles it:
        // "object Button1: TButton" has a name, "object TButton" has none.
        std::string first = Word();
        if (first.empty()) return Fail("class name expected");
        if (PeekChar(':')) {
            ++P;
            o.Name = first;
            o.ClassName = Word();
            if (o.ClassName.empty()) return Fail("class name expected");
        } else {
            o.ClassName = first;
        }
        if (PeekChar('[')) {
            ++P;
            o.Flags |= TStreamObject::ffChildPos;
            if (!Integer(o.ChildPos) || !Expect(']')) return false;
        }
        while (true) {
            Skip();
            if (P >= T.size()) return Fail("'end' expected");
            // The order matters: a property is assumed only once end and the three object keywords
            // are ruled out, and the peeks leave the word in place for whoever reads it. Whole
            // words are compared, so EndDate is still a property.
            if (PeekWordIs("end")) {
                Word();
                return true;
            }
            if (PeekWordIs("object") || PeekWordIs("inherited") || PeekWordIs("inline")) {
                // Children and properties go to separate lists, so text that mixes them is
                // accepted, but their order relative to each other is not kept.
                o.Children.emplace_back();
                if (!Object(o.Children.back(), depth + 1)) return false;
                continue;
            }
            TStreamProperty p;
            if (!Property(p, depth)) return false;
            o.Properties.push_back(std::move(p));
        }
    }

    bool Property(TStreamProperty& p, int depth) {
        p.Name = Word();
        if (p.Name.empty()) return Fail("property name expected");
        return Expect('=') && Value(p.Value, depth);
    }

    bool Value(TStreamValue& v, int depth) {
        if (depth > kMaxStreamDepth) return Fail("values nested too deep");
        Skip();
        if (P >= T.size()) return Fail("value expected");
        // The first character alone selects the form. Only what fits none of the marks is read as
        // a word, and a word that is no known constant becomes an identifier.
        const char c = T[P];
        if (c == '\'' || c == '#') return String(v);
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) return Number(v);
        if (c == '[') return SetValue(v);
        if (c == '(') {
            ++P;
            v.Kind = VT::vaList;
            // At the end of the text PeekChar is false and the nested Value then fails, so an
            // unclosed list cannot loop for ever.
            while (!PeekChar(')')) {
                v.List.emplace_back();
                if (!Value(v.List.back(), depth + 1)) return false;
            }
            ++P;
            return true;
        }
        if (c == '{') return BinaryValue(v);
        if (c == '<') return Collection(v, depth);
        const std::string w = Word();
        if (w.empty()) return Fail("value expected");
        if (IsKeyword(w, "True")) return v = TStreamValue::Boolean(true), true;
        if (IsKeyword(w, "False")) return v = TStreamValue::Boolean(false), true;
        if (IsKeyword(w, "nil")) return v.Kind = VT::vaNil, true;
        // Only the unsigned forms arrive here; +INF and -INF begin with a sign and go to Number.
        if (IsKeyword(w, "NAN") || IsKeyword(w, "INF")) {
            v = TStreamValue::Extended(IsKeyword(w, "NAN") ? std::numeric_limits<double>::quiet_NaN()
                                                           : std::numeric_limits<double>::infinity());
            return true;
        }
        v = TStreamValue::Ident(w);
        return true;
    }

    bool Number(TStreamValue& v) {
        const size_t s = P;
        if (T[P] == '-' || T[P] == '+') ++P;
        // After a lone sign at the very end P equals the text length, a position compare still
        // accepts.
        if (T.compare(P, 3, "INF") == 0) {
            P += 3;
            v = TStreamValue::Extended(T[s] == '-' ? -std::numeric_limits<double>::infinity()
                                                   : std::numeric_limits<double>::infinity());
            return true;
        }
        bool real = false;
        // Collects characters loosely and leaves the real check to the conversion below, so 1.2.3
        // is gathered whole and then refused. A sign is taken only directly after e, as in 1e-5.
        while (P < T.size()) {
            const char c = T[P];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++P;
            } else if (c == '.' || c == 'e' || c == 'E') {
                real = true, ++P;
                if ((c == 'e' || c == 'E') && P < T.size() && (T[P] == '-' || T[P] == '+')) ++P;
            } else {
                break;
            }
        }
        const std::string text = T.substr(s, P - s);
        VT kind = real ? VT::vaExtended : VT::vaInt64;
        if (P < T.size() &&
            (T[P] == 's' || T[P] == 'S' || T[P] == 'c' || T[P] == 'C' || T[P] == 'd' || T[P] == 'D')) {
            // The suffix is stepped over but stays out of text, which was cut before it. It also
            // makes a whole number real: 12c becomes vaCurrency with the value 12.
            const char suffix = char(std::tolower(static_cast<unsigned char>(T[P++])));
            kind = suffix == 's' ? VT::vaSingle : suffix == 'c' ? VT::vaCurrency : VT::vaDate;
            real = true;
        }
        if (!real) {
            try {
                size_t used = 0;
                const int64_t i = std::stoll(text, &used);
                if (used != text.size()) return Fail("bad number " + text);
                // Integer picks the narrowest kind again, so -12 becomes vaInt8. Digits beyond 64
                // bits, or a sign with no digits, make stoll throw and end as a bad number.
                v = TStreamValue::Integer(i);
                return true;
            } catch (...) {
                return Fail("bad number " + text);
            }
        }
        double d;
        if (!vcl::TryStrToFloat(text, d)) return Fail("bad number " + text);
        v.Kind = kind, v.Real = d;
        return true;
    }

    // 'quoted' and #n pieces, joined; "+" continues a string on the next line.
    bool String(TStreamValue& v) {
        std::string out;
        while (true) {
            Skip();
            if (P < T.size() && T[P] == '\'') {
                ++P;
                while (true) {
                    // A quoted piece must close on its own line, so a forgotten quote is reported
                    // there and does not swallow the rest of the text.
                    if (P >= T.size() || T[P] == '\n') return Fail("unterminated string");
                    if (T[P] == '\'') {
                        // Two quotes in a row stand for one quote in the text; a single one ends
                        // the piece.
                        if (P + 1 < T.size() && T[P + 1] == '\'') {
                            out += '\'', P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    out += T[P++];
                }
            } else if (P < T.size() && T[P] == '#') {
                ++P;
                const size_t s = P;
                // Eight digits are enough for the largest code point, 1114111, and keep stoul
                // within its range.
                while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P])) && P - s < 8)
                    ++P;
                if (P == s) return Fail("character code expected");
                const unsigned long cp = std::stoul(T.substr(s, P - s));
                // Surrogate halves are refused because UTF-8 cannot encode them; a character
                // beyond the basic plane is given as one code, the way QuotedText writes it.
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("bad character code");
                AppendCodePoint(out, char32_t(cp));
            } else if (P < T.size() && T[P] == '+') {
                ++P;
                Skip();
                if (P >= T.size() || (T[P] != '\'' && T[P] != '#')) return Fail("string expected after '+'");
            } else {
                break;
            }
        }
        v = TStreamValue::String(std::move(out));
        return true;
    }
    static void AppendCodePoint(std::string& out, char32_t cp) {
        // Encodes one code point as one to four UTF-8 bytes, six bits in each byte after the
        // first. #8364 is 0x20AC and gives E2 82 AC.
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)),
                out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        }
    }

    bool SetValue(TStreamValue& v) {
        ++P;
        v.Kind = VT::vaSet;
        while (!PeekChar(']')) {
            const std::string w = Word();
            if (w.empty()) return Fail("set element expected");
            v.Idents.push_back(w);
            // The comma is optional, so [a b] and [a, b,] read the same as [a, b]. Repeated names
            // are kept.
            if (PeekChar(',')) ++P;
        }
        ++P;
        return true;
    }

    bool BinaryValue(TStreamValue& v) {
        ++P;
        v.Kind = VT::vaBinary;
        // Holds the first digit of a pair, or -1 when none is waiting. For 4A it becomes 4, then 4
        // << 4 | 10 gives 0x4A. White space may fall between any two digits, even within a pair.
        int high = -1;
        while (true) {
            Skip();
            if (P >= T.size()) return Fail("'}' expected");
            const char c = T[P++];
            if (c == '}') break;
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                      : -1;
            if (d < 0) return Fail("hex digit expected");
            if (high < 0) {
                high = d;
            } else {
                v.Binary.push_back(uint8_t(high << 4 | d));
                high = -1;
            }
        }
        // A digit still waiting at the closing brace means half a byte, which is an error.
        return high < 0 || Fail("odd number of hex digits");
    }

    bool Collection(TStreamValue& v, int depth) {
        ++P;
        v.Kind = VT::vaCollection;
        while (!PeekChar('>')) {
            // This check also stops the loop at the end of the text, where Word returns an empty
            // string.
            if (!IsKeyword(Word(), "item")) return Fail("'item' expected");
            TCollectionItem item;
            if (PeekChar('[')) {
                ++P;
                item.HasIndex = true;
                if (!Integer(item.Index) || !Expect(']')) return false;
            }
            while (true) {
                Skip();
                if (P >= T.size()) return Fail("'end' expected");
                if (PeekWordIs("end")) {
                    Word();
                    break;
                }
                TStreamProperty p;
                // One level deeper than the collection, so collections nested through item
                // properties reach the depth limit like nested lists do.
                if (!Property(p, depth + 1)) return false;
                item.Properties.push_back(std::move(p));
            }
            v.Items.push_back(std::move(item));
        }
        ++P;
        return true;
    }

    const std::string& T;
    size_t P = 0, Line = 1;
};

} // namespace

bool ParseComponentText(const std::string& text, TStreamObject& root, std::string* error) {
    root = TStreamObject();
    // The parser holds a reference to text, which is fine here because both live until the call
    // returns. As in ReadComponentStream, a failure leaves root empty, not half filled.
    TTextParser p(text);
    if (!p.Root(root)) {
        if (error) *error = p.Error;
        root = TStreamObject();
        return false;
    }
    return true;
}

} // namespace win
