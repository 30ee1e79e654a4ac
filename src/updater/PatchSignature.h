#pragma once
// The maker's signature on each patch program. When the home folder holds
// the maker's public key, a patch runs only if "X.exe.sig" beside it holds an
// RSA signature (PKCS #1 v1.5 over SHA-256, as `openssl dgst -sha256 -sign`
// writes it) that this key verifies. Checked with the system's CryptoAPI.

#include "base/KernelHandles.h"

#include <windows.h>

#include <wincrypt.h>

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
    bool Verifies(HANDLE File, const std::string& Signature) const;

  private:
    std::string FProblem;
    CryptoContext FContext;
    CryptoKey FKey;
    DWORD FSignatureSize = 0;
};

// The outcome of checking one patch program.
struct TPatchCheck {
    bool Trusted = false;
    std::string Reason; // why it was refused, for the user
};

// Opens PatchPath into Held for reading with writing and deleting by others
// refused, so the file that runs is the file that was checked as long as
// Held is kept, and checks it against PatchPath + ".sig" with Key.
TPatchCheck CheckPatch(const TPatchKey& Key, const std::string& PatchPath, FileHandle& Held);

// True for the name of a patch program's signature file ("01Patch1.exe.sig").
bool IsPatchSignatureName(const std::string& FileName, const char* PatchMask);
