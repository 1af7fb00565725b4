// The registry calls of the Windows API shape, over one settings file per product.
//
// HKEY_CURRENT_USER\Software\<company>\<product> is the file
// $XDG_CONFIG_HOME/<company>/<product>/settings.ini; its sub-keys ("main", "voice", "custom") are the file's
// sections. Values keep their type: REG_DWORD as a number, REG_BINARY as hex, REG_SZ as text, any other type
// as hex with its type code. Names of keys and values compare case-insensitively (ASCII), as the registry's
// do.
//
// The file is read once, on first use; every change rewrites it through a temporary file, fsync and rename,
// so that an interrupted write leaves the previous file. A change that cannot be written fails and is undone,
// and the first failure in a row is reported. A damaged file is reported, kept aside as settings.ini.bad (or
// .bad.2, .bad.3, ... when earlier ones are there) and treated as absent (the program's defaults).
// The store is never destroyed, so destructors of static objects can still read and write settings at exit.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Access rights: values can be read with KEY_QUERY_VALUE and written or deleted with KEY_SET_VALUE.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist (for example before the first setting
// was ever written).
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Opens a key, creating it and the keys above it as needed. Security attributes and class are ignored.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
// Reads a value. With no data buffer only the type and size are returned; a buffer smaller than the value
// gives ERROR_MORE_DATA, the needed size in *lpcbData and an untouched buffer. A missing value gives
// ERROR_FILE_NOT_FOUND.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LSTATUS RegCloseKey(HKEY hKey);

namespace platform {

// Where diagnostics of the settings store go (one UTF-8 line without line end). The default is the debugger
// output; the program's log installs its own.
using RegistryLogSink = void (*)(const char* utf8Line);
void SetRegistryLogSink(RegistryLogSink sink);

// Moved on by every change of a stored value or key (and by ResetRegistryForTesting): a reader that keeps what
// it read reads again when the serial moved since. Never 0.
uint64_t RegistryChangeSerial();

// Test seam: forgets every loaded settings file, so the next call reads the files again from the folders the
// environment names now. Open key handles stay valid.
void ResetRegistryForTesting();
// Test seam: with false, rewrites skip their fsync calls (still through a temporary file and rename), for
// fuzzing speed. True (durable) by default.
void SetRegistryDurableWritesForTesting(bool durable);

} // namespace platform
