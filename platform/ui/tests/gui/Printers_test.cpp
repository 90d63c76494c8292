// The printer: the PDF printer of machines without one, page geometry, the job, and the print
// dialog answered through the dialog service.
#include "platform/ui/Printers.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace {

using namespace vclui;

// Points the PDF printer at a file in a new temporary folder for each test. The variable is set
// before ResetPrinter, so that the printer used by the test starts out with this path. It stays
// set after the fixture is gone, which is why TPrinterless unsets it.
class TPdfPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = cvtest::MakeTempDir("pdf") / "printer.pdf";
        setenv(PdfPrinterVariable, pdf.c_str(), 1);
        ResetPrinter();
    }
    void TearDown() override { ResetPrinter(); }

    // The first five bytes, enough for the "%PDF-" mark. A file that cannot be opened gives an
    // empty string, so the comparison fails.
    static std::string Head(const std::filesystem::path& file) {
        QFile f(QString::fromStdString(file.string()));
        if (!f.open(QIODevice::ReadOnly)) return "";
        return f.read(5).toStdString();
    }

    std::filesystem::path pdf;
};

TEST_F(TPdfPrinter, IsTheOnlyPrinterWithA4GeometryAndGutters) {
    TPrinter& p = Printer();
    EXPECT_EQ(p.Printers(), std::vector<std::string>{PdfPrinterName});
    EXPECT_TRUE(p.Available());
    EXPECT_EQ(p.XDpi(), 600);
    // A4 in inches times 600 dpi: about 4962 by 7014 pixels, with some room for rounding.
    EXPECT_NEAR(p.PhysicalWidth(), 8.27 * 600, 8);
    EXPECT_NEAR(p.PhysicalHeight(), 11.69 * 600, 8);
    EXPECT_NEAR(p.OffsetX(), 150, 1); // a quarter inch
    EXPECT_EQ(p.PageWidth(), p.PhysicalWidth() - 2 * p.OffsetX());
    p.SetOrientation(poLandscape);
    EXPECT_GT(p.PageWidth(), p.PageHeight());
}

TEST_F(TPdfPrinter, AJobWritesItsPagesToTheFile) {
    TPrinter& p = Printer();
    ASSERT_TRUE(p.BeginDoc());
    EXPECT_EQ(p.PageNumber(), 1);
    p.Canvas().TextOut(100, 100, "first");
    p.NewPage();
    EXPECT_EQ(p.PageNumber(), 2);
    // The file is looked at only after EndDoc, which completes the job.
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(Head(pdf), "%PDF-");
}

TEST_F(TPdfPrinter, ThePrintDialogCanPrintToAFileOrBeCancelled) {
    const std::filesystem::path file = pdf.parent_path() / "chosen.pdf";
    cvtest::ScriptedDialogs dialogs;
    // The answers are used in order, one for each Execute: first a cancel, then the file.
    dialogs.Print(std::nullopt).Print(file.string(), PdfPrinterName);
    TPrintDialog dialog;
    EXPECT_FALSE(dialog.Execute());
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintFileName, file.string());
    ASSERT_TRUE(Printer().BeginDoc());
    Printer().EndDoc();
    EXPECT_EQ(Head(file), "%PDF-");
    // The chosen file takes the place of the variable's path, so nothing was written there.
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // The choice held for that one job.
    EXPECT_EQ(Printer().OutputFile(), "");
}

TEST(TPrinterless, NoPrinterIsNotAvailable) {
    unsetenv(PdfPrinterVariable);
    ResetPrinter();
    if (!Printer().Printers().empty()) GTEST_SKIP() << "this machine has a printer";
    EXPECT_FALSE(Printer().Available());
    EXPECT_FALSE(Printer().BeginDoc());
    ResetPrinter();
}

TEST(TFonts, TheSystemsSansFontsAreDrawnWithLiberationSans) {
    EXPECT_EQ(MappedFontFamily("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(MappedFontFamily("arial"), "Liberation Sans");
    EXPECT_EQ(MappedFontFamily("Courier New"), "Courier New");
    TFont f;
    f.Size = 12;
    // 12 points are 12/72 of an inch, which at 600 dpi makes 100 pixels.
    EXPECT_EQ(f.ToQFont(600).pixelSize(), 100);
}

} // namespace
