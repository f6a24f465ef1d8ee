// The index snapshot: the in-memory boards written to a file at a clean
// shutdown, so the next start loads them instead of reading every best run
// from the database. The file is trusted only when its header names the
// database as it stands (id, write generation, highest run and account) and
// every section's checksum holds; anything else is refused with a reason.
//
// Layout (host byte order, the machine that wrote it reads it):
//   header                      magic, version, stamp, counts, table checksum
//   table                       per section: entries or bytes, checksum
//   board sections              RankIndex::Packed entries, best first
//   names section               per account: id u32, lengths u16 u16, nick, key
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/RankIndex.h"
#include "server/WriteGeneration.h"

namespace marble::server::snapshot {

constexpr uint32_t kVersion = 1;

// 64-bit checksum of a byte range (not a secret: it finds damage).
uint64_t checksum(const void* data, size_t bytes);

// One account's texts as the name table keeps them.
struct Name {
    uint32_t account = 0;
    std::string_view nick, key;
};

// Writes the file: a temporary file beside it, flushed to disk, renamed over
// it, and the folder flushed, so a crash leaves the old file or the new one.
// index(i) gives the entries of section i; names the accounts in rising id
// order. Throws std::runtime_error when the file cannot be written.
struct Written {
    uint64_t bytes = 0, entries = 0, accounts = 0;
};
Written write(const std::string& path, const DatabaseStamp& stamp, size_t sections,
              const std::function<std::vector<RankIndex::Packed>(size_t)>& index,
              const std::function<void(const std::function<void(const Name&)>&)>& names);

// Reads the file into the given indices (sections in the order written) and
// hands every name over at once (views into bytes that live for the call, and
// the size of the names section: more than their texts), progress on the log while it
// reads; returns an empty text when everything loaded, else kNone or why the file is not used (the indices
// are then left empty). Never trusts what it reads: a short, damaged or foreign file is refused, not
// followed.
constexpr const char* kNone = "there is none";
struct Loaded {
    uint64_t bytes = 0, entries = 0, accounts = 0;
};
std::string read(const std::string& path, const DatabaseStamp& stamp, std::vector<RankIndex*>& indices,
                 const std::function<void(const std::vector<Name>&, uint64_t bytes)>& names, Loaded& loaded);

// Moves the file out of the way at once (a later read finds none); then
// removeRetired deletes it.
void retire(const std::string& path);
void removeRetired(const std::string& path);
// Removes the temporary file of a write that did not finish (a crash).
void removeUnfinished(const std::string& path);

}  // namespace marble::server::snapshot
