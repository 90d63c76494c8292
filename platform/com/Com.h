// Component objects: identities, status codes, the base interfaces and per-thread error information.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace com {

using HRESULT = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;

constexpr HRESULT Code(uint32_t value) {
    return static_cast<HRESULT>(value);
}
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Code(0x80004001u);
constexpr HRESULT E_NOINTERFACE = Code(0x80004002u);
constexpr HRESULT E_POINTER = Code(0x80004003u);
constexpr HRESULT E_FAIL = Code(0x80004005u);
constexpr HRESULT E_UNEXPECTED = Code(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = Code(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = Code(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = Code(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Code(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = Code(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = Code(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = Code(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = Code(0x800401F9u);
constexpr HRESULT RPC_E_WRONG_THREAD = Code(0x8001010Eu);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = Code(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = Code(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = Code(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = Code(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = Code(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = Code(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = Code(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = Code(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = Code(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = Code(0x8002000Eu);
constexpr HRESULT CONNECT_E_NOCONNECTION = Code(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = Code(0x80040202u);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    std::array<uint8_t, 8> Data4{};
    friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals.
std::string GUIDToString(const GUID& guid);
// The braced form, any case; nothing for any other text.
std::optional<GUID> StringToGUID(std::string_view text);
// For identities written in the code; a malformed literal gives the null GUID.
GUID MakeGUID(std::string_view text);

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IHostedControl;

// The interfaces below have no virtual destructor, so their virtual functions stand in the table in
// declaration order after those of the interface they extend; objects die through Release.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Reference counting shared by the objects of this layer and of its servers. The object is deleted
// when the last reference goes; a server's live-object count follows every object (DllCanUnloadNow).
class TComObject {
public:
    TComObject();
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;
    virtual ~TComObject();

    uint32_t DoAddRef() { return ++FRefCount; }
    uint32_t DoRelease();

private:
    std::atomic<uint32_t> FRefCount{0};
};

// Objects alive (of any class built on TComObject) and server locks held, for DllCanUnloadNow.
int32_t LiveObjects();
void LockServerCount(bool lock);
int32_t ServerLocks();

// Error information of the calling thread: set by a member that fails, taken (and cleared) by the caller.
void SetErrorInfo(std::string_view source, std::string_view description);
void ClearErrorInfo();
// False when nothing was set since the last call.
bool GetErrorInfo(std::string& source, std::string& description);

// Objects of this layer live on the thread that first used it (the UI thread).
bool OnComThread();

} // namespace com
