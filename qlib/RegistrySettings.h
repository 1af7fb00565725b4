// Helpers for the program's settings under HKEY_CURRENT_USER\Software\Orvendale\velmorra_2_trial: read, test,
// write and erase named values of a section ("main", "voice", "custom"; null or empty = the product key).
// Every helper opens and closes the key itself, keeps no cache and reports failure only through its result.
#pragma once

#include "platform/win32/registry.h"

#include <string>

// 1 when the value exists, else 0.
int RegValueExists(const WCHAR* section, const WCHAR* name);
// Reads the value into buffer. bufferSize 0 = no limit. 1 on success with the byte count in *outSize; 0 on
// any failure (*outSize then 0), including a stored value larger than bufferSize. A missing value leaves the
// buffer untouched.
int RegReadValue(const WCHAR* section, const WCHAR* name, void* buffer, DWORD bufferSize,
                 DWORD* outSize = nullptr);
// Stores the value with the given type code, creating the key and the section as needed. 1 when stored.
int RegWriteValue(const WCHAR* section, const WCHAR* name, DWORD type, const void* data, DWORD size);
// As RegWriteValue; a size of 0 becomes 4 for REG_DWORD and REG_DWORD_BIG_ENDIAN, 8 for REG_QWORD, and for
// the string types the text's length with its terminator (2 units for REG_MULTI_SZ's final one).
int RegWriteSizedValue(const WCHAR* section, const WCHAR* name, DWORD type, const void* data, DWORD size);
int RegWriteDword(DWORD value, const WCHAR* section, const WCHAR* name);
// Writes only what differs from the default or is already stored: -1 (nothing written) when value equals def
// and the value does not exist; otherwise writes it and returns 1, or 0 on failure. A value set back to its
// default stays stored with the default.
int RegWriteDwordIfChanged(DWORD value, DWORD def, const WCHAR* section, const WCHAR* name);
// 1 when the value is gone afterwards (also when the key or the value never existed), else 0.
int RegEraseValue(const WCHAR* section, const WCHAR* name);

// Reports of the settings store (a damaged file set aside, a write that failed) go to the program's log.
// Those made before the log file is started are held, and written by this call, which start-up makes once it
// has started the log; later ones go to the log at once.
void StartSettingsReports();
// The folder of the settings file (game path), where its temporary files are made.
std::u16string GetSettingsFolder();

// Word `index` (0 to 11) of the key customisation ("KeyCustom" in section "custom", twelve 32-bit words).
// Until the value has been read once successfully, each call tries again and answers the built-in default;
// after that, the words read (a shorter value leaves the rest 0). Indexes outside 0 to 11 give 0.
DWORD GetKeyCustom(int index);

// Test seam: as at the start of a run, reports are held again until StartSettingsReports (those held are
// dropped), the key customisation is read again, and the settings files are read again (the store's own
// seam, platform::ResetRegistryForTesting).
void ResetSettingsForTesting();
