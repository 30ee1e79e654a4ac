/*
 * Checks the plain functions behind the message dialog without opening a window. They form a
 * chain: a button list is split into entries, an entry and its position become a button, and the
 * button's result is mapped to the dialog's answer. Rounding, scaling by resolution and the saved
 * Y or N are tested beside them, each from a table of inputs and expected values.
 */
#include "dialogs/MessageDialogRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// A comma inside quotes does not split, and a doubled quote inside them stands for one. A list of
// blanks alone gives no entries.
TEST(ButtonListEntries, SplitsQuotesAndKeepsInnerBlanks) {
    const struct {
        const char* List;
        Entries Expected;
    } Cases[] = {
        {"*Cancel,Show Me", {"*Cancel", "Show Me"}},
        {"Ok,*Cancel", {"Ok", "*Cancel"}},
        // The blanks around an entry go with the caption's trim.
        {"  A , B  ,C ", {"  A ", " B  ", "C "}},
        {"\"Yes, please\",No", {"Yes, please", "No"}},
        {"\"Say \"\"Hi\"\"\",Bye", {"Say \"Hi\"", "Bye"}},
        {"", {}},
        {"   ", {}},
        {"\t\r\n", {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.List);
        EXPECT_EQ(ButtonListEntries(Case.List), Case.Expected);
    }
}

TEST(ButtonListEntries, OddListsStillGiveEntries) {
    // Callers must not write these; what matters is an answer, not a crash.
    for (const char* List :
         {"\"Open", "A,\"B", ",,", " , ", "\"\"", "*", "a,b,c,d,e,f,g,h,i,j,k,l,m"}) {
        SCOPED_TRACE(List);
        const Entries Found = ButtonListEntries(List);
        EXPECT_FALSE(Found.empty());
        // The button is thrown away; the call is made to show that odd entries get through it.
        for (size_t I = 0; I < Found.size(); ++I)
            ListButtonFor(Found[I], static_cast<int>(I) + 1);
    }
    // Splitting sets no limit at eleven, the number of buttons a dialog shows; the dialog applies
    // that itself.
    EXPECT_EQ(ButtonListEntries("a,b,c,d,e,f,g,h,i,j,k,l,m").size(), 13u);
}

// For "*Cancel" at position 1 the star is removed and makes the button the default, and the result
// is 100 + 1 = 101. Only one star goes: "**" leaves the caption "*". The name is the caption
// without blanks and certain signs, plus "Button", so "&Retry (later)" gives "RetrylaterButton"
// while "^" stays.
TEST(ListButtonFor, GivesCaptionNameDefaultCancelAndResult) {
    const struct {
        const char* Entry;
        int Position;
        const char* Caption;
        const char* Name;
        bool Default, Cancel;
        int Result;
    } Cases[] = {
        {"*Cancel", 1, "Cancel", "CancelButton", true, true, 101},
        {"Show Me", 2, "Show Me", "ShowMeButton", false, false, 102},
        {"Ok", 1, "Ok", "OkButton", false, false, 101},
        {"Abort", 4, "Abort", "AbortButton", false, true, 999},
        {"*Abort", 1, "Abort", "AbortButton", true, true, 999},
        {"Transmit", 3, "Transmit", "TransmitButton", false, false, 888},
        {"No", 2, "No", "NoButton", false, true, 102},
        {"  \t*&Retry (later) ", 5, "&Retry (later)", "RetrylaterButton", true, false, 105},
        {"Save.$#-/As", 6, "Save.$#-/As", "SaveAsButton", false, false, 106},
        // Case matters: only the exact captions cancel or give 999 and 888.
        {"cancel", 1, "cancel", "cancelButton", false, false, 101},
        {"abort", 1, "abort", "abortButton", false, false, 101},
        {"transmit", 2, "transmit", "transmitButton", false, false, 102},
        {"Abort^Cancel", 1, "Abort^Cancel", "Abort^CancelButton", false, false, 101},
        {"", 11, "", "Button", false, false, 111},
        {"*", 1, "", "Button", true, false, 101},
        {"**", 1, "*", "*Button", true, false, 101},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Entry);
        const ListButton Button = ListButtonFor(Case.Entry, Case.Position);
        EXPECT_EQ(Button.Caption, Case.Caption);
        EXPECT_EQ(Button.Name, Case.Name);
        EXPECT_EQ(Button.Default, Case.Default);
        EXPECT_EQ(Button.Cancel, Case.Cancel);
        EXPECT_EQ(Button.Result, Case.Result);
    }
}

// Results 101 to 199 lose 100 and the close box's 2 becomes 0. The neighbours 100 and 200 pass
// through unchanged, as do 999 and 888.
TEST(ListDialogResult, MapsCloseBoxAndPositions) {
    const int Cases[][2] = {{2, 0},     {101, 1},   {102, 2},   {111, 11},  {199, 99},
                            {100, 100}, {200, 200}, {999, 999}, {888, 888}, {1, 1}};
    for (const auto& Case : Cases)
        EXPECT_EQ(ListDialogResult(Case[0]), Case[1]) << Case[0];
}

// 2.5 giving 3 rules out rounding to even, and -0.5 giving -1 rules out adding a half and rounding
// down.
TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    const struct {
        long double X;
        std::int64_t Expected;
    } Cases[] = {{73.6L, 74}, {73.5L, 74},   {73.4L, 73}, {-1.5L, -2},
                 {-1.4L, -1}, {-0.5L, -1},   {0.5L, 1},   {0.49L, 0},
                 {0.0L, 0},   {-73.6L, -74}, {2.5L, 3},   {1e15L + 0.5L, 1000000000000001LL}};
    for (const auto& Case : Cases)
        EXPECT_EQ(RoundHalfAway(Case.X), Case.Expected) << static_cast<double>(Case.X);
}

// The value is multiplied by the resolution, divided by 120 and rounded: 92 at 96 is 73.6, so 74,
// and 1 at 60 is 0.5, so 1.
TEST(ScaleForPpi, ScalesFrom120PixelsPerInch) {
    const int Cases[][3] = {{30, 96, 24},   {92, 96, 74},  {30, 120, 30},  {92, 120, 92},
                            {92, 144, 110}, {30, 144, 36}, {92, 72, 55},   {5, 96, 4},
                            {1, 60, 1},     {0, 96, 0},    {92, 192, 147}, {-5, 96, -4}};
    for (const auto& Case : Cases)
        EXPECT_EQ(ScaleForPpi(Case[0], Case[1]), Case[2]) << Case[0] << " at " << Case[1];
}

TEST(YesNoText, IsYOrN) {
    EXPECT_EQ(YesNoText(true), "Y");
    EXPECT_EQ(YesNoText(false), "N");
}

} // namespace
