// The MorvisXM server as a library: its entry points, its registration and its version note.
#include "activex/MorvisXMMembers.h"
#include "core/MorvisXM_TLB.h"
#include "platform/com/Registration.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/Registry.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace com;
namespace tlb = MorvisXM_TLB;

namespace {

// Looks up one export of the built library and casts it to the wanted function type. A failed
// lookup is recorded as a non-fatal failure, because gtest's fatal ASSERT macros cannot be used in
// a function that returns a value.
template <class F> F Entry(const char* name) {
    void* entry = nullptr;
    EXPECT_EQ(ServerEntryPoint(MORVISXM_SO, name, &entry), S_OK) << name;
    return reinterpret_cast<F>(entry);
}

// Every key and value below the user's classes as "key|name=value" lines.
void Walk(win::TRegistry& reg, const std::string& path, std::vector<std::string>& out) {
    // The path starts with a backslash, which substr(1) drops from the output lines. A key that
    // cannot be opened adds no line.
    if (!reg.OpenKeyReadOnly("\\Software\\Classes" + path)) return;
    out.push_back(path.substr(1));
    for (const std::string& v : reg.GetValueNames())
        out.push_back(path.substr(1) + "|" + v + "=" + reg.ReadString(v));
    for (const std::string& k : reg.GetKeyNames()) {
        Walk(reg, path + "\\" + k, out);
        // The recursion leaves the shared registry object on the child's key, so the parent is
        // opened again before the next sibling. The names being looped over were fetched once,
        // before the first descent.
        reg.OpenKeyReadOnly("\\Software\\Classes" + path);
    }
}

std::vector<std::string> Listing() {
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    std::vector<std::string> out;
    // A missing classes key counts as an empty listing, which is what the test expects after
    // unregistering.
    if (!reg.OpenKeyReadOnly("\\Software\\Classes")) return out;
    for (const std::string& k : reg.GetKeyNames()) {
        Walk(reg, "\\" + k, out);
        reg.OpenKeyReadOnly("\\Software\\Classes");
    }
    return out;
}

// Reads the fixture and fills in its placeholders. For a library at /b/lib/M.so, "$PATH" becomes
// "/b/lib/M.so" and "$DIR" becomes "/b/lib/", with the closing slash.
std::vector<std::string> Expected() {
    std::vector<std::string> out;
    std::ifstream in(cvtest::FixtureDir() / "registration.txt");
    const std::string path = fs::canonical(MORVISXM_SO).string();
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // Repeats until no placeholder is left in the line, so several in one line are all
        // replaced. The 5 is the length of "$PATH", as the 4 below is that of "$DIR".
        for (size_t at; (at = line.find("$PATH")) != std::string::npos;)
            line.replace(at, 5, path);
        for (size_t at; (at = line.find("$DIR")) != std::string::npos;)
            line.replace(at, 4, fs::path(path).parent_path().string() + "/");
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(MorvisXMServer, ClassObjectOnlyForItsClass) {
    const auto get = Entry<TDllGetClassObject>("DllGetClassObject");
    ASSERT_TRUE(get);
    // Starts as a non-null value, so the null check after the refused call proves that the server
    // cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(get(MakeGUID("{11111111-2222-3333-4444-555555555555}"), IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    const CLSID clsid = MakeGUID(tlb::CLASS_MorvisFormXM);
    EXPECT_EQ(get(clsid, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(get(clsid, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    void* second = nullptr;
    ASSERT_EQ(get(clsid, IID_IUnknown, &second), S_OK);
    EXPECT_EQ(second, object); // one factory, made once

    const auto canUnload = Entry<TDllCanUnloadNow>("DllCanUnloadNow");
    // S_OK is expected although the test still holds factory pointers: here only LockServer keeps
    // the library loaded.
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(1);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(canUnload(), S_OK);
    // The factory stands in as the outer object just to have a non-null pointer; a non-null outer
    // must be refused.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    factory->Release();
}

TEST(MorvisXMServer, RegistersExactlyItsKeysOnceAndUnregistersAll) {
    const auto reg = Entry<TDllRegisterServer>("DllRegisterServer");
    const auto unreg = Entry<TDllUnregisterServer>("DllUnregisterServer");
    ASSERT_EQ(reg(), S_OK);
    // The second registration must change nothing; a doubled or altered entry would show up in the
    // comparison below.
    ASSERT_EQ(reg(), S_OK);
    std::vector<std::string> got = Listing(), want = Expected();
    // Enumeration order need not match the fixture's, so both lists are sorted. Comparing whole
    // vectors still catches missing, extra and repeated lines.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("MorvisXM.MorvisFormXM", &clsid), S_OK);
    EXPECT_EQ(GUIDToString(clsid), tlb::CLASS_MorvisFormXM);
    ASSERT_EQ(unreg(), S_OK);
    // The whole classes tree must be empty, not just this server's keys, so the test relies on a
    // registry root that held nothing else.
    EXPECT_TRUE(Listing().empty());
    EXPECT_EQ(unreg(), S_OK);
}

TEST(MorvisXMServer, ReadOnlyRegistryFails) {
    const auto reg = Entry<TDllRegisterServer>("DllRegisterServer");
    // A root that cannot hold keys (a file where its folder should be; permissions do not stop the
    // superuser the tests may run as).
    const fs::path root = win::TRegistry::RootFolder(win::HKEY_CURRENT_USER);
    fs::remove_all(root);
    // The parent folder has to exist, or the stream below could not create the blocking file.
    fs::create_directories(root.parent_path());
    std::ofstream(root) << "not a folder";
    EXPECT_EQ(reg(), E_FAIL);
}

TEST(MorvisXMServer, VersionNoteReadAsData) {
    std::ifstream in(MORVISXM_SO, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The explicit length of 8 keeps the zero after the seven letters in the search text.
    const size_t owner = bytes.find(std::string("Morvane\0", 8) + "FileVersion=");
    ASSERT_NE(owner, std::string::npos);
    const std::string desc = bytes.substr(owner + 8, 60);
    // c_str() ends the text at the first zero, so only the first entry of the note is compared.
    EXPECT_EQ(std::string(desc.c_str()), "FileVersion=1.0.0.1");
    // The 23 characters include the closing zero, so a longer version number would not match. The
    // entries take 20, 23 and 15 bytes, 58 together, which fits the 60 bytes cut out above.
    EXPECT_NE(desc.find(std::string("ProductVersion=1.0.0.0\0", 23)), std::string::npos);
    EXPECT_NE(desc.find("OleSelfRegister"), std::string::npos);
}

TEST(MorvisXMServer, MemberTableOrderAndIdentifiers) {
    const auto& members = activex::MorvisFormXMTable().Members();
    ASSERT_EQ(members.size(), 105u);
    std::set<DISPID> ids;
    for (size_t i = 0; i < members.size(); ++i) {
        ids.insert(members[i].Id);
        if (members[i].Kind == mkPut) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(members[i - 1].Id, members[i].Id) << members[i].Name; // get before put
            EXPECT_EQ(members[i - 1].Kind, mkGet);
        }
    }
    EXPECT_EQ(ids.count(67), 0u);
    // Getter and setter share an identifier, so the set holds it once. Every number from 1 to 68
    // must be present except 67.
    for (DISPID id = 1; id <= 68; ++id)
        EXPECT_EQ(ids.count(id), id == 67 ? 0u : 1u) << id;
    // Slots after IUnknown's 3 and IDispatch's 4: a few fixed points of the table.
    const auto slot = [&](std::string_view name, TMemberKind kind) {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i].Name == name && members[i].Kind == kind) return int(i + 7);
        // No real slot is negative, so a name or kind that is not in the table fails the
        // comparison.
        return -1;
    };
    EXPECT_EQ(slot("Visible", mkGet), 7);
    EXPECT_EQ(slot("Caption", mkPut), 16);
    EXPECT_EQ(slot("Font", mkPutRef), 21);
    // The last of the 105 members has index 104, and 104 + 7 gives slot 111.
    EXPECT_EQ(slot("SetHandles", mkMethod), 111);
    EXPECT_TRUE(members[slot("IniFile", mkPut) - 7].RequestEdit);

    // The early-bound interface has its functions in the same slots (a virtual member pointer holds
    // one more than the slot's byte offset in the table).
    const auto vslot = [](auto member) {
        // Only the first word of the member pointer is copied. With 8-byte pointers, Invoke holds
        // 49, and (49 - 1) / 8 gives slot 6.
        uintptr_t raw = 0;
        std::memcpy(&raw, &member, sizeof raw);
        return int((raw - 1) / sizeof(void*));
    };
    using I = tlb::IMorvisFormXM;
    EXPECT_EQ(vslot(&I::QueryInterface), 0);
    EXPECT_EQ(vslot(&I::Invoke), 6);
    EXPECT_EQ(vslot(&I::get_Visible), slot("Visible", mkGet));
    EXPECT_EQ(vslot(&I::put_Caption), slot("Caption", mkPut));
    EXPECT_EQ(vslot(&I::putref_Font), slot("Font", mkPutRef));
    EXPECT_EQ(vslot(&I::Arc), slot("Arc", mkMethod));
    EXPECT_EQ(vslot(&I::GetPos), slot("GetPos", mkMethod));
    EXPECT_EQ(vslot(&I::put_OverrideVisible), slot("OverrideVisible", mkPut));
    EXPECT_EQ(vslot(&I::SetHandles), 111);
}
