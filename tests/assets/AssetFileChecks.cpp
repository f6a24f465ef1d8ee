/*
 * Reads asset files back so that tests can judge their content, and runs other programs for them.
 * The quick kind checks look only at header bytes in memory, while the WAV and OGG readers fill a
 * Pcm with interleaved float samples and the PNG loader fills an Rgba8. The two jump measures then
 * work on channel 0 of such a Pcm, whichever reader filled it. Failure comes back as false or -1,
 * and the output argument may by then be partly filled, so callers must check the result first.
 */
#include "AssetFileChecks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

// POSIX leaves the declaration of environ to the program; it is passed on so that the child gets
// this process's environment.
extern char** environ;

std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {
// Each byte goes through uint8_t first: where char is signed, a byte such as 0x89 would otherwise
// fill the upper bits with ones. The caller must make sure that p + 3 lies inside the string.
uint32_t be32(const std::string& s, size_t p) {
    return (uint32_t(uint8_t(s[p])) << 24) | (uint32_t(uint8_t(s[p + 1])) << 16) |
           (uint32_t(uint8_t(s[p + 2])) << 8) | uint32_t(uint8_t(s[p + 3]));
}
uint32_t le32(const std::string& s, size_t p) {
    return uint32_t(uint8_t(s[p])) | (uint32_t(uint8_t(s[p + 1])) << 8) |
           (uint32_t(uint8_t(s[p + 2])) << 16) | (uint32_t(uint8_t(s[p + 3])) << 24);
}
uint16_t le16(const std::string& s, size_t p) { return uint16_t(uint8_t(s[p]) | (uint8_t(s[p + 1]) << 8)); }
}  // namespace

bool looksLikePng(const std::string& b, int& width, int& height) {
    static const char sig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // 33 bytes are the 8 of the signature plus a whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. That makes the reads at 16 and 20 valid.
    if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    width = int(be32(b, 16));
    height = int(be32(b, 20));
    return width > 0 && height > 0;
}

bool looksLikeWav(const std::string& b) {
    // Offset 20 holds the format tag when the fmt chunk comes first, and 1 stands for plain PCM.
    return b.size() > 44 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0 &&
           b.compare(12, 4, "fmt ") == 0 && le16(b, 20) == 1;
}

bool looksLikeOgg(const std::string& b) {
    // An Ogg page header takes 27 bytes plus a one-entry segment table, then comes the packet type
    // byte at 28, so the codec name starts at 29.
    return b.size() > 64 && b.compare(0, 4, "OggS") == 0 && b.compare(29, 6, "vorbis") == 0;
}

bool readWavPcm(const std::string& file, Pcm& out) {
    const std::string b = readBytes(file);
    if (!looksLikeWav(b)) return false;
    size_t p = 12;
    int bits = 0;
    // Walks the chunks by id, so extra chunks before the samples are skipped. Each has an 8-byte
    // head of id and length.
    while (p + 8 <= b.size()) {
        const std::string id = b.substr(p, 4);
        const uint32_t len = le32(b, p + 4);
        if (id == "fmt ") {
            out.channels = le16(b, p + 10);
            out.rate = int(le32(b, p + 12));
            bits = le16(b, p + 22);
        } else if (id == "data") {
            // bits is still 0 if no fmt chunk came before the data, so that order is refused as
            // well as other sample sizes.
            if (bits != 16 || p + 8 + len > b.size()) return false;
            out.samples.resize(len / 2);
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = int16_t(le16(b, p + 8 + i * 2)) / 32768.0f;
            return true;
        }
        // Chunks are padded to an even length that len does not count: a chunk of 5 bytes moves p
        // by 8 + 5 + 1 = 14.
        p += 8 + len + (len & 1);
    }
    return false;
}

bool decodeOgg(const std::string& file, Pcm& out) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return false;
    const vorbis_info* vi = ov_info(&vf, -1);
    out.rate = int(vi->rate);
    out.channels = vi->channels;
    out.samples.clear();
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // n counts samples per channel, 0 at the end and negative on an error. The buffers behind
        // pcm belong to the decoder, so they are copied out before the next call.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            return false;
        }
        if (n == 0) break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return true;
}

double seamJump(const Pcm& p) {
    // Frames, not single values: 10 stereo values make 5. The clip must have at least one channel,
    // as this divides by the count.
    const size_t n = p.samples.size() / size_t(p.channels);
    if (n < 2) return 0;
    return std::fabs(double(p.samples[0]) - double(p.samples[(n - 1) * size_t(p.channels)]));
}

double stepQuantile(const Pcm& p, double q) {
    const size_t n = p.samples.size() / size_t(p.channels);
    if (n < 2) return 0;
    std::vector<float> steps(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        steps[i] = std::fabs(p.samples[(i + 1) * size_t(p.channels)] - p.samples[i * size_t(p.channels)]);
    // Clamped so that q = 1 picks the largest step: with 4 steps, 1.0 gives index 4, cut to 3, and
    // 0.5 gives index 2.
    const size_t k = std::min(steps.size() - 1, size_t(q * double(steps.size())));
    // Puts just the k-th smallest step in its place, which is cheaper than a full sort.
    std::nth_element(steps.begin(), steps.begin() + long(k), steps.end());
    return steps[k];
}

bool loadPng(const std::string& file, Rgba8& out) {
    int n = 0;
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count
    // and is not used.
    unsigned char* px = stbi_load(file.c_str(), &out.w, &out.h, &n, 4);
    if (!px) return false;
    out.px.assign(px, px + size_t(out.w) * size_t(out.h) * 4);
    stbi_image_free(px);
    return true;
}

int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the call; the list must end with a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // Waiting also reaps the child. One ended by a signal gives -1, the same as one that could not
    // be started.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
