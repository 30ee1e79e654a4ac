#pragma once
// The maker's signature on everything an update delivers. When the home
// folder holds the maker's public key, a patch program runs, and a
// replacement executable, a «POKED» build or the conversion program is used,
// only if "X.sig" beside file X holds an RSA signature (PKCS #1 v1.5 over
// SHA-256, as `openssl dgst -sha256 -sign` writes it) that this key
// verifies. Checked with the system's CryptoAPI.

#include "base/KernelHandles.h"

#include <windows.h>

#include <wincrypt.h>

#include <memory>
#include <string>

constexpr char kPatchKeyFile[] = "PatchKey.pem";
constexpr char kSignatureExtension[] = ".sig";

// A CryptoAPI context, key or hash, released with its own call.
template <class Object, BOOL(WINAPI* Release)(Object)>
using CryptoHandle = UniqueHandle<NullHandleTraits<Object, Release>>;

// The release calls, looked up in the system's advapi32.dll as every
// CryptoAPI call here is: none is imported, since Windows forwards them to
// cryptsp.dll, which is no known DLL and would be looked for beside the
// program before its first line runs. FALSE when the call is missing.
BOOL WINAPI ReleaseCryptoContext(HCRYPTPROV Context);
BOOL WINAPI DestroyCryptoKey(HCRYPTKEY Key);
BOOL WINAPI DestroyCryptoHash(HCRYPTHASH Hash);
using CryptoContext = CryptoHandle<HCRYPTPROV, ReleaseCryptoContext>;
using CryptoKey = CryptoHandle<HCRYPTKEY, DestroyCryptoKey>;
using CryptoHash = CryptoHandle<HCRYPTHASH, DestroyCryptoHash>;

// The maker's public key, read from its PEM file ("-----BEGIN PUBLIC
// KEY-----", as `openssl pkey -pubout` writes it).
class TPatchKey {
  public:
    explicit TPatchKey(const std::string& KeyFile);
    TPatchKey(const TPatchKey&) = delete;
    TPatchKey& operator=(const TPatchKey&) = delete;

    // Empty when the key was read; else why not, for the user.
    const std::string& Problem() const { return FProblem; }

    // True when Signature (as openssl writes it, most significant byte
    // first) signs the whole content of File, read from where it stands.
    // Digest, when given, receives the content's SHA-256 in lower-case hex
    // whenever the content could be read.
    bool Verifies(HANDLE File, const std::string& Signature, std::string* Digest = nullptr) const;

  private:
    std::string FProblem;
    CryptoContext FContext;
    CryptoKey FKey;
    DWORD FSignatureSize = 0;
};

// The maker's key of the home folder, when there is one. A key file that
// is there but cannot be read, or is no file at all, still counts: its key
// then refuses everything, so that an update is never used unchecked
// because its key could not be read.
std::unique_ptr<TPatchKey> HomeFolderKey(const std::string& HomeDir);

// The outcome of checking one file.
struct TPatchCheck {
    bool Trusted = false;
    std::string Reason; // why it was refused, for the user
    std::string Digest; // the SHA-256 of what was checked, when it was read
};

// What a checked file is held for while it is used.
enum class SignedFileUse {
    Run,  // started as a program: others may only read it
    Move, // renamed through the held handle, so the file moved is the file checked
};

// Opens Path into Held with writing and deleting by others refused, so the
// file used is the file that was checked as long as Held is kept, and
// checks it against Path + ".sig" with Key.
TPatchCheck CheckSignedFile(const TPatchKey& Key, const std::string& Path, SignedFileUse Use,
                            FileHandle& Held);

// True for the name of a patch program's signature file ("01Patch1.exe.sig").
bool IsPatchSignatureName(const std::string& FileName, const char* PatchMask);
