// marble_assetgen: writes the game's pictures, sounds and music from code.
//
//   marble_assetgen list                       the jobs and their files
//   marble_assetgen JOB OUTDIR [--espeak PROG] [--only PATH]...
//   marble_assetgen sheet DIR COLUMNS CELL|WxH OUT.png FILE...   a contact sheet
//
// Every file depends only on the code and its fixed seeds: two runs give the
// same bytes. A failure leaves a message and a non-zero exit, so the build stops.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Audio.h"
#include "ContactSheet.h"
#include "Jobs.h"
#include "Music.h"
#include "Sounds.h"
#include "Speech.h"
#include "Textures.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
        std::fputs(jobListing().c_str(), stdout);
        return 0;
    }
    if (argc >= 7 && std::strcmp(argv[1], "sheet") == 0) {
        const std::vector<std::string> files(argv + 6, argv + argc);
        int cellW = 0, cellH = 0;
        if (!parseCellSize(argv[4], cellW, cellH) || std::atoi(argv[3]) < 1) {
            std::fprintf(stderr, "usage: marble_assetgen sheet DIR COLUMNS CELL|WxH OUTFILE FILE...\n");
            return 2;
        }
        return writeContactSheet(argv[2], files, std::atoi(argv[3]), cellW, cellH, argv[5]) ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: marble_assetgen list | JOB OUTDIR [--espeak PROGRAM] [--only PATH]...\n");
        return 2;
    }
    const std::string jobName = argv[1], outDir = argv[2];
    std::string espeak = "espeak-ng";
    std::set<std::string> only;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--espeak") == 0)
            espeak = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only.insert(argv[i + 1]);
        else {
            std::fprintf(stderr, "marble_assetgen: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const Job* job = nullptr;
    const auto jobs = assetJobs();
    for (const auto& j : jobs)
        if (j.name == jobName) job = &j;
    if (!job) {
        std::fprintf(stderr, "marble_assetgen: no job named %s\n", jobName.c_str());
        return 2;
    }
    int failures = 0;
    for (const auto& e : job->entries) {
        if (!only.empty() && !only.count(e.path)) continue;
        const fs::path file = fs::path(outDir) / generatedFile(e);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        bool ok = false;
        if (e.kind == ResourceKind::Texture) {
            ok = writeTexture(e.path, file.string());
        } else if (jobName == "speech") {
            Audio a;
            ok = makeAnnouncement(e.path, espeak, a) && writeWav(file.string(), a);
        } else if (e.kind == ResourceKind::Music) {
            const int n = std::stoi(e.path.substr(e.path.size() - 2));
            ok = writeOgg(file.string(), makeMusic(n), 7000u + static_cast<uint32_t>(n));
        } else {
            Audio a;
            ok = makeSound(e.path, a) && writeWav(file.string(), a);
        }
        if (!ok) {
            std::fprintf(stderr, "marble_assetgen: could not make %s\n", e.path.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
