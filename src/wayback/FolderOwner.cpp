#include "wayback/FolderOwner.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "base/WideText.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <initializer_list>
#include <utility>

namespace {

// A SID in memory of our own.
using SidBytes = std::vector<BYTE>;

// Every right that changes a folder, its security or what is inside it.
constexpr ACCESS_MASK kChangingRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD |
    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

SidBytes CopyOfSid(PSID Sid) {
    const DWORD Length = GetLengthSid(Sid);
    SidBytes Copy(Length);
    CopySid(Length, Copy.data(), Sid);
    return Copy;
}

SidBytes NtAuthoritySid(std::initializer_list<DWORD> SubAuthorities) {
    SID_IDENTIFIER_AUTHORITY Authority = SECURITY_NT_AUTHORITY;
    const auto Count = static_cast<BYTE>(SubAuthorities.size());
    SidBytes Sid(GetSidLengthRequired(Count));
    InitializeSid(Sid.data(), &Authority, Count);
    DWORD Index = 0;
    for (const DWORD Value : SubAuthorities)
        *GetSidSubAuthority(Sid.data(), Index++) = Value;
    return Sid;
}

SidBytes SystemSid() {
    return NtAuthoritySid({SECURITY_LOCAL_SYSTEM_RID});
}
SidBytes AdministratorsSid() {
    return NtAuthoritySid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}

// The process token's user (TokenUser) or default owner (TokenOwner):
// ERROR_SUCCESS or the system's error code.
DWORD TokenSid(TOKEN_INFORMATION_CLASS Class, SidBytes& Sid) {
    KernelObject Token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, Token.Receive()))
        return GetLastError();
    DWORD Size = 0;
    if (!GetTokenInformation(Token.Get(), Class, nullptr, 0, &Size)) {
        const DWORD Error = GetLastError();
        if (Error != ERROR_INSUFFICIENT_BUFFER)
            return Error;
    }
    std::vector<BYTE> Buffer(Size);
    if (!GetTokenInformation(Token.Get(), Class, Buffer.data(), Size, &Size))
        return GetLastError();
    Sid = CopyOfSid(Class == TokenOwner ? reinterpret_cast<TOKEN_OWNER*>(Buffer.data())->Owner
                                        : reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid);
    return ERROR_SUCCESS;
}

bool IsOneOf(PSID Sid, const std::vector<SidBytes>& Sids) {
    for (const SidBytes& Each : Sids)
        if (EqualSid(Sid, const_cast<BYTE*>(Each.data())))
            return true;
    return false;
}

std::string SidText(PSID Sid) {
    LocalMemory Text;
    if (!ConvertSidToStringSidW(Sid, reinterpret_cast<LPWSTR*>(Text.Receive())))
        return "?";
    return Utf8(static_cast<const wchar_t*>(Text.Get()));
}

// A final "\" would let the system resolve a link before we look at it.
std::wstring WideFolder(const std::string& Folder) {
    std::string Path = Folder;
    while (Path.size() > 3 && Path.back() == '\\')
        Path.pop_back();
    return Wide(Path);
}

// The owners a trusted folder may have; empty, or why they cannot be told.
std::string AcceptedOwners(const FolderTrust& Trust, std::vector<SidBytes>& Owners) {
    if (Trust.Owners.empty()) {
        for (const TOKEN_INFORMATION_CLASS Class : {TokenUser, TokenOwner}) {
            SidBytes Sid;
            if (const DWORD Error = TokenSid(Class, Sid); Error != ERROR_SUCCESS)
                return "the account Tovrin runs as cannot be read: " + SystemErrorText(Error);
            Owners.push_back(std::move(Sid));
        }
        return {};
    }
    for (const std::string& Text : Trust.Owners) {
        LocalMemory Sid;
        if (!ConvertStringSidToSidW(Wide(Text).c_str(), Sid.Receive()))
            return "the accepted owner \"" + Text + "\" is no account";
        Owners.push_back(CopyOfSid(Sid.Get()));
    }
    return {};
}

// The SID that starts at Start, when the whole of it lies before End.
PSID SidWithin(const BYTE* Start, const BYTE* End) {
    constexpr std::size_t kFixedPart = 8; // revision, count, authority
    if (End - Start < static_cast<std::ptrdiff_t>(kFixedPart))
        return nullptr;
    const BYTE Count = Start[1];
    if (static_cast<std::size_t>(End - Start) < GetSidLengthRequired(Count))
        return nullptr;
    const auto Sid = const_cast<BYTE*>(Start);
    return IsValidSid(Sid) ? Sid : nullptr;
}

// Empty when nobody but Owners, SYSTEM and Administrators is granted a right
// that changes the folder or what is inside; otherwise who is.
std::string WhoElseMayChange(PACL Dacl, const std::vector<SidBytes>& Owners) {
    const std::vector<SidBytes> Trusted = {SystemSid(), AdministratorsSid()};
    ACL_SIZE_INFORMATION Size{};
    if (!GetAclInformation(Dacl, &Size, sizeof Size, AclSizeInformation))
        return "its access list cannot be read: " + SystemErrorText(GetLastError());
    for (DWORD Index = 0; Index < Size.AceCount; ++Index) {
        void* Ace = nullptr;
        if (!GetAce(Dacl, Index, &Ace))
            return "its access list cannot be read: " + SystemErrorText(GetLastError());
        const auto* Header = static_cast<const ACE_HEADER*>(Ace);
        const BYTE* End = static_cast<const BYTE*>(Ace) + Header->AceSize;
        ACCESS_MASK Mask = 0;
        const BYTE* SidStart = nullptr;
        switch (Header->AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            continue; // takes rights away, never gives any
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            const auto* Allowed = static_cast<const ACCESS_ALLOWED_ACE*>(Ace);
            Mask = Allowed->Mask;
            SidStart = reinterpret_cast<const BYTE*>(&Allowed->SidStart);
            break;
        }
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
            // The SID follows whichever of the two GUIDs are present.
            const auto* Allowed = static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(Ace);
            Mask = Allowed->Mask;
            SidStart = reinterpret_cast<const BYTE*>(&Allowed->ObjectType);
            if ((Allowed->Flags & ACE_OBJECT_TYPE_PRESENT) != 0)
                SidStart += sizeof(GUID);
            if ((Allowed->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0)
                SidStart += sizeof(GUID);
            break;
        }
        default:
            return "its access list holds a rule of an unknown kind (" +
                   std::to_string(Header->AceType) + ")";
        }
        const PSID Sid = SidWithin(SidStart, End);
        if (Sid == nullptr)
            return "its access list holds a damaged rule";
        // Inherit-only rules count too: they give rights over what is made
        // inside.
        if ((Mask & kChangingRights) != 0 && !IsOneOf(Sid, Owners) && !IsOneOf(Sid, Trusted))
            return "others may change it (" + SidText(Sid) + ")";
    }
    return {};
}

} // namespace

unsigned long MakeOwnFolder(const std::string& Folder) {
    SidBytes Owner;
    if (const DWORD Error = TokenSid(TokenOwner, Owner); Error != ERROR_SUCCESS)
        return Error;
    // Elevated, the owner is Administrators: one rule for it is enough.
    std::vector<SidBytes> Holders = {std::move(Owner)};
    for (const SidBytes& Sid : {SystemSid(), AdministratorsSid()})
        if (!IsOneOf(const_cast<BYTE*>(Sid.data()), Holders))
            Holders.push_back(Sid);

    DWORD AclSize = sizeof(ACL);
    for (const SidBytes& Sid : Holders)
        AclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + static_cast<DWORD>(Sid.size());
    std::vector<DWORD> AclBuffer((AclSize + sizeof(DWORD) - 1) / sizeof(DWORD));
    const auto Acl = reinterpret_cast<PACL>(AclBuffer.data());
    if (!InitializeAcl(Acl, AclSize, ACL_REVISION))
        return GetLastError();
    for (SidBytes& Sid : Holders)
        if (!AddAccessAllowedAceEx(Acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   FILE_ALL_ACCESS, Sid.data()))
            return GetLastError();

    SECURITY_DESCRIPTOR Descriptor;
    if (!InitializeSecurityDescriptor(&Descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&Descriptor, Holders.front().data(), FALSE) ||
        !SetSecurityDescriptorDacl(&Descriptor, TRUE, Acl, FALSE) ||
        !SetSecurityDescriptorControl(&Descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return GetLastError();
    SECURITY_ATTRIBUTES Attributes{sizeof Attributes, &Descriptor, FALSE};
    if (!CreateDirectoryW(WideFolder(Folder).c_str(), &Attributes))
        return GetLastError();
    return ERROR_SUCCESS;
}

std::string WhyNotOurs(const std::string& Folder, const FolderTrust& Trust) {
    std::vector<SidBytes> Owners;
    if (std::string Problem = AcceptedOwners(Trust, Owners); !Problem.empty())
        return Problem;

    // The questions below are asked of one handle, opened without following
    // a link, so the answers are about one folder whatever happens to the
    // path meanwhile.
    const std::wstring Path = WideFolder(Folder);
    const FileHandle Handle(
        CreateFileW(Path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!Handle) {
        const DWORD Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
            return "it does not exist";
        return "it cannot be opened: " + SystemErrorText(Error);
    }
    BY_HANDLE_FILE_INFORMATION Information;
    if (!GetFileInformationByHandle(Handle.Get(), &Information))
        return "its attributes cannot be read: " + SystemErrorText(GetLastError());
    if ((Information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return "it is a link";
    // Wine opens a Unix link's target even when asked for the link itself,
    // and shows the link only in the name's attributes: look at those too.
    const DWORD NameAttributes = GetFileAttributesW(Path.c_str());
    if (NameAttributes == INVALID_FILE_ATTRIBUTES)
        return "it cannot be looked at: " + SystemErrorText(GetLastError());
    if ((NameAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return "it is a link";
    if ((Information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return "it is not a folder";

    PSID Owner = nullptr;
    PACL Dacl = nullptr;
    LocalMemory Descriptor;
    const DWORD Read = GetSecurityInfo(Handle.Get(), SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &Owner, nullptr, &Dacl, nullptr, Descriptor.Receive());
    if (Read != ERROR_SUCCESS)
        return "its security cannot be read: " + SystemErrorText(Read);
    if (Owner == nullptr)
        return "it has no owner";
    if (!IsOneOf(Owner, Owners))
        return "its owner is another account (" + SidText(Owner) + ")";
    // No access list at all lets everybody do everything.
    if (Dacl == nullptr)
        return "others may change it (it has no access list)";
    return WhoElseMayChange(Dacl, Owners);
}
