#pragma once
// The text of a hand-off parameter block: its characters up to the first
// zero, never beyond the block's size.

#include <cstddef>
#include <string>

// Size of the block another copy of the program writes its parameters to.
constexpr std::size_t kParamsBlockSize = 255;

// A block without a zero gives all Size characters.
std::string ReadParamsBlock(const char* Block, std::size_t Size);
