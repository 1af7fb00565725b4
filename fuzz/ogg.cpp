// Fuzz target: Ogg Vorbis decoding from memory through the decoder's stream callbacks.
#include "app/SoundDecoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input is taken as an Ogg stream, so the fuzzer spends its time inside vorbisfile's paths.
    std::vector<uint8_t> file(size + 4);
    std::memcpy(file.data(), "OggS", 4);
    if (size)
        std::memcpy(file.data() + 4, data, size);
    const SoundBlockAllocator allocator{[](size_t n) { return std::calloc(n, 1); },
                                        [](void* p) { std::free(p); }};
    WAVEFORMATEX format{};
    void* block = nullptr;
    SoundDecodeError error;
    DecodeSoundBytes(file.data(), file.size(), file.size(), &format, &block, 1 << 20, 1.0f, allocator,
                     &error);
    std::free(block);
    return 0;
}
