#pragma once
// A folder that Tovrin trusts later (a saved state it may put back) must be
// one that nobody else could have planted or changed. It is made with a
// protected security descriptor of its own, so nothing comes from the
// parent: owned by the account Tovrin runs as, full control (inherited by
// everything made inside) for that account, SYSTEM and Administrators, and
// nobody else. Before it is trusted it is checked again through one handle
// opened without following links: still a folder, still ours, still closed
// to others.
//
// Paths are UTF-8; a final "\" is left out before the system sees them.

#include <string>
#include <vector>

// Who may own a folder that is trusted. Empty: the account this process
// runs as (its token's user and default owner). Tests name another account
// here, so that a folder of the current user counts as someone else's.
struct FolderTrust {
    std::vector<std::string> Owners; // SIDs as text, such as "S-1-5-21-1-2-3-1001"
};

// Makes Folder, as above: ERROR_SUCCESS or the system's error code. Never
// adopts what exists already under that name (ERROR_ALREADY_EXISTS).
unsigned long MakeOwnFolder(const std::string& Folder);

// Empty when Folder may be trusted; otherwise why not, in a few words for
// the run's record, such as "it is a link" or "others may change it
// (S-1-1-0)".
std::string WhyNotOurs(const std::string& Folder, const FolderTrust& Trust = {});
