// The main window's pictures as a user sees them on the screen: the picture behind the document
// windows as the settings ask for it, the pictures of the toolbar buttons, and the "Machine" button's
// pop-up that turns the real machine's warning back on.
#include "control/tests/support/MainWindowTesting.h"
#include "controllers/tests/support/ModelDriver.h"
#include "peers/controller/ControllerModel.h"

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <set>

namespace fs = std::filesystem;
using cvtest::WaitFor;

namespace {

// The pixels of a widget as the screen shows them.
QImage OnScreen(QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint());
    return w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

bool Near(QRgb a, QRgb b, int tolerance = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A picture of four coloured quarters.
void WriteQuarters(const fs::path& file, QSize size, QRgb topLeft, QRgb topRight, QRgb bottomLeft,
                   QRgb bottomRight) {
    QImage picture(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    QPainter p(&picture);
    p.fillRect(0, 0, w, h, QColor(topLeft));
    p.fillRect(w, 0, size.width() - w, h, QColor(topRight));
    p.fillRect(0, h, w, size.height() - h, QColor(bottomLeft));
    p.fillRect(w, h, size.width() - w, size.height() - h, QColor(bottomRight));
    p.end();
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
}

constexpr QRgb Red = 0xFFD02020, Blue = 0xFF2040D0, Green = 0xFF20B040, Yellow = 0xFFE0D020;

class MainWindowPictures : public cvtest::MainWindowTest {
protected:
    // Points of the document area on a 10-pixel grid that no child window covers.
    std::vector<QPoint> UncoveredPoints() {
        QWidget* viewport = form->MDIArea()->viewport();
        std::vector<QRect> covered;
        for (QMdiSubWindow* w : form->MDIArea()->subWindowList())
            if (w->isVisible()) covered.push_back(w->geometry().adjusted(-2, -2, 2, 2));
        std::vector<QPoint> points;
        for (int y = 3; y < viewport->height() - 3; y += 10)
            for (int x = 3; x < viewport->width() - 3; x += 10) {
                const QPoint p(x, y);
                if (std::none_of(covered.begin(), covered.end(),
                                 [&](const QRect& r) { return r.contains(p); }))
                    points.push_back(p);
            }
        return points;
    }
    // Right mouse button on a widget, through the window as the pointer sends it, so that the window
    // makes the context-menu request of it.
    void RightClick(QWidget* w, QPoint at = {}) {
        if (at.isNull()) at = w->rect().center();
        QTest::mouseMove(w, at);
        QTest::mouseClick(w->window()->windowHandle(), Qt::RightButton, {}, w->mapTo(w->window(), at));
    }
    QMenu* ShownPopup() {
        QMenu* shown = nullptr;
        WaitFor([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                5000);
        if (shown != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        }
        return shown;
    }
    // The screen around the main window, pop-ups included.
    void SaveScreen(const std::string& name) {
        cvtest::SaveArtifact(form->screen()->grabWindow(0).toImage(), name);
    }
};

// "BackGround On" and "BackGround Picture" of the main INI: the window's own picture by default or
// when the named file is missing, a user's picture tiled when narrower than 400 pixels and stretched
// over the area (also after a resize) when wider, the area's plain colour when the background is off.
// The settings are the user's: an Exit leaves them as they were for the next start.
TEST_F(MainWindowPictures, TheDocumentAreaShowsTheBackgroundTheSettingsAskFor) {
    enum TLook { OwnPicture, Plain, Tiled, Stretched };
    const struct {
        const char* On;      // nullptr: a fresh installation without the keys
        const char* Picture; // relative to the program folder
        TLook Look;
    } cases[] = {
        {nullptr, nullptr, OwnPicture},
        {"FALSE", "", Plain},
        {"true", "pictures/tile.png", Tiled},
        {"TRUE", "pictures/wide.bmp", Stretched},
        {"TRUE", "pictures/missing.png", OwnPicture},
        {"yes", "pictures/tile.png", Plain}, // only "TRUE" in some letter case turns it on
    };
    const QColor plainColour = QMdiArea().background().color();
    std::string mainIni;
    int run = 0;
    auto check = [&](TLook look, const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WaitFor([&] { return form->MDIArea()->viewport()->isVisible(); }));
        WaitFor([] { return false; }, 300);
        QWidget* viewport = form->MDIArea()->viewport();
        const QImage shot = OnScreen(viewport);
        cvtest::SaveArtifact(form->grab().toImage(), "mdi_background_" + name);
        const std::vector<QPoint> points = UncoveredPoints();
        ASSERT_GT(points.size(), 1000u) << "the area is hidden by its children";
        const int w = viewport->width(), h = viewport->height();
        int plain = 0, wrong = 0;
        std::set<QRgb> colours;
        for (const QPoint& p : points) {
            const QRgb seen = shot.pixel(p);
            colours.insert(seen);
            if (Near(seen, plainColour.rgb(), 2)) ++plain;
            QRgb expected = 0;
            if (look == Tiled) {
                // A 50 x 30 picture of quarters repeated from the top left corner; its edges blend.
                const int x = p.x() % 50, y = p.y() % 30;
                if (x % 25 < 3 || x % 25 > 22 || y % 15 < 3 || y % 15 > 12) continue;
                expected = y < 15 ? (x < 25 ? Red : Blue) : (x < 25 ? Green : Yellow);
            } else if (look == Stretched) {
                // A 400 x 20 picture of quarters; smoothing blends one picture pixel either side.
                if (std::abs(p.x() - w / 2) < w / 400 + 4 || std::abs(p.y() - h / 2) < h / 20 + 4) continue;
                expected = p.y() < h / 2 ? (p.x() < w / 2 ? Blue : Red) : (p.x() < w / 2 ? Yellow : Green);
            } else {
                continue;
            }
            if (!Near(seen, expected)) ++wrong;
        }
        const size_t all = points.size();
        switch (look) {
        case Plain:
            EXPECT_EQ(plain, static_cast<int>(all)) << "the plain colour everywhere";
            break;
        case OwnPicture:
            EXPECT_LT(plain, static_cast<int>(all / 100)) << "the plain colour shows";
            EXPECT_GT(colours.size(), 20u) << "a picture, not a colour";
            break;
        case Tiled:
        case Stretched:
            EXPECT_EQ(wrong, 0) << "of " << all << " points";
            break;
        }
    };

    for (const auto& c : cases) {
        const std::string name = "run" + std::to_string(++run);
        if (c.On != nullptr) {
            vcl::TIniFile ini(mainIni);
            ini.WriteString("Default Settings", "BackGround On", c.On);
            ini.WriteString("Default Settings", "BackGround Picture", c.Picture);
        }
        Start();
        if (mainIni.empty()) {
            mainIni = NetUtil->getIniFilePath();
            const fs::path folder = NetUtil->Get_app_path();
            WriteQuarters(folder / "pictures/tile.png", {50, 30}, Red, Blue, Green, Yellow);
            WriteQuarters(folder / "pictures/wide.bmp", {400, 20}, Blue, Red, Yellow, Green);
        }
        check(c.Look, name);
        if (c.Look == Stretched) {
            const int wide = form->MDIArea()->viewport()->width();
            form->resize(form->size() * 3 / 4);
            ASSERT_TRUE(WaitFor([&] { return form->MDIArea()->viewport()->width() < wide * 9 / 10; }, 5000));
            check(Stretched, name + "_resized");
        }
        ASSERT_NO_FATAL_FAILURE(ExitThroughTheFileMenu());
        vcl::TIniFile ini(mainIni);
        EXPECT_EQ(ini.ReadString("Default Settings", "BackGround On", "?"), c.On ? c.On : "?");
    }
    // Off stays off at the next start.
    Start();
    check(Plain, "again");
    ExitThroughTheFileMenu();
}

// Every button of the toolbars shows its own picture at the large size, its caption below; the
// menu commands that do what a button does show the button's picture small. The toolbar pop-up's
// "ToolBar Icons" keeps its mark with the toolbar and leaves the pictures as they are.
TEST_F(MainWindowPictures, EveryToolbarButtonShowsItsOwnPicture) {
    Start();
    std::vector<QImage> pictures;
    int buttons = 0;
    for (const char* name :
         {"Toolbar_File_Control", "Toolbar_output", "toolbar_modal", "Toolbar_Utilities"}) {
        QToolBar* bar = form->Toolbar(name);
        ASSERT_NE(bar, nullptr) << name;
        const QColor ground = bar->palette().color(QPalette::Button);
        for (QAction* a : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (a->isSeparator() || button == nullptr || !button->isVisible()) continue;
            SCOPED_TRACE(a->objectName().toStdString());
            ++buttons;
            EXPECT_EQ(button->iconSize(), QSize(32, 32));
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            const QImage picture = a->icon().pixmap(32, 32).toImage();
            ASSERT_EQ(picture.size(), QSize(32, 32));
            int opaque = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    opaque += qAlpha(picture.pixel(x, y)) == 255;
            EXPECT_GT(opaque, 32 * 32 / 8) << "an empty picture";
            EXPECT_LT(opaque, 32 * 32) << "no clear ground";
            EXPECT_EQ(std::count(pictures.begin(), pictures.end(), picture), 0) << "another button's picture";
            pictures.push_back(picture);
            // On the screen: the upper part of the button, where the picture sits, is not all ground.
            const QImage seen = OnScreen(button);
            int drawn = 0;
            for (int y = 2; y < seen.height() / 2; ++y)
                for (int x = 2; x < seen.width() - 2; ++x)
                    drawn += !Near(seen.pixel(x, y), ground.rgb(), 30);
            EXPECT_GT(drawn, 60);
        }
    }
    EXPECT_GE(buttons, 14);
    for (const char* item : {"MenuScanLaser", "MenuConfigUtilities"}) {
        const QList<QSize> sizes = Cmd(item)->icon().availableSizes();
        EXPECT_EQ(sizes, QList<QSize>{QSize(16, 16)}) << item;
    }
    cvtest::SaveScreenshot(*form, "toolbar_pictures");

    // "ToolBar Icons" from the pop-up of the Options toolbar, on the toolbar beyond its last button.
    QToolBar* options = form->Toolbar("toolbar_modal");
    QTest::mouseMove(form->MDIArea()->viewport()); // no button under the pointer
    const QImage before = OnScreen(ToolButtonOf("InfoButt"));
    RightClick(options, QPoint(options->width() - 3, options->height() / 2));
    QMenu* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    QAction* icons = Cmd("ToolBarIcons");
    const bool was = icons->isChecked();
    const QPoint at = popup->actionGeometry(icons).center();
    QTest::mouseMove(popup, at);
    QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitFor([&] { return !popup->isVisible(); }, 5000));
    EXPECT_EQ(options->property("Icon").toInt(), was ? 0 : 2);
    QTest::mouseMove(form->MDIArea()->viewport());
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(OnScreen(ToolButtonOf("InfoButt")), before);
    ExitThroughTheFileMenu();
}

// The "Machine" button's right mouse button: the pop-up "Warn User When Play is Pressed", ticked
// exactly while the real machine's warning is on. With the warning off, Start runs the real machine
// without asking; the item turns the warning on, ticks "Warn On Play", the next Start asks first, and
// the settings file holds the warning after Exit.
TEST_F(MainWindowPictures, MachineButtonPopupTurnsTheRealMachineWarningBackOn) {
    SetShippedKey("Default Settings", "Warn ON Play", "0");
    Start();
    const std::string mainIni = NetUtil->getIniFilePath();
    ASSERT_TRUE(form->OpenCorrectFile(WriteProgram("SHORT.FNC")));
    EXPECT_FALSE(Cmd("WarnOnPlay")->isChecked());
    ASSERT_NE(Cmd("WarnUserWhenPlay"), nullptr);

    peers::ControllerModel model;
    cvtest::ModelDriver::Install(100, model, TControllerFamily::TrioEthernet);
    ClickToolButton("Mach_output");
    ASSERT_TRUE(Cmd("Mach_output")->isChecked()) << "connected";
    TBasicMachine* link = BaseForm->TheMachine.get();
    ASSERT_NE(link, nullptr);
    link->PositionCheck(nullptr);
    link->OverrideHome();
    link->SetMode(modeAuto);

    // The pop-up of the button, not the toolbar's; the button stays down.
    auto openPopup = [&](bool ticked) -> QMenu* {
        RightClick(ToolButtonOf("Mach_output"));
        QMenu* popup = ShownPopup();
        if (popup == nullptr) return nullptr;
        EXPECT_EQ(popup->actions(), QList<QAction*>{Cmd("WarnUserWhenPlay")});
        EXPECT_EQ(Cmd("WarnUserWhenPlay")->text(), "Warn User When Play is Pressed");
        EXPECT_EQ(Cmd("WarnUserWhenPlay")->isChecked(), ticked);
        EXPECT_TRUE(Cmd("Mach_output")->isChecked());
        return popup;
    };

    {
        // Off: no warning (the strict responder fails on any dialog).
        cvtest::ScriptedDialogs dialogs;
        ClickToolButton("startbutton");
        ASSERT_TRUE(WaitFor([] { return BaseForm->FCycleState == csRunning; }, 10000));
        ClickToolButton("stopbutton");
        ASSERT_TRUE(WaitFor([] { return BaseForm->FCycleState == csStopped; }, 10000));
        ASSERT_TRUE(WaitFor([&] { return Cmd("rewindbutton")->isEnabled(); }, 10000));
        ClickToolButton("rewindbutton");
        EXPECT_TRUE(dialogs.Shown().empty());
    }
    ASSERT_TRUE(
        WaitFor([&] { return Cmd("Mach_output")->isEnabled() && Cmd("startbutton")->isEnabled(); }, 10000));

    QMenu* popup = openPopup(false);
    ASSERT_NE(popup, nullptr);
    SaveScreen("machine_button_popup");
    QAction* item = Cmd("WarnUserWhenPlay");
    const QPoint at = popup->actionGeometry(item).center();
    QTest::mouseMove(popup, at);
    QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitFor([&] { return !popup->isVisible(); }, 5000));
    EXPECT_TRUE(Cmd("WarnOnPlay")->isChecked());
    EXPECT_TRUE(NetUtil->MainIni->ReadBool("Default Settings", "Warn ON Play", false));

    // Ticked now; clicking it again keeps the warning on.
    popup = openPopup(true);
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
    ASSERT_TRUE(WaitFor([&] { return !popup->isVisible(); }, 5000));
    EXPECT_TRUE(Cmd("WarnOnPlay")->isChecked());

    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You are about to run the real machine", vcl::mrNo);
        ClickToolButton("startbutton");
        EXPECT_TRUE(
            WaitFor([&] { return dialogs.WasShown("You are about to run the real machine"); }, 10000));
        WaitFor([] { return false; }, 300);
        EXPECT_NE(BaseForm->FCycleState, csRunning) << "No refuses the start";
    }

    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Are you sure you want to disconnect from the machine ?", vcl::mrYes);
        ExitThroughTheFileMenu();
    }
    cvtest::ModelDriver::Uninstall(100);
    vcl::TIniFile ini(mainIni);
    EXPECT_TRUE(ini.ReadBool("Default Settings", "Warn ON Play", false));
}

} // namespace
