// ScriptedResponder: answers dialogs from a queue of expected dialogs, and reports any dialog nobody
// expected, for tests and unattended runs.
#pragma once

#include "platform/app/Dialogs.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

// One expected dialog: its kind, a fragment its text or caption must contain (empty = any text) and
// the answer to give.
struct TDialogExpectation {
    TDialogKind Kind = TDialogKind::Message;
    std::string TextContains;
    TDialogAnswer Answer;
};

// Each dialog is checked against the next expectation and answered with it. A dialog when nothing is
// expected, of another kind, without the expected text, or a message answered with a button it does not
// offer is reported through OnFailure and answered with the cancel answer (CancelAnswerFor). The
// responder is strict: it never lets a real dialog open. Thread-safe.
class ScriptedResponder : public DialogResponder {
public:
    // Receives each failure as a readable sentence.
    std::function<void(const std::string& failure)> OnFailure;

    void Expect(TDialogExpectation expectation);
    // A message dialog or box answered with modalResult (mr*, or the equal ID* value), its check box
    // (where it has one) left ticked when checked.
    void ExpectMessage(const std::string& textContains, int modalResult = mrOk, bool checked = false);
    // An input query answered with value (OK), or cancelled when value is std::nullopt.
    void ExpectInput(const std::string& textContains, std::optional<std::string> value);
    // A file chooser answered with path, or cancelled when path is std::nullopt.
    void ExpectOpenFile(std::optional<std::string> path, const std::string& textContains = "");
    void ExpectSaveFile(std::optional<std::string> path, const std::string& textContains = "");
    void ExpectFolder(std::optional<std::string> path, const std::string& textContains = "");
    // A colour dialog answered with the colour (custom colours unchanged), or cancelled.
    void ExpectColor(std::optional<uint32_t> color, const std::string& textContains = "");
    // A font dialog answered with the font, or cancelled.
    void ExpectFont(std::optional<TFontSpec> font, const std::string& textContains = "");
    // A print dialog confirmed with printToFile ("" prints to the printer, a path to that file), or
    // cancelled when printToFile is std::nullopt.
    void ExpectPrint(std::optional<std::string> printToFile, const std::string& textContains = "");

    // Expectations not yet met.
    size_t Pending() const;
    // Reports each unmet expectation through OnFailure and forgets them all.
    void VerifyAndClear();
    // Forgets the unmet expectations without reporting them.
    void Reset();

    std::optional<TDialogAnswer> Respond(const TDialogRequest& request) override;

private:
    void Fail(const std::string& failure);

    mutable std::mutex mutex_;
    std::vector<TDialogExpectation> queue_;
};

} // namespace vcl
