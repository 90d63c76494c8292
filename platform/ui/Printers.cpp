/*
 * Runs print jobs on one shared QPrinter and shows the print dialog for it. SetUp builds the
 * QPrinter from the chosen index or the PDF settings; BeginDoc then applies title and output file
 * and opens a canvas on it, and EndDoc drops the canvas. A live canvas is what marks a job as
 * running, and the setters for printer and orientation do nothing meanwhile. An output file lasts
 * for one job, after which the QPrinter is rebuilt.
 */
#include "platform/ui/Printers.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

#include "platform/app/Dialogs.h"

namespace vclui {
namespace {

constexpr int kPdfResolution = 600;
// The unprintable border of the PDF printer, as a real printer has one.
constexpr double kPdfGutterMillimetres = 6.35;

std::unique_ptr<TPrinter>& PrinterSlot() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

} // namespace

TPrinter::TPrinter() {
    // An empty variable counts as unset. FPdf has to be settled before Printers() and SetUp() run,
    // as both branch on it.
    const char* pdf = std::getenv(PdfPrinterVariable);
    FPdf = pdf && *pdf;
    if (FPdf) FPdfFile = pdf;
    // The default printer is the one used; without a default there is none until one is chosen.
    FPrinterIndex = FPdf ? 0 : -1;
    if (!FPdf) {
        const QString def = QPrinterInfo::defaultPrinterName();
        const std::vector<std::string> names = Printers();
        for (size_t i = 0; i < names.size(); ++i)
            if (!def.isEmpty() && QString::fromStdString(names[i]) == def)
                FPrinterIndex = static_cast<int>(i);
    }
    SetUp();
}

TPrinter::~TPrinter() {
    // The canvas paints on FPrinter, so it has to go while the printer still exists.
    FCanvas.reset();
}

std::vector<std::string> TPrinter::Printers() const {
    if (FPdf) return {PdfPrinterName};
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

// Replaces the QPrinter, so references from QtPrinter() become invalid and settings not made here
// are lost; EndDoc therefore carries the orientation over itself.
void TPrinter::SetUp() {
    FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (FPdf) {
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setResolution(kPdfResolution);
        FPrinter->setOutputFileName(QString::fromStdString(FPdfFile));
        FPrinter->setPageSize(QPageSize(QPageSize::A4));
        // 6.35 mm is a quarter inch, so at 600 dpi the gutter is about 150 pixels, which OffsetX
        // and OffsetY report.
        const double g = kPdfGutterMillimetres;
        FPrinter->setPageMargins(QMarginsF(g, g, g, g), QPageLayout::Millimeter);
    } else if (FPrinterIndex >= 0) {
        FPrinter->setPrinterName(QString::fromStdString(Printers()[FPrinterIndex]));
    }
}

void TPrinter::SetPrinterIndex(int index) {
    if (Printing() || index < 0 || index >= static_cast<int>(Printers().size()) || index == FPrinterIndex)
        return;
    FPrinterIndex = index;
    SetUp();
}

bool TPrinter::Available() const {
    return FPrinterIndex >= 0 && FPrinter && FPrinter->isValid() && PageWidth() > 0;
}

int32_t TPrinter::PageWidth() const {
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().width();
}
int32_t TPrinter::PageHeight() const {
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().height();
}
int32_t TPrinter::PhysicalWidth() const {
    return FPrinter->paperRect(QPrinter::DevicePixel).toRect().width();
}
int32_t TPrinter::PhysicalHeight() const {
    return FPrinter->paperRect(QPrinter::DevicePixel).toRect().height();
}
int32_t TPrinter::OffsetX() const {
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().left();
}
int32_t TPrinter::OffsetY() const {
    return FPrinter->pageRect(QPrinter::DevicePixel).toRect().top();
}
int32_t TPrinter::XDpi() const {
    return FPrinter->resolution();
}
int32_t TPrinter::YDpi() const {
    return FPrinter->resolution();
}

TPrinterOrientation TPrinter::Orientation() const {
    return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
    if (Printing()) return;
    FPrinter->setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TPrinter::SetOutputFile(const std::string& fileName) {
    FOutputFile = fileName;
}

// Changes the shared QPrinter itself: once switched to PDF it stays so until SetUp builds a new
// one.
QPrinter& TPrinter::DocumentTarget() {
    QPrinter& target = QtPrinter();
    target.setDocName(QString::fromStdString(Title));
    if (!FOutputFile.empty()) {
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setOutputFileName(QString::fromStdString(FOutputFile));
    }
    return target;
}

bool TPrinter::BeginDoc() {
    if (Printing() || !Available()) return false;
    FAborted = false;
    DocumentTarget();
    auto canvas = std::make_unique<TCanvas>(*FPrinter, YDpi());
    // An inactive painter means the printer did not start. Dropping the file and rebuilding undoes
    // the switch to PDF made by DocumentTarget, and FCanvas stays null, so Printing() remains
    // false.
    if (!canvas->Painter().isActive()) {
        FOutputFile.clear();
        SetUp();
        return false;
    }
    FCanvas = std::move(canvas);
    FPageNumber = 1;
    return true;
}

void TPrinter::NewPage() {
    if (!Printing()) return;
    FPrinter->newPage();
    ++FPageNumber;
}

void TPrinter::EndDoc() {
    if (!Printing()) return;
    // Dropping the canvas makes Printing() false. It must come before SetUp, which destroys the
    // printer the canvas draws on, and before SetOrientation, which would otherwise return at
    // once.
    FCanvas.reset();
    FPageNumber = 0;
    if (!FOutputFile.empty()) {
        // Printing to a file changed the output of this printer for one job only.
        FOutputFile.clear();
        const TPrinterOrientation orientation = Orientation();
        SetUp();
        SetOrientation(orientation);
    }
}

void TPrinter::Abort() {
    if (!Printing()) return;
    // The abort comes while the job is still open; EndDoc then does the usual clean-up. FAborted
    // stays set until the next BeginDoc gets under way.
    FPrinter->abort();
    FAborted = true;
    EndDoc();
}

TCanvas& TPrinter::Canvas() {
    return *FCanvas;
}

QPrinter& TPrinter::QtPrinter() {
    return *FPrinter;
}

TPrinter& Printer() {
    std::unique_ptr<TPrinter>& slot = PrinterSlot();
    if (!slot) {
        slot = std::make_unique<TPrinter>();
        // The printer goes before the application does.
        static bool registered = false;
        // ResetPrinter can empty the slot many times, but the post routine is registered once.
        // Without an application nothing is registered, and the next creation tries again.
        if (!registered && QCoreApplication::instance()) {
            qAddPostRoutine(ResetPrinter);
            registered = true;
        }
    }
    return *slot;
}

void ResetPrinter() {
    PrinterSlot().reset();
}

bool TPrintDialog::Execute() {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Print;
    request.Caption = "Print";
    const std::vector<std::string> names = Printer().Printers();
    const int index = Printer().PrinterIndex();
    request.Text = index >= 0 && index < static_cast<int>(names.size()) ? names[index] : "";
    const bool toFile = AllowPrintToFile;
    const vcl::TDialogAnswer answer = vcl::ShowDialogWith(request, [toFile](const vcl::TDialogRequest&) {
        vcl::TDialogAnswer a;
        QPrinter& printer = Printer().QtPrinter();
        QPrintDialog dialog(&printer);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, toFile);
        a.ModalResult = dialog.exec() == QDialog::Accepted ? vcl::mrOk : vcl::mrCancel;
        if (a.ModalResult == vcl::mrOk && printer.outputFormat() == QPrinter::PdfFormat)
            a.Value = printer.outputFileName().toStdString();
        // The copies are made by the caller, one job each.
        a.Copies = printer.copyCount();
        // Left at 3, for example, the count would make the printer repeat each of the caller's
        // three jobs, giving nine copies.
        printer.setCopyCount(1);
        return a;
    });
    // Cleared before the test so a cancelled dialog leaves no path from an earlier run; Copies
    // keeps its former value then.
    PrintFileName.clear();
    if (!answer.Accepted()) return false;
    PrintFileName = answer.Value;
    Copies = std::max(1, answer.Copies);
    if (!PrintFileName.empty()) Printer().SetOutputFile(PrintFileName);
    return true;
}

} // namespace vclui
