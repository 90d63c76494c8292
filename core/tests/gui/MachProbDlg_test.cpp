/*
 * Checks the machine error box both as a request to the dialog service and as a real modal window.
 * FillIn sets the texts the way a caller would, directly on the labels. The remaining tests show
 * the box without a modal loop to look at its details panel, which opens with a button and grows
 * with the text.
 */
#include "core/MachProbDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

#include "platform/app/Dialogs.h"
#include "platform/testing/ScriptedDialogs.h"

namespace {

void FillIn(TMachProbDlg& box, const QString& details) {
    box.setWindowTitle("Toolchange Error");
    box.MainError->setText("Machine Error: Tool 3 not in the rack");
    box.DetailsLabel->setText(details);
}

TEST(MachProbDlg, TheBoxAnswersThroughTheDialogService) {
    cvtest::ScriptedDialogs dialogs;
    // The scripted answer names the main error, while the details must also turn up in the text of
    // the request.
    dialogs.Message("Machine Error: Tool 3 not in the rack", vcl::mrOk);
    TMachProbDlg box;
    FillIn(box, "Rack position 3 is empty");
    EXPECT_EQ(box.ShowModal(), vcl::mrOk);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const vcl::TDialogRequest shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.Caption, "Toolchange Error");
    EXPECT_EQ(shown.Type, vcl::mtError);
    EXPECT_NE(shown.Text.find("Rack position 3 is empty"), std::string::npos);
}

TEST(MachProbDlg, TheRealBoxClosesWithOK) {
    struct TReal : vcl::DialogResponder {
        // Giving no answer lets the real box open in place of a scripted reply.
        std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
            return std::nullopt;
        }
    } real;
    vcl::DialogResponder* strict = vcl::SetDialogResponder(&real);
    TMachProbDlg box;
    FillIn(box, "details");
    // Queued before ShowModal, which blocks until the click on OK closes the box.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        QTest::mouseClick(box.OKBtn, Qt::LeftButton);
    });
    const int result = box.ShowModal();
    // The responder is a local object, so the earlier one goes back before this test returns.
    vcl::SetDialogResponder(strict);
    EXPECT_EQ(result, vcl::mrOk);
}

TEST(MachProbDlg, DetailsShowWhileTheButtonIsDown) {
    TMachProbDlg box;
    FillIn(box, "details");
    // A child widget counts as visible only when its window is shown, so the panel checks need
    // this call.
    box.show();
    EXPECT_EQ(box.Details->text(), "Details >");
    EXPECT_FALSE(box.DetailPanel->isVisible());
    QTest::mouseClick(box.Details, Qt::LeftButton);
    EXPECT_TRUE(box.DetailPanel->isVisible());
    QTest::mouseClick(box.Details, Qt::LeftButton);
    EXPECT_FALSE(box.DetailPanel->isVisible());
}

TEST(MachProbDlg, LongDetailsGrowTheDetailsPanel) {
    struct TCase {
        const char* Name;
        int Lines;
    };
    for (const TCase& c : {TCase{"short", 1}, TCase{"long", 12}}) {
        SCOPED_TRACE(c.Name);
        TMachProbDlg box;
        QStringList lines;
        for (int i = 0; i < c.Lines; ++i)
            lines << QString("line %1").arg(i);
        FillIn(box, lines.join("\r\n"));
        box.show();
        const int needed = box.DetailsLabel->fontMetrics().height() * c.Lines;
        // The panel never shrinks below its standard height. With a font 16 pixels high, twelve
        // lines need 12 * 16 = 192, and the larger of the two numbers is expected.
        const int expected = std::max(needed, TMachProbDlg::kDetailPanelHeight);
        EXPECT_EQ(box.DetailPanel->minimumHeight(), expected);
    }
}

} // namespace
