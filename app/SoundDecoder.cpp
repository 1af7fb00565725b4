// Sound file decoding: WAV, Ogg Vorbis through vorbisfile from memory, MPEG audio through libmpg123.
#include "app/SoundDecoder.h"

#include "platform/win32/memory.h"
#include "qlib/File.h"
#include "qlib/log.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// No decoded sound may exceed what the 32-bit sizes of the sound layer can describe.
constexpr uint64_t kMaxPcmBytes = 0x7FFFFFFF;

uint16_t U16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void Fail(SoundDecodeError* error, const char* kind, const char* text) {
    if (error) {
        error->kind = kind;
        error->text = text;
    }
}

void SetPcmFormat(WAVEFORMATEX* format, WORD channels, DWORD rate, WORD bits) {
    if (!format)
        return;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = channels;
    format->nSamplesPerSec = rate;
    format->wBitsPerSample = bits;
    format->nBlockAlign = (WORD)(channels * bits / 8);
    format->nAvgBytesPerSec = format->nBlockAlign * rate;
}

// Hands the decoded bytes to the caller: into the caller's block, or into a new one.
bool Deliver(const uint8_t* pcm, size_t bytes, size_t resultBytes, void** data,
             const SoundBlockAllocator& allocator) {
    if (*data) {
        std::memcpy(*data, pcm, bytes);
        std::memset(static_cast<uint8_t*>(*data) + bytes, 0, resultBytes - bytes);
        return true;
    }
    void* block = allocator.alloc(resultBytes);
    if (!block)
        return false;
    std::memcpy(block, pcm, bytes);
    *data = block;
    return true;
}

// --- WAV ------------------------------------------------------------------------------------------------
unsigned DecodeWav(const uint8_t* bytes, size_t size, uint64_t fileSize, WAVEFORMATEX* format, void** data,
                   unsigned limit, const SoundBlockAllocator& allocator, SoundDecodeError* error) {
    if (size < SOUND_WAV_HEADER_BYTES || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0 || std::memcmp(bytes + 12, "fmt ", 4) != 0 ||
        std::memcmp(bytes + 36, "data", 4) != 0) {
        Fail(error, "WAV", "not a canonical PCM wave file.");
        return 0;
    }
    const WORD channels = U16(bytes + 22);
    const DWORD rate = U32(bytes + 24);
    const WORD blockAlign = U16(bytes + 32);
    const WORD bits = U16(bytes + 34);
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate == 0 ||
        blockAlign != channels * bits / 8) {
        Fail(error, "WAV", "unsupported sample format.");
        return 0;
    }
    // A header may claim more data than the file holds.
    uint64_t dataSize = U32(bytes + 40);
    dataSize = std::min<uint64_t>(dataSize, std::max<uint64_t>(fileSize, size) - SOUND_WAV_HEADER_BYTES);
    if (format) {
        format->wFormatTag = WAVE_FORMAT_PCM;
        format->nChannels = channels;
        format->nSamplesPerSec = rate;
        format->nAvgBytesPerSec = blockAlign * rate;
        format->nBlockAlign = blockAlign;
        format->wBitsPerSample = bits;
    }
    const unsigned result = limit ? limit : (unsigned)dataSize;
    if (result == 0) {
        Fail(error, "WAV", "no sound data.");
        return 0;
    }
    if (!data)
        return result;
    const size_t available = std::min<uint64_t>(dataSize, size - SOUND_WAV_HEADER_BYTES);
    const size_t copied = std::min<size_t>(available, result);
    if (!Deliver(bytes + SOUND_WAV_HEADER_BYTES, copied, result, data, allocator)) {
        Fail(error, nullptr, nullptr);
        return 0;
    }
    return result;
}

// --- Ogg Vorbis -----------------------------------------------------------------------------------------
size_t MemRead(void* buffer, size_t elementSize, size_t count, void* source) {
    auto* s = static_cast<SoundMemoryStream*>(source);
    if (!s || elementSize == 0)
        return 0;
    const size_t left = (size_t)(s->size - s->position);
    if (elementSize * count > left)
        count = left / elementSize;
    std::memcpy(buffer, s->data + s->position, elementSize * count);
    s->position += (int)(elementSize * count);
    return count;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<SoundMemoryStream*>(source);
    if (!s)
        return -1;
    ogg_int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = s->position + offset;
        break;
    case SEEK_END:
        target = s->size + offset;
        break;
    default:
        target = 0;
        break;
    }
    if (target < 0)
        return -1;
    s->position = (int)std::min<ogg_int64_t>(target, s->size);
    return s->position;
}

int MemClose(void* source) {
    return source ? 0 : -1;
}

long MemTell(void* source) {
    auto* s = static_cast<SoundMemoryStream*>(source);
    return s ? s->position : -1;
}

const char* VorbisErrorText(int code) {
    switch (code) {
    case OV_EVERSION:
        return "Vorbis version mismatch.";
    case OV_EBADHEADER:
        return "Invalid Vorbis bitstream header.";
    case OV_ENOTVORBIS:
        return "Bitstream does not contain any Vorbis data.";
    case OV_EFAULT:
        return "Internal logic fault; indicates a bug or heap/stack corruption.";
    case OV_EREAD:
        return "A read from media returned an error.";
    default:
        return "unknown error.";
    }
}

unsigned DecodeOgg(const uint8_t* bytes, size_t size, WAVEFORMATEX* format, void** data, unsigned limit,
                   const SoundBlockAllocator& allocator, SoundDecodeError* error) {
    if (size > (size_t)std::numeric_limits<int>::max()) {
        Fail(error, "Ogg/Vorbis", VorbisErrorText(OV_EREAD));
        return 0;
    }
    SoundMemoryStream stream{bytes, (int)size, 0};
    ov_callbacks callbacks{MemRead, MemSeek, MemClose, MemTell};
    OggVorbis_File vf;
    int rc = ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks);
    if (rc != 0) {
        // Every failure of the open is final; the stream was not opened and needs no clearing.
        Fail(error, "Ogg/Vorbis", VorbisErrorText(rc));
        return 0;
    }
    struct Closer {
        OggVorbis_File* vf;
        ~Closer() { ov_clear(vf); }
    } closer{&vf};

    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels <= 0 || info->channels > 0xFFFF / 2 || info->rate <= 0) {
        Fail(error, "Ogg/Vorbis", VorbisErrorText(OV_EBADHEADER));
        return 0;
    }
    SetPcmFormat(format, (WORD)info->channels, (DWORD)info->rate, 16);
    uint64_t total = limit;
    if (!limit) {
        ogg_int64_t samples = ov_pcm_total(&vf, -1);
        if (samples < 0 || (uint64_t)samples > kMaxPcmBytes / 2 / (uint64_t)info->channels) {
            Fail(error, "Ogg/Vorbis", samples < 0 ? VorbisErrorText((int)samples) : "stream too long.");
            return 0;
        }
        total = (uint64_t)samples * (uint64_t)info->channels * 2;
    }
    if (total == 0) {
        Fail(error, "Ogg/Vorbis", "no sound data.");
        return 0;
    }
    if (!data)
        return (unsigned)total;
    uint8_t* block = static_cast<uint8_t*>(*data);
    const bool own = block == nullptr;
    if (own) {
        block = static_cast<uint8_t*>(allocator.alloc((size_t)total));
        if (!block) {
            Fail(error, nullptr, nullptr);
            return 0;
        }
    }
    uint64_t done = 0;
    while (done < total) {
        int bitstream = 0;
        int want = (int)std::min<uint64_t>(total - done, 1 << 16);
        long got = ov_read(&vf, reinterpret_cast<char*>(block + done), want, 0, 2, 1, &bitstream);
        if (got <= 0)
            break;
        done += (uint64_t)got;
    }
    if (done == 0) {
        if (own)
            allocator.free(block);
        Fail(error, "Ogg/Vorbis", "no sound data.");
        return 0;
    }
    *data = block;
    return (unsigned)done;
}

// --- MPEG audio -----------------------------------------------------------------------------------------
unsigned DecodeMpeg(const uint8_t* bytes, size_t size, WAVEFORMATEX* format, void** data, unsigned limit,
                    const SoundBlockAllocator& allocator, SoundDecodeError* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });

    // A trailing ID3v1 block is not audio.
    if (size >= 128 && std::memcmp(bytes + size - 128, "TAG", 3) == 0)
        size -= 128;

    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        Fail(error, "ACM", mpg123_plain_strerror(err));
        return 0;
    }
    struct Closer {
        mpg123_handle* mh;
        ~Closer() {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    } closer{mh};
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if ((err = mpg123_open_feed(mh)) != MPG123_OK || (err = mpg123_feed(mh, bytes, size)) != MPG123_OK) {
        Fail(error, "ACM", mpg123_plain_strerror(err));
        return 0;
    }

    std::vector<uint8_t> pcm;
    long rate = 0;
    int channels = 0, encoding = 0;
    unsigned char chunk[1 << 15];
    for (;;) {
        size_t got = 0;
        int rc = mpg123_read(mh, chunk, sizeof(chunk), &got);
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
        }
        if (got > 0) {
            if (pcm.size() + got > kMaxPcmBytes)
                break;
            pcm.insert(pcm.end(), chunk, chunk + got);
            if (limit && pcm.size() >= limit)
                break;
        }
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT)
            continue;
        if (rc == MPG123_DONE || rc == MPG123_NEED_MORE)
            break;
        if (pcm.empty()) {
            Fail(error, "ACM", mpg123_plain_strerror(rc));
            return 0;
        }
        break; // damage after good audio ends the sound there
    }
    if (pcm.empty() || rate <= 0 || channels <= 0) {
        Fail(error, "ACM", "unspecified error.");
        return 0;
    }
    SetPcmFormat(format, (WORD)channels, (DWORD)rate, 16);
    size_t result = pcm.size() - pcm.size() % (size_t)(channels * 2);
    if (limit)
        result = std::min<size_t>(result, limit);
    if (result == 0) {
        Fail(error, "ACM", "unspecified error.");
        return 0;
    }
    if (!data)
        return (unsigned)result;
    if (!Deliver(pcm.data(), result, *data ? limit : result, data, allocator)) {
        Fail(error, nullptr, nullptr);
        return 0;
    }
    return (unsigned)result;
}

} // namespace

void ApplySoundGain(uint8_t* pcm, size_t bytes, int bitsPerSample, float gain) {
    if (bitsPerSample == 16) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            float v = (float)(int16_t)U16(pcm + i) * gain;
            // NaN behaves as the processor's "integer indefinite", the most negative value.
            int s = std::isnan(v) ? -32768 : (int)std::clamp(std::trunc(v), -32768.0f, 32767.0f);
            pcm[i] = (uint8_t)(s & 0xFF);
            pcm[i + 1] = (uint8_t)((s >> 8) & 0xFF);
        }
    } else if (bitsPerSample == 8) {
        for (size_t i = 0; i < bytes; ++i) {
            float v = (float)((int)pcm[i] - 128) * gain;
            int s = std::isnan(v) ? -128 : (int)std::clamp(std::trunc(v), -128.0f, 127.0f);
            pcm[i] = (uint8_t)(s + 128);
        }
    }
}

unsigned DecodeSoundBytes(const uint8_t* bytes, size_t size, uint64_t fileSize, WAVEFORMATEX* format,
                          void** data, unsigned limit, float gain, const SoundBlockAllocator& allocator,
                          SoundDecodeError* error) {
    if (error)
        *error = SoundDecodeError{};
    if (!bytes || size == 0) {
        Fail(error, nullptr, nullptr);
        return 0;
    }
    if (data && *data && !limit) {
        // A caller's block has no known size without a limit.
        Fail(error, nullptr, nullptr);
        return 0;
    }
    fileSize = std::max<uint64_t>(fileSize, size);

    // An ID3 tag in front of MPEG audio is skipped when all of it was read; a longer one makes the file a
    // WAV file (which then fails its checks).
    size_t start = 0;
    bool wholeFileIsWav = false;
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0) {
        uint64_t tag = UINT64_MAX;
        if (size >= 10)
            tag = 10 + (((uint64_t)(bytes[6] & 0x7F) << 21) | ((bytes[7] & 0x7F) << 14) |
                        ((bytes[8] & 0x7F) << 7) | (bytes[9] & 0x7F));
        if (tag <= size)
            start = (size_t)tag;
        else
            wholeFileIsWav = true;
    }
    const uint8_t* p = bytes + start;
    const size_t n = size - start;
    unsigned result = 0;
    if (!wholeFileIsWav && n >= 2 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0)
        result = DecodeMpeg(p, n, format, data, limit, allocator, error);
    else if (!wholeFileIsWav && n >= 3 && std::memcmp(p, "Ogg", 3) == 0)
        result = DecodeOgg(p, n, format, data, limit, allocator, error);
    else
        result = DecodeWav(p, n, fileSize - start, format, data, limit, allocator, error);
    if (result == 0)
        return 0;
    if (gain != 1.0f && format && data && format->wFormatTag == WAVE_FORMAT_PCM)
        ApplySoundGain(static_cast<uint8_t*>(*data), result, format->wBitsPerSample, gain);
    return result;
}

namespace {

void* LocalZeroAlloc(size_t bytes) {
    return LocalAlloc(LMEM_ZEROINIT, bytes);
}
void LocalBlockFree(void* block) {
    LocalFree(block);
}

} // namespace

unsigned DecodeSoundFile(const WCHAR* path, WAVEFORMATEX* format, void** data, unsigned limit, float gain) {
    if (!path || !path[0])
        return 0;
    const uint64_t readLimit = (data && !limit) ? 0 : (uint64_t)limit + SOUND_WAV_HEADER_BYTES;
    DWORD size = 0;
    BYTE* bytes = LoadFile(path, &size, (DWORD)std::min<uint64_t>(readLimit, 0xFFFFFFFF));
    if (!bytes)
        return 0;
    // A partial read still lets a WAV header's data size be checked against the whole file.
    uint64_t fileSize = size;
    FileFindData find;
    if (readLimit != 0 && FileExists(path, &find))
        fileSize = std::max<uint64_t>(find.size, size);
    SoundDecodeError error;
    static const SoundBlockAllocator allocator{LocalZeroAlloc, LocalBlockFree};
    unsigned result = DecodeSoundBytes(bytes, size, fileSize, format, data, limit, gain, allocator, &error);
    LocalFree(bytes);
    if (result == 0 && error.kind)
        quillon::log_print_w(u"%S:%S Error(%s): %S", "dslib", error.kind, path, error.text);
    return result;
}

unsigned ReadWavFileInfo(const WCHAR* path, WAVEFORMATEX* format) {
    if (!path || !path[0])
        return 0;
    DWORD size = 0;
    BYTE* bytes = LoadFile(path, &size, SOUND_WAV_HEADER_BYTES);
    if (!bytes)
        return 0;
    uint64_t fileSize = size;
    FileFindData find;
    if (FileExists(path, &find))
        fileSize = std::max<uint64_t>(find.size, size);
    SoundDecodeError error;
    static const SoundBlockAllocator allocator{LocalZeroAlloc, LocalBlockFree};
    unsigned result = DecodeWav(bytes, size, fileSize, format, nullptr, 0, allocator, &error);
    LocalFree(bytes);
    if (result == 0 && error.kind)
        quillon::log_print_w(u"%S:%S Error(%s): %S", "dslib", error.kind, path, error.text);
    return result;
}
