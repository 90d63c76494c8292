// The printer: the printer list, page geometry (printable area, physical paper, gutters, resolution),
// orientation, the print job (begin, new page, end, abort, page number) with a canvas on QPrinter, and
// the standard print dialog through the dialog service. When CUTVANE_PDF_PRINTER names a file, the
// only printer is a 600 dpi A4 PDF printer writing that file (machines without a printer, the tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

class QPrinter;

namespace vclui {

enum TPrinterOrientation { poPortrait, poLandscape };

// The environment variable that selects the PDF printer, and its name in the printer list.
inline constexpr const char* PdfPrinterVariable = "CUTVANE_PDF_PRINTER";
inline constexpr const char* PdfPrinterName = "PDF";

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The names of the printers the system knows (the PDF printer alone when it is selected).
    std::vector<std::string> Printers() const;
    // The printer used (the system's default at first), -1 when there is none.
    int PrinterIndex() const { return FPrinterIndex; }
    void SetPrinterIndex(int index);
    // True when there is a printer whose page size can be read.
    bool Available() const;

    // Printable area, in device pixels.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    // The whole sheet and the top-left corner of the printable area on it, in device pixels.
    int32_t PhysicalWidth() const;
    int32_t PhysicalHeight() const;
    int32_t OffsetX() const;
    int32_t OffsetY() const;
    int32_t XDpi() const;
    int32_t YDpi() const;

    TPrinterOrientation Orientation() const;
    // Ignored while a job runs.
    void SetOrientation(TPrinterOrientation orientation);

    // The job's title (the document name of the spooler).
    std::string Title;
    // The next job writes this PDF file instead of printing (print to file); cleared when it ends.
    void SetOutputFile(const std::string& fileName);
    const std::string& OutputFile() const { return FOutputFile; }

    // Starts a job: the canvas draws on page 1. False when the printer cannot start.
    bool BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return FCanvas != nullptr; }
    bool Aborted() const { return FAborted; }
    // The page being printed, from 1; 0 outside a job.
    int32_t PageNumber() const { return FPageNumber; }
    // The canvas of the page being printed; only while Printing().
    TCanvas& Canvas();

    QPrinter& QtPrinter();
    // The Qt printer made ready for a document the caller prints itself (QTextDocument::print): the
    // Title as its document name and, when an output file is set, PDF into that file.
    QPrinter& DocumentTarget();

private:
    void SetUp();

    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<TCanvas> FCanvas;
    int FPrinterIndex = -1;
    bool FPdf = false;
    std::string FPdfFile;
    std::string FOutputFile;
    bool FAborted = false;
    int32_t FPageNumber = 0;
};

// The process's printer, made on first use (needs a QGuiApplication). Tests that change
// CUTVANE_PDF_PRINTER call ResetPrinter so the next use sees it.
TPrinter& Printer();
void ResetPrinter();

// The standard print dialog. The dialog service answers it: an accepted answer whose Value is a path
// prints to that file. A confirmed real dialog takes the user's choices into Printer().
class TPrintDialog {
public:
    // Offer the print-to-file check box.
    bool AllowPrintToFile = true;
    // After Execute: the file chosen to print to, or empty for the printer.
    std::string PrintFileName;
    // After Execute: the number of copies asked for (at least 1).
    int Copies = 1;
    // True when confirmed; the chosen file is then set as the printer's output file.
    bool Execute();
};

} // namespace vclui
