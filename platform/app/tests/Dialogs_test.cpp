/*
 * Runs the dialog functions without a screen: a test queues the expected dialogs with their
 * answers, calls the function as a window would, then checks the result, the caller's variables
 * and the recorded TDialogRequest. ScriptedDialogs and StrictResponder() work on the same queue
 * and record, so a test can queue through one and read through the other. Expectations are used up
 * in order and must be queued before the call, because the answer is taken during it. A dialog
 * that doesn't fit its expectation gives a test failure and the cancel answer, so the calling code
 * still gets a result.
 */
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ScriptedResponder.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace vcl;

TEST(ScriptedDialogs, AnswerInOrderAndRecordWhatWasShown) {
    cvtest::ScriptedDialogs dialogs;
    // The text is matched as a part of what the dialog shows: "Overwrite existing?" is only the
    // end of the message below. A std::nullopt answer stands for the user cancelling, which makes
    // save.Execute() return false.
    dialogs.Message("Overwrite existing?", mrNo)
        .Message("Please insert a disk", IDRETRY)
        .Input("New name", std::string("Part7"))
        .OpenFile(std::string("/tmp/a.fnc"))
        .SaveFile(std::nullopt)
        .Folder(std::string("/tmp/backup"), "Location for backup");

    EXPECT_EQ(
        MessageDlg("This tool description already exists\r\rOverwrite existing?", mtWarning, mbYesNoCancel),
        mrNo);
    EXPECT_EQ(
        Application.MessageBox("Please insert a disk into: A:\\", "Disk", MB_RETRYCANCEL | MB_ICONWARNING),
        IDRETRY);
    std::string name = "old";
    EXPECT_TRUE(InputQuery("Rename", "New name", name));
    EXPECT_EQ(name, "Part7");
    std::string file;
    EXPECT_TRUE(PromptForFileName(file, "Fanuc Mill File (*.fnc)|*.fnc|All Files (*.*)|*.*", "fnc"));
    EXPECT_EQ(file, "/tmp/a.fnc");
    TSaveDialog save;
    EXPECT_FALSE(save.Execute());
    std::string folder;
    EXPECT_TRUE(SelectDirectory("Location for backup", "", folder));
    EXPECT_EQ(folder, "/tmp/backup");

    // Nothing pending and six recorded proves that each of the six calls took exactly one
    // expectation.
    EXPECT_EQ(dialogs.Pending(), 0u);
    ASSERT_EQ(dialogs.Shown().size(), 6u);
    EXPECT_EQ(dialogs.Shown()[0].Caption, "Warning");
    EXPECT_TRUE(dialogs.WasShown("Overwrite existing?"));
    EXPECT_FALSE(dialogs.WasShown("never asked"));
}

// Nothing is queued here, so each call is unexpected. EXPECT_NONFATAL_FAILURE catches the failure
// the responder reports and fails itself if none comes.
TEST(ScriptedDialogs, UnexpectedDialogFailsTheTestAndIsCancelled) {
    // Starts at a value that no button gives, so the later comparison proves the call really
    // answered. The same goes for ok, which starts as true below.
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = MessageDlg("Delete Workoffset: G54 ?", mtConfirmation, mbYesNoCancel),
                            "Unexpected dialog");
    EXPECT_EQ(result, mrCancel);
    EXPECT_NONFATAL_FAILURE(ShowMessage("Offsets backed up to: x"), "Offsets backed up to");
    std::string value = "keep";
    bool ok = true;
    EXPECT_NONFATAL_FAILURE(ok = InputQuery("c", "p", value), "Unexpected dialog");
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, "keep");
}

TEST(ScriptedDialogs, ExpectationNeverMetFailsAtScopeEnd) {
    // The unmet expectation is reported when dialogs is destroyed, so its whole scope has to lie
    // inside the macro; declared outside, the failure would come too late to be caught.
    EXPECT_NONFATAL_FAILURE(
        {
            cvtest::ScriptedDialogs dialogs;
            dialogs.Message("Change this entry", mrYes);
        },
        "Change this entry");
}

TEST(ScriptedDialogs, MismatchedDialogFailsAndGetsTheCancelAnswer) {
    struct Case {
        const char* name;
        TDialogExpectation expected;
        const char* failure;
    };
    // Each row breaks one thing: the text, the kind of dialog, or the answer, where mrOk is not
    // among the Yes and No buttons of the call.
    const Case cases[] = {
        {"other text", {TDialogKind::Message, "Save alterations?", AnswerWith(mrYes)}, "but got"},
        {"other kind", {TDialogKind::Input, "", AnswerWith(mrOk, "x")}, "but got"},
        {"answer not a button", {TDialogKind::Message, "", AnswerWith(mrOk)}, "not a button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cvtest::StrictResponder().Expect(c.expected);
        int result = -1;
        EXPECT_NONFATAL_FAILURE(
            result = MessageDlg("The Machine is not in Auto Mode", mtConfirmation, mbYesNo), c.failure);
        // Yes/No has no Cancel button, so No is the cancel answer.
        EXPECT_EQ(result, mrNo);
        // A mismatched expectation is used up as well; left in the queue, it would meet the next
        // row's dialog.
        EXPECT_EQ(cvtest::StrictResponder().Pending(), 0u);
    }
}

TEST(Dialogs, CaptionsFollowTheDialogType) {
    Application.SetTitle("Cutvane6");
    cvtest::ScriptedDialogs dialogs;
    // One expectation for each of the seven calls below, in their order. The fourth needs mrYes
    // because the confirmation offers only Yes and No, and an answer that is not a button fails
    // the test.
    dialogs.Message("").Message("").Message("").Message("", mrYes).Message("").Message("").Message("", IDOK);
    MessageDlg("w", mtWarning, {mbOK});
    MessageDlg("e", mtError, {mbOK});
    MessageDlg("i", mtInformation, {mbOK});
    MessageDlg("c", mtConfirmation, mbYesNo);
    MessageDlg("u", mtCustom, {mbOK});
    ShowMessage("s");
    MessageBox("b", "", MB_OK);
    std::vector<std::string> captions;
    for (const TDialogRequest& r : dialogs.Shown())
        captions.push_back(r.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Warning", "Error", "Information", "Confirm", "Cutvane6",
                                                  "Cutvane6", "Error"}));
}

TEST(Dialogs, CancelAndDefaultAnswersFollowTheButtonSet) {
    struct Case {
        TMsgDlgButtons buttons;
        int cancel;
        int defaultResult;
    };
    // Cancel wins where it is offered, then No or Abort; a lone OK is its own cancel answer. A
    // lone Ignore still cancels with mrCancel, although it has no such button. The default is not
    // simply the first button: Abort/Retry/Ignore gives Retry.
    const Case cases[] = {
        {{mbOK}, mrOk, mrOk},
        {mbOKCancel, mrCancel, mrOk},
        {mbYesNo, mrNo, mrYes},
        {mbYesNoCancel, mrCancel, mrYes},
        {mbAbortRetryIgnore, mrAbort, mrRetry},
        {{mbYes, mbNo, mbHelp}, mrNo, mrYes},
        {{mbIgnore}, mrCancel, mrIgnore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.Bits());
        EXPECT_EQ(CancelResultOf(c.buttons), c.cancel);
        cvtest::ScriptedDialogs dialogs;
        // The scripted answer only has to be a button of the set; the default is checked in the
        // recorded request, not in the return value.
        dialogs.Message("q", c.defaultResult);
        MessageDlg("q", mtConfirmation, c.buttons);
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].DefaultResult, c.defaultResult);
    }
    EXPECT_FALSE(ButtonsOffer({mbYes, mbHelp}, mrNone));
}

TEST(Dialogs, MessageBoxFlagsGiveButtonsIconAndDefault) {
    struct Case {
        uint32_t flags;
        TMsgDlgButtons buttons;
        TMsgDlgType type;
        int defaultResult;
    };
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 count along the button row: the third of Abort, Retry,
    // Ignore is Ignore, the second of Yes, No, Cancel is No. Without an icon flag the type is
    // mtCustom, and MB_TOPMOST changes none of the checked values.
    const Case cases[] = {
        {MB_OK, {mbOK}, mtCustom, IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, mbOKCancel, mtInformation, IDOK},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3, mbAbortRetryIgnore, mtError, IDIGNORE},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, mbYesNoCancel, mtConfirmation, IDNO},
        {MB_YESNO | MB_ICONWARNING | MB_TOPMOST, mbYesNo, mtWarning, IDYES},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, {mbRetry, mbCancel}, mtCustom, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("box", c.defaultResult);
        EXPECT_EQ(MessageBox("box", "Caption", c.flags), c.defaultResult);
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const TDialogRequest r = dialogs.Shown()[0];
        EXPECT_EQ(r.Buttons, c.buttons);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.DefaultResult, c.defaultResult);
        EXPECT_EQ(r.Caption, "Caption");
    }
}

TEST(Dialogs, WithoutResponderOrWidgetsTheMessageGoesToStderrAndTheCancelAnswerIsTaken) {
    // The responder is global to the process, so it is put back before the first check; otherwise
    // later tests would run without one.
    DialogResponder* previous = SetDialogResponder(nullptr);
    testing::internal::CaptureStderr();
    const int yesNo = MessageDlg("Do you want to enter Auto mode", mtConfirmation, mbYesNo);
    const int ok = MessageDlg("Done", mtInformation, {mbOK});
    std::string value = "v";
    const bool input = InputQuery("c", "p", value);
    std::string file = "x";
    const bool chosen = PromptForFileName(file, "", "", "Open");
    const std::string err = testing::internal::GetCapturedStderr();
    SetDialogResponder(previous);
    EXPECT_EQ(yesNo, mrNo);
    EXPECT_EQ(ok, mrOk);
    EXPECT_FALSE(input);
    EXPECT_EQ(value, "v");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(file, "x");
    EXPECT_NE(err.find("Do you want to enter Auto mode"), std::string::npos);
}

TEST(Dialogs, FileChoosersPassTheirSettingsAndApplyTheDefaultExtension) {
    cvtest::ScriptedDialogs dialogs;
    // The picked path has no extension, so DefaultExt completes it: "/tmp/out" becomes
    // "/tmp/out.FNC", even though filter 2, "Any File", is chosen.
    TDialogAnswer picked = AnswerWith(mrOk, "/tmp/out");
    picked.FilterIndex = 2;
    // Queued on the responder itself in order to pass a whole TDialogAnswer, with its FilterIndex.
    cvtest::StrictResponder().Expect({TDialogKind::SaveFile, "Save Fanuc File", picked});
    TSaveDialog save;
    save.Title = "Save Fanuc File";
    save.Filter = "Fanuc Files|*.FNC|Any File|*.*";
    save.DefaultExt = "FNC";
    save.InitialDir = "/tmp";
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/out.FNC");
    EXPECT_EQ(save.FilterIndex, 2);
    const TDialogRequest r = dialogs.Shown().at(0);
    EXPECT_EQ(r.Kind, TDialogKind::SaveFile);
    EXPECT_EQ(r.Filter, "Fanuc Files|*.FNC|Any File|*.*");
    EXPECT_EQ(r.InitialDir, "/tmp");
    EXPECT_EQ(r.DefaultExt, "FNC");
}

TEST(Dialogs, ParseFilterSplitsVclFilterText) {
    // Names and patterns alternate between the bars, and a semicolon separates patterns within one
    // entry. The blank after it is dropped, so "*.3ds; *.3DS" gives two clean patterns.
    const auto f = ParseFilter("STL files (*.stl)|*.stl|3DS files (*.3ds)|*.3ds; *.3DS|All Files (*.*)|*.*");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Name, "STL files (*.stl)");
    EXPECT_EQ(f[0].Patterns, (std::vector<std::string>{"*.stl"}));
    EXPECT_EQ(f[1].Patterns, (std::vector<std::string>{"*.3ds", "*.3DS"}));
    EXPECT_EQ(f[2].Patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(ParseFilter("").empty());
    // A name without a pattern part becomes one entry that matches everything.
    const auto bare = ParseFilter("Anything");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].Patterns, (std::vector<std::string>{"*"}));
}

TEST(Dialogs, ColourAndFontChoosersTakeTheAnswerOnlyOnOk) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Color(0x0012AB34u, "Axis Display")
        .Color(std::nullopt)
        .Font(TFontSpec{"Liberation Mono", 12, true})
        .Font(std::nullopt);

    uint32_t colour = 0x00FFFFFFu;
    std::array<uint32_t, 16> custom{};
    custom[3] = 0x00112233u;
    EXPECT_TRUE(ChooseColor(colour, &custom, "Set Axis Display Colour"));
    EXPECT_EQ(colour, 0x0012AB34u);
    EXPECT_EQ(custom[3], 0x00112233u); // a scripted answer leaves the custom colours as they were
    // Cancelled, so colour keeps the value from the first call.
    EXPECT_FALSE(ChooseColor(colour));
    EXPECT_EQ(colour, 0x0012AB34u);

    TFontSpec font{"Courier New", 10};
    EXPECT_TRUE(ChooseFont(font));
    EXPECT_EQ(font, (TFontSpec{"Liberation Mono", 12, true}));
    EXPECT_FALSE(ChooseFont(font));
    EXPECT_EQ(font.Name, "Liberation Mono");

    const std::vector<TDialogRequest> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 4u);
    // The request holds what the caller passed in, not the answer: the colour before it was
    // replaced, and likewise "Courier New" for the first font chooser, which is the third dialog.
    EXPECT_EQ(shown[0].Color, 0x00FFFFFFu);
    ASSERT_EQ(shown[0].CustomColors.size(), 16u);
    EXPECT_EQ(shown[0].CustomColors[3], 0x00112233u);
    EXPECT_EQ(shown[2].Font.Name, "Courier New");
}
