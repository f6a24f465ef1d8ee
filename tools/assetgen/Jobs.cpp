/*
 * Sorts the resource catalogue into named jobs and spells out the file that belongs to an entry.
 * jobOf derives the job name from an entry's kind and path, assetJobs groups by that name, and
 * jobListing prints the groups line by line.
 */
#include "Jobs.h"

#include <map>

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string jobOf(const ResourceEntry& e) {
    const std::string& p = e.path;
    switch (e.kind) {
        case ResourceKind::Music:
            // The last two characters of the path become the job's number, so a path ending in
            // "03" gives "music03".
            return "music" + p.substr(p.size() - 2);
        case ResourceKind::Sound:
            return (p == SoundNames::goldAnnouncement || p == SoundNames::silverAnnouncement ||
                    p == SoundNames::bronzeAnnouncement)
                       ? "speech"
                       : "sounds";
        case ResourceKind::Texture:
            break;
    }
    if (startsWith(p, "Emblems/")) return "emblems";
    if (startsWith(p, "MarbleScreenshots/")) return "screenshots";
    if (startsWith(p, "Marbles/")) return "marbles";
    // Must come before the general "Interface/" test, which would otherwise claim the splash
    // pictures too.
    if (startsWith(p, "Interface/Splash") || startsWith(p, "Backdrop/")) return "backdrops";
    if (startsWith(p, "Interface/") || p == TextureNames::onOffLit) return "interface";
    return "icons";
}

}  // namespace

std::vector<Job> assetJobs() {
    std::vector<Job> jobs;
    std::map<std::string, size_t> index;
    for (const auto& e : ResourceCatalog::all()) {
        const std::string j = jobOf(e);
        auto it = index.find(j);
        if (it == index.end()) {
            // The map stores positions rather than pointers, which stay valid as jobs grows. Jobs
            // keep the order in which the catalogue first mentions them.
            it = index.emplace(j, jobs.size()).first;
            jobs.push_back({j, {}});
        }
        jobs[it->second].entries.push_back(e);
    }
    return jobs;
}

std::string generatedFile(const ResourceEntry& e) {
    return e.path + ResourceCatalog::extensions(e.kind).front();
}

std::string jobListing() {
    std::string out;
    for (const auto& j : assetJobs())
        for (const auto& e : j.entries) out += j.name + " " + generatedFile(e) + "\n";
    return out;
}
