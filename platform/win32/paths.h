// The path boundary and the user's folders. Game paths keep backslashes ('/' is accepted too) and are
// case-insensitive; host paths are UTF-8 with slashes. A game path that starts with a separator is absolute
// on the host ("\home\me\game\data" is /home/me/game/data); any other is relative to the current folder.
// Drive letters are not used.
//
// Paths handed to game code (GetModuleFileNameW, SHGetFolderPathW, GetTempPathW, GetCurrentDirectoryW) are
// host paths with every '/' turned into '\', so the game's backslash helpers work on them unchanged.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

#include <string>
#include <string_view>

// Game path -> host path. "." and ".." are resolved by name (".." above the root or above the start of a
// relative path is dropped). Each component that does not exist under its exact name is looked up without
// regard to ASCII letter case ("DATA\BtUnit.DAT" finds data/btunit.dat; of several matches the bytewise
// smallest name wins); components that exist in no case are kept as written, so the result can name a file
// still to be created. An empty path gives ".".
std::string HostPathFromGamePath(std::u16string_view gamePath);
// Host path -> game path: UTF-8 to UTF-16, '/' to '\'.
std::u16string GamePathFromHostPath(std::string_view hostPath);

// The folders, as host paths without a trailing slash. Each is read from the environment at every call:
// program folder: $VELMORRA_PROGRAM_DIR, else the folder of /proc/self/exe;
// documents: $XDG_DATA_HOME, else $HOME/.local/share; settings: $XDG_CONFIG_HOME, else $HOME/.config;
// temp: $TMPDIR, else /tmp. Relative or empty XDG values are ignored, as the XDG rules say.
std::string ProgramFolder();
std::string ProgramFilePath(); // the executable's path inside ProgramFolder()
std::string DocumentsFolder();
std::string SettingsFolder();
std::string TempFolder();
// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path, else empty (there is none).
std::string RuntimeFolder();

// --- Windows-shaped entry points -----------------------------------------------------------------------

// The executable's path (module must be nullptr). Returns the length copied; when the buffer is too small the
// text is cut, terminated, size is returned and the last error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
// CSIDL_PERSONAL -> documents folder, CSIDL_APPDATA/CSIDL_LOCAL_APPDATA -> settings folder, written into a
// MAX_PATH buffer. CSIDL_FLAG_CREATE creates the folder. E_INVALIDARG for other folders, E_FAIL when the
// path does not fit or cannot be created.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// Temp folder with a trailing '\'. Returns the length without terminator, or the size needed (with the
// terminator) when the buffer is too small.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// Same return rules as GetTempPathW; no trailing '\'.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR path);

// Creates the folder and its missing parents. ERROR_SUCCESS, ERROR_ALREADY_EXISTS when it is there already,
// ERROR_BAD_PATHNAME for a relative path, or the failure's code (also set as the last error).
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const void* security);

// --- Path text helpers (backslash-aware; '/' counts as a separator too) ------------------------------------

// dir and file joined with '\' and canonicalised into a MAX_PATH buffer (dest may be dir or file). An
// absolute file replaces dir. nullptr (dest emptied) when the result does not fit or both are nullptr.
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);
// Removes "." and ".." components (".." above the start is dropped), joins runs of separators and writes
// '\' separators into a MAX_PATH buffer. FALSE when the result does not fit.
BOOL PathCanonicalizeW(LPWSTR dest, LPCWSTR src);
// The last component (a trailing separator stays part of it: "a\dir\" gives "dir\").
LPWSTR PathFindFileNameW(LPCWSTR path);
LPSTR PathFindFileNameA(LPCSTR path);
// The '.' that starts the last component's extension, or the terminator when there is none (a space or a
// separator after the last '.' means no extension).
LPWSTR PathFindExtensionW(LPCWSTR path);
LPSTR PathFindExtensionA(LPCSTR path);
// Cuts the last component and its separator ("a\b" -> "a", "\a" -> "\", "a" -> ""). TRUE if anything changed.
BOOL PathRemoveFileSpecW(LPWSTR path);
// Appends ext (".exe" when nullptr) into a MAX_PATH buffer unless the name has an extension already.
// TRUE when it was appended.
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext);
void PathRemoveExtensionW(LPWSTR path);
// Relative unless it starts with a separator or a drive ("X:").
BOOL PathIsRelativeW(LPCWSTR path);
// Starts with two backslashes ("\\server\share").
BOOL PathIsUNCW(LPCWSTR path);
// Whether a file or folder exists there (found case-insensitively).
BOOL PathFileExistsW(LPCWSTR path);

typedef int errno_t;
// Splits into drive ("X:" or empty), folder (with its trailing separator), name and extension (with its '.').
// Any part may be nullptr with count 0. EINVAL for a null path or a buffer/count mismatch, ERANGE when a part
// does not fit; both empty every given buffer.
errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveCount, WCHAR* dir, size_t dirCount,
                      WCHAR* fname, size_t fnameCount, WCHAR* ext, size_t extCount);
