// What the fuzz targets share: quiet logs, the input as a temporary file, the input as every data file, and
// raw deflate through qlib's own packer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzharness {

// Once per process: the debug output goes nowhere and the log file is off.
void Quiet();

// A temporary file of this process holding the bytes (in /dev/shm when it exists), removed at exit. One file
// per tag; returns its host path, empty when it cannot be written.
const std::string& WriteInputFile(const char* tag, const void* data, size_t size);

// From now on every data file the data layer reads has these bytes (copied into a block with four zero bytes
// behind, as the layer's own reader gives them). The bytes must stay valid while the target runs.
void ServeAsDataFiles(const uint8_t* data, size_t size);

// Raw deflate of the bytes (no zlib header), as archive members and indexes store them.
std::string RawDeflate(const void* data, size_t size);

} // namespace fuzzharness
