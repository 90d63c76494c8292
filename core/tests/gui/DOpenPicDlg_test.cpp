/*
 * Puts TDOpenPictureDialog through two runs, one answered by a scripted responder and one as the
 * real Qt dialog operated from inside its own modal loop. In the real run a zero-delay timer is
 * queued before Execute, so its callback finds the chooser open, selects a file and then handles
 * the nested preview window in the same way. The callbacks set flags, which are checked after the
 * blocking calls return to prove that they ran to the end.
 */
#include "core/DOpenPicDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/app/Dialogs.h"
#include "platform/testing/FileDialogTesting.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const char* text) {
    // Binary mode writes the text byte for byte. A failed open leaves only this helper: the
    // failure is recorded, but the calling test goes on.
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

using cvtest::ClickEntry;
using cvtest::ListedNames;

TEST(DOpenPicDlgGui, TheDialogAnswersThroughTheScriptedResponder) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.OpenFile("/work/PART.FNC", "Open NC File");
    TDOpenPictureDialog dialog;
    dialog.Title = "Open NC File";
    dialog.Filter = "Mill Files (*.fnc)|*.fnc|All Files (*.*)|*.*";
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/work/PART.FNC");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Kind, vcl::TDialogKind::OpenFile);
    EXPECT_EQ(dialogs.Shown()[0].Filter, dialog.Filter);
}

// The real dialog: names match their filter in any letter case, selecting a program previews its
// picture, the preview window closes on Escape alone, and the chosen program comes back.
TEST(DOpenPicDlgGui, TheRealDialogPreviewsThePictureBesideTheSelectedFile) {
    const fs::path dir = cvtest::MakeTempDir("dlg");
    QImage picture(320, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The picture shares the name PART with one program and is the only picture in the folder, so
    // a preview can come from nowhere else.
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "PART.bmp").string()), "BMP"));
    for (const char* name : {"PART.FNC", "lower.fnc", "Mixed.Fnc", "notes.txt"})
        WriteText(dir / name, "G0X0\n");

    cvtest::RealDialogs real;
    TDOpenPictureDialog dialog;
    dialog.Title = "Open NC File";
    dialog.Filter = "Mill Files (*.fnc)|*.fnc|All Files (*.*)|*.*";
    dialog.InitialDir = dir.string();

    bool checked = false;
    // Execute does not return until the dialog closes, so the checks have to be queued first.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        // A failed check leaves the dialog open: close it so that the test ends.
        const auto closer = qScopeGuard([&] {
            if (!checked) chooser->reject();
        });
        ASSERT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
        ASSERT_NE(dialog.PicturePanel(), nullptr);
        EXPECT_TRUE(chooser->isAncestorOf(dialog.PicturePanel()));
        EXPECT_FALSE(dialog.PreviewButton()->isEnabled());
        EXPECT_EQ(dialog.PreviewButton()->toolTip(), "Preview");

        // The file list fills while events run, so the test polls for the three matches; notes.txt
        // must stay out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListedNames(*chooser).size() == 3; }));
        EXPECT_EQ(ListedNames(*chooser), (QStringList{"lower.fnc", "Mixed.Fnc", "PART.FNC"}));

        ClickEntry(*chooser, "PART.FNC");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Picture().isNull(); }));
        EXPECT_EQ(dialog.PictureLabel()->text(), " (320x90)");
        ASSERT_TRUE(dialog.PreviewButton()->isEnabled());

        bool previewed = false;
        // The click below blocks while the preview is open, so its handler is queued beforehand.
        QTimer::singleShot(0, [&] {
            QWidget* preview = QApplication::activeModalWidget();
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->objectName(), "PreviewForm");
            EXPECT_EQ(preview->windowTitle(), "Preview");
            EXPECT_GT(preview->width(), 320);
            previewed = true;
            QTest::keyClick(preview, Qt::Key_Escape);
        });
        QTest::mouseClick(dialog.PreviewButton(), Qt::LeftButton);
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(chooser->isVisible());
        // Set before accept, or the guard would reject the chooser on leaving the callback.
        checked = true;
        // QFileDialog makes accept protected; through the QDialog type it can be called, and the
        // virtual call still reaches the override.
        static_cast<QDialog*>(chooser)->accept(); // as the Open button does
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(checked);
    EXPECT_EQ(fs::path(dialog.FileName), dir / "PART.FNC");
    EXPECT_EQ(dialog.PicturePanel(), nullptr);
}

} // namespace
