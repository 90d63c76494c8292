/*
 * Runs the settings editor on a temporary set of machine files and checks both the tree and what
 * reaches the disk. The fixture writes the files and the main ini, then builds the form on them; a
 * test shows the form locked or unlocked, selects a tree node to fill the rows, and edits through
 * the row widgets. Results are read back from the files with a new ini object, so a change that
 * stayed in memory would not pass.
 */
#include "core/Vis_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "core/NewPassword.h"
#include "core/Read_Machinedata_file.h"
#include "core/tests/support/FileSupport.h"
#include "core/tests/support/Screenshot.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// Owns the main ini and hands out a plain pointer to it, so it has to outlive the form built on
// it.
struct TestSettings : IMachineDataSettings {
    std::unique_ptr<vcl::TMemIniFile> main;
    std::string program;
    vcl::TCustomIniFile* MainIni() override { return main.get(); }
    std::string ProgramFolder() override { return program; }
};

// Two listed machines in folders of their own, and an active machine the list does not name (its
// file lies in the first listed machine's folder).
class SettingsEditor : public ::testing::Test {
protected:
    SettingsEditor() : dir(cvtest::MakeTempDir("vis")) {
        // Each round adds one number and one TRUE/FALSE key, so the section needs 40 edits and 40
        // check boxes.
        std::string big = "[Big]\n";
        for (int i = 1; i <= 40; ++i)
            big += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\nFlag" + std::to_string(i) +
                   "=TRUE\n";
        cvtest::WriteFile(dir / "a/ALPHA.ini",
                          "[Post Process]\nFile Extension=FNC\nForce Points=true\n"
                          "[Communications]\nCom Port=3\nControl Type=2\nBaud=9600,8,N,1\n"
                          "Name=X1\nEmpty=\n"
                          "[Input/Output Devices]\nCom Port=1\n"
                          "[M3]\nenabled=TRUE\n[M4]\nenabled=FALSE\n[M150]\nenabled=TRUE\n" +
                              big);
        cvtest::WriteFile(dir / "b/BETA.ini", "[Communications]\nCom Port=7\n");
        cvtest::WriteFile(dir / "a/GAMMA.ini", "[Feed]\nDefault=500\n");
        // The list spells the first machine in small letters while its file is ALPHA.ini, and the
        // main ini says "Gamma" for GAMMA.ini, so names have to match without regard to case. Each
        // folder entry ends in a slash.
        cvtest::WriteFile(dir / "Machine List.ini", "[Millers]\nalpha=" + (dir / "a").string() +
                                                        "/\nBETA=" + (dir / "b").string() + "/\n");
        settings.program = dir.string() + "/";
        settings.main = std::make_unique<vcl::TMemIniFile>((dir / "Cutvane6.ini").string());
        settings.main->WriteString("directories", "machine list file", "Machine List.ini");
        settings.main->WriteString("Default Settings", "Active Machine", "Gamma");
        // Built last, so that the files and settings are in place whenever the form reads them.
        form = std::make_unique<TVis_form>(&settings);
    }

    void Show(bool locked) {
        form->secure(locked);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Walks down from the root by exact text. An empty path gives the root, and a missing name
    // gives nullptr for the rest of the walk.
    QTreeWidgetItem* Node(std::initializer_list<const char*> path) const {
        QTreeWidgetItem* node = form->TV->topLevelItem(0);
        for (const char* name : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; node != nullptr && i < node->childCount(); ++i)
                if (node->child(i)->text(0) == name) next = node->child(i);
            node = next;
        }
        return node;
    }
    // A failed assertion here leaves just this helper; the test itself goes on.
    void Select(std::initializer_list<const char*> path) {
        QTreeWidgetItem* node = Node(path);
        ASSERT_NE(node, nullptr);
        form->TV->setCurrentItem(node);
    }
    // The label and the edit of a row share an index. Rows not in use are hidden and may keep an
    // old label, so visibility is checked too; this needs the form to be shown, as a child of a
    // hidden window counts as not visible.
    QLineEdit* Edit(const char* key) const {
        for (size_t i = 0; i < form->Lab.size(); ++i)
            if (form->Lab[i]->isVisible() && form->Lab[i]->text() == key) return form->Edi[i];
        return nullptr;
    }
    int VisibleRows() const {
        int n = 0;
        for (QLineEdit* e : form->Edi)
            n += e->isVisible();
        for (QCheckBox* b : form->Boo)
            n += b->isVisible();
        return n;
    }
    std::string Value(const char* file, const char* section, const char* key) const {
        vcl::TMemIniFile ini((dir / file).string());
        return ini.ReadString(section, key, "<none>");
    }
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // tree.
    void RightClick(QTreeWidgetItem* node) {
        QTest::mouseClick(form->TV->viewport(), Qt::RightButton, {}, form->TV->visualItemRect(node).center());
    }

    fs::path dir;
    TestSettings settings;
    // Declared after settings and so destroyed before it; the form keeps using a valid pointer to
    // the end.
    std::unique_ptr<TVis_form> form;
};

TEST_F(SettingsEditor, TreeShowsEveryMachineWithIconsByKind) {
    Show(false);
    QTreeWidgetItem* root = form->TV->topLevelItem(0);
    EXPECT_EQ(root->text(0), "MILLERS");
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), "ALPHA");
    EXPECT_EQ(root->child(2)->text(0), "GAMMA"); // active, not listed
    // 0 marks a machine that is merely listed, 16 the active one.
    EXPECT_EQ(TVis_form::ImageIndex(root->child(0)), 0);
    EXPECT_EQ(TVis_form::ImageIndex(root->child(2)), 16);
    EXPECT_EQ(form->TV->currentItem(), root->child(2));
    EXPECT_EQ(form->Title->text(), "Active Machine");
    EXPECT_EQ(Node({"GAMMA", "Feed"})->childCount(), 0); // keys come on the first click

    // The icon depends on content as well as on the name: M3 is enabled and M4 is not, which gives
    // 17 and 12.
    const struct {
        const char* section;
        int icon;
    } sections[] = {{"Post Process", 1}, {"Communications", 2}, {"M3", 17}, {"M4", 12}, {"M150", 6}};
    for (const auto& s : sections)
        EXPECT_EQ(TVis_form::ImageIndex(Node({"ALPHA", s.section})), s.icon) << s.section;

    // Selecting the section creates its key nodes; before that, Node() would find none.
    Select({"ALPHA", "Communications"});
    // Here the icon follows the key and its value. Plain text and an empty value share 14, and the
    // true/false key further down gets 13.
    const struct {
        const char* key;
        int icon;
    } keys[] = {{"Com Port", 15}, {"Baud", 11}, {"Name", 14}, {"Empty", 14}};
    for (const auto& k : keys)
        EXPECT_EQ(TVis_form::ImageIndex(Node({"ALPHA", "Communications", k.key})), k.icon) << k.key;
    Select({"ALPHA", "Post Process"});
    EXPECT_EQ(TVis_form::ImageIndex(Node({"ALPHA", "Post Process", "Force Points"})), 13);
    EXPECT_EQ(form->Title->text(), "Post Process");
    cvtest::SaveScreenshot(*form, "Vis_form_tree");
}

TEST_F(SettingsEditor, EachMachineIsReadAndWrittenInItsOwnFolder) {
    Show(false);
    Select({"BETA", "Communications"});
    ASSERT_NE(Edit("Com Port"), nullptr);
    EXPECT_EQ(Edit("Com Port")->text(), "7");
    // The cursor stands behind the old text, so "9" is appended to "7" and "79" is saved.
    QTest::keyClicks(Edit("Com Port"), "9");
    QTest::keyClick(Edit("Com Port"), Qt::Key_Return);
    EXPECT_EQ(Value("b/BETA.ini", "Communications", "Com Port"), "79");
    // The active machine's file lies in folder a; a write that used that folder for BETA would
    // leave a file there.
    EXPECT_FALSE(fs::exists(dir / "a/BETA.ini"));
    Select({"BETA"});
    EXPECT_EQ(form->Title->text(), "Available [Non Active] Machine");
}

TEST_F(SettingsEditor, PortIsWrittenOnceWhenTheEditEndsAndTheDevicesSwap) {
    Show(false);
    Select({"ALPHA", "Communications"});
    QLineEdit* port = Edit("Com Port");
    ASSERT_NE(port, nullptr);
    // On the way to "12" the edit briefly holds "1", the port of the other device. Writing at each
    // key would set off the swap below, so the file must stay unchanged until Return.
    port->selectAll();
    QTest::keyClicks(port, "12");
    EXPECT_EQ(Value("a/ALPHA.ini", "Communications", "Com Port"), "3"); // nothing yet
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(Value("a/ALPHA.ini", "Communications", "Com Port"), "12");
    EXPECT_EQ(Value("a/ALPHA.ini", "Input/Output Devices", "Com Port"), "1"); // "1" was never written

    // The keypad's port: the keypad moves to the controller's old one.
    port->selectAll();
    // Port 1 belongs to the input/output device. Giving it to the controller moves that device to
    // 12, the port the controller just left, so the two do not end up on one port.
    QTest::keyClicks(port, "1");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(Value("a/ALPHA.ini", "Communications", "Com Port"), "1");
    EXPECT_EQ(Value("a/ALPHA.ini", "Input/Output Devices", "Com Port"), "12");

    // Check boxes write at once.
    Select({"ALPHA", "M3"});
    ASSERT_TRUE(form->Boo[0]->isVisible());
    // M3 starts as TRUE; the click writes FALSE and its tree icon changes to the disabled one at
    // once.
    form->Boo[0]->click();
    EXPECT_EQ(Value("a/ALPHA.ini", "M3", "enabled"), "FALSE");
    EXPECT_EQ(TVis_form::ImageIndex(Node({"ALPHA", "M3"})), 12);
}

TEST_F(SettingsEditor, LockedEditorChangesNothing) {
    Show(true);
    Select({"ALPHA", "Communications"});
    ASSERT_GT(VisibleRows(), 0);
    // Covers the hidden rows too, since they are reused for other sections.
    for (QLineEdit* e : form->Edi)
        EXPECT_FALSE(e->isEnabled());
    for (QCheckBox* b : form->Boo)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(form->NewPass->isEnabled());
    RightClick(Node({"BETA"}));
    // The menu still opens when locked, but its entry is disabled.
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    EXPECT_FALSE(form->SetAsActiveMachine1->isEnabled());
    cvtest::SaveScreenshot(*form, "Vis_form_locked");
    form->PopupMenu1->hide();
    // Calls the handler directly, past the disabled entry: the lock has to hold inside the handler
    // as well.
    form->SetAsActiveMachine1Click();
    EXPECT_EQ(settings.main->ReadString("Default Settings", "Active Machine", ""), "Gamma");
}

TEST_F(SettingsEditor, RightClickChoosesTheActiveMachine) {
    Show(false);
    RightClick(Node({"GAMMA"}));
    EXPECT_FALSE(form->SetAsActiveMachine1->isEnabled()); // already active
    // Closes the first menu, so that the next right click reaches the tree and not the open popup.
    form->PopupMenu1->hide();
    RightClick(Node({"BETA"}));
    ASSERT_TRUE(form->SetAsActiveMachine1->isEnabled());
    form->SetAsActiveMachine1->trigger();
    EXPECT_EQ(settings.main->ReadString("Default Settings", "Active Machine", ""), "BETA");
    // GAMMA was in the tree just for being active, so with BETA active the two listed machines are
    // left.
    ASSERT_EQ(form->TV->topLevelItem(0)->childCount(), 2); // GAMMA is listed no more
    EXPECT_EQ(TVis_form::ImageIndex(Node({"BETA"})), 16);
}

TEST_F(SettingsEditor, LongSectionsGetEveryRow) {
    Show(false);
    Select({"ALPHA", "Big"});
    // 40 edits and 40 check boxes; the rows have to grow with the section and not stop at a fixed
    // number.
    EXPECT_EQ(VisibleRows(), 80);
    ASSERT_NE(Edit("Key40"), nullptr);
    EXPECT_EQ(Edit("Key40")->text(), "40");
}

TEST_F(SettingsEditor, UnwritableFileIsReported) {
    Show(false);
    Select({"BETA", "Communications"});
    // The folder loses its write permission along with the file, so the save can neither write in
    // place nor put a new file there.
    fs::permissions(dir / "b/BETA.ini", fs::perms::owner_read);
    fs::permissions(dir / "b", fs::perms::owner_read | fs::perms::owner_exec);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("could not be written");
    QTest::keyClicks(Edit("Com Port"), "1");
    QTest::keyClick(Edit("Com Port"), Qt::Key_Return);
    // Gives the folder back its permissions, so that its content can be removed afterwards.
    fs::permissions(dir / "b", fs::perms::owner_all);
    // A failed save leaves the old value in the file, not a shortened or empty one.
    EXPECT_EQ(Value("b/BETA.ini", "Communications", "Com Port"), "7");
}

TEST_F(SettingsEditor, ChangePasswordOpensTheDialogInChangeMode) {
    Show(false);
    bool seen = false;
    // Queued before the click, because click() does not return until the modal dialog closes. An
    // assertion that fails in here ends just the lambda, so seen tells the test whether the checks
    // ran.
    QTimer::singleShot(50, [&] {
        auto* dialog = dynamic_cast<TNewPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(form->NewPassword, dialog);
        EXPECT_EQ(dialog->windowTitle(), "Change Password");
        EXPECT_TRUE(dialog->pnlNewPassword->isVisible());
        dialog->CancelButton->click();
    });
    form->NewPass->click();
    EXPECT_TRUE(seen);
    // The form drops its pointer once the dialog has closed, so no one can reach the dead dialog
    // through it.
    EXPECT_EQ(form->NewPassword, nullptr);
}

} // namespace
