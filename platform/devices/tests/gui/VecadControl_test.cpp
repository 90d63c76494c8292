/*
 * Drives the drawing control as a shown Qt widget: loading files, zooming, panning, picking,
 * callbacks and the pixels it paints. Most tests first set a known view, with ViewRect or a fit to
 * the extents, and then convert between drawing and window coordinates to find the pixels to click
 * or look at. Results come back as return values, through callbacks fired during a call, or in a
 * screenshot.
 */
#include "platform/devices/VecadControl.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/Ezdxf.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace dev;

namespace {

std::string Sample(const char* name) {
    return (std::filesystem::path(CV_SOURCE_TREE) / "data" / "samples" / name).string();
}

// Pixel positions and scales in the tests rest on the fixed size of 400 by 300. The palette gives
// black on white, and waiting for exposure makes sure the window is up before anything is painted
// or clicked. EXPECT is used because ASSERT cannot return from a constructor.
struct Shown {
    TVecadControl cad;
    Shown() {
        cad.resize(400, 300);
        cad.SetColor(0, 0xFFFFFF);
        cad.SetColor(7, 0x000000);
        cad.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&cad));
    }
};

TEST(VecadControl, OpensFitsAndShowsTheDrawingInItsPalette) {
    Shown s;
    TVecadControl& cad = s.cad;
    ASSERT_TRUE(cad.FileOpen(Sample("BRACKET.DXF"))) << cad.GetLastError();
    ASSERT_TRUE(cad.Execute(VC_ZOOM_EXTENTS));
    double l, b, r, t;
    ASSERT_TRUE(cad.GetExtentRect(l, b, r, t));
    EXPECT_NEAR(l, 0, 1e-9);
    EXPECT_NEAR(r, 120, 1e-9);
    EXPECT_NEAR(t, 80, 1e-9);
    // Fitting may show more than the 120 by 80 extents, since the window has other proportions,
    // but it must not show less.
    double wl, wb, wr, wt;
    cad.GetWinRect(wl, wb, wr, wt);
    EXPECT_LE(wl, l);
    EXPECT_GE(wr, r);
    EXPECT_LE(wb, b);
    EXPECT_GE(wt, t);

    cad.SetColor(1, 0xFF0000); // blue in BGR: the OUTLINE layer's colour
    QImage shot;
    ASSERT_TRUE(cvtest::SaveScreenshot(cad, "VecadControl_bracket", &shot));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white)) << "slot 0 is the background";
    int32_t px, py;
    cad.CoordModelToWin(0, 40, px, py); // on the plate's left edge
    bool blue = false;
    for (int dx = -1; dx <= 1; ++dx)
        blue = blue || shot.pixelColor(px + dx, py) == QColor(Qt::blue);
    EXPECT_TRUE(blue);
}

TEST(VecadControl, ZoomPanAndConversionsAgree) {
    Shown s;
    TVecadControl& cad = s.cad;
    cad.ViewRect(0, 0, 400, 300);
    // ViewScale counts drawing units per pixel: 400 units over 400 pixels give 1. With a zoom
    // factor of 2, zooming in halves it to 0.5, and zooming out twice brings it to 2.
    EXPECT_DOUBLE_EQ(cad.ViewScale(), 1);
    EXPECT_DOUBLE_EQ(cad.DistWinToModel(10), 10);
    cad.SetViewCoefs(2, 0.1, 0.1);
    double zoom, ph, pv;
    cad.GetViewCoefs(zoom, ph, pv);
    EXPECT_EQ(zoom, 2);
    cad.Execute(VC_ZOOM_IN);
    EXPECT_DOUBLE_EQ(cad.ViewScale(), 0.5);
    cad.Execute(VC_ZOOM_OUT);
    cad.Execute(VC_ZOOM_OUT);
    EXPECT_DOUBLE_EQ(cad.ViewScale(), 2);
    double l0, b0, r0, t0, l, b, r, t;
    cad.GetWinRect(l0, b0, r0, t0);
    struct {
        int32_t command;
        double dx, dy;
    } const pans[] = {
        {VC_PAN_LEFT, -80, 0}, {VC_PAN_RIGHT, 80, 0}, {VC_PAN_UP, 0, 60}, {VC_PAN_DOWN, 0, -60}};
    for (const auto& p : pans) {
        // At scale 2 the window covers 800 by 600 units, and the pan share of 0.1 gives steps of
        // 80 and 60. Each pan is undone by its opposite, so l0 and b0 stay valid as the reference
        // for the next.
        cad.Execute(p.command);
        cad.GetWinRect(l, b, r, t);
        EXPECT_NEAR(l - l0, p.dx, 1e-9) << p.command;
        EXPECT_NEAR(b - b0, p.dy, 1e-9) << p.command;
        cad.Execute(p.command == VC_PAN_LEFT    ? VC_PAN_RIGHT
                    : p.command == VC_PAN_RIGHT ? VC_PAN_LEFT
                    : p.command == VC_PAN_UP    ? VC_PAN_DOWN
                                                : VC_PAN_UP);
    }
    int32_t px, py;
    cad.CoordModelToWin(100, 50, px, py);
    double x, y;
    cad.CoordWinToModel(px, py, x, y);
    // A pixel is 2 units wide here, so the round trip through whole pixels may lose up to that
    // much.
    EXPECT_NEAR(x, 100, 2);
    EXPECT_NEAR(y, 50, 2);
    EXPECT_FALSE(cad.Execute(999));
}

TEST(VecadControl, RubberBandZoomFramesTheDraggedRectangle) {
    Shown s;
    TVecadControl& cad = s.cad;
    cad.ViewRect(0, 0, 400, 300);
    // The command only arms the drag that follows. The drag spans 200 by 100 pixels; the width
    // would allow a magnification of 2 and the height one of 3, so the smaller wins and the scale
    // becomes 0.5, centred on x = 200.
    cad.Execute(VC_ZOOM_WINDOW);
    QTest::mousePress(&cad, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&cad, QPoint(200, 150));
    QTest::mouseRelease(&cad, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_NEAR(cad.ViewScale(), 0.5, 1e-9);
    double l, b, r, t;
    cad.GetWinRect(l, b, r, t);
    EXPECT_NEAR((l + r) / 2, 200, 1);
}

TEST(VecadControl, PaintAndMouseEventsSpeakDrawingUnits) {
    Shown s;
    TVecadControl& cad = s.cad;
    cad.ViewRect(0, 0, 400, 300);
    double paintedScale = 0;
    int32_t paintedMode = -1;
    cad.OnPaint = [&](void* sender, QPainter& p, int32_t mode, int32_t w, int32_t h, double scale) {
        EXPECT_EQ(sender, &cad);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 300);
        paintedScale = scale;
        paintedMode = mode;
        p.fillRect(0, 0, 5, 5, Qt::red);
    };
    // Grabbing renders the widget at once, so the callback has run and its captured values are set
    // when the checks below read them.
    QImage shot = cad.grab().toImage();
    EXPECT_EQ(paintedMode, 0);
    EXPECT_DOUBLE_EQ(paintedScale, 1);
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::red)) << "overlays are drawn over the drawing";

    double downX = 0, downY = 0;
    int32_t downButton = 0, downShift = 0;
    cad.OnMouseDown = [&](void*, int32_t button, int32_t shift, double x, double y, int32_t, int32_t) {
        downButton = button;
        downShift = shift;
        downX = x;
        downY = y;
    };
    // The click is 250 pixels down a window 300 high, so at one unit per pixel it lies 50 above
    // the lower edge.
    QTest::mousePress(&cad, Qt::RightButton, Qt::ShiftModifier, QPoint(50, 250));
    EXPECT_EQ(downButton, 2);
    EXPECT_EQ(downShift, 1);
    EXPECT_NEAR(downX, 50, 1);
    EXPECT_NEAR(downY, 50, 1) << "window Y runs down, drawing Y up";
}

TEST(VecadControl, EntityUnderTheCursorAndSelectionByPolygon) {
    Shown s;
    TVecadControl& cad = s.cad;
    TVecad& doc = cad.Document();
    const int32_t line = doc.AddLine(10, 10, 100, 10);
    const int32_t circle = doc.AddCircle(200, 150, 20);
    const int32_t locked = doc.AddLayer("LOCKED");
    doc.SetCurLayer(locked);
    doc.AddPoint(210, 150);
    doc.LayerPutLock(locked, true);
    cad.Regen();
    cad.ViewRect(0, 0, 400, 300);
    int32_t px, py;
    // One unit above the line is one pixel away, near enough to count as a hit. The circle is
    // picked on its outline, at x = 200 + 20.
    cad.CoordModelToWin(50, 11, px, py);
    EXPECT_EQ(cad.GetEntityAt(px, py), line);
    cad.CoordModelToWin(220, 150, px, py);
    EXPECT_EQ(cad.GetEntityAt(px, py), circle);
    cad.CoordModelToWin(300, 50, px, py);
    EXPECT_EQ(cad.GetEntityAt(px, py), 0);

    std::vector<int32_t> chosen;
    int32_t flags = 0;
    cad.OnSelect = [&](void*, const std::vector<int32_t>& e, int32_t f) {
        chosen = e;
        flags = f;
    };
    // The polygon encloses both the circle, which spans 180..220 by 130..170, and the point at
    // (210, 150), so only the lock keeps the point out. The flags reach OnSelect as given.
    EXPECT_EQ(cad.SelectByPolygon({{150, 100}, {250, 100}, {250, 200}, {150, 200}}, 3), 1);
    EXPECT_EQ(chosen, std::vector<int32_t>{circle}) << "the point on the locked layer is left out";
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(cad.SelectByPolygon({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, 0), 0) << "half a line is not inside";
}

TEST(VecadControl, RecordsWhatItDoesNotActOnAndAnswersQueries) {
    Shown s;
    TVecadControl& cad = s.cad;
    cad.SetParam(4, 40);
    EXPECT_EQ(cad.GetParam(4), 40);
    cad.MenuClear(3);
    EXPECT_EQ(cad.ClearedMenus(), std::vector<int32_t>{3});
    cad.PutPaintMark(false);
    EXPECT_FALSE(cad.GetPaintMark());
    cad.SetColor(261, 0x123456);
    EXPECT_EQ(cad.GetColor(261), 0x123456);
    // The handlers answer by calling SetReturnInt while the event runs, and they have to be
    // installed before FileOpen, which raises them.
    cad.OnFontReplace = [&](void*) { cad.SetReturnInt(1); };
    cad.OnCodePage = [&](void*) { cad.SetReturnInt(2); };
    std::vector<int32_t> regen;
    cad.OnRegenProgress = [&](void*, int32_t step, int32_t) { regen.push_back(step); };
    ASSERT_TRUE(cad.FileOpen(Sample("POCKET.DXF")));
    EXPECT_EQ(cad.FontAnswer(), 1);
    EXPECT_EQ(cad.CodePageAnswer(), 2);
    EXPECT_EQ(regen, (std::vector<int32_t>{0, 1, 2}));
}

} // namespace

// Lines are drawn with their line type's dashes and their weight: a dashed line of a millimetre
// shows gaps along it and is several pixels across; a line without either is solid and one pixel.
TEST(VecadControl, LineTypesAndWeightsShowAsDashesAndWidths) {
    const std::string path = (cvtest::MakeTempDir() / "styles.dxf").string();
    // The first number of an ezdxf pattern is its total length, 15; the document's own form leaves
    // it out and keeps the dash of 10 and the gap of -5.
    ASSERT_TRUE(cvtest::WriteWithEzdxf(path, R"(
doc = ezdxf.new("R2010")
doc.linetypes.add("WIDEDASH", pattern=[15, 10, -5])
msp = doc.modelspace()
msp.add_line((0, 60), (100, 60), dxfattribs={"linetype": "WIDEDASH", "lineweight": 100})
msp.add_line((0, 20), (100, 20))
doc.saveas(path)
)")) << "python3-ezdxf (scripts/setup installs it)";
    Shown s;
    TVecadControl& cad = s.cad;
    ASSERT_TRUE(cad.FileOpen(path)) << cad.GetLastError();
    const TVecad& doc = cad.Document();
    const int32_t dashed = doc.LayerGetFirstEntity(doc.GetLayerByName("0"));
    EXPECT_EQ(doc.EntityGetLinetype(dashed), "WIDEDASH");
    EXPECT_EQ(doc.EntityGetLineweight(dashed), 100);
    EXPECT_EQ(doc.LinetypeGetPattern(doc.GetLinetypeByName("WIDEDASH")), "10, -5");
    ASSERT_TRUE(cad.Execute(VC_ZOOM_EXTENTS));
    QImage shot;
    ASSERT_TRUE(cvtest::SaveScreenshot(cad, "VecadControl_linetypes", &shot));
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
    // Runs of the row through a line: gaps are white runs inside its span.
    auto gaps = [&](double y) {
        int32_t x0, x1, py;
        cad.CoordModelToWin(0, y, x0, py);
        cad.CoordModelToWin(100, y, x1, py);
        int count = 0;
        // A gap is counted where dark turns to light. The end pixels are skipped so that the
        // line's own end does not count as one.
        for (int x = x0 + 1; x < x1 - 1; ++x)
            if (dark(x, py) && !dark(x + 1, py)) ++count;
        return count;
    };
    // Dark pixels across a line at a point of it.
    auto across = [&](double x, double y) {
        int32_t px, py;
        cad.CoordModelToWin(x, y, px, py);
        int count = 0;
        for (int dy = -8; dy <= 8; ++dy)
            count += dark(px, py + dy);
        return count;
    };
    // The gaps lie at 10..15, 25..30 and so on up to 85..90, six in all, so asking for five leaves
    // room for rounding.
    EXPECT_GE(gaps(60), 5) << "a gap every 15 units along 100";
    EXPECT_GE(across(5, 60), 3) << "the middle of the first dash";
    EXPECT_EQ(gaps(20), 0);
    EXPECT_EQ(across(50, 20), 1);
}
