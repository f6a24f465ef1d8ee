/*
 * Checks when an audio source counts as playing, and how sounds are loaded from an assets folder.
 * With a silent device, or with no device, frames of a chosen length are run and a clip ends by
 * game time, so no real waiting is needed. With SDL's dummy driver the mixer keeps real time, and
 * the test polls the clock instead. The clips are generated samples, except for one small WAV file
 * written into a temporary folder.
 */
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <thread>

#include "RenderFixture.h"
#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/assets/Resources.h"
#include "platform/core/Time.h"

namespace {

// A square wave that changes sign every 20 samples, about 551 Hz at the default rate. The sample
// count is cut to a whole number: 0.5 s gives 11025.
std::shared_ptr<AudioClip> beep(float seconds, int rate = 22050) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i / 20) % 2 ? 8000 : -8000);
    return AudioClip::fromSamples("Beep", std::move(s), rate, 1);
}

// Writes a 16-bit mono PCM file. The integers go out in the host's byte order, which matches the
// format on little-endian machines.
void writeWav(const std::filesystem::path& p, int rate, int frames) {
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8, plus 2 bytes a
    // frame.
    u32(36 + frames * 2);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data", 4);
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(i * 37));
}

class AudioTest : public SceneTest {};

}  // namespace

TEST_F(AudioTest, SilentSourcePlaysForTheClipsLengthInGameTime) {
    auto device = std::make_shared<AudioDevice>(true);
    Engine::addSubsystem(device);
    AudioSource* src = nullptr;
    Scene& s = open("Sound", [&](Scene&) {});
    // Added at run time, as a button adds its hover sound.
    src = s.createObject("Speaker")->addComponent<AudioSource>(beep(0.5f));
    EXPECT_FALSE(src->isPlaying());
    src->play();
    EXPECT_TRUE(src->isPlaying());
    Engine::runFrames(24, 0.02);  // 0.48 s
    EXPECT_TRUE(src->isPlaying());
    // Two more frames make 0.52 s, just past the end of the 0.5 s clip.
    Engine::runFrames(2, 0.02);
    EXPECT_FALSE(src->isPlaying());

    src->setLoop(true);
    src->play();
    // 1.2 s is more than two lengths of the clip, so the loop must have started over.
    Engine::runFrames(60, 0.02);
    EXPECT_TRUE(src->isPlaying());
    src->stop();
    EXPECT_FALSE(src->isPlaying());
    src->play();
    src->gameObject().setActive(false);  // a disabled source falls silent
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, SourcesWithoutADeviceOrClipStayUsable) {
    Scene& s = open("Sound", [&](Scene&) {});
    auto* none = s.createObject("NoClip")->addComponent<AudioSource>();
    none->play();
    EXPECT_FALSE(none->isPlaying());
    auto* src = s.createObject("Speaker")->addComponent<AudioSource>(beep(0.1f));
    src->play();
    EXPECT_TRUE(src->isPlaying());
    // 0.2 s of game time ends the 0.1 s clip although no device was added in this test.
    Engine::runFrames(10, 0.02);
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, DummyDriverMixesTheClipForReal) {
    // Must come before the device is made, because SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = std::make_shared<AudioDevice>(false);
    if (device->silent()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    Engine::addSubsystem(device);
    Scene& s = open("Sound", [&](Scene&) {});
    auto* src = s.createObject("Speaker")->addComponent<AudioSource>(beep(0.15f));
    src->setVolume(0.5f);
    src->play();
    EXPECT_TRUE(src->isPlaying());
    // The mixer plays in real time: wait (bounded) for the channel to finish.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (src->isPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(src->isPlaying());
    Engine::removeSubsystem(device.get());
}

TEST_F(AudioTest, ClipsLoadFromTheAssetsFolderByPath) {
    const auto root = std::filesystem::temp_directory_path() / ("marble-audio-assets-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Sounds");
    // 5512 frames at 11025 Hz last just under 0.5 s, well inside the tolerance used below.
    writeWav(root / "Sounds" / "tick.wav", 11025, 5512);
    std::ofstream(root / "Sounds" / "broken.ogg") << "OggS but not really a sound";
    Resources::setRoot(root.string());
    auto clip = Resources::loadAudioClip("Sounds/tick");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 0.5f, 0.001f);
    EXPECT_EQ(clip->frequency(), 11025);
    EXPECT_EQ(Resources::loadAudioClip("Sounds/tick"), clip);  // loaded once
    EXPECT_FALSE(Resources::loadAudioClip("Sounds/broken"));
    EXPECT_FALSE(Resources::loadAudioClip("Music/Nothing"));
    // The log names the path as it was asked for, without the root folder or an extension.
    EXPECT_TRUE(Log::contains("Missing audio resource: Music/Nothing"));
    std::filesystem::remove_all(root);
}
