// A real print on a PostScript printer that writes to a file, rendered by
// Ghostscript. Runs only under Wine, where the test adds that printer to its
// prefix once.

#include "framework/PrintForm.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Printer.h"
#include "forms/Screen.h"
#include "framework/ApplicationHook.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include "FilePrinter.h"
#include "PrintKeys.h"
#include "UnixCommand.h"

#include <gtest/gtest.h>

#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const char* Path) {
    std::ifstream Input(Path, std::ios::binary);
    std::ostringstream Text;
    Text << Input.rdbuf();
    return Text.str();
}

size_t Count(const std::string& Text, const std::string& Part) {
    size_t Result = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
        ++Result;
    return Result;
}

constexpr char kPageFile[] = "C:\\windows\\temp\\tovrin-page.ppm";

// A page as Ghostscript rendered it: RGB pixels, top row first.
struct Page {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    COLORREF At(int X, int Y) const {
        const unsigned char* Pixel = &Rgb[(static_cast<size_t>(Y) * Width + X) * 3];
        return RGB(Pixel[0], Pixel[1], Pixel[2]);
    }
};

// A binary PPM ("P6"), the format of Ghostscript's ppmraw device; an empty
// page for anything else.
Page ReadPpm(const char* Path) {
    std::ifstream Input(Path, std::ios::binary);
    auto Number = [&Input] {
        int Value = -1;
        while (Input >> std::ws && Input.peek() == '#')
            Input.ignore(1 << 16, '\n');
        Input >> Value;
        return Value;
    };
    std::string Magic;
    Input >> Magic;
    if (Magic != "P6")
        return {};
    int Width = Number();
    int Height = Number();
    int MaxValue = Number();
    Input.get(); // the one blank before the pixels
    if (Width <= 0 || Height <= 0 || MaxValue != 255)
        return {};
    Page Result;
    Result.Rgb.resize(static_cast<size_t>(Width) * Height * 3);
    Input.read(reinterpret_cast<char*>(Result.Rgb.data()),
               static_cast<std::streamsize>(Result.Rgb.size()));
    if (Input.gcount() != static_cast<std::streamsize>(Result.Rgb.size()))
        return {};
    Result.Width = Width;
    Result.Height = Height;
    return Result;
}

// Renders the printer's output file at Resolution pixels per inch.
Page RenderPrintedPage(int Resolution) {
    DeleteFileA(kPageFile);
    int Status = RunUnixCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" +
                                std::to_string(Resolution) + " -sOutputFile='" +
                                UnixPath(kPageFile) + "' '" + UnixPath(kOutputFile) + "'");
    Page Result = Status == 0 ? ReadPpm(kPageFile) : Page{};
    DeleteFileA(kPageFile);
    return Result;
}

// The smallest rectangle round every pixel that is not white paper.
RECT InkBounds(const Page& Rendered) {
    RECT Bounds{Rendered.Width, Rendered.Height, 0, 0};
    for (int Y = 0; Y < Rendered.Height; ++Y)
        for (int X = 0; X < Rendered.Width; ++X)
            if (Rendered.At(X, Y) != RGB(255, 255, 255)) {
                Bounds.left = std::min<LONG>(Bounds.left, X);
                Bounds.top = std::min<LONG>(Bounds.top, Y);
                Bounds.right = std::max<LONG>(Bounds.right, X + 1);
                Bounds.bottom = std::max<LONG>(Bounds.bottom, Y + 1);
            }
    return Bounds;
}

bool Near(COLORREF A, COLORREF B, int Tolerance = 8) {
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

std::string Hex(COLORREF Colour) {
    char Text[16];
    wsprintfA(Text, "#%02X%02X%02X", GetRValue(Colour), GetGValue(Colour), GetBValue(Colour));
    return Text;
}

bool ShowActive(TForm& Form) {
    Form.Show();
    SetForegroundWindow(Form.Handle());
    SetActiveWindow(Form.Handle());
    return PumpUntil([&] { return Form.Active() && Screen().ActiveForm() == &Form; }, 3000);
}

// The application window's hook, as the start-up installs it, for a scope.
class HookScope {
  public:
    // Already joined by an earlier start-up in this process: left as is.
    HookScope() : FJoined(Application().JoinChain(ApplicationHookService)) {}
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
    ~HookScope() {
        if (FJoined)
            Application().LeaveChain(ApplicationHookService);
    }

  private:
    bool FJoined;
};

class PrintedForm : public TForm {
  public:
    explicit PrintedForm(TComponent* Owner) : TForm(Owner, Design()) {
        auto* Button = Own<TButton>(this);
        Button->SetCaption("Printed");
        Button->SetBounds(20, 20, 100, 30);
    }
    static TFormDesign Design() {
        TFormDesign Result = TestFormDesign("Printed Form", 320, 160);
        Result.Color = RGB(0x30, 0x90, 0x30);
        return Result;
    }
};

TEST(PrintFormPrinter, PrintsOnePageShowingTheForm) {
    if (!UnderWine())
        GTEST_SKIP() << "adds a printer: only in a Wine prefix";
    ASSERT_TRUE(AddFilePrinter());
    DeleteFileA(kOutputFile);

    auto Form = NewForm<PrintedForm>(nullptr);
    Form->Show();
    // Shown once painted: the print copies what is on the screen.
    ASSERT_TRUE(PumpUntil([&] { return WinDriver::IsPainted(Form->Handle()); }, 10000));
    TColor Before = Form->Color();
    PrintForm(Form.get(), true);
    EXPECT_EQ(Form->Color(), Before) << "the colour comes back after a white print";
    EXPECT_EQ(Screen().Cursor(), crDefault);

    std::string Output;
    PumpUntil(
        [&] {
            Output = ReadFile(kOutputFile);
            return Output.find("%%EOF") != std::string::npos;
        },
        10000);
    ASSERT_EQ(Output.rfind("%!PS", 0), 0u) << "no PostScript in " << kOutputFile;
    EXPECT_EQ(Count(Output, "%%Page:"), 1u);
    // The picture went out as an image, not as nothing.
    EXPECT_NE(Output.find("image"), std::string::npos);
    EXPECT_GT(Output.size(), 10000u);
}

} // namespace

namespace {

// The page as Ghostscript renders it, printed by a call and by the keys:
// the form at the size computed for the printer, with the caption band as
// the screen shows it and the client area in the form's colour or white.
TEST(PrintFormPrinter, RenderedPageShowsTheFormAtItsPrintedSize) {
    if (!UnderWine())
        GTEST_SKIP() << "adds a printer and runs Ghostscript: only in a Wine prefix";
    ASSERT_TRUE(AddFilePrinter());
    ASSERT_EQ(RunUnixCommand("command -v gs >/dev/null"), 0)
        << "Ghostscript missing: run scripts/setup.sh";
    ASSERT_FALSE(XDisplay().empty()) << "no DISPLAY in the environment";
    ASSERT_EQ(RunUnixCommand("command -v xdotool >/dev/null"), 0)
        << "xdotool missing: run scripts/setup.sh";
    UniqueDC Device(CreateDCA("WINSPOOL", kPrinterName, nullptr, nullptr));
    ASSERT_TRUE(Device);
    const int PrinterPpiX = GetDeviceCaps(Device.Get(), LOGPIXELSX);
    const int PrinterPpiY = GetDeviceCaps(Device.Get(), LOGPIXELSY);
    const int PageWidth = GetDeviceCaps(Device.Get(), HORZRES);
    const int PageHeight = GetDeviceCaps(Device.Get(), VERTRES);

    auto Form = NewForm<PrintedForm>(nullptr);
    ASSERT_TRUE(ShowActive(*Form));
    const COLORREF FormColour = RGB(0x30, 0x90, 0x30);
    ASSERT_EQ(Form->Color(), FormColour);
    PrintScreenHotKeys Keys;
    HookScope Hooked;

    // Rendered at the form's own resolution, one page pixel is about one
    // screen pixel of the form.
    const int Resolution = Form->PixelsPerInch();
    const SIZE Printed = PrintedSize(Form->Width(), Form->Height(), Form->PixelsPerInch(),
                                     PrinterPpiX, PrinterPpiY, PageWidth, PageHeight);
    const int ExpectedWidth = MulDiv(Printed.cx, Resolution, PrinterPpiX);
    const int ExpectedHeight = MulDiv(Printed.cy, Resolution, PrinterPpiY);

    // Points of the form in window coordinates: the middle of the caption
    // band and of the client area.
    RECT Outer{};
    GetWindowRect(Form->Handle(), &Outer);
    RECT Client{};
    GetClientRect(Form->Handle(), &Client);
    POINT ClientOrigin{0, 0};
    ClientToScreen(Form->Handle(), &ClientOrigin);
    const POINT ClientTopLeft{ClientOrigin.x - Outer.left, ClientOrigin.y - Outer.top};
    const POINT CaptionMiddle{Form->Width() / 2,
                              ClientTopLeft.y - GetSystemMetrics(SM_CYCAPTION) / 2};
    const POINT ClientMiddle{ClientTopLeft.x + Client.right / 2,
                             ClientTopLeft.y + Client.bottom / 2};

    struct Case {
        const char* Name;
        const char* Keys; // null: PrintForm is called
        bool White;
    };
    const Case Cases[] = {
        {"PrintForm", nullptr, false},
        {"PrintForm on white", nullptr, true},
        {"PrintScreen key", "Print", false},
        {"Shift+PrintScreen key", "shift+Print", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(ShowActive(*Form));
        DeleteFileA(kOutputFile);
        std::string Output;
        auto Done = [&] {
            Output = ReadFile(kOutputFile);
            return Output.find("%%EOF") != std::string::npos;
        };
        if (C.Keys) {
            EXPECT_EQ(PressOnDisplay(C.Keys, Done, 20000), 0);
        } else {
            PrintForm(Form.get(), C.White);
            PumpUntil(Done, 10000);
        }
        ASSERT_NE(Output.find("%%EOF"), std::string::npos) << "nothing printed";
        EXPECT_EQ(Count(Output, "%%Page:"), 1u);
        EXPECT_EQ(Form->Color(), FormColour);

        Page Rendered = RenderPrintedPage(Resolution);
        ASSERT_GT(Rendered.Width, 0) << "Ghostscript rendered no page";
        RECT Ink = InkBounds(Rendered);
        ASSERT_LT(Ink.left, Ink.right) << "the page is blank";
        const int InkWidth = Ink.right - Ink.left;
        const int InkHeight = Ink.bottom - Ink.top;
        EXPECT_NEAR(InkWidth, ExpectedWidth, 2);
        EXPECT_NEAR(InkHeight, ExpectedHeight, 2);

        auto OnPage = [&](POINT Point) {
            return Rendered.At(Ink.left + (2 * Point.x + 1) * InkWidth / (2 * Form->Width()),
                               Ink.top + (2 * Point.y + 1) * InkHeight / (2 * Form->Height()));
        };
        WindowDC Window(Form->Handle(), WindowDC::Area::Whole);
        const COLORREF Caption = GetPixel(Window.Get(), CaptionMiddle.x, CaptionMiddle.y);
        EXPECT_FALSE(Near(Caption, RGB(255, 255, 255), 32)) << "no caption band to compare";
        EXPECT_TRUE(Near(OnPage(CaptionMiddle), Caption))
            << Hex(OnPage(CaptionMiddle)) << " printed, " << Hex(Caption) << " on the screen";
        const COLORREF Background = C.White ? RGB(255, 255, 255) : FormColour;
        EXPECT_TRUE(Near(OnPage(ClientMiddle), Background))
            << Hex(OnPage(ClientMiddle)) << " printed, " << Hex(Background) << " expected";
    }
}

} // namespace
