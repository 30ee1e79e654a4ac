// The version resource of the built Tovrin.exe, read back as the file's
// properties show it: its numbers and texts must be project()'s version,
// which the build hands this test as TOVRIN_PROJECT_VERSION.
#include "support/WinDriver.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// "1.2.3" as the four numbers of a version resource: 1, 2, 3, 0.
std::vector<WORD> FourNumbers(const std::string& Version) {
    std::vector<WORD> Numbers;
    std::istringstream In(Version);
    // Splits at the dots; std::stoi throws on a part that does not begin with a number, which
    // fails the test that asked.
    for (std::string Part; std::getline(In, Part, '.');)
        Numbers.push_back(static_cast<WORD>(std::stoi(Part)));
    // Pads a short version with zeros and drops whatever follows a fourth number, so callers may
    // index 0 to 3.
    Numbers.resize(4, 0);
    return Numbers;
}

// Loads the whole version block once per test; both the fixed numbers and the texts are then
// looked up in that copy.
class VersionResource : public testing::Test {
  protected:
    void SetUp() override {
        const std::string Exe = WinDriver::BesideProgram("Tovrin.exe");
        DWORD Ignored = 0;
        const DWORD Size = GetFileVersionInfoSizeA(Exe.c_str(), &Ignored);
        // A fatal failure here keeps the test body from running, so no test queries an empty
        // buffer.
        ASSERT_NE(Size, 0u) << Exe << " has no version resource: " << GetLastError();
        FData.resize(Size);
        ASSERT_TRUE(GetFileVersionInfoA(Exe.c_str(), 0, Size, FData.data())) << GetLastError();
    }

    // A text of the string table named by the translation the resource lists.
    std::string Text(const std::string& Name) {
        WORD* Translation = nullptr;
        UINT Length = 0;
        // The value is a list of language and code page pairs; Length is in bytes, so one full
        // pair must be there. Only the first pair is used.
        if (!VerQueryValueA(FData.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&Translation), &Length) ||
            Length < 2 * sizeof(WORD))
            return "<no translation>";
        char Block[64];
        // The pair 0x0409, 0x04B0 gives "\StringFileInfo\040904B0\", to which the name is
        // appended.
        wsprintfA(Block, "\\StringFileInfo\\%04X%04X\\", Translation[0], Translation[1]);
        char* Value = nullptr;
        // The markers returned on failure match no expected text, so the comparison fails and
        // shows which lookup went wrong.
        if (!VerQueryValueA(FData.data(), (Block + Name).c_str(), reinterpret_cast<void**>(&Value),
                            &Length))
            return "<missing>";
        return Value;
    }

    // VerQueryValueA hands out pointers into this buffer, so it must not be resized while one is
    // in use.
    std::vector<char> FData;
};

TEST_F(VersionResource, NumbersAreTheProjectVersion) {
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT Length = 0;
    ASSERT_TRUE(VerQueryValueA(FData.data(), "\\", reinterpret_cast<void**>(&Fixed), &Length));
    ASSERT_GE(Length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(Fixed->dwSignature, 0xFEEF04BDu);

    const std::vector<WORD> Expected = FourNumbers(TOVRIN_PROJECT_VERSION);
    const std::vector<WORD> File = {HIWORD(Fixed->dwFileVersionMS), LOWORD(Fixed->dwFileVersionMS),
                                    HIWORD(Fixed->dwFileVersionLS), LOWORD(Fixed->dwFileVersionLS)};
    const std::vector<WORD> Product = {
        HIWORD(Fixed->dwProductVersionMS), LOWORD(Fixed->dwProductVersionMS),
        HIWORD(Fixed->dwProductVersionLS), LOWORD(Fixed->dwProductVersionLS)};
    EXPECT_EQ(File, Expected);
    EXPECT_EQ(Product, Expected);
}

TEST_F(VersionResource, TextsNameTheMakerTheProductAndTheVersion) {
    const std::vector<WORD> N = FourNumbers(TOVRIN_PROJECT_VERSION);
    const std::string Version = std::to_string(N[0]) + "." + std::to_string(N[1]) + "." +
                                std::to_string(N[2]) + "." + std::to_string(N[3]);
    EXPECT_EQ(Text("FileVersion"), Version);
    EXPECT_EQ(Text("ProductVersion"), Version);
    EXPECT_EQ(Text("CompanyName"), "Tamsel");
    EXPECT_EQ(Text("FileDescription"), "Tamsel Self-Updater");
    EXPECT_EQ(Text("ProductName"), "Tamsel Self-Updater");
    EXPECT_EQ(Text("OriginalFilename"), "Tovrin.exe");
}

} // namespace
