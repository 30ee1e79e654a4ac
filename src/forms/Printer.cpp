#include "forms/Printer.h"

#include "base/SystemDll.h"
#include "base/WideText.h"

#include <vector>

int TCanvas::StretchDIBits(int DestX, int DestY, int DestWidth, int DestHeight, int SourceX,
                           int SourceY, int SourceWidth, int SourceHeight, const void* Bits,
                           const BITMAPINFO* Header) {
    return ::StretchDIBits(FDC, DestX, DestY, DestWidth, DestHeight, SourceX, SourceY, SourceWidth,
                           SourceHeight, Bits, Header, DIB_RGB_COLORS, SRCCOPY);
}

TPrinter& Printer() {
    static TPrinter Instance;
    return Instance;
}

TPrinter::~TPrinter() {
    // Returns at once when no job is open, so a finished job is not ended twice.
    EndDoc();
}

std::string TPrinter::DefaultPrinterName() {
    using GetDefaultPrinterCall = BOOL(WINAPI*)(LPWSTR, LPDWORD);
    const auto GetDefault =
        SystemFunction<GetDefaultPrinterCall>("winspool.drv", "GetDefaultPrinterW");
    DWORD Size = 0;
    // With no buffer the first call only reports the length needed, including the terminating
    // null. A length still 0 is taken as no default printer.
    GetDefault(nullptr, &Size);
    if (Size == 0)
        throw EPrinter("There is no default printer.");
    std::vector<wchar_t> Name(Size);
    if (!GetDefault(Name.data(), &Size))
        throw EPrinter("There is no default printer.");
    return Utf8(Name.data());
}

void TPrinter::BeginDoc(const std::string& Title) {
    if (FPrinting)
        throw EPrinter("Printing is already in progress.");
    std::string Name = DefaultPrinterName();
    UniqueDC DC(CreateDCW(L"WINSPOOL", Wide(Name).c_str(), nullptr, nullptr));
    if (!DC)
        throw EPrinter("The printer \"" + Name + "\" cannot be opened.");
    const std::wstring DocName = Wide(Title);
    DOCINFOW Info{};
    Info.cbSize = sizeof(Info);
    Info.lpszDocName = DocName.c_str();
    if (StartDocW(DC.Get(), &Info) <= 0)
        throw EPrinter("The print job could not be started.");
    if (StartPage(DC.Get()) <= 0) {
        // The document has already started by now, so it is cancelled before the exception leaves.
        AbortDoc(DC.Get());
        throw EPrinter("The print job could not be started.");
    }
    // Until here the context belongs to the local DC, so a throw above releases it and leaves the
    // printer idle.
    FDC = std::move(DC);
    FCanvas = std::make_unique<TCanvas>(FDC.Get());
    FPrinting = true;
}

void TPrinter::EndDoc() {
    if (!FPrinting)
        return;
    FPrinting = false;
    EndPage(FDC.Get());
    ::EndDoc(FDC.Get());
    // The canvas draws on this context, so it goes first.
    FCanvas.reset();
    FDC.Reset();
}

TCanvas& TPrinter::Canvas() {
    if (!FCanvas)
        throw EPrinter("The printer is not printing.");
    return *FCanvas;
}

int TPrinter::PageWidth() const {
    return FDC ? GetDeviceCaps(FDC.Get(), HORZRES) : 0;
}

int TPrinter::PageHeight() const {
    return FDC ? GetDeviceCaps(FDC.Get(), VERTRES) : 0;
}

int TPrinter::PixelsPerInchX() const {
    return FDC ? GetDeviceCaps(FDC.Get(), LOGPIXELSX) : 0;
}

int TPrinter::PixelsPerInchY() const {
    return FDC ? GetDeviceCaps(FDC.Get(), LOGPIXELSY) : 0;
}
