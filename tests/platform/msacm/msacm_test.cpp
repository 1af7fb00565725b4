// The conversion manager's MPEG Layer-3 codec: format rules, size estimates, the header life cycle and a real
// conversion of an encoded tone.
#include "platform/msacm/msacm.h"

#include "tests/support/platform/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace msacm_test {

namespace {

MPEGLAYER3WAVEFORMAT Mp3Format(WORD channels, DWORD rate, DWORD kbits) {
    MPEGLAYER3WAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.wfx.nChannels = channels;
    f.wfx.nSamplesPerSec = rate;
    f.wfx.nAvgBytesPerSec = kbits * 125;
    f.wfx.nBlockAlign = 1;
    f.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f.wID = MPEGLAYER3_ID_MPEG;
    f.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    f.nBlockSize = (WORD)(kbits * 144000 / rate);
    f.nFramesPerBlock = 1;
    f.nCodecDelay = 1393;
    return f;
}

TEST(AcmFormatSuggest, PcmOfTheSourcesChannelsAndRateOrNotPossible) {
    MPEGLAYER3WAVEFORMAT source = Mp3Format(2, 22050, 64);
    WAVEFORMATEX pcm{};
    ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof pcm, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(pcm.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm.nChannels, 2);
    EXPECT_EQ(pcm.nSamplesPerSec, 22050u);
    EXPECT_EQ(pcm.wBitsPerSample, 16);
    EXPECT_EQ(pcm.nBlockAlign, 4);
    EXPECT_EQ(pcm.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(pcm.cbSize, 0);

    struct Case {
        const char* what;
        void (*spoil)(MPEGLAYER3WAVEFORMAT& source, WAVEFORMATEX& pinned);
        DWORD flags;
        MMRESULT result;
    };
    const Case cases[] = {
        {"pinned PCM tag", [](MPEGLAYER3WAVEFORMAT&, WAVEFORMATEX&) {}, ACM_FORMATSUGGESTF_WFORMATTAG,
         MMSYSERR_NOERROR},
        {"pinned other tag", [](MPEGLAYER3WAVEFORMAT&, WAVEFORMATEX& p) { p.wFormatTag = 3; },
         ACM_FORMATSUGGESTF_WFORMATTAG, ACMERR_NOTPOSSIBLE},
        {"pinned other rate", [](MPEGLAYER3WAVEFORMAT&, WAVEFORMATEX& p) { p.nSamplesPerSec = 22050; },
         ACM_FORMATSUGGESTF_NSAMPLESPERSEC, ACMERR_NOTPOSSIBLE},
        {"pinned 8 bits", [](MPEGLAYER3WAVEFORMAT&, WAVEFORMATEX& p) { p.wBitsPerSample = 8; },
         ACM_FORMATSUGGESTF_WBITSPERSAMPLE, ACMERR_NOTPOSSIBLE},
        {"PCM source", [](MPEGLAYER3WAVEFORMAT& s, WAVEFORMATEX&) { s.wfx.wFormatTag = WAVE_FORMAT_PCM; }, 0,
         ACMERR_NOTPOSSIBLE},
        {"no block size", [](MPEGLAYER3WAVEFORMAT& s, WAVEFORMATEX&) { s.nBlockSize = 0; }, 0,
         ACMERR_NOTPOSSIBLE},
        {"unknown rate", [](MPEGLAYER3WAVEFORMAT& s, WAVEFORMATEX&) { s.wfx.nSamplesPerSec = 44000; }, 0,
         ACMERR_NOTPOSSIBLE},
        {"three channels", [](MPEGLAYER3WAVEFORMAT& s, WAVEFORMATEX&) { s.wfx.nChannels = 3; }, 0,
         ACMERR_NOTPOSSIBLE},
        {"no extra bytes", [](MPEGLAYER3WAVEFORMAT& s, WAVEFORMATEX&) { s.wfx.cbSize = 0; }, 0,
         ACMERR_NOTPOSSIBLE},
        {"unknown flag", [](MPEGLAYER3WAVEFORMAT&, WAVEFORMATEX&) {}, 0x1, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases) {
        MPEGLAYER3WAVEFORMAT s = Mp3Format(1, 44100, 128);
        WAVEFORMATEX pinned{};
        pinned.wFormatTag = WAVE_FORMAT_PCM;
        pinned.nChannels = 1;
        pinned.nSamplesPerSec = 44100;
        pinned.wBitsPerSample = 16;
        c.spoil(s, pinned);
        EXPECT_EQ(acmFormatSuggest(nullptr, &s.wfx, &pinned, sizeof pinned, c.flags), c.result) << c.what;
    }
    EXPECT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, 16, 0), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmFormatSuggest(nullptr, nullptr, &pcm, sizeof pcm, 0), (MMRESULT)MMSYSERR_INVALPARAM);
}

class AcmStream : public ::testing::Test {
  protected:
    void Open(WORD channels, DWORD rate, DWORD kbits) {
        source = Mp3Format(channels, rate, kbits);
        ASSERT_EQ(acmFormatSuggest(nullptr, &source.wfx, &pcm, sizeof pcm, 0), (MMRESULT)MMSYSERR_NOERROR);
        ASSERT_EQ(
            acmStreamOpen(&stream, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
            (MMRESULT)MMSYSERR_NOERROR);
    }
    void TearDown() override {
        if (stream) {
            EXPECT_EQ(acmStreamClose(stream, 0), (MMRESULT)MMSYSERR_NOERROR);
        }
    }
    MPEGLAYER3WAVEFORMAT source{};
    WAVEFORMATEX pcm{};
    HACMSTREAM stream = nullptr;
};

TEST_F(AcmStream, OpensOnlyToTheSuggestedPcm) {
    Open(1, 44100, 128);
    WAVEFORMATEX other = pcm;
    other.nSamplesPerSec = 22050;
    other.nAvgBytesPerSec = 44100;
    HACMSTREAM s = nullptr;
    EXPECT_EQ(acmStreamOpen(&s, nullptr, &source.wfx, &other, nullptr, 0, 0, 0),
              (MMRESULT)ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &source.wfx, &other, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              (MMRESULT)ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(&s, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_ASYNC),
              (MMRESULT)ACMERR_NOTPOSSIBLE);
}

TEST_F(AcmStream, SizeEstimatesCountWholeBlocks) {
    Open(2, 44100, 128); // blocks of 417 bytes, 1152 stereo samples each
    const struct {
        DWORD input, flags, output;
    } cases[] = {
        {1, ACM_STREAMSIZEF_SOURCE, 1152 * 4},
        {417, ACM_STREAMSIZEF_SOURCE, 1152 * 4},
        {418, ACM_STREAMSIZEF_SOURCE, 2 * 1152 * 4},
        {4170, ACM_STREAMSIZEF_SOURCE, 10 * 1152 * 4},
        {1152 * 4, ACM_STREAMSIZEF_DESTINATION, 417},
        {3 * 1152 * 4 + 5, ACM_STREAMSIZEF_DESTINATION, 3 * 417},
    };
    for (const auto& c : cases) {
        DWORD out = 0;
        EXPECT_EQ(acmStreamSize(stream, c.input, &out, c.flags), (MMRESULT)MMSYSERR_NOERROR) << c.input;
        EXPECT_EQ(out, c.output) << c.input;
    }
    DWORD out = 7;
    EXPECT_EQ(acmStreamSize(stream, 0, &out, ACM_STREAMSIZEF_SOURCE), (MMRESULT)ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(acmStreamSize(stream, 100, &out, ACM_STREAMSIZEF_DESTINATION), (MMRESULT)ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamSize(stream, 100, nullptr, 0), (MMRESULT)MMSYSERR_INVALPARAM);
}

TEST_F(AcmStream, HeadersMustBePreparedAndHandlesValid) {
    Open(1, 44100, 128);
    BYTE src[16] = {}, dst[16] = {};
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = src;
    h.cbSrcLength = sizeof src;
    h.pbDst = dst;
    h.cbDstLength = sizeof dst;
    EXPECT_EQ(acmStreamConvert(stream, &h, 0), (MMRESULT)ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), (MMRESULT)ACMERR_UNPREPARED);
    ACMSTREAMHEADER small = h;
    small.cbStruct = 84;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &small, 0), (MMRESULT)MMSYSERR_INVALPARAM);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED);
    // Silence in, nothing out.
    EXPECT_EQ(acmStreamConvert(stream, &h, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
    EXPECT_EQ(h.cbSrcLengthUsed, sizeof src);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_FALSE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED);

    HACMSTREAM closed = stream;
    ASSERT_EQ(acmStreamClose(stream, 0), (MMRESULT)MMSYSERR_NOERROR);
    stream = nullptr;
    DWORD out = 0;
    EXPECT_EQ(acmStreamSize(closed, 100, &out, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamPrepareHeader(closed, &h, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamConvert(closed, &h, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(closed, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
}

double Rms(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += (double)samples[i] * samples[i];
    return count ? std::sqrt(sum / count) : 0;
}

TEST_F(AcmStream, ConvertsAToneAcrossDestinationsThatAreTooSmall) {
    Open(1, 44100, 128);
    std::vector<int16_t> tone = soundfixtures::Tone(1000, 44100, 1, 44100, 12000);
    std::string mp3 = soundfixtures::Mp3(1, 44100, tone);
    // The whole stream in one conversion into a destination as large as the estimate.
    DWORD estimate = 0;
    ASSERT_EQ(acmStreamSize(stream, (DWORD)mp3.size(), &estimate, 0), (MMRESULT)MMSYSERR_NOERROR);
    std::vector<int16_t> whole(estimate / 2);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = reinterpret_cast<BYTE*>(mp3.data());
    h.cbSrcLength = (DWORD)mp3.size();
    h.pbDst = reinterpret_cast<BYTE*>(whole.data());
    h.cbDstLength = estimate;
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END),
              (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamUnprepareHeader(stream, &h, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_GE(h.cbDstLengthUsed, tone.size() * 2);
    EXPECT_LE(h.cbDstLengthUsed, estimate);
    EXPECT_NEAR(Rms(whole.data() + 4000, 36000), 12000 / std::sqrt(2.0), 600);

    // Again from the start, into 1000-byte pieces: what does not fit comes out of the next conversion.
    std::vector<int16_t> pieces;
    std::vector<BYTE> piece(1000);
    bool first = true;
    for (;;) {
        ACMSTREAMHEADER p{};
        p.cbStruct = sizeof p;
        p.pbSrc = reinterpret_cast<BYTE*>(mp3.data());
        p.cbSrcLength = first ? (DWORD)mp3.size() : 0;
        p.pbDst = piece.data();
        p.cbDstLength = (DWORD)piece.size();
        ASSERT_EQ(acmStreamPrepareHeader(stream, &p, 0), (MMRESULT)MMSYSERR_NOERROR);
        ASSERT_EQ(acmStreamConvert(stream, &p, first ? ACM_STREAMCONVERTF_START : 0),
                  (MMRESULT)MMSYSERR_NOERROR);
        acmStreamUnprepareHeader(stream, &p, 0);
        first = false;
        const int16_t* got = reinterpret_cast<const int16_t*>(piece.data());
        pieces.insert(pieces.end(), got, got + p.cbDstLengthUsed / 2);
        if (p.cbDstLengthUsed < piece.size())
            break;
    }
    ASSERT_EQ(pieces.size() * 2, h.cbDstLengthUsed);
    EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), whole.begin()));
}

} // namespace

} // namespace msacm_test
