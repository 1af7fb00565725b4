// The calling thread's last error code (GetLastError/SetLastError) and the errno -> Win32 code mapping.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

DWORD GetLastError();
void SetLastError(DWORD code);

// The Win32 error code closest to a POSIX errno value (ENOENT -> ERROR_FILE_NOT_FOUND, EBUSY ->
// ERROR_SHARING_VIOLATION, ...). EEXIST maps to ERROR_ALREADY_EXISTS; callers that create a file with
// CREATE_NEW semantics report ERROR_FILE_EXISTS themselves. 0 maps to ERROR_SUCCESS; an unknown value to
// ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int err);
// SetLastError(Win32ErrorFromErrno(err)), returning the code.
DWORD SetLastErrorFromErrno(int err);
