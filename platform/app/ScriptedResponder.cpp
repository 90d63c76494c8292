/*
 * Expectations pass through a first-in, first-out list: the Expect helpers build an answer and
 * append it, and Respond takes the front entry for each dialog that comes up. Kind, text and, for
 * messages, the offered buttons are compared before the stored answer is returned. Mismatches and
 * leftovers become sentences handed to Fail. One mutex guards the list and is released before Fail
 * runs, so a failure callback may call back into the responder.
 */
#include "platform/app/ScriptedResponder.h"

#include <cstdio>

namespace vcl {
namespace {

// A message shows its button number even when that button cancels. Colour and font are tested
// before the general accepted case because their answers sit in fields of their own, not in Value.
std::string DescribeExpectation(const TDialogExpectation& e) {
    std::string text = std::string(DialogKindName(e.Kind)) + " dialog";
    if (!e.TextContains.empty()) text += " containing \"" + e.TextContains + "\"";
    if (e.Kind == TDialogKind::Message)
        text += " answered " + std::to_string(e.Answer.ModalResult);
    else if (e.Kind == TDialogKind::Color && e.Answer.Accepted())
        text += " answered colour " + std::to_string(e.Answer.Color);
    else if (e.Kind == TDialogKind::Font && e.Answer.Accepted())
        text += " answered font \"" + e.Answer.Font.Name + "\"";
    else if (e.Answer.Accepted())
        text += " answered \"" + e.Answer.Value + "\"";
    else
        text += " cancelled";
    return text;
}

// The match is a case-sensitive substring search in either the text or the caption.
bool Mentions(const TDialogRequest& request, const std::string& fragment) {
    return fragment.empty() || request.Text.find(fragment) != std::string::npos ||
           request.Caption.find(fragment) != std::string::npos;
}

// Presence decides, not content: an empty string still gives mrOk with an empty Value, and only
// std::nullopt gives mrCancel.
TDialogAnswer Accepting(std::optional<std::string> value) {
    TDialogAnswer answer;
    answer.ModalResult = value ? mrOk : mrCancel;
    if (value) answer.Value = std::move(*value);
    return answer;
}

} // namespace

void ScriptedResponder::Expect(TDialogExpectation expectation) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(expectation));
}

void ScriptedResponder::ExpectMessage(const std::string& textContains, int modalResult, bool checked) {
    TDialogAnswer answer;
    answer.ModalResult = modalResult;
    answer.Checked = checked;
    Expect({TDialogKind::Message, textContains, answer});
}

void ScriptedResponder::ExpectInput(const std::string& textContains, std::optional<std::string> value) {
    Expect({TDialogKind::Input, textContains, Accepting(std::move(value))});
}

void ScriptedResponder::ExpectOpenFile(std::optional<std::string> path, const std::string& textContains) {
    Expect({TDialogKind::OpenFile, textContains, Accepting(std::move(path))});
}

void ScriptedResponder::ExpectSaveFile(std::optional<std::string> path, const std::string& textContains) {
    Expect({TDialogKind::SaveFile, textContains, Accepting(std::move(path))});
}

void ScriptedResponder::ExpectFolder(std::optional<std::string> path, const std::string& textContains) {
    Expect({TDialogKind::Folder, textContains, Accepting(std::move(path))});
}

void ScriptedResponder::ExpectColor(std::optional<uint32_t> color, const std::string& textContains) {
    TDialogAnswer answer;
    answer.ModalResult = color ? mrOk : mrCancel;
    // Colour 0 counts as an accepted answer, since the test is on the optional and not on the
    // number.
    if (color) answer.Color = *color;
    Expect({TDialogKind::Color, textContains, answer});
}

void ScriptedResponder::ExpectFont(std::optional<TFontSpec> font, const std::string& textContains) {
    TDialogAnswer answer;
    answer.ModalResult = font ? mrOk : mrCancel;
    if (font) answer.Font = *font;
    Expect({TDialogKind::Font, textContains, answer});
}

void ScriptedResponder::ExpectPrint(std::optional<std::string> printToFile, const std::string& textContains) {
    Expect({TDialogKind::Print, textContains, Accepting(std::move(printToFile))});
}

size_t ScriptedResponder::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void ScriptedResponder::VerifyAndClear() {
    std::vector<TDialogExpectation> left;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the list in one step, so an expectation added by a failure callback
        // stays queued for later dialogs.
        left.swap(queue_);
    }
    for (const TDialogExpectation& e : left)
        Fail("Expected dialog was not shown: " + DescribeExpectation(e));
}

void ScriptedResponder::Reset() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

std::optional<TDialogAnswer> ScriptedResponder::Respond(const TDialogRequest& request) {
    std::optional<TDialogExpectation> next;
    {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) {
            // The entry is used up even when it does not match. With Input then Message queued, an
            // arriving Message fails against Input, and the next Message meets the second entry.
            next = std::move(queue_.front());
            queue_.erase(queue_.begin());
        }
    }
    std::string failure;
    // The empty case must come first, as the later branches dereference next.
    if (!next)
        failure = "Unexpected dialog: " + DescribeDialog(request);
    else if (next->Kind != request.Kind || !Mentions(request, next->TextContains))
        failure = "Expected " + DescribeExpectation(*next) + ", but got " + DescribeDialog(request);
    else if (request.Kind == TDialogKind::Message && !ButtonsOffer(request.Buttons, next->Answer.ModalResult))
        failure = "Scripted answer " + std::to_string(next->Answer.ModalResult) + " is not a button of " +
                  DescribeDialog(request);
    if (failure.empty()) return next->Answer;
    Fail(failure);
    // Returning an answer here, not std::nullopt, is what keeps a failed dialog from counting as
    // unanswered.
    return CancelAnswerFor(request);
}

void ScriptedResponder::Fail(const std::string& failure) {
    if (OnFailure)
        OnFailure(failure);
    else
        std::fprintf(stderr, "%s\n", failure.c_str());
}

} // namespace vcl
