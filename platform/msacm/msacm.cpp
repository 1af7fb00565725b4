// The MPEG Layer-3 codec of the conversion manager, on libmpg123's feed decoder.
#include "platform/msacm/msacm.h"

#include <mpg123.h>

#include <mutex>
#include <set>

namespace {

constexpr DWORD kSamplesPerFrame = 1152;

struct AcmStream {
    MPEGLAYER3WAVEFORMAT source{};
    WAVEFORMATEX pcm{};
    mpg123_handle* decoder = nullptr;
};

std::mutex g_msacm_lock;
std::set<AcmStream*> g_streams;

AcmStream* FindStream(HACMSTREAM has) {
    std::lock_guard<std::mutex> lk(g_msacm_lock);
    auto* s = reinterpret_cast<AcmStream*>(has);
    return g_streams.count(s) ? s : nullptr;
}

bool KnownRate(DWORD rate) {
    for (DWORD r : {44100u, 48000u, 32000u, 22050u, 24000u, 16000u, 11025u, 12000u, 8000u})
        if (r == rate)
            return true;
    return false;
}

// The MPEG Layer-3 source the codec reads, or null.
const MPEGLAYER3WAVEFORMAT* Mp3Source(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_MPEGLAYER3 || f->cbSize < MPEGLAYER3_WFX_EXTRA_BYTES)
        return nullptr;
    auto* mp3 = reinterpret_cast<const MPEGLAYER3WAVEFORMAT*>(f);
    if (f->nChannels < 1 || f->nChannels > 2 || !KnownRate(f->nSamplesPerSec) || f->nAvgBytesPerSec == 0 ||
        mp3->nBlockSize == 0 || mp3->nFramesPerBlock == 0)
        return nullptr;
    return mp3;
}

WAVEFORMATEX PcmFor(const WAVEFORMATEX& source) {
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = source.nChannels;
    pcm.nSamplesPerSec = source.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = (WORD)(pcm.nChannels * 2);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    return pcm;
}

bool SamePcm(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample &&
           a.nBlockAlign == b.nBlockAlign && a.nAvgBytesPerSec == b.nAvgBytesPerSec;
}

// A feed decoder that gives exactly the stream's PCM format.
mpg123_handle* OpenDecoder(const WAVEFORMATEX& pcm) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh);
    if (mpg123_format(mh, (long)pcm.nSamplesPerSec, pcm.nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(mh) != MPG123_OK) {
        mpg123_delete(mh);
        return nullptr;
    }
    return mh;
}

} // namespace

MMRESULT acmFormatSuggest(HACMDRIVER, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest) {
    const DWORD known = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                        ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
    if (fdwSuggest & ~known)
        return MMSYSERR_INVALFLAG;
    if (!pwfxSrc || !pwfxDst || cbwfxDst < sizeof(WAVEFORMATEX))
        return MMSYSERR_INVALPARAM;
    const MPEGLAYER3WAVEFORMAT* source = Mp3Source(pwfxSrc);
    if (!source)
        return ACMERR_NOTPOSSIBLE;
    const WAVEFORMATEX pcm = PcmFor(source->wfx);
    if (((fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) && pwfxDst->wFormatTag != pcm.wFormatTag) ||
        ((fdwSuggest & ACM_FORMATSUGGESTF_NCHANNELS) && pwfxDst->nChannels != pcm.nChannels) ||
        ((fdwSuggest & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && pwfxDst->nSamplesPerSec != pcm.nSamplesPerSec) ||
        ((fdwSuggest & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && pwfxDst->wBitsPerSample != pcm.wBitsPerSample))
        return ACMERR_NOTPOSSIBLE;
    *pwfxDst = pcm;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR, DWORD_PTR, DWORD fdwOpen) {
    if (phas)
        *phas = nullptr;
    const DWORD known = ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME;
    if (fdwOpen & ~known)
        return MMSYSERR_INVALFLAG;
    const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
    if (!pwfxSrc || !pwfxDst || (!phas && !query))
        return MMSYSERR_INVALPARAM;
    const MPEGLAYER3WAVEFORMAT* source = Mp3Source(pwfxSrc);
    if (!source || pwfltr || (fdwOpen & ACM_STREAMOPENF_ASYNC) || !SamePcm(*pwfxDst, PcmFor(source->wfx)))
        return ACMERR_NOTPOSSIBLE;
    if (query)
        return MMSYSERR_NOERROR;
    auto* s = new AcmStream;
    s->source = *source;
    s->pcm = PcmFor(source->wfx);
    s->decoder = OpenDecoder(s->pcm);
    if (!s->decoder) {
        delete s;
        return MMSYSERR_NOMEM;
    }
    {
        std::lock_guard<std::mutex> lk(g_msacm_lock);
        g_streams.insert(s);
    }
    *phas = reinterpret_cast<HACMSTREAM>(s);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
    if (fdwClose != 0)
        return MMSYSERR_INVALFLAG;
    AcmStream* s;
    {
        std::lock_guard<std::mutex> lk(g_msacm_lock);
        s = reinterpret_cast<AcmStream*>(has);
        if (!g_streams.erase(s))
            return MMSYSERR_INVALHANDLE;
    }
    mpg123_delete(s->decoder);
    delete s;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize) {
    AcmStream* s = FindStream(has);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    if (fdwSize & ~(DWORD)ACM_STREAMSIZEF_DESTINATION)
        return MMSYSERR_INVALFLAG;
    if (!pdwOutputBytes)
        return MMSYSERR_INVALPARAM;
    *pdwOutputBytes = 0;
    const uint64_t blockBytes = s->source.nBlockSize;
    const uint64_t blockPcm = (uint64_t)s->source.nFramesPerBlock * kSamplesPerFrame * s->pcm.nBlockAlign;
    uint64_t result;
    if (fdwSize == ACM_STREAMSIZEF_SOURCE)
        result = (cbInput + blockBytes - 1) / blockBytes * blockPcm;
    else
        result = cbInput / blockPcm * blockBytes;
    if (result == 0 || result > 0xFFFFFFFFu)
        return ACMERR_NOTPOSSIBLE;
    *pdwOutputBytes = (DWORD)result;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare) {
    if (!FindStream(has))
        return MMSYSERR_INVALHANDLE;
    if (fdwPrepare != 0)
        return MMSYSERR_INVALFLAG;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || !pash->pbSrc || !pash->pbDst)
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus =
        (pash->fdwStatus & ~(DWORD)ACMSTREAMHEADER_STATUSF_DONE) | ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare) {
    if (!FindStream(has))
        return MMSYSERR_INVALHANDLE;
    if (fdwUnprepare != 0)
        return MMSYSERR_INVALFLAG;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~(DWORD)ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
    AcmStream* s = FindStream(has);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    const DWORD known = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
    if (fdwConvert & ~known)
        return MMSYSERR_INVALFLAG;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
        return ACMERR_UNPREPARED;
    pash->fdwStatus &= ~(DWORD)ACMSTREAMHEADER_STATUSF_DONE;
    pash->cbSrcLengthUsed = 0;
    pash->cbDstLengthUsed = 0;
    if (fdwConvert & ACM_STREAMCONVERTF_START) {
        // A new stream of frames: nothing of an earlier conversion carries over.
        mpg123_close(s->decoder);
        if (mpg123_open_feed(s->decoder) != MPG123_OK)
            return MMSYSERR_ERROR;
    }
    // What does not fit into the destination stays in the decoder for the next conversion of the stream.
    const unsigned char* in = pash->pbSrc;
    size_t inSize = pash->cbSrcLength;
    size_t written = 0;
    int idle = 0;
    while (written < pash->cbDstLength) {
        size_t done = 0;
        const int rc =
            mpg123_decode(s->decoder, in, inSize, pash->pbDst + written, pash->cbDstLength - written, &done);
        in = nullptr;
        inSize = 0;
        written += done;
        idle = done ? 0 : idle + 1;
        if ((rc == MPG123_OK || rc == MPG123_NEW_FORMAT) && idle < 16)
            continue;
        // MPG123_NEED_MORE and MPG123_DONE end the source; an error ends the audio where the damage starts.
        break;
    }
    pash->cbSrcLengthUsed = pash->cbSrcLength;
    pash->cbDstLengthUsed = (DWORD)written;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}
