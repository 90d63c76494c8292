#include "cam/GerberWizForm.h"

#include "core/tests/support/Screenshot.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

std::string Sample(const char* name) {
    return std::string(CV_SOURCE_TREE) + "/data/samples/pcb/" + name;
}

bool Has(const std::vector<std::string>& lines, const std::string& s) {
    return std::find(lines.begin(), lines.end(), s) != lines.end();
}

} // namespace

TEST(GerberWizForm, DemoBoardThroughThePagesToAProgram) {
    cvtest::ScriptedDialogs dialogs;
    TGWizForm form;
    form.Cutvane = true;
    EXPECT_EQ(form.windowTitle().toStdString(), "PCB Manufacture Wizard");
    form.resize(1100, 700);
    form.show();
    ASSERT_TRUE(form.LoadGerber(Sample("DEMO.GBL")));
    // The pads with holes give drill groups of their own diameters, tools 2, 3, ...
    ASSERT_EQ(form.Wizard.DrillGroupList.size(), 2u); // 0.8 (round and obround pads) and 0.9
    EXPECT_EQ(form.Wizard.DrillGroupList[0].DrillToolNo, 2);
    EXPECT_EQ(form.Wizard.DrillGroupList[1].DrillToolNo, 3);
    form.ShowPage(1);
    for (int page = 1; page < 3; ++page)
        form.NextClick();
    EXPECT_EQ(form.PageIndex(), 3);
    form.NextClick(); // calculates
    EXPECT_EQ(form.PageIndex(), 3);
    EXPECT_FALSE(form.Wizard.ToolPathDirty);
    for (int page = 3; page < 6; ++page)
        form.NextClick();
    EXPECT_EQ(form.PageIndex(), 6);
    vcl::Delay(200);
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "GerberWizForm"));
    form.CreateCNC("");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const auto& p = form.CNCStrings;
    ASSERT_GT(p.size(), 50u);
    EXPECT_EQ(p[0], "(Morvane Gerber to NC Wizard ");
    EXPECT_TRUE(Has(p, "[TOOLDEF T0101 D0.2500"));
    EXPECT_TRUE(Has(p, "M30"));
}

TEST(GerberWizForm, FailedOpenSaysWhyAndKeepsTheBoard) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Open failed - Either not an RS-274X Gerber file");
    TGWizForm form;
    ASSERT_TRUE(form.LoadGerber(Sample("DEMO.GBL")));
    const size_t apertures = form.Wizard.GerberData->Apertures.size();
    const std::string bad = testing::TempDir() + "/macro.gbl";
    std::ofstream(bad) << "%FSLAX23Y23*%\n%AMTHERM*7,0,0,1,0.8,0.2,0*%\n%ADD10THERM*%\n";
    EXPECT_FALSE(form.LoadGerber(bad));
    EXPECT_TRUE(dialogs.WasShown("Unsupported aperture macro: THERM"));
    EXPECT_EQ(form.Wizard.GerberData->Apertures.size(), apertures);
    EXPECT_EQ(form.GerberFile, Sample("DEMO.GBL"));
}
