/*
 * Forwards each scripted expectation to one function-local static responder, so all
 * ScriptedDialogs objects in a process share the same expectations and hold no state of their own.
 * InstallStrictDialogs makes that responder the active one and hooks a reset into the start of
 * each test. Because the state is shared, a scope nested inside another verifies and clears the
 * outer scope's expectations as well when it ends.
 */
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// GoogleTest raises this event before it constructs the fixture, so dialogs scripted in a
// fixture's constructor or SetUp survive the reset.
class DialogResetListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        StrictResponder().Reset();
        vcl::ClearShownDialogs();
    }
};

} // namespace

vcl::ScriptedResponder& StrictResponder() {
    static vcl::ScriptedResponder responder;
    return responder;
}

void InstallStrictDialogs() {
    vcl::ScriptedResponder& responder = StrictResponder();
    // ADD_FAILURE records the failure without throwing or returning, so the code that opened the
    // dialog carries on.
    responder.OnFailure = [](const std::string& failure) { ADD_FAILURE() << failure; };
    vcl::SetDialogResponder(&responder);
    static bool listening = false;
    // Append passes ownership of the listener to GoogleTest. The flag matters because the
    // ScriptedDialogs constructor can call this function again, and a second listener would repeat
    // the reset.
    if (!listening) testing::UnitTest::GetInstance()->listeners().Append(new DialogResetListener);
    listening = true;
}

ScriptedDialogs::ScriptedDialogs() {
    // If a test has put another responder in place, the strict one must become active again, or
    // the expectations scripted here would wait on a responder that is not being asked.
    if (vcl::GetDialogResponder() != &StrictResponder()) InstallStrictDialogs();
    vcl::ClearShownDialogs();
}

ScriptedDialogs::~ScriptedDialogs() {
    StrictResponder().VerifyAndClear();
}

ScriptedDialogs& ScriptedDialogs::Message(const std::string& textContains, int modalResult, bool checked) {
    StrictResponder().ExpectMessage(textContains, modalResult, checked);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Input(const std::string& textContains, std::optional<std::string> value) {
    StrictResponder().ExpectInput(textContains, std::move(value));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::OpenFile(std::optional<std::string> path, const std::string& textContains) {
    StrictResponder().ExpectOpenFile(std::move(path), textContains);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::SaveFile(std::optional<std::string> path, const std::string& textContains) {
    StrictResponder().ExpectSaveFile(std::move(path), textContains);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Folder(std::optional<std::string> path, const std::string& textContains) {
    StrictResponder().ExpectFolder(std::move(path), textContains);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Color(std::optional<uint32_t> color, const std::string& textContains) {
    StrictResponder().ExpectColor(color, textContains);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Font(std::optional<vcl::TFontSpec> font, const std::string& textContains) {
    StrictResponder().ExpectFont(std::move(font), textContains);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Print(std::optional<std::string> printToFile,
                                        const std::string& textContains) {
    StrictResponder().ExpectPrint(std::move(printToFile), textContains);
    return *this;
}

size_t ScriptedDialogs::Pending() const {
    return StrictResponder().Pending();
}

// The record belongs to vcl and not to this object: constructing another scope in the same test
// empties what this one reports.
std::vector<vcl::TDialogRequest> ScriptedDialogs::Shown() const {
    return vcl::ShownDialogs();
}

bool ScriptedDialogs::WasShown(const std::string& fragment) const {
    return vcl::DialogWasShown(fragment);
}

} // namespace cvtest
