#pragma once
// Copies that keep a file exactly (contents, times, attributes) and the
// digests that prove a copy is still what was copied, for the way back's
// saving and putting back. A link is never followed.

#include "base/KernelHandles.h"
#include "files/PumpThrottle.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the copies and digests of one long operation share: the caller's
// pump, throttled, and one buffer for every file (a fresh megabyte for each
// file costs Wine more than copying the file).
struct CopyWork {
    explicit CopyWork(const std::function<void()>& Pump) : Throttle(Pump) {}

    PumpThrottle Throttle;
    std::vector<char> Buffer;

    void KeepAlive() { Throttle.Tick(); }
    char* Piece(std::size_t Size);
};

// A file time as one number (100 ns ticks since 1601) and back.
std::uint64_t Ticks(const FILETIME& Time);
FILETIME FileTimeOf(std::uint64_t Value);
// The attributes SetFileAttributes can give back; never 0.
DWORD SettableOf(DWORD Attributes);

// Path opened to be read as a file of its own, never through a link: an
// empty handle when it cannot be opened (the system's error is the last
// error then), or when it is a link or a folder (ERROR_INVALID_DATA).
FileHandle OpenPlainFileToRead(const std::string& Path, DWORD Share);

// What one exact copy copied: the source's times as they were before it
// was read, and its size and SHA-256 as read.
struct CopiedFile {
    DWORD Error = ERROR_SUCCESS;
    std::string FailedPath; // the file that failed: the source or the copy
    std::uint64_t Created = 0;
    std::uint64_t Accessed = 0;
    std::uint64_t Written = 0;
    std::uint64_t Size = 0;
    std::string Sha256;
};

// Copies From to a new file To in large pieces, with From's times and the
// given attributes. From must be a file of its own: the caller tells a
// link by the attributes its listing gave, and the open here does not
// follow one.
CopiedFile CopyExactly(const std::string& From, const std::string& To, DWORD Attributes,
                       CopyWork& Job);

// The SHA-256 and size of Path, read without following a link; the
// system's error code when it cannot be read, ERROR_INVALID_DATA for a link.
// AccessedToKeep, when not 0, is the last-access time the file gets back
// once it has been read.
DWORD DigestOf(const std::string& Path, std::string& Sha256, std::uint64_t& Size, CopyWork& Job,
               std::uint64_t AccessedToKeep = 0);
