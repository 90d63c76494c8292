// Outgoing interfaces: a connection point that keeps the last connected sink, and its container.
#pragma once

#include "platform/com/Variant.h"

#include <vector>

namespace com {

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    virtual HRESULT EnumConnections(void** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT EnumConnectionPoints(void** points) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// Lives inside its owner and shares the owner's reference count. A sink is asked for the event
// interface's DIID (falling back to IDispatch) and kept; a later Advise replaces it.
class TConnectionPoint final : public IConnectionPoint {
public:
    TConnectionPoint(IConnectionPointContainer& owner, const IID& eventIID);
    ~TConnectionPoint();

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;
    HRESULT EnumConnections(void** connections) override;

    bool HasSink() const { return FSink != nullptr; }
    // Fires an event; args in declared order (references point at the firing code's variables).
    // The sink's answer is given back but hosts' failures are not examined by the callers.
    HRESULT Fire(DISPID id, std::vector<VARIANT> args);
    // Drops the sink (shut-down).
    void Disconnect();

private:
    IConnectionPointContainer& FOwner;
    IID FEventIID;
    IDispatch* FSink = nullptr;
    uint32_t FCookie = 0;
};

// The base of a host's event sink: an IDispatch that answers for the event interface and takes the
// events in Invoke (arguments last-first, references to the firing code's variables).
class TEventSink : public IDispatch, public TComObject {
public:
    explicit TEventSink(const IID& eventIID) : FEventIID(eventIID) {}

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override { return DoRelease(); }
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** info) override;
    HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, uint32_t count, LCID lcid, DISPID* ids) override;

private:
    IID FEventIID;
};

} // namespace com
