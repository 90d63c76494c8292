/*
 * Feeds hand-made parsed moves to the program info window and checks the picture, the limit log,
 * the settings it keeps and the solid axis names. A test fills a Data, binds it to a window, shows
 * the window and calls CreateInfo. Rendering and pumping events then bring the scene and the log
 * up to date before anything is read. Some checks count coloured pixels in the rendered image,
 * others look at the scene's objects. What is to survive a window goes through the ini file.
 */
#include "interpreter/ParsedOutput.h"
#include "interpreter/ProgInfo.h"
#include "platform/app/Application.h"
#include "platform/testing/Artifacts.h"

#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/rtl/IniFiles.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Marks a coordinate or arc value that the move does not give.
constexpr double N = NotGivenReal;

// The machine, offsets and moves a window draws from. It must outlive any window bound to it, so
// each test declares it first.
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
        // The work datum in machine coordinates. A move to X100 Y60 Z-5 ends at -150, -140, -125,
        // inside the negative travels of -400, -300 and -200.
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
    // Hands over addresses, not copies. It has to run before CreateInfo, which works from this
    // data.
    void Bind(TProgInfo& w) {
        w.Path.ParsedData = &list;
        w.Path.MachineData = &machine;
        w.Path.OffsetData = &work;
        w.Path.ToolData = &tools;
    }
};

// Handling an event can post further ones, so a single pass might leave some waiting.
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
    // A half turn from X100 Y0 to X100 Y60 around X100 Y30, the point midway between them.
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
    // Counts the segments built so far. Orbiting must leave the count as it is: the view is turned
    // by replaying the stored drawing, not by building the path again.
    const size_t built = window.SegmentsBuilt();
    EXPECT_GE(built, window.Path.Segments.size());
    const QImage shown = window.GLSceneViewer->RenderToImage();
    EXPECT_TRUE(cvtest::SaveScreenshot(window, "ProgInfo"));
    int pathPixels = 0; // the linear colour (purple) is there
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Bounds rather than an exact colour, so that shading and smoothed edges do not decide
            // the result.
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
        // The window lives in an inner block, so the ini is read below only after its destructor
        // has run.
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
        // The answer is lined up before the click, because the click opens the colour dialog and
        // waits for its result.
        dialogs.Color(16711680);
        window.ColorSquares[0]->click();
        EXPECT_EQ(window.Colors[0], 16711680U);
        // 16711680 is 255 * 65536: the third byte is full, so the third component of the colour
        // vector is 1.
        EXPECT_FLOAT_EQ(window.ColorVectors[0][2], 1.0F);
    }
    EXPECT_EQ(ini.ReadInteger("3DGraphics", "rapid colour", 0), 16711680);
    // Only the first square was changed; the linear colour is stored with the value it had.
    EXPECT_EQ(ini.ReadInteger("3DGraphics", "linear colour", 0), 8388736);
}

TEST(ProgInfoWindow, HelpPressesF1AndTheToolbarsPlaceIsKept) {
    Data d;
    d.Add(0, 0, 0, 5, 1);
    vcl::TMemIniFile ini((cvtest::MakeTempDir("pi") / "main.ini").string());
    std::vector<int32_t> shown;
    // The handler belongs to the whole application and holds a reference to a local vector, so it
    // is cleared before the test ends.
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
    // A second window on the same ini must pick up the toolbar's place that the first one left
    // there.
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

TEST(ProgInfoWindow, AxisNamesAreSolidLettersFacingTheFront) {
    Data d;
    d.Add(0, 0, 0, 5, 1);
    d.Add(1, 100, 60, -5, 2);
    vcl::TMemIniFile ini((cvtest::MakeTempDir("pi") / "main.ini").string());
    TProgInfo window(nullptr, &ini);
    d.Bind(window);
    window.resize(640, 480);
    window.show();
    window.CreateInfo();
    window.GLSceneViewer->RenderToImage();
    Pump();
    // The user wheels in on the view, the pointer over its middle, to read the names.
    QWidget* viewer = window.GLSceneViewer;
    const QPoint middle = viewer->rect().center();
    QTest::mouseMove(viewer, middle);
    // The wheel events go to the top-level native window, so Qt itself finds the widget under the
    // pointer, as it would for a real wheel. The position is therefore given in that window's
    // coordinates.
    QWindow* top = viewer->window()->windowHandle();
    ASSERT_NE(top, nullptr);
    // An angle delta of 120 is one notch of a common wheel, so this zooms in nine notches.
    for (int i = 0; i < 9; ++i) {
        const QPointF global = viewer->mapToGlobal(QPointF(middle));
        QWheelEvent wheel(top->mapFromGlobal(global), global, QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(top, &wheel);
    }
    Pump();
    const QImage shown = window.GLSceneViewer->RenderToImage();
    EXPECT_TRUE(cvtest::SaveScreenshot(window, "ProgInfo_axis_names"));
    ASSERT_EQ(window.AxisTexts.size(), 3U);
    gls::TGLCamera* camera = window.GLSceneViewer->Camera();
    ASSERT_NE(camera, nullptr);
    for (gls::TGLDummyCube* label : window.AxisTexts) {
        ASSERT_EQ(label->Count(), 2); // the letter and the sign
        for (int i = 0; i < label->Count(); ++i) {
            auto* solid = dynamic_cast<gls::TGLExtrusionSolid*>(label->Children(i));
            ASSERT_NE(solid, nullptr) << i;
            SCOPED_TRACE(solid->Name);
            EXPECT_GT(solid->Height, 0);
            gls::TGeometry g;
            solid->BuildGeometry(g);
            // A front face and a back face of the same area, a depth apart, and walls between them.
            double front = 0, back = 0;
            int walls = 0;
            // Each three positions in a row form one triangle.
            for (size_t t = 0; t + 2 < g.TriPos.size(); t += 3) {
                const gls::TAffineVector &a = g.TriPos[t], &b = g.TriPos[t + 1], &c = g.TriPos[t + 2];
                // The first corner's normal stands for the whole triangle.
                const gls::TAffineVector n = g.TriNormal[t];
                // Half the cross product of two edges seen along Z, the true area for a face
                // square to Z. Corners (0,0), (4,0), (0,3) give 0.5 * |4 * 3 - 0 * 0| = 6.
                const double area = 0.5 * std::abs((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y));
                // In the solid's own axes the front lies at Z = Height facing +Z, the back at Z =
                // 0 facing -Z, and the walls have normals with almost no Z.
                if (n.Z > 0.99F && std::abs(a.Z - solid->Height) < 1e-4F)
                    front += area;
                else if (n.Z < -0.99F && std::abs(a.Z) < 1e-4F)
                    back += area;
                else if (std::abs(n.Z) < 0.01F)
                    ++walls;
            }
            EXPECT_GT(front, 20); // square millimetres of a 25 mm high glyph
            EXPECT_NEAR(front, back, front * 1e-3);
            EXPECT_GT(walls, 8);
            // The depth runs towards the front view's camera (-Y), the letters upright (Z up).
            const gls::TVector depth = solid->LocalToAbsolute({0, 0, 1, 0});
            EXPECT_LT(depth.Y, -0.99F);
            const gls::TVector up = solid->LocalToAbsolute({0, 1, 0, 0});
            EXPECT_GT(up.Z, 0.99F);
            // The letter is in the picture: dark pixels around where its middle shows.
            gls::TAffineVector lo, hi;
            ASSERT_TRUE(g.GetExtents(lo, hi));
            // Here the fourth component is 1, a point: the centre of the glyph's bounding box, on
            // its front face.
            const gls::TVector mid = solid->LocalToAbsolute({(lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2, hi.Z, 1});
            float x = 0, y = 0;
            ASSERT_TRUE(camera->WorldToScreen(shown.width(), shown.height(), window.GLSceneViewer->Dpi(),
                                              mid.Affine(), x, y));
            int dark = 0;
            // The centre of the box need not lie on a stroke, so a square of 13 by 13 pixels
            // around it is searched; more than 5 of the 169 must be dark.
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const QPoint p(int(x) + dx, int(y) + dy);
                    // Pixels beyond the image's edge are left out of the count.
                    if (shown.rect().contains(p)) dark += shown.pixelColor(p).lightness() < 100;
                }
            EXPECT_GT(dark, 5) << "at " << x << "," << y;
        }
    }
}
