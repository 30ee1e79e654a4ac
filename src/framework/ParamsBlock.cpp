/*
 * Copies the text out, so the result does not depend on the block's lifetime.
 */
#include "framework/ParamsBlock.h"

#include <cstring>

std::string ReadParamsBlock(const char* Block, std::size_t Size) {
    if (!Block)
        return {};
    const void* End = std::memchr(Block, 0, Size);
    return std::string(Block, End ? static_cast<const char*>(End) - Block : Size);
}
