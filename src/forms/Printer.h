#pragma once
// The printer: the system's default printer, a device context for one print
// job at a time, its page size and resolution, and a canvas on the page.

#include "forms/Canvas.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// A printing failure: no printer, a job that would not start, a picture
// the driver refused.
class EPrinter : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A device context made with CreateDC, deleted with DeleteDC.
class UniqueDC {
  public:
    UniqueDC() = default;
    explicit UniqueDC(HDC DC) : FDC(DC) {}
    UniqueDC(UniqueDC&& Other) noexcept : FDC(std::exchange(Other.FDC, nullptr)) {}
    UniqueDC& operator=(UniqueDC&& Other) noexcept {
        if (this != &Other)
            Reset(std::exchange(Other.FDC, nullptr));
        return *this;
    }
    UniqueDC(const UniqueDC&) = delete;
    UniqueDC& operator=(const UniqueDC&) = delete;
    ~UniqueDC() { Reset(); }
    HDC Get() const { return FDC; }
    explicit operator bool() const { return FDC != nullptr; }
    void Reset(HDC DC = nullptr) {
        if (FDC)
            DeleteDC(FDC);
        FDC = DC;
    }

  private:
    HDC FDC = nullptr;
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
