// Dispatch by identifier and by name over a table of an interface's members.
#pragma once

#include "platform/com/Variant.h"

#include <functional>
#include <string_view>
#include <vector>

namespace com {

enum TMemberKind : uint8_t { mkMethod, mkGet, mkPut, mkPutRef };
enum TParamDir : uint8_t { pdIn, pdOut, pdInOut, pdRetval };

struct TParam {
    VARTYPE Type = VT_I4; // with VT_BYREF for a reference
    TParamDir Dir = pdIn;
};

struct TMember {
    std::string_view Name;
    DISPID Id = 0;
    TMemberKind Kind = mkMethod;
    std::vector<TParam> Params; // in declared order; a retval is always last
    bool Hidden = false;
    bool RequestEdit = false;
};

// Called with the arguments in declared order, each of its declared type (a reference points at the
// caller's variable), and the retval to fill (VT_EMPTY when the member has none).
using TMemberCall = std::function<HRESULT(const TMember& member, VARIANT* args, VARIANT* retval)>;

class TDispatchTable {
public:
    explicit TDispatchTable(std::vector<TMember> members) : FMembers(std::move(members)) {}

    const std::vector<TMember>& Members() const { return FMembers; }
    // The entry for a dispatch identifier and kind, or null.
    const TMember* Find(DISPID id, TMemberKind kind) const;

    // Names match without regard to case; unknown names give DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    // Only the member name is resolved (named arguments are not offered).
    HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) const;
    // Checks the count and types of the arguments, coerces by-value ones, calls the member and puts its
    // retval into result. A member's failure comes back as DISP_E_EXCEPTION with its code and the
    // thread's error information in excepInfo.
    HRESULT Invoke(DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                   uint32_t* argErr, const TMemberCall& call) const;

private:
    const TMember* Select(DISPID id, uint16_t flags) const;

    std::vector<TMember> FMembers;
};

} // namespace com
