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
    std::vector<WORD> numbers;
    std::istringstream in(Version);
    for (std::string part; std::getline(in, part, '.');)
        numbers.push_back(static_cast<WORD>(std::stoi(part)));
    numbers.resize(4, 0);
    return numbers;
}

class VersionResource : public testing::Test {
  protected:
    void SetUp() override {
        const std::string exe = WinDriver::BesideProgram("Tovrin.exe");
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
        ASSERT_NE(size, 0u) << exe << " has no version resource: " << GetLastError();
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, data_.data())) << GetLastError();
    }

    // A text of the string table named by the translation the resource lists.
    std::string Text(const std::string& Name) {
        WORD* translation = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translation), &length) ||
            length < 2 * sizeof(WORD))
            return "<no translation>";
        char block[64];
        wsprintfA(block, "\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]);
        char* value = nullptr;
        if (!VerQueryValueA(data_.data(), (block + Name).c_str(), reinterpret_cast<void**>(&value),
                            &length))
            return "<missing>";
        return value;
    }

    std::vector<char> data_;
};

TEST_F(VersionResource, NumbersAreTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    const std::vector<WORD> expected = FourNumbers(TOVRIN_PROJECT_VERSION);
    const std::vector<WORD> file = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    const std::vector<WORD> product = {
        HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
        HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
    EXPECT_EQ(file, expected);
    EXPECT_EQ(product, expected);
}

TEST_F(VersionResource, TextsNameTheMakerTheProductAndTheVersion) {
    const std::vector<WORD> n = FourNumbers(TOVRIN_PROJECT_VERSION);
    const std::string version = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." +
                                std::to_string(n[2]) + "." + std::to_string(n[3]);
    EXPECT_EQ(Text("FileVersion"), version);
    EXPECT_EQ(Text("ProductVersion"), version);
    EXPECT_EQ(Text("CompanyName"), "Tamsel");
    EXPECT_EQ(Text("FileDescription"), "Tamsel Self-Updater");
    EXPECT_EQ(Text("ProductName"), "Tamsel Self-Updater");
    EXPECT_EQ(Text("OriginalFilename"), "Tovrin.exe");
}

} // namespace
