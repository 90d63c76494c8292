// Automation values: length-prefixed UTF-16 strings, variants, argument lists and IDispatch.
#pragma once

#include "platform/com/Com.h"

#include <string>
#include <string_view>

namespace com {

// A BSTR points at UTF-16 text that ends in a zero and is preceded by its length in bytes (32 bits).
// A null BSTR is the empty string. Texts cross into the system as UTF-8.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
BSTR BstrFromUtf8(std::string_view text);
std::string BstrToUtf8(BSTR text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IDispatch;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        int16_t iVal;
        int32_t lVal;
        double dblVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        VARIANT_BOOL boolVal;
        IUnknown* punkVal;
        HRESULT scode;
        int16_t* piVal;
        int32_t* plVal;
        double* pdblVal;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        VARIANT_BOOL* pboolVal;
        IUnknown** ppunkVal;
        void* byref;
    };
    VARIANT() : dblVal(0) {}
};

void VariantInit(VARIANT* value);
// Frees what the variant owns (its string, its interface reference) and leaves it empty.
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Converts a by-value I2, I4, R8, BOOL or BSTR (or a reference to one) into type: numbers round
// halves to even, text is read with "." and must be a whole number for I2/I4; DISP_E_OVERFLOW when the
// value does not fit, DISP_E_TYPEMISMATCH when it cannot be read.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, VARTYPE type);

// Builders for by-value variants (the string one owns a new BSTR).
VARIANT VarI2(int16_t value);
VARIANT VarI4(int32_t value);
VARIANT VarR8(double value);
VARIANT VarBool(bool value);
VARIANT VarStr(std::string_view value);
VARIANT VarRef(VARTYPE type, void* target);

constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Arguments stand last-first in rgvarg; named arguments (only DISPID_PROPERTYPUT) come first.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    uint16_t wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = S_OK;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace com
