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

// Whether a patch with this SHA-256 (lower-case hex) ended well here before.
bool WasApplied(const std::string& HomeDir, const std::string& Digest);

// Adds a patch that ended with code 0, on disk before the call returns. A
// record that cannot be written is no reason to fail the update: false then.
bool RecordApplied(const std::string& HomeDir, const std::string& Digest,
                   const std::string& FileName);
