// Sound file decoding: WAV, Ogg Vorbis through vorbisfile from memory, MPEG audio through the conversion
// manager.
#include "app/SoundDecoder.h"

#include "platform/msacm/msacm.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/memory.h"
#include "qlib/File.h"
#include "qlib/log.h"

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
    const WORD channels = le_u16(bytes + 22);
    const DWORD rate = le_u32(bytes + 24);
    const WORD blockAlign = le_u16(bytes + 32);
    const WORD bits = le_u16(bytes + 34);
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate == 0 ||
        blockAlign != channels * bits / 8) {
        Fail(error, "WAV", "unsupported sample format.");
        return 0;
    }
    // A header may claim more data than the file holds.
    uint64_t dataSize = le_u32(bytes + 40);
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
const char* AcmErrorText(MMRESULT code) {
    static const char* const kSystem[] = {
        "unspecified error.",         "device ID out of range.",
        "driver failed enable.",      "device already allocated.",
        "device handle is invalid.",  "no device driver present.",
        "memory allocation error.",   "function isn't supported.",
        "error value out of range.",  "invalid flag passed.",
        "invalid parameter passed.",  "handle being used.",
        "specified alias not found.", "bad registry database.",
        "registry key not found.",    "registry read error.",
        "registry write error.",      "registry delete error.",
        "registry value not found.",  "driver does not call DriverCallback.",
        "more data to be returned."};
    static const char* const kAcm[] = {
        "The requested operation cannot be performed.", "busy.",
        "The stream header specified in pash is currently not prepared.",
        "The user chose the Cancel button or the Close command on the System menu to close the dialog box."};
    if (code >= 1 && code <= 21)
        return kSystem[code - 1];
    if (code >= ACMERR_BASE && code <= ACMERR_CANCELED)
        return kAcm[code - ACMERR_BASE];
    return "unknown error.";
}

// The converter's source format from the first frame header (the bytes at p, at least 4).
MPEGLAYER3WAVEFORMAT Mp3FormatFromHeader(const uint8_t* p) {
    // kbit/s by bitrate index: MPEG-1 Layer I, II, III; MPEG-2 (and 2.5) Layer I; MPEG-2 Layer II and III.
    static const uint16_t kBitrates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const DWORD kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const int version = (p[1] & 0x18) == 0x18 ? 0 : (p[1] & 0x10) ? 1 : 2; // MPEG-1, MPEG-2, MPEG 2.5
    const int layerBits = (p[1] >> 1) & 3; // 3 Layer I, 2 Layer II, 1 Layer III
    int table;
    if (version == 2)
        table = 4; // the layer is not looked at
    else if (layerBits == 0)
        table = -1; // reserved
    else if (version == 0)
        table = 3 - layerBits;
    else
        table = layerBits == 3 ? 3 : 4;
    const DWORD bitrate = table >= 0 ? kBitrates[table][p[2] >> 4] : 0;
    int rateIndex = (p[2] >> 2) & 3;
    if (rateIndex == 3)
        rateIndex = 0;
    const DWORD rate = kRates[version][rateIndex];

    MPEGLAYER3WAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.wfx.nChannels = (p[3] & 0xC0) == 0xC0 ? 1 : 2;
    f.wfx.nSamplesPerSec = rate;
    f.wfx.nAvgBytesPerSec = bitrate * 125;
    f.wfx.nBlockAlign = 1;
    f.wfx.wBitsPerSample = 0;
    f.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f.wID = MPEGLAYER3_ID_MPEG;
    f.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    f.nBlockSize = (WORD)(bitrate * 144000 / rate);
    f.nFramesPerBlock = 1;
    f.nCodecDelay = 1393;
    return f;
}

// Through the conversion manager, in one conversion of the whole stream. The result is the converter's size
// estimate for the source: what it does not fill stays silent.
unsigned DecodeMpeg(const uint8_t* bytes, size_t size, WAVEFORMATEX* format, void** data, unsigned limit,
                    const SoundBlockAllocator& allocator, SoundDecodeError* error) {
    if (size < 4 || size - 4 > 0xFFFFFFFFu) {
        Fail(error, "ACM", AcmErrorText(ACMERR_NOTPOSSIBLE));
        return 0;
    }
    MPEGLAYER3WAVEFORMAT source = Mp3FormatFromHeader(bytes);
    // A trailing ID3v1 block is not audio.
    if (size >= 128 && std::memcmp(bytes + size - 128, "TAG", 3) == 0)
        size -= 128;
    // The converter reads on behind the first frame header.
    const uint8_t* input = bytes + 4;
    const DWORD inputSize = size > 4 ? (DWORD)(size - 4) : 0;

    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    MMRESULT rc = acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG);
    HACMSTREAM stream = nullptr;
    if (rc == MMSYSERR_NOERROR)
        rc = acmStreamOpen(&stream, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (rc != MMSYSERR_NOERROR) {
        Fail(error, "ACM", AcmErrorText(rc));
        return 0;
    }
    struct Closer {
        HACMSTREAM stream;
        ~Closer() { acmStreamClose(stream, 0); }
    } closer{stream};
    DWORD estimate = 0;
    if ((rc = acmStreamSize(stream, inputSize, &estimate, ACM_STREAMSIZEF_SOURCE)) != MMSYSERR_NOERROR) {
        Fail(error, "ACM", AcmErrorText(rc));
        return 0;
    }
    if (format)
        std::memcpy(format, &pcm, 16);
    const unsigned result = limit ? std::min<unsigned>(estimate, limit) : estimate;
    if (!data)
        return result;
    // A block beyond what the sound layer can describe is a failed allocation.
    void* block = estimate <= kMaxPcmBytes ? allocator.alloc(estimate) : nullptr;
    if (!block) {
        Fail(error, nullptr, nullptr);
        return 0;
    }
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = const_cast<uint8_t*>(input);
    header.cbSrcLength = inputSize;
    header.pbDst = static_cast<BYTE*>(block);
    header.cbDstLength = estimate;
    rc = acmStreamPrepareHeader(stream, &header, 0);
    if (rc == MMSYSERR_NOERROR) {
        rc = acmStreamConvert(stream, &header, 0);
        const MMRESULT unprepared = acmStreamUnprepareHeader(stream, &header, 0);
        if (rc == MMSYSERR_NOERROR)
            rc = unprepared;
    }
    if (rc != MMSYSERR_NOERROR) {
        allocator.free(block);
        Fail(error, "ACM", AcmErrorText(rc));
        return 0;
    }
    if (*data) {
        std::memcpy(*data, block, result);
        allocator.free(block);
    } else {
        *data = block;
    }
    return result;
}

} // namespace

void ApplySoundGain(uint8_t* pcm, size_t bytes, int bitsPerSample, float gain) {
    if (bitsPerSample == 16) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            float v = (float)le_i16(pcm + i) * gain;
            // NaN behaves as the processor's "integer indefinite", the most negative value.
            int s = std::isnan(v) ? -32768 : (int)std::clamp(std::trunc(v), -32768.0f, 32767.0f);
            put_le_i16(pcm + i, (int16_t)s);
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
