// Two runs of the generator give the same bytes, and the same bytes as the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "AssetFileChecks.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag)
        : path(fs::temp_directory_path() / ("marble_assets_" + tag + "_" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(AssetGeneration, TwoRunsMakeIdenticalFiles) {
    // A cheap subset that still touches every generator: pictures, effects, speech, music.
    struct Run {
        std::vector<std::string> args;
    };
    const std::vector<Run> runs = {
        {{"icons"}},
        {{"sounds"}},
        {{"speech"}},
        {{"emblems", "--only", "Emblems/Emblem-042", "--only", "Emblems/Emblem-101"}},
        {{"marbles", "--only", "Marbles/Marble05"}},
#ifndef MARBLE_MARBLESHOTS
        {{"screenshots", "--only", "MarbleScreenshots/Marble05"}},
#endif
        {{"music01"}},
    };
    TempDir first("first"), second("second");
    for (const auto& r : runs)
        for (const TempDir* d : {&first, &second}) {
            std::vector<std::string> args{MARBLE_ASSETGEN, r.args[0], d->path.string()};
            args.insert(args.end(), r.args.begin() + 1, r.args.end());
            ASSERT_EQ(runProgram(args), 0) << r.args[0];
        }
#ifdef MARBLE_MARBLESHOTS
    // The game's renderer takes the marble pictures from the textures of the build.
    for (const TempDir* d : {&first, &second}) {
        ASSERT_EQ(runProgram({MARBLE_ASSETGEN, "marbles", d->path.string()}), 0);
        const int rc = runProgram({MARBLE_MARBLESHOTS, d->path.string()});
        if (rc == 3)  // no OpenGL context here: the build used the generator's shader too
            ASSERT_EQ(runProgram({MARBLE_ASSETGEN, "screenshots", d->path.string()}), 0);
        else
            ASSERT_EQ(rc, 0);
    }
#endif
    const auto files = filesBelow(first.path);
    ASSERT_EQ(files, filesBelow(second.path));
    ASSERT_GE(files.size(), 50u);
    for (const auto& f : files) {
        const std::string a = readBytes((first.path / f).string());
        EXPECT_EQ(a, readBytes((second.path / f).string())) << f;
        EXPECT_EQ(a, readBytes((fs::path(MARBLE_BINARY_DIR) / "assets" / f).string()))
            << "differs from the build: " << f;
    }
}

TEST(AssetGeneration, RefusesUnknownJobsAndOptions) {
    TempDir d("refuse");
    EXPECT_EQ(runProgram({MARBLE_ASSETGEN, "no-such-job", d.path.string()}), 2);
    EXPECT_EQ(runProgram({MARBLE_ASSETGEN, "icons", d.path.string(), "--colour", "red"}), 2);
    EXPECT_EQ(runProgram({MARBLE_ASSETGEN}), 2);
}
