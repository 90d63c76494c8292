// The MorvisXM in-process server: its class factory, the live-object count and its registration.
#include "activex/MorvisXMServer.h"

#include "activex/MorvisImplM.h"
#include "core/MorvisXM_TLB.h"
#include "platform/com/Registration.h"

namespace activex {

namespace {

using namespace com;
namespace tlb = MorvisXM_TLB;

// What the framework adds to the control's own MiscStatus 0x12000.
constexpr int32_t MiscStatus = 0x12000 | 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;
constexpr const char* ClassDescription = "MorvisFormXM Control";
// The standard marshaller of automation interfaces.
constexpr const char* AutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// Hands out the control's class object. It keeps no state of its own, so one static instance
// serves all requests.
class TFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            // No AddRef before returning, since the count is fixed.
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives as long as the library; references only count for the host's bookkeeping.
    uint32_t AddRef() override { return 2; }
    // The constant is never 0, so a host that releases more or less often does not end the static
    // object's life.
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The control cannot become part of another object, so a request with an outer unknown is
        // refused before anything is made.
        if (outer) return CLASS_E_NOAGGREGATION;
        // Controls are made on the COM thread alone, in line with the Apartment threading model
        // that registration writes.
        if (!OnComThread()) return RPC_E_WRONG_THREAD;
        return CreateMorvisFormXM(iid, object);
    }
    // Non-zero takes a lock and zero gives one back, so a host has to pair its calls.
    HRESULT LockServer(int32_t lock) override {
        LockServerCount(lock != 0);
        return S_OK;
    }
};

TFactory& Factory() {
    static TFactory factory; // made once, when the library is first asked
    return factory;
}

// Keeps the final slash: "/opt/m/x.so" gives "/opt/m/". Without a slash, npos + 1 wraps to 0 and
// the result is empty.
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1);
}

} // namespace

std::vector<TRegEntry> RegistryEntries(const std::string& path) {
    const std::string clsid = "CLSID\\" + std::string(tlb::CLASS_MorvisFormXM);
    const std::string libid(tlb::LIBID_MorvisXM);
    const std::string version =
        std::to_string(tlb::MorvisXMMajorVersion) + "." + std::to_string(tlb::MorvisXMMinorVersion);
    const std::string typeLib = "TypeLib\\" + libid + "\\" + version;
    // Numbers are stored as decimal text: the status bits combine to 0x32191 and are written as
    // "205201". Control and Verb are key-only entries, so their KeyOnly flag is set and their
    // value is not written.
    std::vector<TRegEntry> entries = {
        {clsid, "", ClassDescription},
        {clsid + "\\InprocServer32", "", path},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\ProgID", "", std::string(tlb::ProgID_MorvisFormXM)},
        {clsid + "\\TypeLib", "", libid},
        {clsid + "\\Version", "", version},
        {clsid + "\\Control", "", "", true},
        {clsid + "\\MiscStatus", "", "0"},
        {clsid + "\\MiscStatus\\1", "", std::to_string(MiscStatus)},
        {clsid + "\\ToolboxBitmap32", "", path + ",1"},
        {clsid + "\\Verb", "", "", true},
        {clsid + "\\Verb\\0", "", "Properties,0,2"},
        {std::string(tlb::ProgID_MorvisFormXM), "", ClassDescription},
        {std::string(tlb::ProgID_MorvisFormXM) + "\\Clsid", "", std::string(tlb::CLASS_MorvisFormXM)},
        {typeLib, "", "Morvane Cutvane OCX"},
        {typeLib + "\\0\\win32", "", path},
        {typeLib + "\\FLAGS", "", "2"},
        {typeLib + "\\HELPDIR", "", FolderOf(path)},
    };
    const std::pair<std::string_view, const char*> interfaces[] = {
        {tlb::IID_IMorvisFormXM, "IMorvisFormXM"}, {tlb::DIID_IMorvisFormXMEvents, "IMorvisFormXMEvents"}};
    // Both interfaces get the same five entries, which name the standard proxy and point back to
    // this type library.
    for (const auto& [iid, name] : interfaces) {
        const std::string key = "Interface\\" + std::string(iid);
        entries.push_back({key, "", name});
        entries.push_back({key + "\\ProxyStubClsid", "", AutomationProxy});
        entries.push_back({key + "\\ProxyStubClsid32", "", AutomationProxy});
        entries.push_back({key + "\\TypeLib", "", libid});
        entries.push_back({key + "\\TypeLib", "Version", version});
    }
    return entries;
}

// Each key that RegistryEntries writes must lie under one of these roots, or it outlives
// unregistration. The type library root leaves out the version, so other registered versions go
// too.
std::vector<std::string> RegistryRoots() {
    return {"CLSID\\" + std::string(tlb::CLASS_MorvisFormXM), std::string(tlb::ProgID_MorvisFormXM),
            "TypeLib\\" + std::string(tlb::LIBID_MorvisXM),
            "Interface\\" + std::string(tlb::IID_IMorvisFormXM),
            "Interface\\" + std::string(tlb::DIID_IMorvisFormXMEvents)};
}

HRESULT RegisterServer(const std::string& serverPath) {
    // The path is stored for hosts to load later, so it must be absolute. An empty path, which
    // OwnPath returns on failure, is refused before the first write.
    if (serverPath.empty() || serverPath.front() != '/') return E_FAIL;
    for (const TRegEntry& e : RegistryEntries(serverPath)) {
        const bool ok = e.KeyOnly ? ClassesRootCreateKey(e.Key) : ClassesRootWrite(e.Key, e.Name, e.Value);
        if (!ok) return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterServer() {
    bool ok = true;
    // The delete stands before && so that it still runs for the remaining keys after one has
    // failed.
    for (const std::string& key : RegistryRoots())
        ok = ClassesRootDeleteTree(key) && ok;
    // These parents are shared with other servers and go only when empty; the outcome does not
    // affect the result.
    for (const char* shared : {"CLSID", "Interface", "TypeLib"})
        ClassesRootDeleteIfEmpty(shared);
    return ok ? S_OK : E_FAIL;
}

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The control's class is the only one served; for another one the caller gets a null pointer
    // with the error.
    if (clsid != MakeGUID(tlb::CLASS_MorvisFormXM)) return CLASS_E_CLASSNOTAVAILABLE;
    return Factory().QueryInterface(iid, object);
}

// S_FALSE keeps the library loaded while a control lives or a lock is held. A reference to the
// factory alone does not count.
HRESULT CanUnloadNow() {
    return LiveControls() > 0 || ServerLocks() > 0 ? S_FALSE : S_OK;
}

} // namespace activex
