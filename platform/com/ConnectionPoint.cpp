// Outgoing interfaces: a connection point that keeps the last connected sink, and its container.
#include "platform/com/ConnectionPoint.h"

namespace com {

// The owner is held without AddRef: since the point shares the owner's count, a counted reference
// would be the owner holding itself and would keep it from being deleted.
TConnectionPoint::TConnectionPoint(IConnectionPointContainer& owner, const IID& eventIID)
    : FOwner(owner), FEventIID(eventIID) {}

TConnectionPoint::~TConnectionPoint() {
    Disconnect();
}

HRESULT TConnectionPoint::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        // Counts on the owner, so a pointer to the point keeps the whole owner alive.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t TConnectionPoint::AddRef() {
    return FOwner.AddRef();
}

uint32_t TConnectionPoint::Release() {
    return FOwner.Release();
}

HRESULT TConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = FEventIID;
    return S_OK;
}

HRESULT TConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = &FOwner;
    FOwner.AddRef();
    return S_OK;
}

HRESULT TConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    void* found = nullptr;
    // The reference that QueryInterface hands out becomes the one FSink holds, hence no AddRef
    // below. For either identity the sink must return its IDispatch pointer, since the result is
    // cast from void*.
    if (FAILED(sink->QueryInterface(FEventIID, &found)) || !found)
        if (FAILED(sink->QueryInterface(IID_IDispatch, &found)) || !found) return CONNECT_E_CANNOTCONNECT;
    // Dropped only now, so a refused sink leaves the old connection in place, and connecting the
    // same sink again cannot release its last reference.
    Disconnect();
    FSink = static_cast<IDispatch*>(found);
    *cookie = ++FCookie;
    return S_OK;
}

HRESULT TConnectionPoint::Unadvise(uint32_t cookie) {
    // Each Advise raises the cookie, so after a second one cookie 1 is refused and 2 is accepted.
    if (!FSink || cookie != FCookie) return CONNECT_E_NOCONNECTION;
    Disconnect();
    return S_OK;
}

HRESULT TConnectionPoint::EnumConnections(void** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

HRESULT TConnectionPoint::Fire(DISPID id, std::vector<VARIANT> args) {
    if (!FSink) return S_FALSE;
    // Dispatch arguments travel last-first: a, b, c becomes c, b, a.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<uint32_t>(reversed.size());
    IDispatch* sink = FSink;
    sink->AddRef(); // the host may disconnect from inside its handler
    const HRESULT hr = sink->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
    return hr;
}

void TConnectionPoint::Disconnect() {
    // The member is emptied before Release, so a sink that calls back from its release finds no
    // connection, and a second Disconnect does nothing.
    if (IDispatch* sink = FSink) {
        FSink = nullptr;
        sink->Release();
    }
}

HRESULT TEventSink::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    // The event interface is answered with the IDispatch pointer, which is what Advise casts the
    // result to.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == FEventIID) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TEventSink::GetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TEventSink::GetTypeInfo(uint32_t, LCID, void** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// Events reach Invoke by number, so no names are resolved here.
HRESULT TEventSink::GetIDsOfNames(const IID&, OLECHAR**, uint32_t, LCID, DISPID*) {
    return E_NOTIMPL;
}

} // namespace com
