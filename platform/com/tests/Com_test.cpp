// The COM layer: identities, strings and variants, dispatch by id and name, events, the classes root
// and which server libraries may be loaded.
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/Registry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace com;

// Lower-case digits are accepted and come back in upper case. The fourth group fills the first two
// bytes of Data4 and the last group the other six, hence 8A at index 0 and 0D at index 7.
TEST(ComGuid, TextRoundTripAndRejects) {
    const std::string text = "{A0E6DCB8-6EB5-4A10-8A96-0839D985860D}";
    const auto g = StringToGUID("{a0e6dcb8-6eb5-4a10-8a96-0839d985860d}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0xA0E6DCB8u);
    EXPECT_EQ(g->Data4[0], 0x8A);
    EXPECT_EQ(g->Data4[7], 0x0D);
    EXPECT_EQ(GUIDToString(*g), text);
    // Each text breaks one rule: empty, no braces, a digit short, a digit too many, a wrong
    // separator, a letter that is no hex digit, and round brackets.
    for (const char* bad :
         {"", "A0E6DCB8-6EB5-4A10-8A96-0839D985860D", "{A0E6DCB8-6EB5-4A10-8A96-0839D985860}",
          "{A0E6DCB8-6EB5-4A10-8A96-0839D985860DD}", "{A0E6DCB8+6EB5-4A10-8A96-0839D985860D}",
          "{G0E6DCB8-6EB5-4A10-8A96-0839D985860D}", "(A0E6DCB8-6EB5-4A10-8A96-0839D985860D)"})
        EXPECT_FALSE(StringToGUID(bad)) << bad;
}

TEST(ComValues, BstrAndCoercions) {
    BSTR s = BstrFromUtf8("Fräse \xF0\x9F\x94\xA7");
    EXPECT_EQ(SysStringLen(s), 8u); // the spanner is a surrogate pair
    // The prefix counts bytes without the closing zero: 8 units of 2 bytes are 16, not 18.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(s)[-1], 16u);
    EXPECT_EQ(BstrToUtf8(s), "Fräse \xF0\x9F\x94\xA7");
    SysFreeString(s);
    EXPECT_EQ(BstrToUtf8(nullptr), "");

    // Out is compared after a second conversion to R8, so one column of doubles can check all the
    // target types.
    struct Case {
        VARIANT In;
        VARTYPE To;
        HRESULT Hr;
        double Out;
    } cases[] = {
        {VarR8(2.5), VT_I4, S_OK, 2},
        {VarR8(3.5), VT_I2, S_OK, 4},
        {VarR8(40000), VT_I2, DISP_E_OVERFLOW, 0},
        {VarI4(7), VT_R8, S_OK, 7},
        {VarBool(true), VT_I4, S_OK, -1},
        {VarI2(3), VT_BOOL, S_OK, -1},
        {VarStr("1.25"), VT_R8, S_OK, 1.25},
        {VarStr("1,25"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {VarStr("12"), VT_I4, S_OK, 12},
    };
    // The loop runs by reference because the table owns its strings: VariantClear has to act on
    // the entry itself, not on a copy. After a failed conversion out is still empty, and clearing
    // it does nothing.
    for (Case& c : cases) {
        VARIANT out;
        EXPECT_EQ(VariantChangeType(&out, &c.In, c.To), c.Hr) << c.To;
        if (c.Hr == S_OK) {
            VARIANT real;
            ASSERT_EQ(VariantChangeType(&real, &out, VT_R8), S_OK);
            EXPECT_EQ(out.vt, c.To);
            EXPECT_DOUBLE_EQ(real.dblVal, c.Out);
        }
        VariantClear(&out);
        VariantClear(&c.In);
    }
    VARIANT text;
    // The nearest double to 0.1 is not exactly 0.1, so this checks that the text is the short form
    // without the stray digits.
    VARIANT real = VarR8(0.1);
    ASSERT_EQ(VariantChangeType(&text, &real, VT_BSTR), S_OK);
    EXPECT_EQ(BstrToUtf8(text.bstrVal), "0.1");
    VariantClear(&text);
}

namespace {

// A small table: a method with a by-value I4, R8 and BSTR and a by-reference R8, a property, a member
// that fails.
const TDispatchTable& Table() {
    // Feed stands twice under id 11, and only the kind tells the getter from the setter. The
    // getter's value is declared as a pdRetval parameter, not as an argument the caller passes.
    static const TDispatchTable table({
        {"Move", 10, mkMethod, {{VT_I4}, {VT_R8}, {VT_BSTR}, {VT_R8 | VT_BYREF, pdInOut}}},
        {"Feed", 11, mkGet, {{VT_R8, pdRetval}}},
        {"Feed", 11, mkPut, {{VT_R8}}},
        {"Fail", 12, mkMethod, {}, true},
    });
    return table;
}

// Plays the object behind the table. Feed lives on between calls, so a value that was put can be
// read back.
struct TCalls {
    double Feed = 0;
    std::string Log;
    // Here args stand in the order of the table, first argument first, and already have the
    // declared types; the fourth argument of id 10 is a reference, so adding 1 changes the
    // caller's variable.
    HRESULT Call(const TMember& m, VARIANT* args, VARIANT* retval) {
        if (m.Id == 10) {
            Log = std::to_string(args[0].lVal) + " " + std::to_string(args[1].dblVal) + " " +
                  BstrToUtf8(args[2].bstrVal);
            *args[3].pdblVal += 1;
        } else if (m.Id == 11 && m.Kind == mkGet) {
            retval->dblVal = Feed;
        } else if (m.Id == 11) {
            Feed = args[0].dblVal;
        } else {
            // The text set here and the E_FAIL returned are what the caller later finds in
            // EXCEPINFO.
            SetErrorInfo("Test", "No machine");
            return E_FAIL;
        }
        return S_OK;
    }
};

// Takes over the variants in lastFirst and clears them after the call, so a test can write VarStr
// inline. Clearing a VarRef leaves the variable it points at alone, which is why results can be
// checked afterwards.
HRESULT Call(TCalls& calls, DISPID id, uint16_t flags, std::vector<VARIANT> lastFirst,
             VARIANT* result = nullptr, EXCEPINFO* info = nullptr, uint32_t* argErr = nullptr) {
    DISPPARAMS p;
    DISPID named = DISPID_PROPERTYPUT;
    p.rgvarg = lastFirst.data();
    p.cArgs = static_cast<uint32_t>(lastFirst.size());
    // A property put must name its value argument DISPID_PROPERTYPUT. The array is just the local
    // variable named, which lives until Invoke has returned.
    if (flags & DISPATCH_PROPERTYPUT) p.rgdispidNamedArgs = &named, p.cNamedArgs = 1;
    const HRESULT hr =
        Table().Invoke(id, flags, &p, result, info, argErr,
                       [&](const TMember& m, VARIANT* a, VARIANT* r) { return calls.Call(m, a, r); });
    for (VARIANT& v : lastFirst)
        VariantClear(&v);
    return hr;
}

} // namespace

TEST(ComDispatch, NamesAndArgumentsLastFirst) {
    // Names are passed as non-const OLECHAR pointers, so they come from strings that can be
    // written to. Case is ignored, but the whole name has to match: "Moves" is not taken for
    // "Move".
    std::u16string name = u"mOVE";
    OLECHAR* names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(Table().GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, 10);
    std::u16string unknown = u"Moves";
    names[0] = unknown.data();
    EXPECT_EQ(Table().GetIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
    // The id found before, 10, must not survive the failed lookup.
    EXPECT_EQ(id, DISPID_UNKNOWN);

    TCalls calls;
    double counter = 5;
    // Arguments stand last-first; the I4 comes as a real and is coerced.
    EXPECT_EQ(Call(calls, 10, DISPATCH_METHOD, {VarRef(VT_R8, &counter), VarStr("ab"), VarR8(1.5), VarR8(3)}),
              S_OK);
    // The log shows the arguments back in declared order: 3 from the real that was coerced, 1.5
    // with the six decimals of std::to_string, then the text.
    EXPECT_EQ(calls.Log, "3 1.500000 ab");
    EXPECT_EQ(counter, 6);

    // The setter is declared as R8, so the I4 80 arrives as a real.
    EXPECT_EQ(Call(calls, 11, DISPATCH_PROPERTYPUT, {VarI4(80)}), S_OK);
    VARIANT result;
    // Get and method flags may come together for one call; the getter is still found, and result
    // takes the declared type.
    EXPECT_EQ(Call(calls, 11, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 80);
}

// argErr counts in rgvarg, where the last argument has index 0, not in the order of the
// declaration.
TEST(ComDispatch, ErrorsOfCountTypeAndMember) {
    TCalls calls;
    double counter = 0;
    int32_t wrongRef = 0;
    uint32_t argErr = 99;
    EXPECT_EQ(Call(calls, 10, DISPATCH_METHOD, {VarStr("x"), VarR8(1), VarI4(1)}), DISP_E_BADPARAMCOUNT);
    // A reference is not coerced: the method would write a double through a pointer to a 32-bit
    // integer. It is the last argument, so argErr is 0.
    EXPECT_EQ(Call(calls, 10, DISPATCH_METHOD, {VarRef(VT_I4, &wrongRef), VarStr("x"), VarR8(1), VarI4(1)},
                   nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // "one" cannot be read as a number. It is the second of four arguments, so its index from the
    // end is 4 - 2 = 2.
    EXPECT_EQ(Call(calls, 10, DISPATCH_METHOD,
                   {VarRef(VT_R8, &counter), VarStr("x"), VarStr("one"), VarI4(1)}, nullptr, nullptr,
                   &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 2u);
    EXPECT_EQ(Call(calls, 99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    // Id 12 exists, but only as a method, so a put on it finds no member.
    EXPECT_EQ(Call(calls, 12, DISPATCH_PROPERTYPUT, {VarI4(1)}), DISP_E_MEMBERNOTFOUND);

    EXCEPINFO info;
    // The member's own failure code travels in scode, while Invoke itself answers
    // DISP_E_EXCEPTION. The two strings belong to the caller, who frees them below.
    EXPECT_EQ(Call(calls, 12, DISPATCH_METHOD, {}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_EQ(BstrToUtf8(info.bstrDescription), "No machine");
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
}

namespace {

// A sink that logs what it gets and answers a by-reference R8 with 42.
class TSink final : public TEventSink {
public:
    TSink() : TEventSink(IID_IDispatch) {}
    std::string Log;
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        Log += std::to_string(id) + ":" + std::to_string(p->cArgs) + ";";
        // Only the two-argument event carries a reference; the count is tested first because Fire
        // can also send an event without arguments.
        if (p->cArgs == 2) *p->rgvarg[0].pdblVal = 42; // the last argument stands first
        return S_OK;
    }
};

// Gives Point an owner that counts references; the lookups a real container would answer return
// E_NOTIMPL, since the test reaches Point directly.
class TContainer final : public IConnectionPointContainer, public TComObject {
public:
    TConnectionPoint Point{*this, MakeGUID("{FEB8D487-8F75-4EAC-BEA8-405FEE1CC2AC}")};
    HRESULT QueryInterface(const IID&, void**) override { return E_NOTIMPL; }
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override { return DoRelease(); }
    HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(const IID&, IConnectionPoint**) override { return E_NOTIMPL; }
};

} // namespace

TEST(ComEvents, LastSinkGetsEventsArgumentsLastFirst) {
    auto* container = new TContainer;
    container->AddRef();
    auto* first = new TSink;
    auto* second = new TSink;
    // The test keeps a reference of its own to each sink, so both logs can still be read after the
    // connection point has let go of them.
    first->AddRef();
    second->AddRef();
    uint32_t cookie1 = 0, cookie2 = 0;
    ASSERT_EQ(container->Point.Advise(first, &cookie1), S_OK);
    ASSERT_EQ(container->Point.Advise(second, &cookie2), S_OK);
    double answer = 0;
    // Fire takes the arguments first to last, and the sink receives them reversed, so the
    // reference ends up in rgvarg[0] and answer becomes 42.
    container->Point.Fire(13, {VarI4(1), VarRef(VT_R8, &answer)});
    EXPECT_EQ(first->Log, "");
    EXPECT_EQ(second->Log, "13:2;");
    EXPECT_EQ(answer, 42);
    // The second Advise replaced the first sink, so the first cookie is already void.
    EXPECT_EQ(container->Point.Unadvise(cookie1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(container->Point.Unadvise(cookie2), S_OK);
    EXPECT_EQ(container->Point.Fire(13, {}), S_FALSE);
    // Counted after Unadvise. The two sinks and the container must all go with the releases below,
    // which fails if the connection point still holds a reference.
    const int32_t live = LiveObjects();
    first->Release();
    second->Release();
    container->Release();
    EXPECT_EQ(LiveObjects(), live - 3);
}

TEST(ComRegistry, UserClassesBeforeTheMachines) {
    win::TRegistry machine(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey("\\Software\\Classes\\Test.Thing\\Clsid", true));
    ASSERT_TRUE(machine.WriteString("", "{00000000-0000-0000-0000-000000000001}"));
    CLSID clsid;
    // The lower-case name finds the key written as "Test.Thing", so key names are matched without
    // regard to case.
    ASSERT_EQ(CLSIDFromProgID("test.thing", &clsid), S_OK);
    EXPECT_EQ(clsid.Data4[7], 1);
    ASSERT_TRUE(ClassesRootWrite("Test.Thing\\Clsid", "", "{00000000-0000-0000-0000-000000000002}"));
    ASSERT_EQ(CLSIDFromProgID("Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid.Data4[7], 2);
    // Only the user's entry is deleted, so the lookup falls back to the machine's and ends in 1
    // again.
    ASSERT_TRUE(ClassesRootDeleteTree("Test.Thing"));
    ASSERT_EQ(CLSIDFromProgID("Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid.Data4[7], 1);
    EXPECT_EQ(CLSIDFromProgID("No.Such", &clsid), CO_E_CLASSSTRING);
    ASSERT_TRUE(ClassesRootWrite("Bad.Thing\\Clsid", "", "{0000}"));
    EXPECT_EQ(CLSIDFromProgID("Bad.Thing", &clsid), CO_E_CLASSSTRING);
}

TEST(ComActivation, RefusesUnregisteredRelativeAndWritableServers) {
    const CLSID clsid = MakeGUID("{11111111-2222-3333-4444-555555555555}");
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    const fs::path dir = cvtest::MakeTempDir("server");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path lib = dir / "libthing.so";
    std::ofstream(lib) << "not a library";
    fs::permissions(lib, fs::perms::owner_read | fs::perms::owner_write);
    const std::string key = "CLSID\\" + GUIDToString(clsid) + "\\InprocServer32";

    // Each row sets both modes anew, so it does not depend on the row before. The refusals cover a
    // relative and an empty path, a library others or the group can write, a folder others can
    // write, and a folder given as the library.
    struct Case {
        std::string Path;
        fs::perms LibPerms, DirPerms;
        HRESULT Hr;
    } cases[] = {
        {"libthing.so", fs::perms::owner_read, fs::perms::owner_all, E_ACCESSDENIED},
        {"", fs::perms::owner_read, fs::perms::owner_all, E_ACCESSDENIED},
        {lib.string(), fs::perms::owner_read | fs::perms::others_write, fs::perms::owner_all, E_ACCESSDENIED},
        {lib.string(), fs::perms::owner_read | fs::perms::group_write, fs::perms::owner_all, E_ACCESSDENIED},
        {lib.string(), fs::perms::owner_read, fs::perms::owner_all | fs::perms::others_write, E_ACCESSDENIED},
        {dir.string(), fs::perms::owner_read, fs::perms::owner_all, E_ACCESSDENIED},
        {(dir / "missing.so").string(), fs::perms::owner_read, fs::perms::owner_all, CO_E_DLLNOTFOUND},
        // Safe but not a library: it is loaded and refused as a broken server.
        {lib.string(), fs::perms::owner_read, fs::perms::owner_all, CO_E_ERRORINDLL},
    };
    for (const Case& c : cases) {
        fs::permissions(lib, c.LibPerms);
        fs::permissions(dir, c.DirPerms);
        ASSERT_TRUE(ClassesRootWrite(key, "", c.Path));
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, IID_IUnknown, &object), c.Hr) << c.Path;
    }
    fs::permissions(dir, fs::perms::owner_all);
    // A link to the library is not the library.
    fs::create_symlink(lib, dir / "link.so");
    // The library itself would pass with the modes left by the last row, so the refusal comes from
    // the link alone.
    EXPECT_EQ(CheckServerPath((dir / "link.so").string()), E_ACCESSDENIED);
}
