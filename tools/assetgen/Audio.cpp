/*
 * Shapes float sample buffers and moves them to and from disk. Samples are interleaved, so channel
 * c of frame i sits at i * channels + c in the fades and in the Vorbis copy loop. The WAV pair
 * builds or parses a whole file in one string, with little-endian helpers on the way out and
 * matching lambdas on the way in. The Ogg writer instead feeds the encoder in blocks and writes
 * pages as they fill. Scaling and fading change the buffer in place, and the file functions report
 * failure by returning false.
 */
#include "Audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

void normalise(Audio& a, float peak) {
    float m = 0;
    for (float s : a.samples) m = std::max(m, std::fabs(s));
    // An empty or silent buffer leaves m near zero, and dividing by it would give a huge or
    // infinite gain. Otherwise one gain serves every channel: a loudest sample of -0.5 with peak
    // 0.9 gives k = 1.8.
    if (m <= 1e-9f) return;
    const float k = peak / m;
    for (float& s : a.samples) s *= k;
}

void fadeEnds(Audio& a, float inSeconds, float outSeconds) {
    const size_t n = a.frames();
    // Both lengths are capped at the clip, so a fade longer than the sound cannot index past it;
    // where the two overlap, their gains multiply. 0.5 s at 44100 Hz covers 22050 frames. A length
    // of 0 skips its loop and with it the division.
    const size_t fi = std::min(n, static_cast<size_t>(inSeconds * a.rate));
    const size_t fo = std::min(n, static_cast<size_t>(outSeconds * a.rate));
    for (size_t i = 0; i < fi; ++i)
        for (int c = 0; c < a.channels; ++c) a.samples[i * a.channels + c] *= static_cast<float>(i) / fi;
    for (size_t i = 0; i < fo; ++i)
        for (int c = 0; c < a.channels; ++c)
            a.samples[(n - 1 - i) * a.channels + c] *= static_cast<float>(i) / fo;
}

namespace {
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 255);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xffff));
    put16(s, static_cast<uint16_t>(v >> 16));
}
// Clamping comes first because a value past full scale would not fit in int16_t: 1.5 becomes 32767
// and -1 becomes -32767.
int16_t toPcm(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }
}  // namespace

bool writeWav(const std::string& file, const Audio& a) {
    const uint32_t dataBytes = static_cast<uint32_t>(a.samples.size() * 2);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    // RIFF counts the bytes after its own first 8: 36 more of header plus the data.
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<uint16_t>(a.channels));
    put32(s, static_cast<uint32_t>(a.rate));
    put32(s, static_cast<uint32_t>(a.rate * a.channels * 2));
    put16(s, static_cast<uint16_t>(a.channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, dataBytes);
    for (float v : a.samples) put16(s, static_cast<uint16_t>(toPcm(v)));
    std::ofstream out(file, std::ios::binary);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    if (!out) std::fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

bool readWav(const std::string& file, Audio& a) {
    std::ifstream in(file, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return false;
    auto u16 = [&](size_t p) {
        // The casts to uint8_t stop a byte above 127 from sign-extending where char is signed.
        return static_cast<uint16_t>(static_cast<uint8_t>(s[p]) | static_cast<uint8_t>(s[p + 1]) << 8);
    };
    auto u32 = [&](size_t p) {
        return static_cast<uint32_t>(u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16);
    };
    size_t p = 12;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    while (p + 8 <= s.size()) {
        const std::string id = s.substr(p, 4);
        uint32_t len = u32(p + 4);
        const size_t body = p + 8;
        if (id == "fmt " && body + 16 <= s.size()) {
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
        } else if (id == "data") {
            // A data chunk that comes before fmt fails here too, since bits is still 0. `a` stays
            // untouched until this test has passed.
            if (bits != 16 || channels < 1) return false;
            // espeak-ng writing to a pipe leaves the length unset; take what is there.
            if (len == 0 || len == 0xffffffffu || body + len > s.size())
                len = static_cast<uint32_t>(s.size() - body);
            a.rate = static_cast<int>(rate);
            a.channels = channels;
            // An odd last byte is dropped. Dividing by 32768 maps -32768 to exactly -1.
            a.samples.resize(len / 2);
            for (size_t i = 0; i < a.samples.size(); ++i)
                a.samples[i] = static_cast<int16_t>(u16(body + i * 2)) / 32768.0f;
            return true;
        }
        // Chunks start on even offsets, so a length of 5 moves on by 6.
        p = body + len + (len & 1);
    }
    return false;
}

bool writeOgg(const std::string& file, const Audio& a, uint32_t seed) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, a.channels, a.rate, 0.4f) != 0) {
        std::fclose(f);
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "marble_assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(seed & 0x7fffffff));
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    // The three headers must enter the stream first and in this order. They are flushed before any
    // audio, so the sound begins on a page of its own.
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    bool ok = true;
    // ok latches: after one short write the later pages are skipped.
    auto writePage = [&](const ogg_page& pg) {
        ok = ok && std::fwrite(pg.header, 1, static_cast<size_t>(pg.header_len), f) ==
                       static_cast<size_t>(pg.header_len);
        ok = ok &&
             std::fwrite(pg.body, 1, static_cast<size_t>(pg.body_len), f) == static_cast<size_t>(pg.body_len);
    };
    while (ogg_stream_flush(&os, &og)) writePage(og);

    const size_t frames = a.frames(), chunk = 4096;
    bool eos = false;
    size_t pos = 0;
    while (!eos) {
        const size_t n = std::min(chunk, frames - pos);
        // Writing 0 frames tells the encoder that the input has ended. 10000 frames go in as 4096,
        // 4096, 1808 and then 0; an empty clip goes straight to the 0.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < a.channels; ++c) buf[c][i] = a.samples[(pos + i) * a.channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    writePage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Ends the loop even when no page carried the end mark; otherwise it would keep submitting
        // 0 frames.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) writePage(og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // fclose stands first so that it runs even after a failed write, and its own flush error
    // counts as well.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
    return ok;
}
