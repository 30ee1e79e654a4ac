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
        patches_ = home_ + "patches\\";
        codes_ = home_ + "codes\\";
        CreateDirectoryA(patches_.c_str(), nullptr);
        CreateDirectoryA(codes_.c_str(), nullptr);
        // Patch programs leave nothing in their folder: their codes and
        // their records live elsewhere.
        SetEnvironmentVariableA("TOVRIN_PROBE_CODES", codes_.c_str());
        SetEnvironmentVariableA("TOVRIN_PROBE_OUT", (home_ + "probe.log").c_str());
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
        const std::string path = patches_ + Name;
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(), path.c_str(), FALSE));
        std::string lines;
        for (const std::string& code : Codes)
            lines += code + "\r\n";
        WriteFile(codes_ + Name + ".code", lines);
        SetAge(path, DaysAgo, Seconds);
    }

    static void SetAge(const std::string& Path, int DaysAgo, int Seconds) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= (static_cast<ULONGLONG>(DaysAgo) * 86400ULL - Seconds) * 10000000ULL;
        // Whole two-second steps, as listings see them.
        t.QuadPart -= t.QuadPart % 20000000ULL;
        FILETIME when = {t.LowPart, t.HighPart};
        const FileHandle h(CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        SetFileTime(h.Get(), nullptr, nullptr, &when);
    }

    // A conversion program gives the end of the run a moment in which Alt
    // can be pressed once the last patch has ended: a patch that sees Alt
    // held runs in a console that stays open.
    void AddConversion() {
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (home_ + "Convert.exe").c_str(), FALSE));
        WriteFile(codes_ + "Convert.exe.code", "0 800\r\n");
    }

    std::string Probe() const { return ReadFile(home_ + "probe.log"); }

    std::string patches_;
    std::string codes_;
};
