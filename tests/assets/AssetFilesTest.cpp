// The files of <build>/assets, as the game will load them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AssetFileChecks.h"
#include "progress/ResourceCatalog.h"

namespace fs = std::filesystem;

namespace {
// The macro must expand to a string literal, since the two parts are joined by the compiler.
const std::string kAssets = MARBLE_BINARY_DIR "/assets";

// Just these three hums are held to the seam check among the sound effects; a new looping sound
// has to be added here to get it.
bool isLoop(const std::string& path) {
    return path == SoundNames::teleportHum || path == SoundNames::jumpingTileHum ||
           path == SoundNames::artifactHum;
}
}  // namespace

TEST(AssetFiles, EveryCatalogueEntryResolvesToAFileOfItsKind) {
    for (const auto& e : ResourceCatalog::all()) {
        const std::string file = ResourceCatalog::resolve(kAssets, e.path, e.kind);
        // An empty path means that nothing was found for the entry. ASSERT ends the whole test
        // there, so later entries are not looked at.
        ASSERT_FALSE(file.empty()) << "missing from the build: " << e.path;
        const std::string bytes = readBytes(file);
        EXPECT_GT(bytes.size(), 1000u) << e.path;
        if (e.kind == ResourceKind::Texture) {
            int w = 0, h = 0;
            EXPECT_TRUE(looksLikePng(bytes, w, h)) << e.path;
            // The shorter side counts, so a 256 by 16 strip would fail.
            EXPECT_GE(std::min(w, h), 32) << e.path;
        } else {
            EXPECT_TRUE(looksLikeWav(bytes) || looksLikeOgg(bytes)) << e.path;
        }
    }
}

TEST(AssetFiles, SoundEffectsAreShortLoudEnoughAndNeverClip) {
    for (const auto& e : ResourceCatalog::all()) {
        if (e.kind != ResourceKind::Sound) continue;
        Pcm p;
        // readWavPcm takes 16-bit PCM alone, so an effect stored as OGG passes the kind check
        // above but fails here.
        ASSERT_TRUE(readWavPcm(ResourceCatalog::resolve(kAssets, e.path, e.kind), p)) << e.path;
        float peak = 0;
        for (float s : p.samples) peak = std::max(peak, std::fabs(s));
        EXPECT_LT(peak, 0.99f) << "clipped: " << e.path;
        EXPECT_GT(peak, 0.1f) << "nearly silent: " << e.path;
        EXPECT_GE(p.seconds(), 0.02) << e.path;
        EXPECT_LE(p.seconds(), 4.0) << e.path;
        // The quantile 1.0 is the largest step inside the clip. The small allowance keeps rounding
        // from failing a clip whose seam just equals it.
        if (isLoop(e.path)) {
            // A hum repeats: its last sample must lead into its first like any other step.
            EXPECT_LE(seamJump(p), stepQuantile(p, 1.0) + 1e-4) << "click at the loop point: " << e.path;
        }
    }
}

TEST(AssetFiles, MusicTracksLastOneToThreeMinutesAndLoopWithoutAClick) {
    // Track numbers start at 1, unlike the marble pictures, which are counted from 0.
    for (int n = 1; n <= ResourceCatalog::musicTrackCount; ++n) {
        const std::string path = ResourceCatalog::musicTrack(n);
        Pcm p;
        ASSERT_TRUE(decodeOgg(ResourceCatalog::resolve(kAssets, path, ResourceKind::Music), p)) << path;
        EXPECT_EQ(p.channels, 2) << path;
        EXPECT_GE(p.seconds(), 60.0) << path;
        EXPECT_LE(p.seconds(), 180.0) << path;
        float peak = 0;
        double sum = 0;
        for (float s : p.samples) {
            peak = std::max(peak, std::fabs(s));
            sum += double(s) * s;
        }
        EXPECT_LT(peak, 1.0f) << "clipped: " << path;
        // This is the root mean square over both channels, so one loud peak in a nearly silent
        // track does not make it pass.
        EXPECT_GT(std::sqrt(sum / double(p.samples.size())), 0.03) << "too quiet: " << path;
        // Stricter than for the hums: the top thousandth of steps is left out, so in a track of a
        // million steps the thousand or so sharpest attacks cannot excuse a jump at the seam.
        EXPECT_LE(seamJump(p), stepQuantile(p, 0.999)) << "click at the loop point: " << path;
    }
}

TEST(AssetFiles, MarblePicturesDifferAtAGlance) {
    std::vector<Rgba8> pics(ResourceCatalog::marbleCount);
    for (int i = 0; i < ResourceCatalog::marbleCount; ++i)
        ASSERT_TRUE(loadPng(
            ResourceCatalog::resolve(kAssets, ResourceCatalog::marbleScreenshot(i), ResourceKind::Texture),
            pics[i]));
    // Starting b after a compares each pair once and no picture with itself.
    for (int a = 0; a < ResourceCatalog::marbleCount; ++a)
        for (int b = a + 1; b < ResourceCatalog::marbleCount; ++b) {
            // The same index k is used in both pictures, so their pixel data must be equally long.
            ASSERT_EQ(pics[a].px.size(), pics[b].px.size());
            // Compare the marbles themselves: the disc in the middle of the picture.
            double diff = 0;
            size_t count = 0;
            const int w = pics[a].w, h = pics[a].h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double dx = x - w / 2.0, dy = y - h / 2.0;
                    // Keeps pixels within 0.3 of the width from the centre: in a picture 100 wide,
                    // a disc of radius 30 around 50. A background shared by two pictures would
                    // otherwise pull their difference down.
                    if (dx * dx + dy * dy > (w * 0.3) * (w * 0.3)) continue;
                    // Red, green and blue only; alpha is left out because it says nothing about
                    // the colour.
                    for (int c = 0; c < 3; ++c) {
                        const size_t k = (size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c);
                        diff += std::abs(int(pics[a].px[k]) - int(pics[b].px[k]));
                        ++count;
                    }
                }
            // Turns the sum into a mean between 0 and 1 per colour value. The limit of 0.08 is
            // then about 20 of 255 levels on average.
            diff /= double(count) * 255.0;
            EXPECT_GT(diff, 0.08) << "marbles " << a << " and " << b << " look alike";
        }
}

TEST(AssetFiles, DataFoldersAreCopiedAsTheyAre) {
    const fs::path src = fs::path(MARBLE_SOURCE_DIR) / "assets";
    // Goes from the source folder to the build only, so extra files in the build, such as
    // generated ones, are not an error.
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), src);
        if (rel.parent_path().empty()) continue;  // the build file itself
        const fs::path copy = fs::path(kAssets) / rel;
        ASSERT_TRUE(fs::exists(copy)) << rel;
        EXPECT_EQ(readBytes(entry.path().string()), readBytes(copy.string())) << rel;
    }
}
