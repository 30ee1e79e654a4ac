// The harness must run Windows programs with the code page the product is
// written for: the mode keywords are Windows-1252 bytes.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(Harness, AnsiCodePageIs1252) {
    EXPECT_EQ(GetACP(), 1252u);
}

} // namespace
