#pragma once
// The printer: the system's default printer, a device context for one print
// job at a time, its page size and resolution, and a canvas on the page.

#include "forms/Canvas.h"
#include "forms/Handles.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

// A printing failure: no printer, a job that would not start, a picture
// the driver refused.
class EPrinter : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TPrinter {
  public:
    TPrinter() = default;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;
    ~TPrinter();

    // The default printer's name; throws EPrinter when there is none.
    static std::string DefaultPrinterName();

    // Starts a document and its first page on the default printer.
    void BeginDoc(const std::string& Title);
    // Ends the page and the document and lets the device context go.
    void EndDoc();
    bool Printing() const { return FPrinting; }

    // Valid between BeginDoc and EndDoc.
    HDC Handle() const { return FDC.Get(); }
    TCanvas& Canvas();
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;

  private:
    UniqueDC FDC;
    std::unique_ptr<TCanvas> FCanvas;
    bool FPrinting = false;
};

TPrinter& Printer();

// Begins a job and ends it when the scope ends, on every path.
class PrintJob {
  public:
    PrintJob(TPrinter& Target, const std::string& Title) : FPrinter(Target) {
        Target.BeginDoc(Title);
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob() { FPrinter.EndDoc(); }

  private:
    TPrinter& FPrinter;
};
