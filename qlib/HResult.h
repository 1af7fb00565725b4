// Result-code names for the log, errno and exception conversions, the CRC-32 of save records, byte sizes.
#pragma once

#include "platform/windows.h"

#include <cstddef>
#include <cstdint>
#include <exception>

// A name for the log: the code's name from the program's table (Windows, Direct3D 9, D3DX9, DirectSound
// and DirectInput codes), else "Success" for a code of 0 or more and "Error (0x%08x)" for a negative one.
// Table names are literals; other texts live in a scratch buffer (valid until the next frame).
const char* HResultName(HRESULT hr);

// The result code of a C-runtime error number of this platform (EACCES, ENOENT, ...); 0 gives S_OK, a
// number without a counterpart E_FAIL.
HRESULT HResultFromErrno(int error);

// The result code of a caught exception (by default the one being handled).
HRESULT HResultFromException(std::exception_ptr exception = std::current_exception());

// CRC-32 (reflected 0xEDB88320, initial and final 0xFFFFFFFF) of exactly 128 bytes.
uint32_t Crc32Block(const void* block128);

namespace quillon {
// The same CRC-32 over any length.
uint32_t crc32(const void* bytes, size_t length);
} // namespace quillon

// Byte counts as text: "1023byte", "1KB", "1.50MB", ... "15.99EB" (steps of 1,024; kilobytes without a
// fraction), with a leading "-" for the negative flag. The text lives in a scratch buffer.
const char* format_byte_size(bool negative, uint64_t bytes);
const char* format_byte_size_u(uint64_t bytes);
const char* format_byte_size_s(int64_t bytes);
const char* format_byte_size_u32(const uint32_t& bytes);
