// Version resources in the shape of the Windows version API. The program has no resource section: a module's
// version resource is a block built in memory (BuildVersionResource) and registered for its path; the game
// code reads it through GetFileVersionInfoSizeW / GetFileVersionInfoW / VerQueryValueW as usual.
#pragma once

#include "platform/win32/windef.h"

#include <string>
#include <vector>

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO layout");

// Size of the file's version resource, 0 (ERROR_RESOURCE_TYPE_NOT_FOUND) when it has none. *lpdwHandle = 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the resource; FALSE when there is none or dwLen is smaller than its size.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Looks up "\" (the fixed part, puLen = 52 bytes), "\VarFileInfo\Translation" (DWORDs of language | code page
// << 16, puLen in bytes) or "\StringFileInfo\llllcccc\Name" (hex language and code page; the text with its
// terminator, puLen in characters with the terminator). The pointer points into pBlock. FALSE when absent.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

namespace platform {

struct VersionString {
    WORD language;
    WORD codePage;
    std::u16string name;
    std::u16string value;
};

struct VersionResourceDesc {
    bool hasFixed = true;
    VS_FIXEDFILEINFO fixed{};
    std::vector<DWORD> translations; // language | code page << 16, in lookup order
    std::vector<VersionString> strings;
};

std::vector<BYTE> BuildVersionResource(const VersionResourceDesc& desc);
// Makes `resource` the version resource of the file at `path` (a game path; compared without regard to ASCII
// case, '/' and '\' alike). An empty resource removes it.
void SetFileVersionResource(const std::u16string& path, std::vector<BYTE> resource);

} // namespace platform
