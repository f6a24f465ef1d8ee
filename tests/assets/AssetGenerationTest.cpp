// Two runs of the generator give the same bytes, and the same bytes as the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "AssetFileChecks.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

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

namespace {
void writeSolidPng(const fs::path& file, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    ASSERT_TRUE(stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4));
}
}  // namespace

// The sheet's cells take the shape asked for: a wide shot fills a wide cell
// edge to edge, a square one sits in its middle on the sheet's ground; a
// single number still means a square cell, and a malformed size is refused.
TEST(AssetGeneration, ContactSheetCellsKeepTheShapeAskedFor) {
    TempDir dir("sheet");
    writeSolidPng(dir.path / "wide.png", 320, 180, 255, 0, 0);
    writeSolidPng(dir.path / "square.png", 90, 90, 0, 0, 255);
    const std::string out = (dir.path / "sheet.png").string();
    ASSERT_EQ(runProgram(
                  {MARBLE_ASSETGEN, "sheet", dir.path.string(), "2", "64x36", out, "wide.png", "square.png"}),
              0);
    Rgba8 sheet;
    ASSERT_TRUE(loadPng(out, sheet));
    // Two cells of 64 and three gaps of 6; one row of 36, its label of 6 and the gaps.
    EXPECT_EQ(sheet.w, 2 * 64 + 3 * 6);
    EXPECT_EQ(sheet.h, 36 + 6 + 2 * 6);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &sheet.px[(size_t(y) * size_t(sheet.w) + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255}, ground{0x20, 0x24, 0x30};
    for (const auto& [x, y] : {std::pair{6, 6}, {6 + 63, 6}, {6, 6 + 35}, {6 + 63, 6 + 35}})
        EXPECT_EQ(at(x, y), red) << x << "," << y;  // no bars round a wide shot
    const int x1 = 6 + 64 + 6;
    EXPECT_EQ(at(x1 + 32, 6 + 18), blue);
    EXPECT_EQ(at(x1 + 2, 6 + 18), ground);  // beside the square shot: the sheet, not a checker
    EXPECT_EQ(at(x1 + 61, 6 + 18), ground);

    ASSERT_EQ(
        runProgram({MARBLE_ASSETGEN, "sheet", dir.path.string(), "2", "40", out, "wide.png", "square.png"}),
        0);
    ASSERT_TRUE(loadPng(out, sheet));
    EXPECT_EQ(sheet.w, 2 * 40 + 3 * 6);
    EXPECT_EQ(sheet.h, 40 + 6 + 2 * 6);
    for (const char* bad : {"64x", "x36", "64*36", "3"})
        EXPECT_EQ(runProgram({MARBLE_ASSETGEN, "sheet", dir.path.string(), "2", bad, out, "wide.png"}), 2)
            << bad;
}
