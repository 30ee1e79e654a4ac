#pragma once
// A home folder as RunFixture makes it, with a patch folder in it for real
// patch programs and a conversion program: copies of the probe program that
// end with the codes they are given and record their starts outside that
// folder.
#include "updater/RunFixture.h"

#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "wayback/SavedState.h"

#include <cstdio>
#include <initializer_list>
#include <string>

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
        GetSystemTimeAsFileTime(&FNow);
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
        // Each patch its own content, as real patches have: the record of
        // applied patches knows them by their digest.
        WriteFile(Path, ReadFile(BesideProgram("probe_child.exe")) + "\nPATCH:" + Name + "\n");
        std::string Lines;
        for (const std::string& Code : Codes)
            Lines += Code + "\r\n";
        WriteFile(FCodes + Name + ".code", Lines);
        SetAge(Path, DaysAgo, Seconds);
    }

    // Counted from the test's start, not from each call: two files of the
    // same age made either side of a two-second step would otherwise differ.
    void SetAge(const std::string& Path, int DaysAgo, int Seconds) const {
        ULARGE_INTEGER T;
        T.LowPart = FNow.dwLowDateTime;
        T.HighPart = FNow.dwHighDateTime;
        T.QuadPart -= (static_cast<ULONGLONG>(DaysAgo) * 86400ULL - Seconds) * 10000000ULL;
        // Whole two-second steps, as listings see them.
        T.QuadPart -= T.QuadPart % 20000000ULL;
        FILETIME When = {T.LowPart, T.HighPart};
        const FileHandle H(CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        SetFileTime(H.Get(), nullptr, nullptr, &When);
    }

    // The day Path was last written, as the question about a failed patch
    // names it ("MM/DD/YYYY", local time).
    static std::string WrittenDay(const std::string& Path) {
        WIN32_FILE_ATTRIBUTE_DATA Data{};
        GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data);
        FILETIME Local;
        FileTimeToLocalFileTime(&Data.ftLastWriteTime, &Local);
        SYSTEMTIME Day;
        FileTimeToSystemTime(&Local, &Day);
        char Text[16];
        std::snprintf(Text, sizeof Text, "%02d/%02d/%04d", Day.wMonth, Day.wDay, Day.wYear);
        return Text;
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

    // An RSA key pair made with openssl as the maker makes it: the private
    // key Name.pem and its public key Name.pub.pem, in the codes folder.
    void MakeKey(const std::string& Name) {
        const std::string Key = UnixPath(FCodes + Name);
        ASSERT_EQ(RunUnixCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                                 "-out '" +
                                 Key + ".pem' 2>/dev/null && openssl pkey -in '" + Key +
                                 ".pem' -pubout -out '" + Key + ".pub.pem'"),
                  0);
    }
    // Installs key Name's public key as the home folder's key file.
    void UseKey(const std::string& Name) {
        ASSERT_TRUE(CopyFileA((FCodes + Name + ".pub.pem").c_str(),
                              (FHome + "PatchKey.pem").c_str(), FALSE));
    }
    // Signs File with key Name into Signature, as `openssl dgst` does.
    void Sign(const std::string& File, const std::string& Name, const std::string& Signature) {
        ASSERT_EQ(RunUnixCommand("openssl dgst -sha256 -sign '" + UnixPath(FCodes + Name) +
                                 ".pem' -out '" + UnixPath(Signature) + "' '" + UnixPath(File) +
                                 "'"),
                  0);
    }
    // A patch as AddPatch makes it, signed with key Name beside it.
    void AddSignedPatch(const std::string& Name, std::initializer_list<std::string> Codes,
                        int DaysAgo, const std::string& Key) {
        AddPatch(Name, Codes, DaysAgo);
        Sign(FPatches + Name, Key, FPatches + Name + ".sig");
    }

    // An update saved version 1, put version 2 in place and added a file;
    // its undo was cut off by a held file, and the user wrote a file since.
    // When the state was saved; empty when the undo could not be left so.
    std::string LeaveAnUnfinishedUndo() {
        WriteFile(Exe(), Version("1"));
        DeleteFileA((FHome + "starts.log").c_str());
        DeleteFileA((FHome + "written later.txt").c_str());
        const SaveOutcome Saved = SaveHomeFolder(FHome, SaveOptions());
        EXPECT_TRUE(Saved.Saved) << Saved.Problem;
        WriteFile(Exe(), Version("2"));
        WriteFile(FHome + "added by the run.txt", "run");
        {
            const FileHandle Held(
                CreateFileA(Exe().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            EXPECT_TRUE(Held);
            if (!Saved.Saved || !Held || RestoreHomeFolder(Saved.State).Restored)
                return "";
        }
        WriteFile(FHome + "written later.txt", "mine");
        return SavedAtText(Saved.State);
    }

    std::string FPatches;
    std::string FCodes;
    FILETIME FNow{}; // when the test began
};
