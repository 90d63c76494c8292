#include "interpreter/ParsedOutput.h"
#include "interpreter/ProgInfo.h"
#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"

#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/rtl/IniFiles.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr double N = NotGivenReal;

struct Data {
    TRead_Machinedata_file machine;
    TParsedList list;
    TWorkOffsets work;
    TToolOffsets tools;
    Data() {
        auto& c = machine.Machine_Capability;
        c.Travel_X_neg = -400, c.Travel_Y_neg = -300, c.Travel_Z_neg = -200;
        work.SetCount(1);
        tools.SetCount(2);
        work.CurrentData()->XReal = -250, work.CurrentData()->YReal = -200, work.CurrentData()->ZReal = -120;
        list.BilletX = 100, list.BilletY = 60, list.BilletZ = 20;
    }
    void Add(int32_t G, double X, double Y, double Z, int32_t Line, double I = N, double J = N,
             double A = N) {
        auto item = std::make_unique<TParsedObj>();
        item->G = G, item->X = X, item->Y = Y, item->Z = Z, item->LineNumber = Line;
        item->I = I, item->J = J, item->K = N, item->R = I == N ? N : 10;
        item->ArcAngle = A;
        item->Plane = 17;
        item->M = NotGivenWord;
        list.AddItem(std::move(item));
    }
    void Bind(TProgInfo& w) {
        w.Path.ParsedData = &list;
        w.Path.MachineData = &machine;
        w.Path.OffsetData = &work;
        w.Path.ToolData = &tools;
    }
};

void Pump() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(ProgInfoWindow, DrawsThePathInTheTravelBoxAndReplaysItWhenOrbiting) {
    Data d;
    d.Add(0, 0, 0, 5, 1);
    d.Add(1, 0, 0, -5, 2);
    d.Add(1, 100, 0, -5, 3);
    d.Add(2, 100, 60, -5, 4, 100, 30, 180);
    d.Add(1, 0, 60, -5, 5);
    d.Add(1, 0, 0, -5, 6);
    auto ini = std::make_unique<vcl::TMemIniFile>((cvtest::MakeTempDir("pi") / "main.ini").string());
    TProgInfo window(nullptr, ini.get());
    d.Bind(window);
    window.resize(640, 480);
    window.show();
    window.CreateInfo();
    const QImage first = window.GLSceneViewer->RenderToImage();
    Pump();
    window.GLSceneViewer->RenderToImage();
    EXPECT_FALSE(window.ErrorWin->isVisible());
    EXPECT_FALSE(window.ArcsHint->isVisible());
    ASSERT_GT(window.Path.Segments.size(), 5U);
    const size_t built = window.SegmentsBuilt();
    EXPECT_GE(built, window.Path.Segments.size());
    const QImage shown = window.GLSceneViewer->RenderToImage();
    EXPECT_TRUE(cvtest::SaveScreenshot(window, "ProgInfo"));
    int pathPixels = 0; // the linear colour (purple) is there
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            pathPixels += c.red() > 90 && c.blue() > 90 && c.green() < 60;
        }
    EXPECT_GT(pathPixels, 20);
    window.GLSceneViewer->Camera()->MoveAroundTarget(20, 30);
    window.GLSceneViewer->RenderToImage();
    EXPECT_EQ(window.SegmentsBuilt(), built);
}

TEST(ProgInfoWindow, ShowsTheLimitLogAndKeepsAChosenColour) {
    Data d;
    d.Add(0, 0, 0, 5, 1);
    d.Add(1, 0, 0, -5, 2);
    d.Add(1, 300, 0, -5, 3);
    const std::string iniPath = (cvtest::MakeTempDir("pi") / "main.ini").string();
    vcl::TMemIniFile ini(iniPath);
    {
        TProgInfo window(nullptr, &ini);
        d.Bind(window);
        window.show();
        window.CreateInfo();
        window.GLSceneViewer->RenderToImage();
        Pump();
        EXPECT_TRUE(window.ErrorWin->isVisible());
        EXPECT_TRUE(window.WarningLog->toPlainText().startsWith("G1 Linear move exceeds limits. Line: 3"));
        EXPECT_TRUE(window.WarningLog->toPlainText().endsWith(
            "Adjust work offsets so that program is within machine working envelope"));
        cvtest::ScriptedDialogs dialogs;
        dialogs.Color(16711680);
        window.ColorSquares[0]->click();
        EXPECT_EQ(window.Colors[0], 16711680U);
        EXPECT_FLOAT_EQ(window.ColorVectors[0][2], 1.0F);
    }
    EXPECT_EQ(ini.ReadInteger("3DGraphics", "rapid colour", 0), 16711680);
    EXPECT_EQ(ini.ReadInteger("3DGraphics", "linear colour", 0), 8388736);
}

TEST(ProgInfoWindow, HelpPressesF1AndTheToolbarsPlaceIsKept) {
    Data d;
    d.Add(0, 0, 0, 5, 1);
    vcl::TMemIniFile ini((cvtest::MakeTempDir("pi") / "main.ini").string());
    std::vector<int32_t> shown;
    vcl::Application.OnHelp = [&](int32_t context) { shown.push_back(context); };
    {
        TProgInfo window(nullptr, &ini);
        d.Bind(window);
        window.show();
        window.CreateInfo();
        window.HelpBtn->trigger();
        // The user moves the toolbar to the left edge.
        window.ToolbarHost->addToolBar(Qt::LeftToolBarArea, window.Toolbar);
        Pump();
        EXPECT_TRUE(cvtest::SaveScreenshot(window, "ProgInfo_toolbar_left"));
    }
    vcl::Application.OnHelp = nullptr;
    EXPECT_EQ(shown, std::vector<int32_t>{TProgInfo::HelpContext});
    EXPECT_FALSE(ini.ReadString("ProgInfo Toolbars", "State", "").empty());
    TProgInfo again(nullptr, &ini);
    d.Bind(again);
    again.show();
    EXPECT_EQ(again.ToolbarHost->toolBarArea(again.Toolbar), Qt::LeftToolBarArea);
    // The axis names are outlines in the scene: X+ beyond the datum along X, each with its strokes.
    ASSERT_EQ(again.AxisTexts.size(), 3U);
    EXPECT_GT(again.AxisTexts[0]->Position().X, 0);
    for (gls::TGLDummyCube* label : again.AxisTexts)
        EXPECT_GE(label->Count(), 2); // the letter's and the sign's outlines
}
