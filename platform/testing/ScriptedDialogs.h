// Scripted dialogs for tests: the test mains install a strict responder, so any dialog a test did not
// script fails that test; ScriptedDialogs scripts the dialogs one test expects and fails the test when
// some of them never appeared.
#pragma once

#include "platform/app/Dialogs.h"
#include "platform/app/ScriptedResponder.h"

#include <optional>
#include <string>
#include <vector>

namespace cvtest {

// Installs the process-wide strict responder (failures become ADD_FAILURE) and a listener that resets
// it and the record of shown dialogs before each test. Called by the test mains after InitGoogleMock.
void InstallStrictDialogs();
// The process-wide responder (installed by InstallStrictDialogs).
vcl::ScriptedResponder& StrictResponder();

// Scope of one test's expected dialogs, answered in order. The destructor fails the test for every
// expectation still unmet and clears them. The record of shown dialogs is cleared on construction.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // A message dialog, message box or ShowMessage whose text or caption contains the fragment,
    // answered with the modal result (mr* or ID*).
    ScriptedDialogs& Message(const std::string& textContains, int modalResult = vcl::mrOk, bool checked = false);
    // An input query answered with the value, or cancelled with std::nullopt.
    ScriptedDialogs& Input(const std::string& textContains, std::optional<std::string> value);
    // File and folder choosers answered with the path, or cancelled with std::nullopt.
    ScriptedDialogs& OpenFile(std::optional<std::string> path, const std::string& textContains = "");
    ScriptedDialogs& SaveFile(std::optional<std::string> path, const std::string& textContains = "");
    ScriptedDialogs& Folder(std::optional<std::string> path, const std::string& textContains = "");
    // The colour dialog answered with a TColor value, or cancelled.
    ScriptedDialogs& Color(std::optional<uint32_t> color, const std::string& textContains = "");
    // The font dialog answered with the font, or cancelled.
    ScriptedDialogs& Font(std::optional<vcl::TFontSpec> font, const std::string& textContains = "");
    // The print dialog confirmed ("" prints to the printer, a path prints to that file) or cancelled.
    ScriptedDialogs& Print(std::optional<std::string> printToFile, const std::string& textContains = "");

    // Expectations not yet met.
    size_t Pending() const;
    // Every dialog shown since this scope began.
    std::vector<vcl::TDialogRequest> Shown() const;
    // True when a dialog shown since this scope began has the fragment in its text or caption.
    bool WasShown(const std::string& fragment) const;
};

} // namespace cvtest
