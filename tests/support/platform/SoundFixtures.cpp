// Sound files made in code for the sound tests.
#include "tests/support/platform/SoundFixtures.h"

#include "platform/win32/byteorder.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace soundfixtures {

std::vector<int16_t> Tone(double hz, int rate, int channels, int frames, double amplitude) {
    std::vector<int16_t> out;
    out.reserve((size_t)frames * channels);
    for (int i = 0; i < frames; ++i) {
        auto v = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            out.push_back(v);
    }
    return out;
}

std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string s(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        put_le_i16(reinterpret_cast<uint8_t*>(s.data()) + 2 * i, samples[i]);
    return s;
}

std::string Wav(int channels, int rate, int bits, const std::string& pcm, int64_t dataSizeField) {
    const uint32_t blockAlign = (uint32_t)(channels * bits / 8);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put_le_u32(h + 4, (uint32_t)(36 + pcm.size()));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le_u32(h + 16, 16);
    put_le_u16(h + 20, 1);
    put_le_u16(h + 22, (uint16_t)channels);
    put_le_u32(h + 24, (uint32_t)rate);
    put_le_u32(h + 28, (uint32_t)rate * blockAlign);
    put_le_u16(h + 32, (uint16_t)blockAlign);
    put_le_u16(h + 34, (uint16_t)bits);
    std::memcpy(h + 36, "data", 4);
    put_le_u32(h + 40, dataSizeField < 0 ? (uint32_t)pcm.size() : (uint32_t)dataSizeField);
    return std::string(reinterpret_cast<const char*>(h), sizeof h) + pcm;
}

std::string Ogg(int channels, int rate, const std::vector<int16_t>& samples) {
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_page og;
    ogg_packet op, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &op, &comm, &code);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    auto write = [&] {
        out.append((const char*)og.header, og.header_len).append((const char*)og.body, og.body_len);
    };
    while (ogg_stream_flush(&os, &og))
        write();
    const int frames = (int)(samples.size() / channels);
    for (int done = 0; done <= frames;) {
        int n = std::min(4096, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[(size_t)(done + i) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, n);
        if (n == 0)
            ++done; // end of stream announced
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    write();
            }
        }
    }
    while (ogg_stream_flush(&os, &og))
        write();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::string Mp3(int channels, int rate, const std::vector<int16_t>& samples) {
    lame_t gf = lame_init();
    lame_set_num_channels(gf, channels);
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_brate(gf, 128);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(gf, 7);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0)
        throw std::runtime_error("lame_init_params");
    const int frames = (int)(samples.size() / channels);
    std::vector<unsigned char> buf((size_t)(1.25 * frames) + 7200 + 65536);
    int n;
    if (channels == 2) {
        n = lame_encode_buffer_interleaved(gf, const_cast<short*>(samples.data()), frames, buf.data(),
                                           (int)buf.size());
    } else {
        n = lame_encode_buffer(gf, samples.data(), samples.data(), frames, buf.data(), (int)buf.size());
    }
    if (n < 0)
        throw std::runtime_error("lame_encode_buffer");
    std::string out((const char*)buf.data(), (size_t)n);
    n = lame_encode_flush(gf, buf.data(), (int)buf.size());
    out.append((const char*)buf.data(), (size_t)n);
    // The first frame is a placeholder for the gapless information known only now.
    size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
    if (tag > 0 && tag <= out.size())
        out.replace(0, tag, (const char*)buf.data(), tag);
    lame_close(gf);
    return out;
}

} // namespace soundfixtures
