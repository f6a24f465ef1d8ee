// Jobs: which generator step writes which file of the resource catalogue.
//
// The build runs one step per job so that the steps run in parallel and each
// declares exactly the files it writes. The same table drives the build files
// (through the `list` output) and the generator, so they cannot drift apart.
#pragma once

#include <string>
#include <vector>

#include "progress/ResourceCatalog.h"

struct Job {
    std::string name;                    // "emblems", "sounds", "music03", ...
    std::vector<ResourceEntry> entries;  // in catalogue order
};

std::vector<Job> assetJobs();
// The file the generator writes for an entry: path + its kind's first extension.
std::string generatedFile(const ResourceEntry& e);
// One line per file: "<job> <file>", for the build files.
std::string jobListing();
