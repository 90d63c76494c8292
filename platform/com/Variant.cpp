// Automation values: length-prefixed UTF-16 strings, variants, argument lists and IDispatch.
#include "platform/com/Variant.h"

#include "platform/rtl/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace com {

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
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

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<uint32_t*>(text) - 1);
}

uint32_t SysStringLen(BSTR text) {
    return text ? reinterpret_cast<uint32_t*>(text)[-1] / sizeof(OLECHAR) : 0;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            n = 2, cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            n = 3, cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            n = 4, cp = c & 0x07;
        }
        bool ok = n == 1 ? c < 0x80 : i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 0x2)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD, n = ok ? n : 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string BstrToUtf8(BSTR text) {
    return Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

void VariantInit(VARIANT* value) {
    value->vt = VT_EMPTY;
    value->dblVal = 0;
}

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
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(r);
    return S_OK;
}

} // namespace

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, VARTYPE type) {
    if (!target || !source) return E_INVALIDARG;
    if (source->vt == type) return target == source ? S_OK : VariantCopy(target, source);
    VARIANT v;
    if (!Deref(*source, v)) return DISP_E_BADVARTYPE;
    VARIANT out;
    out.vt = type;
    if (v.vt == type) {
        VariantCopy(&out, &v);
    } else if (type == VT_BSTR) {
        double real = 0;
        if (v.vt == VT_BOOL)
            out.bstrVal = BstrFromUtf8(v.boolVal ? "True" : "False");
        else if (SUCCEEDED(ToReal(v, real)))
            out.bstrVal = BstrFromUtf8(vcl::FloatToStr(real));
        else
            return DISP_E_TYPEMISMATCH;
    } else {
        double real = 0;
        if (const HRESULT hr = ToReal(v, real); FAILED(hr)) {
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

VARIANT VarRef(VARTYPE type, void* target) {
    VARIANT v;
    v.vt = static_cast<VARTYPE>(type | VT_BYREF);
    v.byref = target;
    return v;
}

} // namespace com
