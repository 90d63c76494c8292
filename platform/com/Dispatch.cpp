// Dispatch by identifier and by name over a table of an interface's members.
#include "platform/com/Dispatch.h"

#include <cctype>

namespace com {

namespace {

// Compares ASCII letters without case. A character above 0x7F is a mismatch, which also keeps
// tolower within the range it accepts.
bool SameName(std::string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (b[i] > 0x7F) return false;
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<int>(b[i])))
            return false;
    }
    return true;
}

// The retval is not passed by the caller: three parameters ending in a pdRetval leave two to
// supply.
size_t CallerArgs(const TMember& m) {
    size_t n = m.Params.size();
    if (n > 0 && m.Params.back().Dir == pdRetval) --n;
    return n;
}

} // namespace

// The kind is part of the key because a property's getter and setter can share one identifier.
const TMember* TDispatchTable::Find(DISPID id, TMemberKind kind) const {
    for (const TMember& m : FMembers)
        if (m.Id == id && m.Kind == kind) return &m;
    return nullptr;
}

HRESULT TDispatchTable::GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) const {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Filled first, so that the exits below leave no entry undefined.
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    const std::u16string_view name(names[0]);
    for (const TMember& m : FMembers)
        if (SameName(m.Name, name)) {
            ids[0] = m.Id;
            // Further names would be named arguments: with count 3, ids[0] is resolved, the other
            // two stay unknown and the call reports failure.
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    return DISP_E_UNKNOWNNAME;
}

// Puts are tried first, and either put flavour falls back on the other. A method wins over a
// getter when both flags are given, and a call flagged only as a method can still reach a getter.
const TMember* TDispatchTable::Select(DISPID id, uint16_t flags) const {
    if (flags & DISPATCH_PROPERTYPUTREF)
        if (const TMember* m = Find(id, mkPutRef)) return m;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (const TMember* m = Find(id, mkPut)) return m;
        return Find(id, mkPutRef);
    }
    if (flags & DISPATCH_METHOD)
        if (const TMember* m = Find(id, mkMethod)) return m;
    if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) return Find(id, mkGet);
    return nullptr;
}

HRESULT TDispatchTable::Invoke(DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, uint32_t* argErr, const TMemberCall& call) const {
    if (!params) return E_INVALIDARG;
    const TMember* m = Select(id, flags);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    const bool isPut = m->Kind == mkPut || m->Kind == mkPutRef;
    if (isPut) {
        // A put must mark its new value as the single named argument DISPID_PROPERTYPUT; that
        // value still counts in cArgs.
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    const size_t n = CallerArgs(*m);
    if (params->cArgs != n || (n > 0 && !params->rgvarg)) return DISP_E_BADPARAMCOUNT;

    std::vector<VARIANT> args(n);
    auto release = [&] {
        for (VARIANT& a : args)
            VariantClear(&a);
    };
    for (size_t i = 0; i < n; ++i) {
        // The caller's array is last-first: with n = 3, declared argument 0 is rgvarg[2].
        const VARIANT& given = params->rgvarg[n - 1 - i];
        const VARTYPE want = m->Params[i].Type;
        HRESULT hr = S_OK;
        if (want & VT_BYREF) {
            // References need the exact type, because the member works on the caller's variable
            // itself and there is no converted copy.
            if (given.vt != want || !given.byref)
                hr = DISP_E_TYPEMISMATCH;
            else
                args[i] = given;
        } else {
            hr = VariantChangeType(&args[i], &given, want);
        }
        if (FAILED(hr)) {
            // Reported as a position in the caller's array, so a bad first argument of three gives
            // 2.
            if (argErr) *argErr = static_cast<uint32_t>(n - 1 - i);
            for (size_t k = 0; k < i; ++k)
                if (!(args[k].vt & VT_BYREF)) VariantClear(&args[k]);
            return hr;
        }
    }

    VARIANT retval;
    // The declared type is set beforehand so that the member can see what it has to fill.
    if (n < m->Params.size()) retval.vt = m->Params.back().Type;
    // Without this, a member that fails without setting a text would be reported with one left
    // from an earlier failure.
    ClearErrorInfo();
    const HRESULT hr = call(*m, args.data(), &retval);
    // References are blanked before the release, so that clearing the arguments cannot touch the
    // caller's variables.
    for (VARIANT& a : args)
        if (a.vt & VT_BYREF) a.vt = VT_EMPTY;
    release();
    if (FAILED(hr)) {
        VariantClear(&retval);
        if (excepInfo) {
            std::string source, description;
            // If the member set nothing, both strings stay empty and scode alone tells the
            // failure.
            GetErrorInfo(source, description);
            *excepInfo = EXCEPINFO{};
            excepInfo->bstrSource = BstrFromUtf8(source);
            excepInfo->bstrDescription = BstrFromUtf8(description);
            excepInfo->scode = hr;
        }
        return DISP_E_EXCEPTION;
    }
    if (result) {
        // Frees what result held, so the caller must pass an initialised VARIANT. It then takes
        // over retval's contents, which is why retval is cleared only in the other branch.
        VariantClear(result);
        *result = retval;
    } else {
        VariantClear(&retval);
    }
    return S_OK;
}

} // namespace com
