// Sound file decoding: WAV (canonical 44-byte header), Ogg Vorbis and MPEG audio into PCM in memory.
#pragma once

#include "platform/dsound/dsound.h"

#include <cstddef>
#include <cstdint>

// The canonical WAV header that the music streamer and the decoder read.
#define SOUND_WAV_HEADER_BYTES 44

// A failed decode: which decoder and the text for the log line "dslib:<kind> Error(<path>): <text>".
struct SoundDecodeError {
    const char* kind = nullptr; // "ACM" (MPEG audio) or "Ogg/Vorbis"; null for a failure without a message
    const char* text = nullptr;
};

// Allocates a zero-filled block of PCM for the caller, or returns null; `free` gives it back.
struct SoundBlockAllocator {
    void* (*alloc)(size_t bytes);
    void (*free)(void* block);
};

// Decodes the bytes of a sound file that were read into memory.
// - bytes/size: what was read (the whole file, or its first part when only a limit or the header is wanted);
//   fileSize: the size of the whole file (at least `size`), which bounds the data size a WAV header states.
// - format: receives the first 16 bytes of the PCM format (cbSize is not written); may be null.
// - data: null asks for the size (and format) only. When *data is null a zero-filled block is allocated and
//   handed out; otherwise *data is a caller's block that holds `limit` bytes (a caller's block needs a
//   limit).
// - limit: 0 decodes everything; otherwise at most this many bytes (a WAV result is exactly this long).
// - gain: factor on the samples (1 leaves them untouched); needs the format and the data.
// Returns the number of PCM bytes, 0 on failure (with `error` telling what to log). Nothing is handed out on
// failure.
unsigned DecodeSoundBytes(const uint8_t* bytes, size_t size, uint64_t fileSize, WAVEFORMATEX* format,
                          void** data, unsigned limit, float gain, const SoundBlockAllocator& allocator,
                          SoundDecodeError* error);

// Decodes a sound file (found like every data file: disk first, then the archives) into a block of the
// local allocator (freed with LocalFree). Reads the whole file when data is wanted without a limit, else its
// first limit + 44 bytes. Failures are logged "dslib:<kind> Error(<path>): <text>" (an unreadable file
// quietly) and return 0.
unsigned DecodeSoundFile(const WCHAR* path, WAVEFORMATEX* format, void** data, unsigned limit, float gain);

// Reads and checks the canonical 44-byte header of a WAV file (the music streams such files itself).
// Returns the data size (limited to the file), 0 when the file is missing or is no usable WAV file (logged
// like the decoder's failures).
unsigned ReadWavFileInfo(const WCHAR* path, WAVEFORMATEX* format);

// Applies a gain to PCM samples in place (16-bit signed or 8-bit unsigned; other sizes are left alone).
void ApplySoundGain(uint8_t* pcm, size_t bytes, int bitsPerSample, float gain);

// Memory stream handed to vorbisfile through ov_open_callbacks.
struct SoundMemoryStream {
    const uint8_t* data;
    int size;
    int position;
};
