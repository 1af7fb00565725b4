// Read and write folder tables: a folder kind and a short name become a full path under the program folder
// (read kinds, some localisable through the marker) or under one of the user's root folders (write kinds).
#pragma once

#include "platform/windows.h"

#include <cstdarg>
#include <string>

// Fills the folder tables and sets the user-root suffix ("Orvendale\velmorra_2_trial" gives
// "\Orvendale\velmorra_2_trial\"). Until it runs every kind is unknown.
void SetupFileNameTables(LPCWSTR user_root_suffix);

// Buffer forms: 0 on success; 0x8007054F for an unknown kind; E_INVALIDARG for a null buffer or a name that
// is absolute or climbs out of its folder; STRSAFE_E_INSUFFICIENT_BUFFER when it does not fit. The buffer
// holds the path or the empty text.
HRESULT CreateFileName(LPWSTR buffer, size_t capacity, int kind, ...);
HRESULT CreateFileNameV(LPWSTR buffer, size_t capacity, int kind, va_list args);
HRESULT CreateUserFileName(LPWSTR buffer, size_t capacity, int kind, ...);
HRESULT CreateUserFileNameV(LPWSTR buffer, size_t capacity, int kind, va_list args);

// Returning forms: the path in a fresh scratch buffer (valid until the next frame), or the empty text.
LPCWSTR CreateFileName(int kind, ...);
LPCWSTR CreateUserFileName(int kind, ...);

// The resolved root folder of a write kind's root (0 empty, 1 user root, 2 temporary, 3 documents), with a
// trailing backslash.
std::u16string GetUserRootFolder(int root_kind);
// The executable's full path.
std::u16string GetExecutablePath();

namespace quillon {
// CreateFileName of a narrow name (thread ANSI code page).
LPCWSTR tls_resource_path(int kind, LPCSTR name);
} // namespace quillon
