// Fuzz target: the sound decoder on arbitrary file bytes (WAV checks, ID3 skipping, MPEG audio).
#include "app/SoundDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SoundBlockAllocator allocator{[](size_t n) { return std::calloc(n, 1); },
                                        [](void* p) { std::free(p); }};
    WAVEFORMATEX format{};
    void* block = nullptr;
    SoundDecodeError error;
    DecodeSoundBytes(data, size, size, &format, &block, 0, 0.5f, allocator, &error);
    std::free(block);
    // The header-only and limited reads the music streamer and the wave buffers make.
    DecodeSoundBytes(data, size < 44 ? size : 44, size, &format, nullptr, 0, 1.0f, allocator, &error);
    block = nullptr;
    DecodeSoundBytes(data, size, size, &format, &block, 4096, 1.0f, allocator, &error);
    std::free(block);
    return 0;
}
