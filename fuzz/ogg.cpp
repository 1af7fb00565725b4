// Fuzz target: Ogg Vorbis decoding from memory through the decoder's stream callbacks. Every complete page of
// the input gets its checksum put right first, so mutated pages reach the decoder instead of stopping at the
// container's check (the seeds are real files; see fuzz/seeds).
#include "app/SoundDecoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The container's CRC-32: polynomial 0x04C11DB7, most significant bit first, no reflection, start 0.
uint32_t PageCrc(const uint8_t* p, size_t n) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

void FixPageChecksums(std::vector<uint8_t>& b) {
    size_t at = 0;
    while (at + 27 <= b.size()) {
        if (std::memcmp(b.data() + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t segments = b[at + 26];
        if (at + 27 + segments > b.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += b[at + 27 + i];
        const size_t length = 27 + segments + body;
        if (at + length > b.size())
            break;
        std::memset(b.data() + at + 22, 0, 4);
        const uint32_t crc = PageCrc(b.data() + at, length);
        for (int i = 0; i < 4; ++i)
            b[at + 22 + i] = (uint8_t)(crc >> (8 * i));
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    FixPageChecksums(file);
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
