/*
 * Checks how TFormPosSize restores a window's place, size and state from an INI section and stores
 * them again by the time the window is gone. The usual path is to build a form, attach a store,
 * let the form die at the end of a block, and then read the file or open a second form of the same
 * name. The fixture sets the global NetUtil first and removes the file around each test, so no
 * bounds leak from one test to the next.
 */
#include "core/FormPosSize.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

// Q_OBJECT gives the class a meta-object of its own, so its run-time class name is TSetupDlg and
// not QDialog. The section name test depends on that.
class TSetupDlg : public QDialog {
    Q_OBJECT
};

namespace {

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QSize ScreenSize() {
    return QGuiApplication::primaryScreen()->size();
}

// One run of a program: the settings module, so that the store finds the program's ".FPS" file.
class FormPosSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = cvtest::MakeTempDir("fps");
        TNetUtilStart start;
        start.ProgramName = "Cutvane6";
        start.CurrentDir = folder.string();
        netUtil = std::make_unique<TNetUtil>(start);
        // The global only borrows the object; netUtil owns it, and TearDown clears the global
        // before freeing it.
        NetUtil = netUtil.get();
        fs::remove(FpsFile()); // the per-user file outlives a test run in the same process
    }
    void TearDown() override {
        std::error_code ignored;
        // One test leaves the file read-only, so write permission is given back before the
        // removal. The error code keeps both calls from throwing when the file does not exist.
        // FpsFile needs netUtil, hence the reset comes last.
        fs::permissions(FpsFile(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove(FpsFile(), ignored);
        NetUtil = nullptr;
        netUtil.reset();
    }

    // A window as a program builds it: named, sized by its code, carrying the store.
    static std::unique_ptr<QWidget> MakeForm(bool fixed = false) {
        std::unique_ptr<QWidget> form = fixed ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        form->setObjectName("PosForm");
        if (fixed)
            form->setFixedSize(300, 200);
        else
            form->resize(400, 300);
        return form;
    }
    static TFormPosSize* Attach(QWidget& form) {
        auto* store = new TFormPosSize(&form);
        // Loaded restores the saved bounds at once, before any show. A store without this call
        // restores on the first show instead.
        store->Loaded();
        return store;
    }
    std::string FpsFile() const { return netUtil->FPSFile(); }
    void WriteEntry(const std::string& key, int value) const {
        // Each access opens the file anew, so the test does not work from values read before the
        // store last wrote.
        vcl::TIniFile(FpsFile()).WriteInteger("PosForm", key, value);
    }
    // The default lies far from the values the tests store, so a missing key cannot pass for a
    // saved one.
    int ReadEntry(const std::string& key, int def = -9999) const {
        return vcl::TIniFile(FpsFile()).ReadInteger("PosForm", key, def);
    }

    fs::path folder;
    std::unique_ptr<TNetUtil> netUtil;
};

TEST_F(FormPosSizeTest, BoundsSurviveARestart) {
    struct TCase {
        const char* Name;
        bool Fixed;
        bool Maximise;
    };
    const TCase cases[] = {
        {"normal", false, false}, {"maximised", false, true}, {"fixed dialog", true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases use the section PosForm; without the erase a case would start from the bounds
        // of the one before.
        vcl::TIniFile(FpsFile()).EraseSection("PosForm");
        // The resizable form gets 420x310, which differs from its built size of 400x300, so only a
        // real restore can bring it back. The fixed dialog has to keep its 300x200.
        const QRect normal(150, 130, c.Fixed ? 300 : 420, c.Fixed ? 200 : 310);
        {
            auto form = MakeForm(c.Fixed);
            Attach(*form);
            form->show();
            form->setGeometry(normal);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            if (c.Maximise) {
                form->showMaximized();
                // What a window manager does with a maximised window: the store keeps the normal bounds.
                form->windowHandle()->setGeometry(Available());
                ASSERT_TRUE(QTest::qWaitFor([&] { return form->geometry() == Available(); }));
                ASSERT_TRUE(form->isMaximized());
            }
        }
        EXPECT_EQ(ReadEntry("Top"), normal.top());
        EXPECT_EQ(ReadEntry("Left"), normal.left());
        if (c.Fixed) {
            // For a fixed dialog only the position is stored. The width of 999 planted next must
            // have no effect on the second form.
            EXPECT_FALSE(vcl::TIniFile(FpsFile()).ValueExists("PosForm", "Width"));
            WriteEntry("Width", 999); // a fixed dialog's size always comes from its design
        } else {
            EXPECT_EQ(ReadEntry("Width"), normal.width());
            // The file holds 2 for a maximised window and 0 for a normal one.
            EXPECT_EQ(ReadEntry("WindowState"), c.Maximise ? 2 : 0);
        }

        auto again = MakeForm(c.Fixed);
        Attach(*again);
        // Even for the maximised case the geometry before the first show is the normal one, while
        // the maximised state is already set. After the show, normalGeometry must still give the
        // same bounds to return to.
        EXPECT_EQ(again->geometry(), normal);
        EXPECT_EQ(again->isMaximized(), c.Maximise);
        again->show();
        EXPECT_EQ(again->isMaximized(), c.Maximise);
        EXPECT_EQ(again->normalGeometry(), normal);
    }
}

TEST_F(FormPosSizeTest, AFormWithoutEntryIsCentredOnThePrimaryScreen) {
    auto form = MakeForm();
    Attach(*form);
    const QSize s = ScreenSize();
    // Centring uses the full screen size, not the available area, and subtracting the halved size
    // rounds the middle up: a width of 1001 gives 1001 - 500 - 200 = 301 as the left edge.
    EXPECT_EQ(form->geometry(),
              QRect(s.width() - s.width() / 2 - 200, s.height() - s.height() / 2 - 150, 400, 300));
}

TEST_F(FormPosSizeTest, SavedBoundsOffTheScreenAreBroughtBack) {
    const QRect area = Available();
    const QSize s = ScreenSize();
    struct TCase {
        const char* Name;
        int Top, Left, Width, Height;
        QRect Expected;
    };
    // A top edge below the screen goes to the top of the area, but one still on the screen moves
    // up only until the window fits. QRect's right and bottom name the last pixel inside, hence
    // the + 1: in an area from 0 to 799 a window 400 wide starts at 799 + 1 - 400 = 400.
    const TCase cases[] = {
        {"top beyond the screen", s.height() + 50, 100, 400, 300, QRect(100, area.top(), 400, 300)},
        {"left of the screen", 100, -700, 400, 300, QRect(area.left(), 100, 400, 300)},
        {"above the screen", -300, 100, 400, 300, QRect(100, area.top(), 400, 300)},
        {"top near the bottom edge", s.height() - 20, 100, 400, 300,
         QRect(100, area.bottom() + 1 - 300, 400, 300)},
        {"right edge", 100, s.width() - 30, 400, 300, QRect(area.right() + 1 - 400, 100, 400, 300)},
        {"larger than the screen", 0, 0, s.width() + 500, s.height() + 500, area},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All four values are written anew for each case, because the previous form shares this
        // section.
        WriteEntry("Top", c.Top);
        WriteEntry("Left", c.Left);
        WriteEntry("Width", c.Width);
        WriteEntry("Height", c.Height);
        auto form = MakeForm();
        Attach(*form);
        EXPECT_EQ(form->geometry(), c.Expected);
        EXPECT_TRUE(area.contains(form->geometry()));
    }
}

TEST_F(FormPosSizeTest, AMinimisedWindowReopensNormal) {
    WriteEntry("Top", 100);
    WriteEntry("Left", 100);
    // Here 1 stands for minimised, a state that is not carried over to the next run.
    WriteEntry("WindowState", 1);
    auto form = MakeForm();
    Attach(*form);
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
}

TEST_F(FormPosSizeTest, AFileThatCannotBeWrittenIsNotReadEither) {
    WriteEntry("Top", 111);
    WriteEntry("Left", 122);
    // Nobody may write the file now, though its entries can still be read.
    fs::permissions(FpsFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    QRect designed;
    {
        auto form = MakeForm();
        form->move(10, 20);
        // The designed place differs from the stored 111 and 122, so a restore would show up in
        // the comparison.
        designed = form->geometry();
        TFormPosSize* store = Attach(*form);
        EXPECT_FALSE(store->CanWriteToIni());
        EXPECT_EQ(form->geometry(), designed);
        // The form dies away from both places; the old entry must survive that.
        form->move(300, 300);
    }
    EXPECT_EQ(ReadEntry("Top"), 111);
}

TEST_F(FormPosSizeTest, SectionNameRule) {
    TSetupDlg unnamed;
    // The name falls back in steps: a name set explicitly, then the object name, then the window
    // title, then the class name without its leading T, as TSetupDlg becomes SetupDlg. Each step
    // below adds a stronger source to the same dialog.
    EXPECT_EQ(TFormPosSize(&unnamed).ControlName(), "SetupDlg");
    unnamed.setWindowTitle("Change Password");
    EXPECT_EQ(TFormPosSize(&unnamed).ControlName(), "Change Password");
    unnamed.setObjectName("NewPassword");
    TFormPosSize named(&unnamed);
    EXPECT_EQ(named.ControlName(), "NewPassword");
    named.SetControlName("Chosen");
    EXPECT_EQ(named.ControlName(), "Chosen");
}

TEST_F(FormPosSizeTest, TwoFormsOfOneNameShareOneSectionAndAFormRestoresOnFirstShow) {
    {
        auto first = MakeForm();
        new TFormPosSize(first.get()); // no Loaded: the first show restores
        first->show();
        first->setGeometry(210, 220, 330, 240);
    }
    auto second = MakeForm();
    new TFormPosSize(second.get());
    second->show();
    // The second form was built at 400x300, so this size can only come from the section the first
    // one left.
    EXPECT_EQ(second->geometry(), QRect(210, 220, 330, 240));
}

} // namespace

#include "FormPosSize_test.moc"
