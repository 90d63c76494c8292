/*
 * Drives the keyboard editor's main window as a user would: toggling modifiers, dropping PC keys
 * and functions on keys, moving and deleting keys, saving, opening and printing. Drags are
 * replaced by hand-made drop events carrying the editor's payload text, and file, message and
 * print dialogs are answered by scripts set up just before the command that opens them. Results
 * are read from the key buttons and from the saved file, so both the screen and the stored layout
 * are checked. The fixture gives each test its own window and folder.
 */
#include "tools/padloom/MainForm.h"

#include "core/GeneralUtils.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares whole lines, so looking for "0=0,," is not satisfied by "10=0,,". A carriage return at
// the end is ignored.
bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l == line) return true;
    }
    return false;
}

// Drops a payload on a widget the way a finished drag does: entered, then dropped. The events go
// straight to the widget, as the drag manager delivers them; outside a real drag the application
// would not pass them on.
void Drop(QWidget* target, const std::string& payload) {
    QMimeData mime;
    mime.setData(kPadloomMime, QByteArray::fromStdString(payload));
    // QWidget declares event() protected, while QObject has it public, so the call goes through
    // the base pointer and still reaches the widget's own handler.
    QObject* receiver = target;
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    receiver->event(&enter);
    // A fatal assertion leaves only this helper: the test is marked failed, but the caller carries
    // on with its next line.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    receiver->event(&drop);
    ASSERT_TRUE(drop.isAccepted());
}

// The window is a member, so every test starts with an untouched layout and no modifier pressed.
// It is shown and exposed before the test body runs, since the tests click on it and check
// visibility.
struct Padloom : ::testing::Test {
    TForm1 form;
    fs::path dir = cvtest::MakeTempDir("keys");

    void SetUp() override {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Drags a PC key name from the list onto a key.
    void DropPcKey(int32_t key, const std::string& name) {
        // The payload carries the row in the key list, not the key code, so the name is first
        // looked up there; a negative row means the name is not listed.
        const int32_t row = form.KeyListRow(name);
        ASSERT_GE(row, 0) << name;
        Drop(form.Key(key), "pc " + std::to_string(row));
    }
    // Drags one key onto another.
    void MoveKey(int32_t from, int32_t to) {
        // The drop events bypass the mouse, so the start of the drag has to be announced by hand.
        // The form then holds the source index until the drop sets it back to -1.
        form.ButtonStartDrag(form.Key(from));
        EXPECT_EQ(form.DraggingIndex(), from);
        Drop(form.Key(to), "key " + std::to_string(from));
        EXPECT_EQ(form.DraggingIndex(), -1);
    }
    std::string Save(const std::string& name) {
        const fs::path file = dir / name;
        // The answer must be scripted before Save1Click, which asks for the file name while it
        // runs.
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(file.string());
        form.Save1Click();
        return file.string();
    }
};

TEST_F(Padloom, ShiftedKeySavesAndReloadsInItsPlace) {
    EXPECT_EQ(form.width(), 710);
    // The modifier is taken from the toggles at the moment of the drop, so Shift has to be down
    // first.
    form.ShiftButton->click();
    DropPcKey(0, "A key");
    EXPECT_EQ(form.Key(0)->text().toStdString(), "SHIFT- A key");
    const std::string file = Save("shift.keys");
    EXPECT_TRUE(HasLine(ReadText(file), "0=65,0,A key"));
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Keyboard Editor - " + file);

    // A second window has nothing in memory from the first, so whatever it shows after opening
    // must come from the file.
    TForm1 fresh;
    fresh.show();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(file);
        fresh.Open1Click();
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].Filter, kKeysFilter);
    }
    TTutorButton* key = fresh.Key(0);
    EXPECT_EQ(key->text().toStdString(), "SHIFT- A key");
    EXPECT_EQ(key->toolTip().toStdString(), "SHIFT- A key");
    // Keys stand on a 50 pixel grid: key 0 is in column 0, row 7, hence (0, 350), and key 48 in
    // column 12, hence x = 600.
    EXPECT_EQ(key->pos(), QPoint(0, 7 * 50));
    EXPECT_EQ(fresh.Key(48)->pos().x(), 12 * 50);
    EXPECT_EQ(fresh.Key(103)->pos().x(), 6 * 50);
    EXPECT_EQ(fresh.Key(104)->pos(), QPoint(13 * 50, 7 * 50));
    EXPECT_EQ(fresh.windowTitle().toStdString(), "Morvane Keyboard Editor - " + file);
    cvtest::SaveScreenshot(fresh, "padloom_layout");
}

TEST_F(Padloom, ModifierTogglesAreExclusiveAndLightTheirIndicators) {
    struct Case {
        QPushButton* Button;
        QFrame* Shape;
        QColor Lit;
        const char* Prefix;
    };
    for (const Case& c : {Case{form.ShiftButton, form.ShiftShape, Qt::red, "SHIFT- "},
                          Case{form.AltButton, form.AltShape, Qt::yellow, "ALT- "},
                          Case{form.CtrlButton, form.CtrlShape, Qt::green, "CTRL- "}}) {
        // The button of the previous round is still down here, so a count of one shows that
        // pressing this button released the other.
        c.Button->click();
        int down = 0;
        for (QPushButton* b : {form.ShiftButton, form.AltButton, form.CtrlButton})
            down += b->isChecked() ? 1 : 0;
        EXPECT_EQ(down, 1);
        EXPECT_EQ(c.Shape->palette().color(QPalette::Window), c.Lit);
        DropPcKey(1, "F5 key");
        EXPECT_EQ(form.Key(1)->text().toStdString(), std::string(c.Prefix) + "F5 key");
    }
    // Ctrl is still down from the last round. A second click releases it, so having no modifier at
    // all is possible too.
    form.CtrlButton->click();
    EXPECT_FALSE(form.CtrlButton->isChecked());
    EXPECT_NE(form.CtrlShape->palette().color(QPalette::Window), QColor(Qt::green));
    DropPcKey(1, "SPACE BAR");
    EXPECT_EQ(form.Key(1)->Data().Modifier, kModNone);
    EXPECT_EQ(form.Key(1)->Data().KeyCode, 32);
}

TEST_F(Padloom, MovesCopiesBinAndDelete) {
    form.ShiftButton->click();
    DropPcKey(0, "A key");
    // Releases Shift before the move, so the Shift found on key 9 can only have travelled with the
    // key's data.
    form.ShiftButton->click();
    MoveKey(0, 9);
    EXPECT_EQ(form.Key(0)->Data(), TKeyData());
    EXPECT_EQ(form.Key(9)->Data().Modifier, kModShift);
    // Dropping a key on itself keeps it.
    MoveKey(9, 9);
    EXPECT_EQ(form.Key(9)->text().toStdString(), "SHIFT- A key");

    // A function is copied from the strip, which keeps it.
    Drop(form.Key(20), "function 5");
    EXPECT_TRUE(form.Key(20)->Data().Control);
    EXPECT_EQ(form.Key(20)->Data().Picture, 5);
    EXPECT_EQ(form.Function(5)->text().toStdString(), "Cont or Inc Mode");
    const std::string file = Save("move.keys");
    const std::string text = ReadText(file);
    EXPECT_TRUE(HasLine(text, "9=65,0,A key"));
    EXPECT_TRUE(HasLine(text, "0=0,,"));
    EXPECT_TRUE(HasLine(text, "Cont or Inc Mode=20"));
    // The leading line break ties the search to the start of a line: key 20 holds a function and
    // so has no button entry of its own.
    EXPECT_EQ(text.find("\n20="), std::string::npos);

    // The bin clears a key dragged onto it; a function dropped there clears nothing.
    Drop(form.Bin, "function 5");
    EXPECT_TRUE(form.Key(20)->Data().Control);
    form.ButtonStartDrag(form.Key(20));
    Drop(form.Bin, "key 20");
    EXPECT_EQ(form.Key(20)->Data(), TKeyData());

    // Right button on a pressed-in key offers "Delete", which clears every pressed-in key.
    DropPcKey(30, "B key");
    DropPcKey(31, "C key");
    // Left clicks leave keys 30 and 9 pressed in, while key 31 stays up. Its right click therefore
    // opens no menu, and its contents survive the delete.
    QTest::mouseClick(form.Key(30), Qt::LeftButton);
    QTest::mouseClick(form.Key(9), Qt::LeftButton);
    ASSERT_TRUE(form.Key(30)->isChecked());
    QTest::mouseClick(form.Key(31), Qt::RightButton);
    EXPECT_FALSE(form.PopupMenu->isVisible());
    QTest::mouseClick(form.Key(30), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.PopupMenu->isVisible(); }, 2000));
    ASSERT_EQ(form.PopupMenu->actions().size(), 1);
    EXPECT_EQ(form.PopupMenu->actions()[0]->text().toStdString(), "Delete");
    form.PopupMenu->actions()[0]->trigger();
    EXPECT_EQ(form.Key(30)->Data(), TKeyData());
    EXPECT_EQ(form.Key(9)->Data(), TKeyData());
    EXPECT_EQ(form.Key(31)->text().toStdString(), "C key");
}

TEST_F(Padloom, SaveWarnsOfAFunctionOnSeveralKeys) {
    Drop(form.Key(3), "function 0");
    Drop(form.Key(17), "function 0");
    const fs::path file = dir / "twice.keys";
    {
        cvtest::ScriptedDialogs dialogs;
        // Cancelling the warning ends the save before a file name is asked for, so no file dialog
        // is scripted here.
        dialogs.Message("\"CycleStart\" is on keys 3, 17; only key 17 keeps it", vcl::mrCancel);
        form.Save1Click();
    }
    EXPECT_FALSE(fs::exists(file));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("CycleStart", vcl::mrOk).SaveFile(file.string());
        form.Save1Click();
    }
    // Each function has one entry in the file, so the last key that holds it wins: 17, not 3.
    EXPECT_TRUE(HasLine(ReadText(file), "CycleStart=17"));
}

TEST_F(Padloom, AFailedSaveKeepsTheOldFileAndSaysSo) {
    DropPcKey(2, "B key");
    const std::string file = Save("kept.keys");
    const std::string before = ReadText(file);
    DropPcKey(2, "C key");
    // Takes write permission from the folder, not from the file, so no entry can be created,
    // renamed or removed there while the old file itself stays readable.
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(file).Message("The key layout could not be saved to " + file, vcl::mrOk);
        form.Save1Click();
    }
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadText(file), before);
    // Just the old file is left, so the failed save has not left a partial or temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Cancelling the open dialog keeps the layout on screen.
    cvtest::ScriptedDialogs dialogs;
    // An empty optional stands for a cancelled dialog.
    dialogs.OpenFile(std::nullopt);
    form.Open1Click();
    EXPECT_EQ(form.Key(2)->text().toStdString(), "C key");
}

TEST_F(Padloom, PrintsTheKeyPanelLandscapeWithAPreview) {
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile((cvtest::ShippedDataDir() / "samples" / "Sample.keys").string());
        form.Open1Click();
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].InitialDir, DUtils::Get_app_path());
    }
    EXPECT_EQ(form.Key(56)->text().toStdString(), "CycleStart");
    EXPECT_EQ(form.Key(55)->text().toStdString(), "SHIFT- TAB key");
    cvtest::SaveScreenshot(form, "padloom_sample");
    const fs::path pdf = dir / "layout.pdf";
    // The variable names the PDF that the print goes to. The printer is reset after setting it and
    // again after removing it, so the change does not carry over into later tests.
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print("");
        form.Print1Click();
    }
    EXPECT_EQ(vclui::Printer().Orientation(), vclui::poLandscape);
    unsetenv(vclui::PdfPrinterVariable);
    vclui::ResetPrinter();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(ReadText(pdf).substr(0, 4), "%PDF");
    ASSERT_TRUE(form.Preview->isVisible());
    EXPECT_EQ(form.Preview->windowTitle().toStdString(), "Print Preview");
    ASSERT_FALSE(form.PreviewImage->pixmap().isNull());
    // The keys print on white.
    const QImage printed = form.PreviewImage->pixmap().toImage();
    // Samples a point close to the top right corner.
    EXPECT_EQ(printed.pixelColor(printed.width() - 3, 3), QColor(Qt::white));
    cvtest::SaveScreenshot(*form.Preview, "padloom_print_preview");
    form.OkClick();
    EXPECT_FALSE(form.Preview->isVisible());
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(Padloom, SweptEveryControlAndCommandItStillCloses) {
    // SetUp has already shown the window, so the sweep starts on a visible form. The count below
    // guards against a sweep that passes because it found nothing to drive.
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(form, "padloom")) << sweep.Summary();
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
