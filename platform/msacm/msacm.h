// Audio Compression Manager shaped conversion of MPEG Layer-3 audio to 16-bit PCM (on libmpg123).
//
// One codec is present: MPEG audio (format tag 0x55, MPEGLAYER3WAVEFORMAT) to PCM. Streams convert whole
// buffers synchronously; no driver, filter or callback is involved.
#pragma once

#include "platform/dsound/dsound.h"
#include "platform/win32/windef.h"

typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// MPEG Layer-3 source format (30 bytes, packed as on Windows).
#pragma pack(push, 1)
struct MPEGLAYER3WAVEFORMAT {
    WAVEFORMATEX wfx; // cbSize = MPEGLAYER3_WFX_EXTRA_BYTES
    WORD wID;
    DWORD fdwFlags;
    WORD nBlockSize;      // bytes of one block of nFramesPerBlock frames
    WORD nFramesPerBlock; // a block decodes to 1152 samples per channel per frame
    WORD nCodecDelay;
};
#pragma pack(pop)
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "MPEGLAYER3WAVEFORMAT layout");

#define MPEGLAYER3_WFX_EXTRA_BYTES 12
#define MPEGLAYER3_ID_UNKNOWN 0
#define MPEGLAYER3_ID_MPEG 1
#define MPEGLAYER3_ID_CONSTANTFRAMESIZE 2
#define MPEGLAYER3_FLAG_PADDING_ISO 0x00000000
#define MPEGLAYER3_FLAG_PADDING_ON 0x00000001
#define MPEGLAYER3_FLAG_PADDING_OFF 0x00000002

struct HACMDRIVER__ {
    int unused;
};
typedef HACMDRIVER__* HACMDRIVER;
struct HACMSTREAM__ {
    int unused;
};
typedef HACMSTREAM__* HACMSTREAM;
typedef HACMSTREAM* LPHACMSTREAM;
struct WAVEFILTER;
typedef WAVEFILTER* LPWAVEFILTER;

// One conversion: source bytes in, PCM out. cbStruct is sizeof(ACMSTREAMHEADER).
struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
};
typedef ACMSTREAMHEADER* LPACMSTREAMHEADER;

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000

#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000

#define ACM_STREAMOPENF_QUERY 0x00000001
#define ACM_STREAMOPENF_ASYNC 0x00000002
#define ACM_STREAMOPENF_NONREALTIME 0x00000004

#define ACM_STREAMSIZEF_SOURCE 0x00000000
#define ACM_STREAMSIZEF_DESTINATION 0x00000001

#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004
#define ACM_STREAMCONVERTF_START 0x00000010
#define ACM_STREAMCONVERTF_END 0x00000020

// The PCM format an MPEG Layer-3 source decodes to: the source's channels and rate, 16 bits. The flags may
// pin the destination's tag (it must then be PCM), channels, rate or bits to what pwfxDst already holds; a
// pinned value the codec cannot produce, or a source it cannot read, is ACMERR_NOTPOSSIBLE. cbwfxDst must
// hold a WAVEFORMATEX (cbSize is written 0).
MMRESULT acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest);
// Opens a stream from an MPEG Layer-3 source to the PCM format acmFormatSuggest gives for it (other pairs
// are ACMERR_NOTPOSSIBLE). ACM_STREAMOPENF_QUERY only asks; ACM_STREAMOPENF_ASYNC is not supported.
MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose);
// The destination size for cbInput source bytes: whole blocks of the source (rounded up), 1152 samples per
// frame of a block; an estimate large enough for the conversion. From a destination size: the source bytes
// of the whole blocks it holds. 0 input is ACMERR_NOTPOSSIBLE.
MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare);
// Converts the header's source into its destination. The decoder finds the frames itself, so damage is
// skipped; the conversion ends where the source or the destination ends. cbSrcLengthUsed and
// cbDstLengthUsed tell how much was taken and written; the rest of the destination is left as it was.
MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert);
