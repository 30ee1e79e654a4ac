/*
 * Runs two tables of names through NameFitsMask and StripShortExtension and compares each result
 * with the expected one. The input is plain strings, some with UTF-8 bytes spelled out as hex
 * escapes, and no file is created. The two tests share no state, and each failure message carries
 * the name that caused it.
 */
#include "files/FileMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameFitsMask, Cases) {
    struct Case {
        const char* Mask;
        const char* Name;
        bool Fits;
    };
    // The expected results agree with a split at the first dot: "*.txt" does not fit "a.b.txt",
    // since the part after its first dot is "b.txt". An extension of "*" fits a missing one as
    // well ("readme.*" fits "README"), yet "*.*" asks for a dot. One name below is written as two
    // literals because a hex escape swallows each hex digit after it, so "\xa91" would be read as
    // one number.
    const Case Cases[] = {
        // The patch programs.
        {"??Patch*.exe", "01Patch5.exe", true},
        {"??Patch*.exe", "01PATCH.EXE", true},
        {"??Patch*.exe", "99patch12345.Exe", true},
        {"??PATCH*.EXE", "01patch5.exe", true},
        {"??Patch*.exe", "ab patch 12.exe", false},
        {"??Patch*.exe", "1Patch5.exe", false},
        {"??Patch*.exe", "x01Patch5.exe", false},
        {"??Patch*.exe", "01Patch1.2.exe", false},
        {"??Patch*.exe", "01Patch5.exe.bak", false},
        {"??Patch*.exe", "01Patch5", false},
        {"??Patch*.exe", "01Patch5.ex", false},
        {"??Patch*.exe", "01Patch5.exe ", false},
        {"??Patch*.exe", "01Pa.exe", false},
        {"??Patch*.exe", "", false},
        // Everything with a dot.
        {"*.*", "readme.txt", true},
        {"*.*", ".htaccess", true},
        {"*.*", "a.b.c", true},
        {"*.*", "README", false},
        // A star without a dot fits nothing.
        {"*", "README", false},
        {"*", "readme.txt", false},
        {"*", "*", false},
        {"ab*", "abc", false},
        // Any extension.
        {"readme.*", "readme.txt", true},
        {"readme.*", "README", true},
        {"readme.*", "readme.", true},
        {"readme.*", "readme.a.b", true},
        {"readme.*", "readm.txt", false},
        {"readme.*", ".htaccess", false},
        // A fixed extension.
        {"*.txt", "readme.TXT", true},
        {"*.txt", ".txt", true},
        {"*.txt", "a.b.txt", false},
        {"*.txt", "readme.txt.bak", false},
        {"*.txt", "readme", false},
        // Question marks count only where the lengths agree.
        {"readme.t?t", "readme.txt", true},
        {"readme.t?t", "readme.tt", false},
        {"?eadme.*", "readme.txt", false},
        {"?.?", "a.b", true},
        {"?.?", "ab.c", false},
        // Shapes the matcher does not serve.
        {"read*.t*", "readme.txt", false},
        {"read*.t*", "read.t", false},
        {"abc*def.txt", "abcdef.txt", false},
        {"abc*def.txt", "abcXdef.txt", false},
        // Literal names; only a to z are folded.
        {"abc.txt", "ABC.TXT", true},
        {"abc.txt", "abd.txt", false},
        {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9T\xc3\xa9.TXT", true},
        {"\xc3\xa9t\xc3\xa9.txt", "\xc3\x89t\xc3\xa9.txt", false},
        // "?" is one character, however many bytes its UTF-8 takes.
        {"??Patch*.exe",
         "\xc3\xa9"
         "1Patch5.exe",
         true},
        {"??Patch*.exe", "\xe4\xb8\xad\xe6\x96\x87Patch5.exe", true},
        {"??Patch*.exe", "\xe4\xb8\xadPatch5.exe", false},
        {"??Patch*.exe", "\xf0\x9f\x98\x80\xe4\xb8\xadPatch.exe", true},
        // A byte that begins no character is a character of its own.
        {"??Patch*.exe", "\xe4\xb8Patch5.exe", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const Case& C : Cases) {
        // The table lists the mask first, but the function takes the name first; both are strings,
        // so a swap would still compile.
        EXPECT_EQ(NameFitsMask(C.Name, C.Mask), C.Fits) << C.Mask << " / " << C.Name;
    }
}

TEST(StripShortExtension, Cases) {
    struct Case {
        const char* Name;
        const char* Expected;
    };
    // Only the part after the last dot counts, and it goes together with its dot when it has at
    // most three characters: "a.b.c" gives "a.b", while "a.b.html" stays whole. ".exe" loses
    // everything, and a lone trailing dot is dropped as an empty extension.
    const Case Cases[] = {
        {"01Patch5.exe", "01Patch5"},
        {"file.htm", "file"},
        {"file.html", "file.html"},
        {"a.b.c", "a.b"},
        {"file.", "file"},
        {".exe", ""},
        {"noext", "noext"},
        {"", ""},
        {"a.b.html", "a.b.html"},
        {"x.ab", "x"},
        {".htaccess", ".htaccess"},
        // Three characters, not three bytes.
        {"\xe6\x96\x87\xe4\xbb\xb6.\xe4\xb8\xad\xe6\x96\x87", "\xe6\x96\x87\xe4\xbb\xb6"},
        {"a.\xe4\xb8\xad\xe6\x96\x87\xe4\xbb\xb6\xe4\xb8\xad",
         "a.\xe4\xb8\xad\xe6\x96\x87\xe4\xbb\xb6\xe4\xb8\xad"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(StripShortExtension(C.Name), C.Expected) << C.Name;
    }
}

} // namespace
