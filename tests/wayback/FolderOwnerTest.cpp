// A folder Tovrin trusts later: made so that nobody else may change it, and
// refused once it is not, or no longer, ours. On real folders under Wine,
// changed from Linux as another user of the machine could change them; the
// owner rule through the accepted owners, as Wine reports every folder as
// the current user's.
#include "wayback/FolderOwner.h"

#include "base/KernelHandles.h"
#include "framework/UnixCommand.h"
#include "support/Fixture.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using fixture::ContentOf;

namespace {

// Runs "Command 'Path'" with Path's Unix name; the command's exit status.
int OnUnix(const std::string& Command, const std::string& WindowsPath) {
    const std::string Unix = UnixPath(WindowsPath);
    // Without a Unix name the command is not run; -1 differs from the 0 that callers assert, so
    // their test stops there.
    if (Unix.empty())
        return -1;
    // The single quotes keep a path with blanks as one argument, so the path itself must hold no
    // single quote.
    return RunUnixCommand(Command + " '" + Unix + "'");
}

// Whether Unix accounts other than the owner may do anything at all there.
bool OthersHaveNoRights(const std::string& WindowsPath) {
    const std::string Unix = UnixPath(WindowsPath);
    // stat prints a mode such as "drwx------", and grep wants its last three characters, the
    // rights of others, to be dashes: "drwxr-x--x" fails. The "--" is needed because the pattern
    // itself begins with dashes. The pipe's status is grep's, 0 on a match.
    return !Unix.empty() && RunUnixCommand("stat -c %A '" + Unix + "' | grep -q -- '---$'") == 0;
}

// The SID this process runs as, in text.
std::string CurrentUserSid() {
    KernelObject Token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, Token.Receive()))
        return {};
    DWORD Size = 0;
    // Called without a buffer only to learn the size; it is expected to fail, so its result is not
    // looked at. Size stays 0 when even that did not work.
    GetTokenInformation(Token.Get(), TokenUser, nullptr, 0, &Size);
    std::vector<BYTE> Buffer(Size);
    LocalMemory Text;
    // The SID that User.Sid points to lies inside Buffer, so the conversion has to happen while
    // Buffer is alive.
    if (Size == 0 || !GetTokenInformation(Token.Get(), TokenUser, Buffer.data(), Size, &Size) ||
        !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid,
                                reinterpret_cast<LPSTR*>(Text.Receive())))
        return {};
    return static_cast<const char*>(Text.Get());
}

} // namespace

TEST(FolderOwner, MadeFolderIsTrustedAndClosedToOthers) {
    const fixture::TempFolder Temp;
    const std::string Saved = Temp.Path() + "Sample.tovrin-saved";

    // ERROR_SUCCESS is a signed constant; the cast keeps the comparison between two unsigned
    // values.
    ASSERT_EQ(MakeOwnFolder(Saved), static_cast<unsigned long>(ERROR_SUCCESS));

    EXPECT_EQ(WhyNotOurs(Saved), "");
    // The final backslash must make no difference, since folders are often passed with one.
    EXPECT_EQ(WhyNotOurs(Saved + "\\"), "");
    EXPECT_TRUE(OthersHaveNoRights(Saved));
    // Closed to others, never to us: the saved state goes inside.
    fixture::MakeFolder(Saved + "\\home");
    fixture::MakeFile(Saved + "\\home\\App.exe", "copy");
    EXPECT_EQ(ContentOf(Saved + "\\home\\App.exe"), "copy");
}

TEST(FolderOwner, WhatExistsUnderTheNameIsLeftAlone) {
    struct Planted {
        const char* What;
        bool Folder;
    };
    for (const Planted& Case : {Planted{"a folder open to all", true}, Planted{"a file", false}}) {
        SCOPED_TRACE(Case.What);
        const fixture::TempFolder Temp;
        const std::string Saved = Temp.Path() + "Sample.tovrin-saved";
        // The file that proves nothing was touched: a journal inside the planted folder, or the
        // planted file itself.
        const std::string Inside = Case.Folder ? Saved + "\\journal" : Saved;
        if (Case.Folder) {
            fixture::MakeFolder(Saved);
            // Opened to all so that the refusal at the end of the loop has a cause: a folder with
            // closed rights could pass for one of ours.
            ASSERT_EQ(OnUnix("chmod 777", Saved), 0);
        }
        fixture::MakeFile(Inside, "planted");

        EXPECT_EQ(MakeOwnFolder(Saved), static_cast<unsigned long>(ERROR_ALREADY_EXISTS));

        EXPECT_EQ(ContentOf(Inside), "planted");
        EXPECT_EQ(GetFileAttributesA(Saved.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
                  Case.Folder ? static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY) : 0u);
        EXPECT_NE(WhyNotOurs(Saved), "");
    }
}

TEST(FolderOwner, FolderOthersMayWriteToIsRefused) {
    // "777" opens everything, while "o+w" adds the one right to write to the mode MakeOwnFolder
    // gave; that alone must be enough for a refusal.
    for (const char* Mode : {"777", "o+w"}) {
        SCOPED_TRACE(Mode);
        const fixture::TempFolder Temp;
        const std::string Saved = Temp.Path() + "Sample.tovrin-saved";
        ASSERT_EQ(MakeOwnFolder(Saved), static_cast<unsigned long>(ERROR_SUCCESS));

        ASSERT_EQ(OnUnix(std::string("chmod ") + Mode, Saved), 0);

        // S-1-1-0 is the SID of Everyone, which is how the Linux rights of others show up here.
        EXPECT_EQ(WhyNotOurs(Saved), "others may change it (S-1-1-0)");
    }
}

TEST(FolderOwner, FolderIsTrustedOnlyWithAnAcceptedOwner) {
    const std::string Us = CurrentUserSid();
    ASSERT_FALSE(Us.empty());
    // A well-formed SID that is not the current user's, so a refusal comes from the comparison and
    // not from the text.
    const std::string Other = "S-1-5-21-1-2-3-1001";
    struct OwnerCase {
        std::vector<std::string> Accepted;
        std::string Reason;
    };
    // The accepted list stands alone: with only Other in it, even our own folder is refused, and
    // the reason names the owner found. One match anywhere in the list is enough, and an entry
    // that is no SID is reported as such.
    const std::vector<OwnerCase> Cases = {
        {{Other}, "its owner is another account (" + Us + ")"},
        {{Us}, ""},
        {{Other, Us}, ""},
        {{"Administrator"}, "the accepted owner \"Administrator\" is no account"},
    };
    for (const OwnerCase& Case : Cases) {
        // front() needs every case to have at least one accepted owner.
        SCOPED_TRACE(Case.Accepted.front() + (Case.Accepted.size() > 1 ? " and more" : ""));
        const fixture::TempFolder Temp;
        const std::string Saved = Temp.Path() + "Sample.tovrin-saved";
        ASSERT_EQ(MakeOwnFolder(Saved), static_cast<unsigned long>(ERROR_SUCCESS));

        EXPECT_EQ(WhyNotOurs(Saved, FolderTrust{Case.Accepted}), Case.Reason);
    }
}

TEST(FolderOwner, WhatIsNoFolderOfOursIsRefused) {
    struct Thing {
        const char* What;
        // Makes the thing in Temp and gives its path.
        std::function<std::string(const std::string& Temp)> Make;
        const char* Reason;
    };
    const auto LinkToOurs = [](const std::string& Temp) {
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
        // return a path.
        EXPECT_EQ(MakeOwnFolder(Temp + "Real"), static_cast<unsigned long>(ERROR_SUCCESS));
        // The target is accepted when reached directly, so the refusal that follows can only be
        // due to the link.
        EXPECT_EQ(WhyNotOurs(Temp + "Real"), "");
        fixture::MakeFolderLink(Temp + "Real", Temp + "Sample.tovrin-saved");
        return Temp + "Sample.tovrin-saved";
    };
    const std::vector<Thing> Cases = {
        {"a link to a folder of ours", LinkToOurs, "it is a link"},
        {"the same with a final backslash",
         [&](const std::string& Temp) { return LinkToOurs(Temp) + "\\"; }, "it is a link"},
        {"nothing", [](const std::string& Temp) { return Temp + "Sample.tovrin-saved"; },
         "it does not exist"},
        {"nothing, not even its parent",
         [](const std::string& Temp) { return Temp + "Apps\\Sample.tovrin-saved"; },
         "it does not exist"},
        {"a file",
         [](const std::string& Temp) {
             fixture::MakeFile(Temp + "Sample.tovrin-saved");
             return Temp + "Sample.tovrin-saved";
         },
         "it is not a folder"},
    };
    for (const Thing& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const fixture::TempFolder Temp;
        // Each thing is made in a folder of its own, so the names that must not exist are not left
        // there by an earlier case.
        const std::string Path = Case.Make(Temp.Path());

        EXPECT_EQ(WhyNotOurs(Path), Case.Reason);
    }
}
