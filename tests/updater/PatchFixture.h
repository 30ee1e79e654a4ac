#pragma once
// A home folder as RunFixture makes it, with a patch folder in it for real
// patch programs and a conversion program: copies of the probe program that
// end with the codes they are given and record their starts outside that
// folder.
#include "updater/RunFixture.h"

#include "base/KernelHandles.h"

#include <initializer_list>

class PatchFixture : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        FPatches = FHome + "patches\\";
        FCodes = FHome + "codes\\";
        CreateDirectoryA(FPatches.c_str(), nullptr);
        CreateDirectoryA(FCodes.c_str(), nullptr);
        // Patch programs leave nothing in their folder: their codes and
        // their records live elsewhere.
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", FCodes.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (FHome + "probe.log").c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", nullptr);
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", nullptr);
        RunFixture::TearDown();
    }

    // A patch program that ends with the given codes, one per run, written
    // DaysAgo days ago (plus Seconds).
    // "CODE MS" lines also make a run last MS milliseconds.
    void AddPatch(const std::string& Name, std::initializer_list<std::string> Codes, int DaysAgo,
                  int Seconds = 0) {
        const std::string Path = FPatches + Name;
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(), Path.c_str(), FALSE));
        std::string Lines;
        for (const std::string& Code : Codes)
            Lines += Code + "\r\n";
        WriteFile(FCodes + Name + ".code", Lines);
        SetAge(Path, DaysAgo, Seconds);
    }

    static void SetAge(const std::string& Path, int DaysAgo, int Seconds) {
        FILETIME Now;
        GetSystemTimeAsFileTime(&Now);
        ULARGE_INTEGER T;
        T.LowPart = Now.dwLowDateTime;
        T.HighPart = Now.dwHighDateTime;
        T.QuadPart -= (static_cast<ULONGLONG>(DaysAgo) * 86400ULL - Seconds) * 10000000ULL;
        // Whole two-second steps, as listings see them.
        T.QuadPart -= T.QuadPart % 20000000ULL;
        FILETIME When = {T.LowPart, T.HighPart};
        const FileHandle H(CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        SetFileTime(H.Get(), nullptr, nullptr, &When);
    }

    // A conversion program gives the end of the run a moment in which Alt
    // can be pressed once the last patch has ended: a patch that sees Alt
    // held runs in a console that stays open.
    void AddConversion() {
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (FHome + "Convert.exe").c_str(), FALSE));
        WriteFile(FCodes + "Convert.exe.code", "0 800\r\n");
    }

    std::string Probe() const { return ReadFile(FHome + "probe.log"); }

    std::string FPatches;
    std::string FCodes;
};
