#pragma once
// Owners of kernel objects, registry keys and memory the system allocated,
// each released with its own call when the owner goes. Files and searches
// are empty when INVALID_HANDLE_VALUE, everything else when null.

#include "base/UniqueHandle.h"

#include <windows.h>

// A handle that is empty when INVALID_HANDLE_VALUE.
template <auto CloseCall> struct InvalidHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle Value) { CloseCall(Value); }
};

using FileHandle = UniqueHandle<InvalidHandleTraits<CloseHandle>>;
using FindHandle = UniqueHandle<InvalidHandleTraits<FindClose>>;

// Any kernel object whose handle is null when absent: processes, threads,
// events, file mappings, and the files a debugger is handed.
using KernelObject = UniqueHandle<NullHandleTraits<HANDLE, CloseHandle>>;
using ProcessHandle = KernelObject;
using ThreadHandle = KernelObject;
using MappingHandle = KernelObject;

// A view of a file mapping, unmapped when the owner goes.
using MappedView = UniqueHandle<NullHandleTraits<void*, UnmapViewOfFile>>;

// An open registry key. The predefined roots (HKEY_LOCAL_MACHINE and the
// like) are never owned.
using RegistryKey = UniqueHandle<NullHandleTraits<HKEY, RegCloseKey>>;

// Global memory, freed unless released to the clipboard.
using GlobalMemory = UniqueHandle<NullHandleTraits<HGLOBAL, GlobalFree>>;

// Memory the system allocated for the caller (FormatMessage, CryptoAPI).
using LocalMemory = UniqueHandle<NullHandleTraits<HLOCAL, LocalFree>>;
