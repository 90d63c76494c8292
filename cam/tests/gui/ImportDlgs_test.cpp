/*
 * Covers the open dialog with a drawing preview, first by feeding selection changes straight to
 * TOpenImportDialog and then through a scripted and a real file chooser. A selection either loads
 * into the preview control and puts its file name on the label, or clears both. The preview is an
 * aid and not a gate: a file that cannot be shown can still be chosen. The control belongs to the
 * dialog object, while the pane around it exists just as long as the chooser is open.
 */
#include "cam/ImportDlgs.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/FileDialogTesting.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Sample(const char* name) {
    return (fs::path(CV_SOURCE_TREE) / "data" / "samples" / name).string();
}

using cvtest::ClickEntry;
using cvtest::ListedNames;

// One good drawing, one good drawing under a foreign extension and one bad file with the right
// extension. Extension and content can thus fail separately.
fs::path Folder() {
    const fs::path dir = cvtest::MakeTempDir();
    fs::copy_file(Sample("POCKET.DXF"), dir / "pocket.dxf");
    fs::copy_file(Sample("BRACKET.DXF"), dir / "bracket.txt");
    std::ofstream(dir / "broken.dxf") << "not a drawing\n";
    return dir;
}

TEST(ImportDlgs, FilterAndDefaultExtensionAsTheWizardNeeds) {
    TOpenImportDialog dialog;
    EXPECT_EQ(dialog.Filter, "All AutoCAD files (*.dwg;*.dxf)|*.DWG;*.DXF|AutoCAD Drawing file (*.dwg)|*.DWG|"
                             "AutoCAD Drawing eXchange Format file (*.dxf)|*.DXF|");
    EXPECT_EQ(dialog.DefaultExt, "DXF");
    EXPECT_EQ(dialog.PreviewControl().GetParam(4), 30);
    EXPECT_FALSE(dialog.PreviewControl().GetPaintMark());
    EXPECT_EQ(dialog.PreviewControl().GetDefaultFont(), "Arial");
}

TEST(ImportDlgs, PreviewsDrawingsByExtensionInAnyCase) {
    const fs::path dir = Folder();
    TOpenImportDialog dialog;
    struct {
        std::string file;
        bool preview;
    } const cases[] = {{"pocket.dxf", true},
                       {"bracket.txt", false},
                       {"broken.dxf", false},
                       {"missing.dxf", false},
                       {"", false}};
    // All cases share one dialog and the good drawing comes first, so the second case also proves
    // that its preview is cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialog.DoSelectionChange(c.file.empty() ? "" : (dir / c.file).string());
        EXPECT_EQ(dialog.PreviewShown(), c.preview);
        if (c.preview) {
            EXPECT_EQ(dialog.PictureLabelText(), c.file);
            EXPECT_GT(dialog.PreviewControl().Document().GetEntityCount(), 0);
        } else {
            EXPECT_EQ(dialog.PictureLabelText(), "Picture:");
            EXPECT_EQ(dialog.PreviewControl().Document().GetEntityCount(), 0)
                << "nothing left of the last preview";
        }
    }
}

TEST(ImportDlgs, ABrokenDrawingIsStillChosen) {
    const fs::path dir = Folder();
    cvtest::ScriptedDialogs dialogs;
    // The scripted chooser returns the broken file as if the user had picked it, and Execute must
    // accept it.
    dialogs.OpenFile((dir / "broken.dxf").string());
    TOpenImportDialog dialog;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(fs::path(dialog.FileName), dir / "broken.dxf");
    EXPECT_EQ(dialogs.Shown().at(0).Filter, TOpenImportDialog::ImportFilter());
}

TEST(ImportDlgs, TheRealDialogShowsThePreviewPane) {
    const fs::path dir = Folder();
    // Lets the actual chooser open, since the pane can only be checked inside a live dialog.
    cvtest::RealDialogs real;
    TOpenImportDialog dialog;
    dialog.InitialDir = dir.string();
    bool checked = false;
    // Queued before Execute blocks, so it runs while the chooser is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        const auto closer = qScopeGuard([&] {
            // Closes the chooser after a failed ASSERT, which would otherwise leave Execute
            // waiting. On success the flag is set and the chooser is accepted instead.
            if (!checked) chooser->reject();
        });
        ASSERT_NE(dialog.PicturePanel(), nullptr);
        EXPECT_TRUE(chooser->isAncestorOf(dialog.PicturePanel()));
        EXPECT_TRUE(chooser->isAncestorOf(&dialog.PreviewControl()));
        EXPECT_EQ(dialog.PictureLabel()->text(), "Picture:");
        // The folder listing fills in some time after opening, hence the wait. Two of the three
        // files remain because the filter drops bracket.txt.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListedNames(*chooser).size() == 2; }));
        EXPECT_EQ(ListedNames(*chooser), (QStringList{"broken.dxf", "pocket.dxf"})) << "drawings only";
        ClickEntry(*chooser, "pocket.dxf");
        // Waits because the preview may follow the click with a delay.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.PreviewShown(); }));
        EXPECT_EQ(dialog.PictureLabel()->text(), "pocket.dxf");
        QTest::qWait(50);
        cvtest::SaveScreenshot(*chooser, "ImportDlgs_preview");
        checked = true;
        // QFileDialog declares accept as protected, while it is public in QDialog. The call is
        // virtual, so QFileDialog's own version still runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(checked);
    EXPECT_EQ(fs::path(dialog.FileName), dir / "pocket.dxf");
    EXPECT_EQ(dialog.PicturePanel(), nullptr);
    // The control must be detached before the pane is destroyed, as Qt deletes child widgets along
    // with their parent.
    EXPECT_EQ(dialog.PreviewControl().parent(), nullptr) << "the control outlives the pane";
}

} // namespace
