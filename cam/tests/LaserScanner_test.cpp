/*
 * Drives the laser scanner against a simulated machine whose card takes its readings from a height
 * function, then compares the scanned contours with that function. A Rig joins scanner and machine
 * and holds default settings, which a test alters before it calls ScanButtClick, or
 * StartSyncReading for a single line. Dialogs the scanner should raise are scripted before that
 * call. Faults come in through the card, a timer or the Escape flag, and the tests then look at
 * the abort flag, the contours left and the buffers still held.
 */
#include "cam/LaserScanner.h"

#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/ScanRig.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using cvtest::ModelScanMachine;

// A dome of radius 20 mm centred at (50, 1) on a plate 5 mm high, in machine millimetres.
double Dome(double x, double y) {
    const double r2 = (x - 50) * (x - 50) + (y - 1) * (y - 1);
    // The test against 400 keeps the root's argument positive outside the dome, where the plate's
    // 5 is returned. At (62, 1) r2 is 144, so the height is 5 + 16 = 21.
    return 5 + (r2 < 400 ? std::sqrt(400 - r2) : 0);
}

// The scanner holds plain pointers into the machine, so the machine is declared first and outlives
// it. The wait scale and the Escape flag are global, and the destructor puts both back so that one
// rig does not affect the next.
struct Rig {
    explicit Rig(TScanFamily family = TScanFamily::sfTrio) : machine(family) {
        // A twentieth of real time: a scan line's time-out keeps a tenth of a real second of slack
        // beyond the move, however busy the machine.
        vcl::SetWaitScale(0.05);
        scanner.Machine = &machine;
        scanner.Card = &machine.Card;
        // The card supplies axis positions in counts while Dome wants millimetres. The steps per
        // mm are read at each call, so a test may change them after the rig is built. The lambda
        // captures this, so a rig must stay where it was constructed.
        machine.Card.SetHeightField([this](const std::array<double, 4>& c) {
            return Dome(c[0] / machine.Data.StepsPerMMX, c[1] / machine.Data.StepsPerMMY);
        });
        TScanSettings& s = scanner.Settings;
        // Lines of 100 mm along X at Y 0, 1 and 2: three contours unless a test changes the area.
        s.StartX = 0, s.EndX = 100, s.StartY = 0, s.EndY = 2, s.StepOver = 1;
        s.ScanFeed = 6000;
    }
    ~Rig() {
        vcl::SetEscapePressed(false);
        vcl::SetWaitScale(1);
    }
    ModelScanMachine machine;
    TLaserScanner scanner;
};

TEST(LaserScanner, LinearScansOnEitherAxis) {
    for (int axis : {0, 1}) {
        Rig rig;
        TScanSettings& s = rig.scanner.Settings;
        s.ScanAxis = axis;
        // The long side has to follow the scan axis. These lines stay at X 0 to 2, at least 48 mm
        // from the dome's centre, so the expected height on this axis is the plate's 5 throughout.
        if (axis == 1) s.StartX = 0, s.EndX = 2, s.StartY = 0, s.EndY = 100;
        rig.scanner.ScanButtClick();
        const auto& lines = rig.scanner.ScansPoly.Contours;
        ASSERT_EQ(lines.size(), 3u) << "axis " << axis;
        for (size_t l = 0; l < lines.size(); ++l) {
            const auto& n = lines[l].Nodes;
            // Samples lie 0.05 mm apart, or ten counts, so 100 mm is 20000 counts. The last index,
            // 1998, then falls at 99.9 mm.
            ASSERT_EQ(n.Count(), 1999) << "one sample per ten counts";
            // The stride of 97 checks a spread of points and ends at 1940, which is why the last
            // sample gets its own check after the loop.
            for (int k = 0; k < n.Count(); k += 97) {
                const double along = axis == 0 ? n[k].X : n[k].Y, step = axis == 0 ? n[k].Y : n[k].X;
                EXPECT_NEAR(along, k * 0.05, 1e-4);
                EXPECT_NEAR(step, double(l), 1e-6);
                // Turns along and step back into machine X and Y, the order Dome takes them in.
                const double x = axis == 0 ? along : step, y = axis == 0 ? step : along;
                const double expected = Dome(x, y);
                EXPECT_NEAR(n[k].Z, expected, 0.002) << "line " << l << " point " << k;
            }
            EXPECT_NEAR(axis == 0 ? n[1998].X : n[1998].Y, 99.9, 1e-4);
        }
        EXPECT_FALSE(rig.scanner.WasAborted());
        EXPECT_EQ(rig.scanner.ScanLog.front(), "Read: 1999 points");
        EXPECT_EQ(rig.machine.Card.BuffersHeld(), 0);
    }
}

TEST(LaserScanner, ANegativeStepReversesTheLines) {
    Rig rig;
    // The area runs from 2 down to 0, yet the contours must come out in rising Y, from -2 in the
    // first to 0 in the last.
    rig.scanner.Settings.StartY = 2;
    rig.scanner.Settings.EndY = 0;
    rig.scanner.ScanButtClick();
    const auto& lines = rig.scanner.ScansPoly.Contours;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[0].Nodes[0].Y, -2);
    EXPECT_FLOAT_EQ(lines[2].Nodes[0].Y, 0);
}

TEST(LaserScanner, LineLengthsTheCardCanTake) {
    // The rows agree with (counts - 2) / 10 rounded down, accepted from 5 to 32000 samples. 51
    // counts would give 4 and 320012 would give 32001, so both are refused, while their neighbours
    // 52 and 320011 pass.
    const struct {
        double counts;
        int samples; // 0: refused
        const char* message;
    } cases[] = {
        {51, 0, "Cannot scan this small distance - increase the scanning axis distance"},
        {52, 5, nullptr},
        {20000, 1999, nullptr},
        {320011, 32000, nullptr},
        {320012, 0, "Cannot scan this distance - reduce the scanning axis distance"},
    };
    for (const auto& c : cases) {
        Rig rig;
        // Far above the 10000 that ScanButtClick refuses. Calling StartSyncReading directly does
        // not go through that check, and the long rows finish sooner at this feed.
        rig.scanner.Settings.ScanFeed = 60000;
        cvtest::ScriptedDialogs dialogs;
        if (c.message) dialogs.Message(c.message);
        IScanMachine& m = rig.machine;
        // ScanButtClick is bypassed here, so the test sets up the capture and the feed itself
        // before it hands over the callback that writes to the machine.
        m.SetupCapture("CaptureScan", 0, int32_t(c.counts), 1, 0);
        m.SetFeed(200000);
        const bool ok = rig.scanner.StartSyncReading(c.counts, [&] { m.WriteComms(18, 45); });
        EXPECT_EQ(ok, c.samples > 0) << c.counts;
        if (ok) {
            EXPECT_EQ(rig.scanner.ScansPoly.Contours.back().Nodes.Count(), c.samples) << c.counts;
        }
    }
}

TEST(LaserScanner, CaptureFailuresFailTheLineAndTheWindowAnswers) {
    // Four ways for a line to fail: the card is not connected, the samples cannot be copied out of
    // the buffer, the scan is refused at its start, or the operator stops it. All must end alike,
    // with the abort flag set, no contour left and no buffer held.
    enum Fault { Unclocked, CopyFails, ScanRefused, Stop };
    for (Fault f : {Unclocked, CopyFails, ScanRefused, Stop}) {
        Rig rig;
        // At 60 mm a minute the 100 mm line takes a hundred seconds, which leaves ample time for
        // STOP to land in the middle of it. At 6000 it takes one second.
        rig.scanner.Settings.ScanFeed = f == Stop ? 60 : 6000;
        if (f == Unclocked) rig.machine.ConnectCard(false);
        if (f == CopyFails) rig.machine.Card.SetFailure("cbWinBufToArray", 7);
        if (f == ScanRefused) rig.machine.Card.SetFailure("cbAInScan", 11);
        QTimer press;
        if (f == Stop) {
            // STOP pressed while the card is taking its samples.
            QObject::connect(&press, &QTimer::timeout, [&] {
                // The timer fires only while ScanButtClick lets events through. Waiting for the
                // card's first call keeps the press from coming before the capture has begun.
                if (!rig.machine.Card.Calls().empty()) rig.scanner.StopDown = true;
            });
            press.start(1);
        }
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Data capture failed");
        const uint64_t started = vcl::GetTickCount64();
        rig.scanner.ScanButtClick();
        EXPECT_TRUE(rig.scanner.WasAborted()) << f;
        EXPECT_TRUE(rig.scanner.ScansPoly.Contours.empty()) << f;
        EXPECT_FALSE(rig.scanner.Scanning());
        EXPECT_EQ(rig.machine.Card.BuffersHeld(), 0) << f;
        if (f == Stop) {
            // Half the line's own duration, so a scanner that noticed STOP only at the end of the
            // line would fail here.
            EXPECT_LT(vcl::GetTickCount64() - started, 50000u) << "the line takes a hundred seconds";
        }
    }
}

TEST(LaserScanner, EscapeAtALineEndKeepsTheLines) {
    Rig rig;
    // Escape is raised from the scanner's own callback, after points have arrived. Unlike a
    // capture failure, this keeps the finished line and merely prevents the second.
    rig.scanner.OnPointsChanged = [](void*) { vcl::SetEscapePressed(true); };
    rig.scanner.ScanButtClick();
    EXPECT_EQ(rig.scanner.ScansPoly.Contours.size(), 1u);
    EXPECT_FALSE(rig.scanner.Scanning());
}

TEST(LaserScanner, RotaryScanOnYWithItsOwnStepsPerMM) {
    Rig rig;
    rig.machine.Data.StepsPerMMY = 100;
    // A radius profile: 10 mm at the start growing 0.1 mm per mm along Y.
    rig.machine.Card.SetHeightField([&](const std::array<double, 4>& c) { return 10 + 0.1 * c[1] / 100; });
    TScanSettings& s = rig.scanner.Settings;
    s.Circular = true;
    s.ScanAxis = 1;
    s.CircStartX = 0, s.CircStartY = 0, s.CircEnd = 50;
    // Angles 0, 30, 60 and 90 give the four lines expected below.
    s.StartAngle = 0, s.EndAngle = 90, s.StepOver = 30;
    s.MinHeight = 12, s.MaxHeight = 14;
    rig.scanner.ScanButtClick();
    const auto& lines = rig.scanner.ScansPoly.Contours;
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        // 50 mm at 100 counts per mm is 5000 counts, hence 499 samples. A count of 999 would mean
        // that 200 steps per mm had been used.
        ASSERT_EQ(line.Nodes.Count(), 499) << "sized by Y's steps per mm";
        for (int k = 0; k < line.Nodes.Count(); k += 23) {
            const auto& p = line.Nodes[k];
            EXPECT_NEAR(p.X, k * 0.1, 1e-4);
            // Samples are 0.1 mm apart and the radius grows 0.1 mm per mm, so it grows 0.01 per
            // sample: 12 at k = 200 and 14 at k = 400.
            const double r = 10 + 0.01 * k;
            const double radius = std::hypot(p.Y, p.Z);
            // Samples within 0.001 of either limit are left unchecked, because rounding could put
            // them on either side.
            if (r > 12.001 && r < 13.999) {
                EXPECT_NEAR(radius, r, 0.002) << k;
            } else if (r < 11.999 || r > 14.001) {
                EXPECT_EQ(radius, 0) << "outside the band: on the axis";
            }
        }
    }
}

TEST(LaserScanner, ShortestIsCW) {
    // True when the target lies more than 0 and less than 180 degrees ahead, counted through 360.
    // From 350 to 10 is 20 ahead, so true; from 10 to 350 is 340 ahead, so false. Exactly 180 and
    // no move at all both give false.
    const struct {
        double current, target;
        bool cw;
    } cases[] = {{10, 100, true},  {100, 10, false}, {10, 350, false},
                 {10, 190, false}, {350, 10, true},  {0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TLaserScanner::ShortestIsCW(c.current, c.target), c.cw) << c.current << " " << c.target;
}

TEST(LaserScanner, StepScalingFromTheController) {
    // For sfTrio the result depends on the machine name and the axis. The two NextStep rows take
    // it from the controller's ScaleFactor: 0.5 is used as it is, while 0.0001 falls back to 1.
    const struct {
        TScanFamily family;
        const char* name;
        int axis;
        double scale, expected;
    } cases[] = {
        {TScanFamily::sfTrio, "ROUTER 4100 ATC", 0, 0, 0.7874015748031497},
        {TScanFamily::sfTrio, "ROUTER 4100 ATC", 1, 0, 1},
        {TScanFamily::sfTrio, "MILL 2000", 0, 0, 1},
        {TScanFamily::sfNextStep52xx, "", 0, 0.5, 0.5},
        {TScanFamily::sfNextStep56xx, "", 1, 0.0001, 1},
    };
    for (const auto& c : cases) {
        Rig rig(c.family);
        rig.machine.Data.MachineName = c.name;
        rig.machine.ScaleFactor = c.scale;
        rig.scanner.Settings.ScanAxis = c.axis;
        // Cleared first, so that an expected 1 has to come from ApplyStepScaling and not from a
        // value already there.
        rig.scanner.Settings.StepScaling = 0;
        rig.scanner.ApplyStepScaling();
        EXPECT_DOUBLE_EQ(rig.scanner.Settings.StepScaling, c.expected) << c.name << " axis " << c.axis;
    }
}

TEST(LaserScanner, ChecksBeforeAScan) {
    // Each row spoils one thing in an otherwise valid rig. With XMax at 50 the default EndX of 100
    // is 50 mm too far, and EndY 0 equals StartY, which leaves no height.
    const struct {
        TScanFamily family;
        std::function<void(Rig&)> set;
        const char* message;
    } cases[] = {
        {TScanFamily::sfOther, [](Rig&) {}, "Cannot scan with current machine"},
        {TScanFamily::sfTrio, [](Rig& r) { r.machine.Data.XMax = 50; },
         "Machine Limit Error:\r  Start Point:\r  End Point:\rX > Max Travel by: 50.000mm\r"},
        {TScanFamily::sfTrio, [](Rig& r) { r.scanner.Settings.EndY = 0; },
         "Scanning height or width cannot be 0\r"},
        {TScanFamily::sfTrio, [](Rig& r) { r.scanner.Settings.ScanFeed = 10000; },
         "Scanning feed is too high"},
        {TScanFamily::sfTrio,
         [](Rig& r) {
             r.machine.FourthAxis = false;
             r.scanner.Settings.Circular = true;
         },
         "You do not have a fourth axis fitted !"},
    };
    for (const auto& c : cases) {
        Rig rig(c.family);
        c.set(rig);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(c.message);
        rig.scanner.ScanButtClick();
        // The refusal must come before the card is used at all, not merely before the first line
        // is finished.
        EXPECT_TRUE(rig.machine.Card.Calls().empty()) << c.message;
    }
}

} // namespace
