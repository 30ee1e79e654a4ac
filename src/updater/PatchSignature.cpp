#include "updater/PatchSignature.h"

#include "base/SystemDll.h"
#include "base/WideText.h"
#include "files/FileMask.h"
#include "text/StringHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

// SHA-256 came to CryptoAPI with Windows XP Service Pack 3; the headers
// offer it only to programs that require that.
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif

namespace {

const char kNoVerification[] = "the system offers no RSA and SHA-256 verification (Windows XP "
                               "Service Pack 3 or later is needed)";

// A key or signature file larger than this is no key or signature of ours:
// it is not read into memory.
constexpr DWORD kLargestKeyFile = 64 * 1024;
constexpr DWORD kLargestSignature = 16 * 1024;
// The weakest key that still protects what runs on the user's machine.
constexpr DWORD kSmallestKeyBits = 2048;
// Read in large pieces: hashing, not the calls, should be the cost.
constexpr DWORD kHashPiece = 1024 * 1024;

// The whole of a small file, or false when it cannot be read or is larger
// than Largest.
bool ReadSmallFile(const std::string& Path, DWORD Largest, std::string& Content) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File)
        return false;
    const DWORD Size = GetFileSize(File.Get(), nullptr);
    if (Size == INVALID_FILE_SIZE || Size > Largest)
        return false;
    Content.assign(Size, '\0');
    DWORD Read = 0;
    return Size == 0 ||
           (ReadFile(File.Get(), Content.data(), Size, &Read, nullptr) && Read == Size);
}

// CryptoAPI's calls, from advapi32.dll of the system folder once the DLL
// search is restricted (see ReleaseCryptoContext). Throws ESystemDll.
template <class Function> Function CryptoCall(const char* Name) {
    return SystemFunction<Function>("advapi32.dll", Name);
}

using AcquireContextCall = BOOL(WINAPI*)(HCRYPTPROV*, LPCSTR, LPCSTR, DWORD, DWORD);
using ReleaseContextCall = BOOL(WINAPI*)(HCRYPTPROV, DWORD);
using CreateHashCall = BOOL(WINAPI*)(HCRYPTPROV, ALG_ID, HCRYPTKEY, DWORD, HCRYPTHASH*);
using HashDataCall = BOOL(WINAPI*)(HCRYPTHASH, const BYTE*, DWORD, DWORD);
using VerifySignatureCall = BOOL(WINAPI*)(HCRYPTHASH, const BYTE*, DWORD, HCRYPTKEY, LPCSTR, DWORD);
using GetKeyParamCall = BOOL(WINAPI*)(HCRYPTKEY, DWORD, BYTE*, DWORD*, DWORD);
using GetHashParamCall = BOOL(WINAPI*)(HCRYPTHASH, DWORD, BYTE*, DWORD*, DWORD);
using DestroyCall = BOOL(WINAPI*)(ULONG_PTR);

// Releases through the call Name. An owner holds a handle only when the
// calls were found, so a missing one is no case to report; nothing may be
// thrown from the owner's destructor.
BOOL ReleaseWith(const char* Name, ULONG_PTR Handle) {
    try {
        return CryptoCall<DestroyCall>(Name)(Handle);
    } catch (...) {
        return FALSE;
    }
}

// The DER bytes of the first PEM block of Text.
bool DecodePem(const std::string& Text, std::vector<BYTE>& Der) {
    using StringToBinaryCall = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, BYTE*, DWORD*, DWORD*, DWORD*);
    const auto StringToBinary =
        SystemFunction<StringToBinaryCall>("crypt32.dll", "CryptStringToBinaryA");
    DWORD Size = 0;
    if (!StringToBinary(Text.c_str(), static_cast<DWORD>(Text.size()), CRYPT_STRING_BASE64HEADER,
                        nullptr, &Size, nullptr, nullptr) ||
        Size == 0)
        return false;
    Der.resize(Size);
    return StringToBinary(Text.c_str(), static_cast<DWORD>(Text.size()), CRYPT_STRING_BASE64HEADER,
                          Der.data(), &Size, nullptr, nullptr) != FALSE;
}

} // namespace

BOOL WINAPI ReleaseCryptoContext(HCRYPTPROV Context) {
    try {
        return CryptoCall<ReleaseContextCall>("CryptReleaseContext")(Context, 0);
    } catch (...) {
        return FALSE;
    }
}

BOOL WINAPI DestroyCryptoKey(HCRYPTKEY Key) {
    return ReleaseWith("CryptDestroyKey", Key);
}

BOOL WINAPI DestroyCryptoHash(HCRYPTHASH Hash) {
    return ReleaseWith("CryptDestroyHash", Hash);
}

TPatchKey::TPatchKey(const std::string& KeyFile) {
    const std::string Unreadable =
        "the key file " + KeyFile + " is not an RSA public key of 2048 bits or more";
    std::string Pem;
    std::vector<BYTE> Der;
    const DWORD Attributes = GetFileAttributesW(Wide(KeyFile).c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        FProblem = "the key file " + KeyFile + " is not a file";
        return;
    }
    if (!ReadSmallFile(KeyFile, kLargestKeyFile, Pem)) {
        FProblem = "the key file " + KeyFile + " cannot be read";
        return;
    }
    if (Pem.find("-----BEGIN PUBLIC KEY-----") == std::string::npos) {
        FProblem = Unreadable;
        return;
    }
    try {
        if (!DecodePem(Pem, Der)) {
            FProblem = Unreadable;
            return;
        }
        using DecodeCall = BOOL(WINAPI*)(DWORD, LPCSTR, const BYTE*, DWORD, DWORD,
                                         PCRYPT_DECODE_PARA, void*, DWORD*);
        using ImportCall = BOOL(WINAPI*)(HCRYPTPROV, DWORD, PCERT_PUBLIC_KEY_INFO, HCRYPTKEY*);
        const auto Decode = SystemFunction<DecodeCall>("crypt32.dll", "CryptDecodeObjectEx");
        const auto Import = SystemFunction<ImportCall>("crypt32.dll", "CryptImportPublicKeyInfo");
        const auto AcquireContext = CryptoCall<AcquireContextCall>("CryptAcquireContextA");
        const auto CreateHash = CryptoCall<CreateHashCall>("CryptCreateHash");
        const auto GetKeyParam = CryptoCall<GetKeyParamCall>("CryptGetKeyParam");
        // Looked up now, so that a system without them is told here, not
        // taken for a signature that does not match.
        CryptoCall<HashDataCall>("CryptHashData");
        CryptoCall<GetHashParamCall>("CryptGetHashParam");
        CryptoCall<VerifySignatureCall>("CryptVerifySignatureA");
        CryptoCall<DestroyCall>("CryptDestroyKey");
        CryptoCall<DestroyCall>("CryptDestroyHash");
        CryptoCall<ReleaseContextCall>("CryptReleaseContext");

        // Allocated by the call (CRYPT_DECODE_ALLOC_FLAG).
        LocalMemory Info;
        DWORD InfoSize = 0;
        if (!Decode(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, Der.data(),
                    static_cast<DWORD>(Der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                    Info.Receive(), &InfoSize)) {
            FProblem = Unreadable;
            return;
        }
        auto* PublicKey = static_cast<CERT_PUBLIC_KEY_INFO*>(Info.Get());
        if (!PublicKey->Algorithm.pszObjId ||
            std::strcmp(PublicKey->Algorithm.pszObjId, szOID_RSA_RSA) != 0) {
            FProblem = Unreadable;
            return;
        }
        // A context without stored keys: only a public key is imported.
        CryptoHash Probe;
        if (!AcquireContext(FContext.Receive(), nullptr, nullptr, PROV_RSA_AES,
                            CRYPT_VERIFYCONTEXT) ||
            !CreateHash(FContext.Get(), CALG_SHA_256, 0, 0, Probe.Receive())) {
            FProblem = kNoVerification;
            return;
        }
        DWORD Bits = 0;
        DWORD BitsSize = sizeof(Bits);
        if (!Import(FContext.Get(), X509_ASN_ENCODING, PublicKey, FKey.Receive()) ||
            !GetKeyParam(FKey.Get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&Bits), &BitsSize, 0) ||
            Bits < kSmallestKeyBits) {
            FProblem = Unreadable;
            return;
        }
        FSignatureSize = Bits / 8;
    } catch (const ESystemDll& Error) {
        FProblem = Error.what();
    }
}

bool TPatchKey::Verifies(HANDLE File, const std::string& Signature, std::string* Digest) const {
    if (!FProblem.empty())
        return false;
    // Found when the key was read, or the key has its problem.
    CreateHashCall CreateHash = nullptr;
    HashDataCall HashData = nullptr;
    GetHashParamCall GetHashParam = nullptr;
    VerifySignatureCall VerifySignature = nullptr;
    try {
        CreateHash = CryptoCall<CreateHashCall>("CryptCreateHash");
        HashData = CryptoCall<HashDataCall>("CryptHashData");
        GetHashParam = CryptoCall<GetHashParamCall>("CryptGetHashParam");
        VerifySignature = CryptoCall<VerifySignatureCall>("CryptVerifySignatureA");
    } catch (const ESystemDll&) {
        return false;
    }
    CryptoHash Hash;
    if (!CreateHash(FContext.Get(), CALG_SHA_256, 0, 0, Hash.Receive()))
        return false;
    std::vector<BYTE> Piece(kHashPiece);
    for (;;) {
        DWORD Read = 0;
        if (!ReadFile(File, Piece.data(), kHashPiece, &Read, nullptr))
            return false;
        if (Read == 0)
            break;
        if (!HashData(Hash.Get(), Piece.data(), Read, 0))
            return false;
    }
    if (Digest) {
        // Read before the verification, which finishes the hash too.
        BYTE Value[32];
        DWORD Size = sizeof Value;
        if (!GetHashParam(Hash.Get(), HP_HASHVAL, Value, &Size, 0))
            return false;
        static const char kDigits[] = "0123456789abcdef";
        Digest->clear();
        for (DWORD I = 0; I < Size; ++I) {
            *Digest += kDigits[Value[I] >> 4];
            *Digest += kDigits[Value[I] & 15];
        }
    }
    if (Signature.size() != FSignatureSize)
        return false;
    // CryptoAPI takes the signature least significant byte first.
    std::vector<BYTE> Reversed(Signature.rbegin(), Signature.rend());
    return VerifySignature(Hash.Get(), Reversed.data(), static_cast<DWORD>(Reversed.size()),
                           FKey.Get(), nullptr, 0) != FALSE;
}

std::unique_ptr<TPatchKey> HomeFolderKey(const std::string& HomeDir) {
    const std::string KeyFile = HomeDir + kPatchKeyFile;
    if (GetFileAttributesW(Wide(KeyFile).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD Error = GetLastError();
        // Only a key that is certainly not there means nothing is checked.
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
            return nullptr;
    }
    return std::make_unique<TPatchKey>(KeyFile);
}

TPatchCheck CheckSignedFile(const TPatchKey& Key, const std::string& Path, SignedFileUse Use,
                            FileHandle& Held) {
    if (!Key.Problem().empty())
        return {false, Key.Problem(), {}};
    const std::string SignaturePath = Path + kSignatureExtension;
    const std::string SignatureName = SignaturePath.substr(SignaturePath.find_last_of("\\:") + 1);
    // Held first: the signature is checked against the file that is used.
    // A file to be moved is renamed through this handle, which needs the
    // right to delete; others still may not.
    const DWORD Access = GENERIC_READ | (Use == SignedFileUse::Move ? DELETE : 0);
    Held = FileHandle(CreateFileW(Wide(Path).c_str(), Access, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!Held)
        return {false,
                "it cannot be opened for reading without others writing to it (error " +
                    std::to_string(GetLastError()) + ")",
                {}};
    TPatchCheck Check;
    std::string Signature;
    if (GetFileAttributesW(Wide(SignaturePath).c_str()) == INVALID_FILE_ATTRIBUTES) {
        Check.Reason = "its signature file " + SignatureName + " is missing";
        return Check;
    }
    if (!ReadSmallFile(SignaturePath, kLargestSignature, Signature) ||
        !Key.Verifies(Held.Get(), Signature, &Check.Digest)) {
        Check.Reason = "its signature in " + SignatureName + " does not match it";
        return Check;
    }
    Check.Trusted = true;
    return Check;
}

bool IsPatchSignatureName(const std::string& FileName, const char* PatchMask) {
    const std::string Extension = UpperAscii(kSignatureExtension);
    const int32_t Length = static_cast<int32_t>(Extension.size());
    return static_cast<int32_t>(FileName.size()) > Length &&
           UpperAscii(RightChars(FileName, Length)) == Extension &&
           NameFitsMask(LeftChars(FileName, static_cast<int32_t>(FileName.size()) - Length),
                        PatchMask);
}
