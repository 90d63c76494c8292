// Automation values: length-prefixed UTF-16 strings, variants, argument lists and IDispatch.
#include "platform/com/Variant.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/TextFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace com {

// One block holds a 32-bit byte count, the text and a closing zero, and the pointer returned is to
// the text, 4 bytes in. "ab" takes 4 + 6 bytes and has 4 in its prefix. With a null text the
// characters are zeroed, ready to be filled in by the caller.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // The prefix counts bytes in 32 bits, so the length is bounded before it is doubled.
    if (length > (std::numeric_limits<uint32_t>::max() - 8) / sizeof(OLECHAR)) return nullptr;
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    block[0] = length * sizeof(OLECHAR);
    auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
    if (text)
        std::memcpy(chars, text, length * sizeof(OLECHAR));
    else
        std::memset(chars, 0, length * sizeof(OLECHAR));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<OLECHAR>::length(text)));
}

// The block that malloc gave starts one uint32_t before the text, so that is the address to free;
// a null BSTR owns nothing.
void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<uint32_t*>(text) - 1);
}

uint32_t SysStringLen(BSTR text) {
    return text ? reinterpret_cast<uint32_t*>(text)[-1] / sizeof(OLECHAR) : 0;
}

// The conversions are the text-file ones; UTF-16 is kept in the host's order there as little-endian
// bytes.
std::u16string Utf8ToUtf16(std::string_view text) {
    const std::string bytes = vcl::Utf8ToUtf16Le(text);
    std::u16string out(bytes.size() / 2, u'\0');
    // The casts to unsigned char stop sign extension: the bytes E4 00 must give 0x00E4, where a
    // signed char would give 0xFFE4.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return vcl::Utf16LeToUtf8(bytes);
}

// Empty text still allocates a block, so the result has to be freed like any other BSTR.
BSTR BstrFromUtf8(std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

// The length comes from the prefix, so zeros inside the text are kept; a null BSTR becomes the
// empty literal with length 0.
std::string BstrToUtf8(BSTR text) {
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

void VariantInit(VARIANT* value) {
    value->vt = VT_EMPTY;
    value->dblVal = 0;
}

// A by-reference variant has the VT_BYREF bit in vt and so falls to the default branch: what it
// points at belongs to someone else and is not freed.
HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_DISPATCH:
        if (value->pdispVal) value->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (value->punkVal) value->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    VariantClear(target);
    *target = *source;
    // The assignment above copied bare pointers. A string now gets its own duplicate and an
    // interface one more reference, so that both variants can be cleared; by-reference variants go
    // on sharing their pointer.
    switch (source->vt) {
    case VT_BSTR:
        target->bstrVal =
            source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
        break;
    case VT_DISPATCH:
        if (target->pdispVal) target->pdispVal->AddRef();
        break;
    case VT_UNKNOWN:
        if (target->punkVal) target->punkVal->AddRef();
        break;
    default:
        break;
    }
    return S_OK;
}

namespace {

// The plain value a by-value or by-reference variant holds.
bool Deref(const VARIANT& in, VARIANT& out) {
    // out only borrows a string or interface that in holds or points at, so it must not be
    // cleared. A reference to a type without a case below is refused.
    out = VARIANT{};
    if (!(in.vt & VT_BYREF)) {
        out = in;
        return true;
    }
    if (!in.byref) return false;
    out.vt = in.vt & ~VT_BYREF;
    switch (out.vt) {
    case VT_I2:
        out.iVal = *in.piVal;
        return true;
    case VT_I4:
        out.lVal = *in.plVal;
        return true;
    case VT_R8:
        out.dblVal = *in.pdblVal;
        return true;
    case VT_BOOL:
        out.boolVal = *in.pboolVal;
        return true;
    case VT_BSTR:
        out.bstrVal = *in.pbstrVal;
        return true;
    case VT_DISPATCH:
        out.pdispVal = *in.ppdispVal;
        return true;
    case VT_UNKNOWN:
        out.punkVal = *in.ppunkVal;
        return true;
    default:
        return false;
    }
}

HRESULT ToReal(const VARIANT& v, double& out) {
    switch (v.vt) {
    case VT_I2:
        out = v.iVal;
        return S_OK;
    case VT_I4:
        out = v.lVal;
        return S_OK;
    case VT_R8:
        out = v.dblVal;
        return S_OK;
    case VT_BOOL:
        // True is -1 in a VARIANT_BOOL, not 1, and keeps that value as a number.
        out = v.boolVal ? -1 : 0;
        return S_OK;
    case VT_EMPTY:
        out = 0;
        return S_OK;
    case VT_BSTR:
        return vcl::TryStrToFloat(BstrToUtf8(v.bstrVal), out) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToInteger(double real, double lo, double hi, int64_t& out) {
    if (!std::isfinite(real)) return DISP_E_OVERFLOW;
    const double r = std::nearbyint(real); // the default rounding: halves to even
    // The range is tested after rounding: for I2, 32767.4 becomes 32767 and fits, while 32767.5
    // becomes 32768 and overflows. The test also keeps the cast below within int64_t.
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(r);
    return S_OK;
}

} // namespace

// The result is built in out and target is replaced only at the end, so a failed conversion leaves
// target as it was, and source may be a reference to the value target holds.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, VARTYPE type) {
    if (!target || !source) return E_INVALIDARG;
    if (source->vt == type) return target == source ? S_OK : VariantCopy(target, source);
    VARIANT v;
    if (!Deref(*source, v)) return DISP_E_BADVARTYPE;
    VARIANT out;
    out.vt = type;
    if (v.vt == type) {
        // v is borrowed, so VariantCopy gives out a string or reference of its own to pass on to
        // target.
        VariantCopy(&out, &v);
    } else if (type == VT_BSTR) {
        double real = 0;
        // Booleans are handled before ToReal, which would turn true into the text "-1".
        if (v.vt == VT_BOOL)
            out.bstrVal = BstrFromUtf8(v.boolVal ? "True" : "False");
        else if (SUCCEEDED(ToReal(v, real)))
            out.bstrVal = BstrFromUtf8(vcl::FloatToStr(real));
        else
            return DISP_E_TYPEMISMATCH;
    } else {
        double real = 0;
        if (const HRESULT hr = ToReal(v, real); FAILED(hr)) {
            // ToReal has already taken numeric text, so "5" gives true; of other text only these
            // four spellings are accepted.
            if (type == VT_BOOL && v.vt == VT_BSTR) {
                const std::string text = BstrToUtf8(v.bstrVal);
                if (text == "True" || text == "true")
                    real = -1;
                else if (text == "False" || text == "false")
                    real = 0;
                else
                    return hr;
            } else {
                return hr;
            }
        }
        int64_t whole = 0;
        switch (type) {
        case VT_R8:
            out.dblVal = real;
            break;
        case VT_BOOL:
            out.boolVal = real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_I2:
            if (const HRESULT hr = ToInteger(real, -32768, 32767, whole); FAILED(hr)) return hr;
            out.iVal = static_cast<int16_t>(whole);
            break;
        case VT_I4:
            if (const HRESULT hr = ToInteger(real, -2147483648.0, 2147483647.0, whole); FAILED(hr)) return hr;
            out.lVal = static_cast<int32_t>(whole);
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    if (target != source) VariantClear(target);
    *target = out;
    return S_OK;
}

VARIANT VarI2(int16_t value) {
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

VARIANT VarI4(int32_t value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT VarR8(double value) {
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT VarBool(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT VarStr(std::string_view value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromUtf8(value);
    return v;
}

// The variant points at the caller's variable and owns nothing, so target must outlive it. For
// VT_R8, vt becomes 0x4005.
VARIANT VarRef(VARTYPE type, void* target) {
    VARIANT v;
    v.vt = static_cast<VARTYPE>(type | VT_BYREF);
    v.byref = target;
    return v;
}

} // namespace com
