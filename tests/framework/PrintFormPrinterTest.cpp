// A real print on a PostScript printer that writes to a file. Runs only
// under Wine, where the test adds that printer to its prefix once.

#include "framework/PrintForm.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Printer.h"
#include "forms/Screen.h"
#include "support/AppPump.h"

#include <gtest/gtest.h>

#include <winspool.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char PrinterName[] = "Tovrin Test PostScript";
constexpr char OutputFile[] = "C:\\windows\\temp\\tovrin-print.ps";

bool UnderWine() {
    HMODULE Ntdll = GetModuleHandleA("ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

std::string UnixPath(const char* WindowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto Convert = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!Convert)
        return {};
    wchar_t Wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, WindowsPath, -1, Wide, MAX_PATH);
    char* Name = Convert(Wide);
    std::string Result = Name ? Name : "";
    HeapFree(GetProcessHeap(), 0, Name);
    return Result;
}

// Wine's generic PPD, a resource of its winspool.drv, written where the
// driver looks for its data file (the spooler does not copy it there).
std::string WriteGenericPpd() {
    char Folder[MAX_PATH] = {};
    DWORD Needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(Folder),
                                    sizeof(Folder), &Needed))
        return {};
    std::string Directory = std::string(Folder) + "\\3";
    CreateDirectoryA(Directory.c_str(), nullptr);
    HMODULE Spool = LoadLibraryExA("winspool.drv", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!Spool)
        return {};
    std::string Path;
    if (HRSRC Resource = FindResourceA(Spool, MAKEINTRESOURCEA(1), "PPDFILE")) {
        HGLOBAL Data = LoadResource(Spool, Resource);
        DWORD Size = SizeofResource(Spool, Resource);
        if (Data && Size) {
            Path = Directory + "\\tovrin-generic.ppd";
            std::ofstream(Path, std::ios::binary)
                .write(static_cast<const char*>(LockResource(Data)), Size);
        }
    }
    FreeLibrary(Spool);
    return Path;
}

bool AddFilePrinter() {
    std::string Ppd = WriteGenericPpd();
    HANDLE Existing = nullptr;
    if (OpenPrinterA(const_cast<char*>(PrinterName), &Existing, nullptr)) {
        ClosePrinter(Existing);
        return SetDefaultPrinterA(PrinterName);
    }
    std::string Port = UnixPath(OutputFile);
    if (Ppd.empty() || Port.empty())
        return false;
    DRIVER_INFO_3A Driver{};
    Driver.cVersion = 3;
    Driver.pName = const_cast<char*>("Wine PostScript Driver");
    Driver.pDriverPath = const_cast<char*>("wineps.drv");
    Driver.pDataFile = Ppd.data();
    Driver.pConfigFile = const_cast<char*>("wineps.drv");
    AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&Driver), APD_COPY_NEW_FILES);
    PRINTER_INFO_2A Info{};
    Info.pPrinterName = const_cast<char*>(PrinterName);
    Info.pPortName = Port.data();
    Info.pDriverName = Driver.pName;
    Info.pPrintProcessor = const_cast<char*>("WinPrint");
    Info.pDatatype = const_cast<char*>("RAW");
    Info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE Added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&Info));
    if (!Added)
        return false;
    ClosePrinter(Added);
    return SetDefaultPrinterA(PrinterName);
}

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
    DeleteFileA(OutputFile);

    auto Form = NewForm<PrintedForm>(nullptr);
    Form->Show();
    PumpUntil([] { return false; }, 300);
    TColor Before = Form->Color();
    PrintForm(Form.get(), true);
    EXPECT_EQ(Form->Color(), Before) << "the colour comes back after a white print";
    EXPECT_EQ(Screen().Cursor(), crDefault);

    std::string Output;
    PumpUntil(
        [&] {
            Output = ReadFile(OutputFile);
            return Output.find("%%EOF") != std::string::npos;
        },
        10000);
    ASSERT_EQ(Output.rfind("%!PS", 0), 0u) << "no PostScript in " << OutputFile;
    EXPECT_EQ(Count(Output, "%%Page:"), 1u);
    // The picture went out as an image, not as nothing.
    EXPECT_NE(Output.find("image"), std::string::npos);
    EXPECT_GT(Output.size(), 10000u);
}

} // namespace
