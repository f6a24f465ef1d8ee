/*
 * Turns the three trophy sound paths into a spoken line for the caller's Audio buffer. The words
 * go to an external speech program that writes a temporary WAV, which is read back and deleted.
 * The dry voice then gets a short doubling and a reverb tail before levelling and fading. Any
 * failure on the way ends in false.
 */
#include "Speech.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "Synth.h"
#include "progress/ResourceCatalog.h"

extern char** environ;

namespace {

// Runs the program with its arguments, no shell in between; true on exit status 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // argv borrows the characters of args, so args must outlive the spawn; the null pushed
    // afterwards ends the list.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // Without this wait the WAV could be read while the program is still writing it.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool makeAnnouncement(const std::string& path, const std::string& espeak, Audio& out) {
    std::string text;
    if (path == SoundNames::goldAnnouncement)
        text = "Gold trophy!";
    else if (path == SoundNames::silverAnnouncement)
        text = "Silver trophy!";
    else if (path == SoundNames::bronzeAnnouncement)
        text = "Bronze trophy!";
    else
        return false;

    // A slash in the path would name a folder, so "a/b" becomes "a_b"; the process id keeps
    // parallel runs apart.
    std::string stem = path;
    for (char& c : stem)
        if (c == '/') c = '_';
    const std::string tmp = (std::filesystem::temp_directory_path() /
                             ("marble_assetgen_" + std::to_string(getpid()) + "_" + stem + ".wav"))
                                .string();
    // A fixed voice, speed and pitch, so the build sounds the same everywhere.
    const bool ok = run({espeak, "-v", "en-gb", "-s", "135", "-p", "38", "-a", "150", "-w", tmp, text});
    Audio dry;
    const bool read = ok && readWav(tmp, dry);
    // Deleted before the result is tested, so a failed run leaves no file either; ec keeps a
    // missing file from throwing.
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (!read || dry.frames() == 0) {
        std::fprintf(stderr, "assetgen: %s gave no speech for %s\n", espeak.c_str(), path.c_str());
        return false;
    }
    // An announcer in a big hall: the voice, a touch of doubling, and a long echo tail.
    const size_t tail = static_cast<size_t>(dry.rate * 0.9);
    // 11 ms is 242 samples at 22050 Hz.
    const size_t delay = static_cast<size_t>(dry.rate * 0.011);
    out.rate = dry.rate;
    out.channels = 1;
    out.samples.assign(dry.samples.size() + tail, 0.0f);
    Reverb rv(dry.rate, 1.1f, 0.35f);
    for (size_t i = 0; i < out.samples.size(); ++i) {
        const float x = i < dry.samples.size() ? dry.samples[i] : 0.0f;
        // i >= delay comes first because the unsigned i - delay would wrap round below it.
        const float d = (i >= delay && i - delay < dry.samples.size()) ? dry.samples[i - delay] : 0.0f;
        const float voice = x + 0.35f * d;
        out.samples[i] = voice + 0.45f * rv.process(voice);
    }
    // Levelled after the mix, since voice, double and echo add up beyond the dry peak.
    normalise(out, 0.8f);
    fadeEnds(out, 0.003f, 0.2f);
    return true;
}
