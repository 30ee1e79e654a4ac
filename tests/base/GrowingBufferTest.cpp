// Texts longer than the first buffer, from calls that tell truncation in each
// of the ways the system's "A" calls do.
#include "base/GrowingBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Runs TextOfGrowingBuffer against a fake system call that reports a short buffer in one of three
// ways. FakeCall carries the text, picks its answer by Way and counts how often it is asked. The
// tests compare the text that comes back, and for two calls also how many tries it took.
enum class Truncation {
    FillsAndReturnsSize,      // GetModuleFileNameA
    FillsAndReturnsSizeLess1, // GetPrivateProfileStringA
    ReturnsSizeNeeded,        // GetFullPathNameA, GetEnvironmentVariableA
};

// A call in the manner of Way that has Text to give; counts its calls.
struct FakeCall {
    std::string Text;
    Truncation Way;
    int Calls = 0;

    std::size_t operator()(char* Buffer, std::size_t Size) {
        ++Calls;
        // Strictly less, because the terminating null needs a byte too: 15 letters fit in 16
        // bytes, 16 do not.
        if (Text.size() < Size) {
            std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
            return Text.size();
        }
        switch (Way) {
        case Truncation::FillsAndReturnsSize:
            // No terminator is written here, so only the returned length tells where the text
            // ends.
            std::memcpy(Buffer, Text.data(), Size);
            return Size;
        case Truncation::FillsAndReturnsSizeLess1:
            std::memcpy(Buffer, Text.data(), Size - 1);
            Buffer[Size - 1] = '\0';
            // For 16 bytes this is 15, the same answer a whole text of 15 letters gets.
            return Size - 1;
        case Truncation::ReturnsSizeNeeded:
            // Counts the null and leaves the buffer untouched.
            return Text.size() + 1;
        }
        return 0;
    }
};

TEST(TextOfGrowingBuffer, GivesTheWholeTextHoweverTheCallTellsTruncation) {
    const std::string Long(1000, 'x');
    for (const Truncation Way :
         {Truncation::FillsAndReturnsSize, Truncation::FillsAndReturnsSizeLess1,
          Truncation::ReturnsSizeNeeded}) {
        SCOPED_TRACE(static_cast<int>(Way));
        for (const std::string& Text :
             {std::string("short"), std::string(15, 'a'), std::string(16, 'b'), Long + "end"}) {
            FakeCall Call{Text, Way};
            EXPECT_EQ(TextOfGrowingBuffer(Call, 16), Text);
        }
    }
}

TEST(TextOfGrowingBuffer, AskedOnceMoreAtMostWhenTheCallSaysHowMuchItNeeds) {
    FakeCall Call{std::string(5000, 'p'), Truncation::ReturnsSizeNeeded};
    EXPECT_EQ(TextOfGrowingBuffer(Call, 16).size(), 5000u);
    // The first call answers 5001, the second has room.
    EXPECT_EQ(Call.Calls, 2);
}

TEST(TextOfGrowingBuffer, AFailedCallGivesTheEmptyText) {
    int Calls = 0;
    EXPECT_EQ(TextOfGrowingBuffer([&Calls](char*, std::size_t) {
                  ++Calls;
                  return 0;
              }),
              "");
    EXPECT_EQ(Calls, 1);
}

} // namespace
