// The scanner window on the shipped ROUTER 4100 ATC: the NextStep 56xx driver over the simulated Mint
// control, its capture moves clocking the simulated analogue card; a linear scan becomes a mesh and
// an STL file.
#include "cam/ScanForm.h"
#include "control/ScanMachineLink.h"
#include "control/base.h"
#include "control/tests/support/MintRouterRig.h"
#include "core/Read_Machinedata_file.h"
#include "peers/analogcard/AnalogCardSim.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ScannerRouter, ALinearScanOnTheRouterBecomesAnSTLModel) {
    cvtest::RouterRig r;
    ASSERT_TRUE(r.rig.Connect());
    r.rig.MakeReady();
    TLinkScanMachine machine(*r.rig.Link(), *r.rig.Core->Convert, *r.rig.Core->MachData);
    ASSERT_EQ(machine.Family(), TScanFamily::sfNextStep56xx);
    peers::AnalogCardSim card;
    card.SetHeightField([](const std::array<double, 4>&) { return 5.0; }); // a plate 5 mm high
    r.rig.Model.SetCaptureSink([&](const std::array<double, 4>& at) { card.Pulse(at); });

    TScannerForm f;
    f.theMachine = &machine;
    f.Scanner.Card = &card;
    f.show();
    ASSERT_TRUE(f.Init());
    f.HeightScale = 0.001; // the simulated card's scale
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piStartEnd);
    f.ReadPosButts[0]->click();
    f.ReadPosButts[1]->click();
    const double x = f.SPStartX->GetValueFloat(), y = f.SPStartY->GetValueFloat();
    f.SPStartX->SetValueFloat(x - 30);
    f.SPEndX->SetValueFloat(x - 10);
    f.SPStartY->SetValueFloat(y - 5);
    f.SPEndY->SetValueFloat(y - 7);
    f.NextButt->click();
    ASSERT_EQ(f.CurrentPage, piDoScan);
    f.SPStepOver->SetValueFloat(1);
    f.SPFeed->SetValueFloat(3000);
    f.ScanResolution->SetValueFloat(0.1);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Save scanned point cloud data now ?", vcl::mrNo);
        f.ScanButt->click();
    }
    const auto& lines = f.Scanner.ScansPoly.Contours;
    ASSERT_EQ(lines.size(), 3u);
    // 20 mm at 400 counts per mm, a sample every ten counts, every fourth kept for 0.1 mm
    EXPECT_EQ(lines[0].Nodes.Count(), 199);
    EXPECT_NEAR(lines[0].Nodes[100].Z, 5, 0.002);
    EXPECT_NEAR(lines[0].Nodes[100].X - lines[0].Nodes[99].X, 0.1, 1e-4);
    f.btnCreateMesh->click();
    EXPECT_EQ(f.STLModel->TriangleCount(), 2 * 2 * 198);
    const std::string stl = (cvtest::MakeTempDir("router-scan") / "plate.stl").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(stl, "Export Model as STL");
        f.SaveButt->click();
    }
    EXPECT_EQ(std::filesystem::file_size(stl), 84u + 50u * 792u) << "binary STL of every triangle";
}

} // namespace
