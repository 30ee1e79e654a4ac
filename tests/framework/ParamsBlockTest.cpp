/*
 * Checks that ReadParamsBlock ends its text at the first zero byte, or at the given size when the
 * block holds no zero, and that a null block gives empty text even with a non-zero size.
 */
#include "framework/ParamsBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ReadParamsBlock, TextEndsAtTheFirstZeroOrTheBlockEnd) {
    // Explicit lengths keep the embedded zeros: 21 covers 16 characters of text, the zero and
    // "junk", which must not come back.
    const struct {
        std::string Block;
        std::string Text;
    } Cases[] = {
        {std::string("-f C:\\Data\\a.txt\0junk", 21), "-f C:\\Data\\a.txt"},
        {std::string(kParamsBlockSize, '\0'), ""},
        {std::string("\0abc", 4), ""},
        {std::string(kParamsBlockSize - 1, 'p') + '\0', std::string(kParamsBlockSize - 1, 'p')},
        {std::string(kParamsBlockSize, 'x'), std::string(kParamsBlockSize, 'x')},
        {std::string("\xAB\xBB\xE9", 3), "\xAB\xBB\xE9"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        // An exact-size heap copy, so a read past its end is caught by the sanitizer.
        auto Block = std::make_unique<char[]>(Case.Block.size());
        Case.Block.copy(Block.get(), Case.Block.size());
        EXPECT_EQ(ReadParamsBlock(Block.get(), Case.Block.size()), Case.Text);
    }
}

TEST(ReadParamsBlock, NoBlockGivesTheEmptyText) {
    EXPECT_EQ(ReadParamsBlock(nullptr, kParamsBlockSize), "");
}

} // namespace
