#pragma once
// The home folder's record of the signed patches that were applied to it,
// so that an old patch delivered again cannot take the application back a
// version. It lives in the home folder: an uninstall removes it with the
// application, and a home folder put back in an earlier state brings the
// record of that state with it.
//
// One line per patch, as sha256sum writes it: the SHA-256 in lower-case hex,
// two blanks, the patch's file name.

#include <string>

constexpr char kAppliedPatchesFile[] = "AppliedPatches.sha256";

struct AppliedCheck {
    bool Applied = false; // a patch with this SHA-256 ended well here before
    // Why the record cannot be believed (it is there but cannot be read, or
    // is cut off): then no patch may run, as it may have been applied.
    std::string Problem;
};

// Whether a patch with this SHA-256 (lower-case hex) ended well here before.
AppliedCheck CheckApplied(const std::string& HomeDir, const std::string& Digest);

// Adds a patch that ended with code 0, on disk before the call returns. The
// system's error code; ERROR_SUCCESS when recorded. A patch that cannot be
// recorded may be applied again: the caller tells the user.
unsigned long RecordApplied(const std::string& HomeDir, const std::string& Digest,
                            const std::string& FileName);
