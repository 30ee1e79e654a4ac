#pragma once
// What a user can see of a folder and everything in it (each file's
// content, times and attributes, each folder), read into a tree that tests
// compare before and after the code under test has been at work. Paths are
// UTF-8 and read through "W" calls, so folders named outside the ANSI code
// page are seen too.

#include "support/Fixture.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fixture {

// What a user can see of a file or folder.
struct Look {
    bool Folder = false;
    DWORD Attr = 0;
    std::uint64_t Created = 0;
    std::uint64_t Accessed = 0;
    std::uint64_t Written = 0;
    std::string Content;
};
// By path relative to the folder read, names joined by "\"; "" is the
// folder itself.
using Tree = std::map<std::string, Look>;

inline std::uint64_t Ticks(const FILETIME& Time) {
    return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
}

// Nothing but a default Look when Path is missing.
inline Look LookAt(const std::string& Path) {
    Look Seen;
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(Path).c_str(), GetFileExInfoStandard, &Data))
        return Seen;
    Seen.Folder = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    Seen.Attr = Data.dwFileAttributes;
    Seen.Created = Ticks(Data.ftCreationTime);
    Seen.Accessed = Ticks(Data.ftLastAccessTime);
    Seen.Written = Ticks(Data.ftLastWriteTime);
    return Seen;
}

inline void AddBelow(const std::string& Folder, const std::string& Rel, Tree& Into) {
    const std::string Path = Rel.empty() ? Folder : Folder + Rel + "\\";
    for (const WIN32_FIND_DATAW& Entry : utf8::Listed(Path)) {
        const std::string ItemRel = (Rel.empty() ? "" : Rel + "\\") + Utf8(Entry.cFileName);
        Into[ItemRel] = LookAt(Folder + ItemRel);
        if (Into[ItemRel].Folder)
            AddBelow(Folder, ItemRel, Into);
    }
}

// Every file and folder of Folder (ending with "\"). Times are read before
// any content: reading a file may move its last-access time, once.
inline Tree Snapshot(const std::string& Folder) {
    Tree Found;
    Found[""] = LookAt(Folder.substr(0, Folder.size() - 1));
    AddBelow(Folder, "", Found);
    for (auto& [Rel, Seen] : Found)
        if (!Seen.Folder)
            Seen.Content = utf8::ContentOf(Folder + Rel);
    return Found;
}

// A snapshot that the next one will equal when nothing changes: the first
// reading of a file or listing of a folder since its last write moves its
// last-access time, later ones within a day do not.
inline Tree SettledSnapshot(const std::string& Folder) {
    Snapshot(Folder);
    return Snapshot(Folder);
}

// The same tree with last-access times left out, for comparing what a
// program reads.
inline Tree WithoutAccessTimes(Tree Found) {
    for (auto& [Rel, Seen] : Found)
        Seen.Accessed = 0;
    return Found;
}

// What differs between two snapshots, one line per path; empty when none.
inline std::string Differences(const Tree& Want, const Tree& Got) {
    std::string Text;
    for (const auto& [Rel, Wanted] : Want) {
        const auto Found = Got.find(Rel);
        if (Found == Got.end()) {
            Text += "missing: " + Rel + "\n";
            continue;
        }
        const Look& Seen = Found->second;
        std::string What;
        if (Seen.Folder != Wanted.Folder)
            What += " kind";
        if (Seen.Attr != Wanted.Attr)
            What += " attributes";
        if (Seen.Created != Wanted.Created)
            What += " creation time";
        if (Seen.Accessed != Wanted.Accessed)
            What += " last-access time";
        if (Seen.Written != Wanted.Written)
            What += " last-write time";
        if (Seen.Content != Wanted.Content)
            What += " content";
        if (!What.empty())
            Text += "changed:" + What + ": " + Rel + "\n";
    }
    for (const auto& [Rel, Seen] : Got)
        if (Want.count(Rel) == 0)
            Text += "added: " + Rel + "\n";
    return Text;
}

// The files of Now that are in none of the states Allowed (as before a run,
// as the run left it, ...), one name a line; a missing file is a state of
// its own. Files whose names end with Passing (a temporary copy of the code
// under test, not the application's file) are left out.
inline std::string MixedFiles(const std::vector<const Tree*>& Allowed, const Tree& Now,
                              const std::string& Passing = {}) {
    std::set<std::string> Names;
    for (const Tree* Each : Allowed)
        for (const auto& [Rel, Seen] : *Each)
            if (!Seen.Folder)
                Names.insert(Rel);
    for (const auto& [Rel, Seen] : Now)
        if (!Seen.Folder)
            Names.insert(Rel);
    const auto StateIn = [](const Tree& Side, const std::string& Rel) {
        const auto Found = Side.find(Rel);
        return Found == Side.end() ? std::string("<missing>") : "=" + Found->second.Content;
    };
    std::string Mixed;
    for (const std::string& Rel : Names) {
        if (!Passing.empty() && Rel.size() > Passing.size() &&
            Rel.compare(Rel.size() - Passing.size(), Passing.size(), Passing) == 0)
            continue;
        const std::string State = StateIn(Now, Rel);
        bool Known = false;
        for (const Tree* Each : Allowed)
            Known = Known || State == StateIn(*Each, Rel);
        if (!Known)
            Mixed += Rel + "\n";
    }
    return Mixed;
}

// The same for the two states of a run: before it (Before) and as it left
// the folder (RunLeft).
inline std::string MixedFiles(const Tree& Before, const Tree& RunLeft, const Tree& Now,
                              const std::string& Passing = {}) {
    return MixedFiles({&Before, &RunLeft}, Now, Passing);
}

} // namespace fixture
