#pragma once
// A PostScript printer that writes to a file, made the default printer of the
// Wine prefix the first time a test asks for it. Its pages are rendered with
// Ghostscript by the tests that look at them.

#include "UnixCommand.h"
#include "base/UniqueHandle.h"

#include <windows.h>

#include <winspool.h>

#include <fstream>
#include <string>

inline constexpr char kPrinterName[] = "Tovrin Test PostScript";
inline constexpr char kOutputFile[] = "C:\\windows\\temp\\tovrin-print.ps";

// Wine's generic PPD, a resource of its winspool.drv, written where the
// driver looks for its data file (the spooler does not copy it there).
inline std::string WriteGenericPpd() {
    char Folder[MAX_PATH] = {};
    DWORD Needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(Folder),
                                    sizeof(Folder), &Needed))
        return {};
    std::string Directory = std::string(Folder) + "\\3";
    CreateDirectoryA(Directory.c_str(), nullptr);
    const UniqueHandle<NullHandleTraits<HMODULE, FreeLibrary>> Spool(
        LoadLibraryExA("winspool.drv", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!Spool)
        return {};
    std::string Path;
    if (HRSRC Resource = FindResourceA(Spool.Get(), MAKEINTRESOURCEA(1), "PPDFILE")) {
        HGLOBAL Data = LoadResource(Spool.Get(), Resource);
        DWORD Size = SizeofResource(Spool.Get(), Resource);
        if (Data && Size) {
            Path = Directory + "\\tovrin-generic.ppd";
            std::ofstream(Path, std::ios::binary)
                .write(static_cast<const char*>(LockResource(Data)), Size);
        }
    }
    return Path;
}

inline bool AddFilePrinter() {
    std::string Ppd = WriteGenericPpd();
    HANDLE Existing = nullptr;
    if (OpenPrinterA(const_cast<char*>(kPrinterName), &Existing, nullptr)) {
        ClosePrinter(Existing);
        return SetDefaultPrinterA(kPrinterName);
    }
    std::string Port = UnixPath(kOutputFile);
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
    Info.pPrinterName = const_cast<char*>(kPrinterName);
    Info.pPortName = Port.data();
    Info.pDriverName = Driver.pName;
    Info.pPrintProcessor = const_cast<char*>("WinPrint");
    Info.pDatatype = const_cast<char*>("RAW");
    Info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE Added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&Info));
    if (!Added)
        return false;
    ClosePrinter(Added);
    return SetDefaultPrinterA(kPrinterName);
}
