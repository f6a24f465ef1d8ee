/*
 * Saves the ranking boards and the account names to one binary file and loads them back, provided
 * the file matches the database's stamp. The layout is a header, a table with one row per board
 * plus one for the names, the boards, then the names. write() fills a temporary, flushes it and
 * renames it into place, so a reader finds either the former file or a complete one. read() checks
 * header, stamp, table and sizes before it allocates for a section, then loads boards on several
 * threads; it returns an empty string or the reason the file was not used, with the boards cleared
 * if loading failed.
 */
#include "server/IndexSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace marble::server::snapshot {
namespace {

constexpr char kMagic[8] = {'M', 'R', 'B', 'L', 'I', 'N', 'D', 'X'};

// Written and read as raw memory, so field order, sizes and host byte order are the file format. A
// change here needs a new kVersion, or existing files would be read with the wrong layout.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t headerBytes;
    uint64_t databaseId;
    int64_t generation, maxRun, maxAccount;
    uint64_t accounts, entries, sections;
    uint64_t tableChecksum;
    uint64_t headerChecksum;  // over every byte before it
};
// The sizes equal the sums of the fields, so no padding bytes reach the file. A changed field
// stops the build here instead of silently changing the format.
static_assert(sizeof(Header) == 88);
static_assert(sizeof(RankIndex::Packed) == 24);

// Per section: its entries (board) or bytes (names), and its checksum.
struct TableRow {
    uint64_t size;
    uint64_t checksum;
};

// r must stay within 1 to 63: with 0 the right shift would be by 64, which is undefined for a
// 64-bit value.
uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL, kP2 = 0xC2B2AE3D27D4EB4FULL, kP3 = 0x165667B19E3779F9ULL;

uint64_t round(uint64_t lane, uint64_t word) { return rotl(lane + word * kP2, 31) * kP1; }

// Both names stay in the snapshot's own folder, hence normally on its file system, which rename()
// needs.
std::string tempOf(const std::string& path) { return path + ".tmp"; }
std::string retiredOf(const std::string& path) { return path + ".old"; }

// A bare "index.snap" has an empty parent and gives ".", while "data/index.snap" gives "data".
std::string folderOf(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// A rename or unlink changes the folder, not the file, so the folder itself has to be flushed for
// it to survive a power loss. Best effort: errors are ignored.
void syncFolder(const std::string& path) {
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Owns one descriptor; copying is off because two destructors would close the same number. Reads
// and writes name their offset and leave the file position alone, which lets several threads read
// through one File.
class File {
public:
    File(const std::string& path, int flags, mode_t mode = 0)
        : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }
    bool good() const { return fd_ >= 0; }

    void writeAt(const void* data, size_t n, uint64_t at) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            ssize_t w = ::pwrite(fd_, p, n, off_t(at));
            // A signal may interrupt the call before a byte has moved; that is a retry, not a
            // failure. A partial write simply continues from the advanced pointer and offset.
            if (w < 0 && errno == EINTR) continue;
            // Zero counts as failure too, otherwise the loop could spin without progress.
            if (w <= 0)
                throw std::runtime_error(std::string("cannot write the index snapshot: ") +
                                         std::strerror(errno));
            p += w;
            n -= size_t(w);
            at += uint64_t(w);
        }
    }
    // False on a short read.
    bool readAt(void* data, size_t n, uint64_t at) const {
        char* p = static_cast<char*>(data);
        while (n > 0) {
            ssize_t r = ::pread(fd_, p, n, off_t(at));
            if (r < 0 && errno == EINTR) continue;
            // Zero is the end of the file. Errors end here as well, so the caller sees both as
            // false.
            if (r <= 0) return false;
            p += r;
            n -= size_t(r);
            at += uint64_t(r);
        }
        return true;
    }
    void closeChecked() {
        // The descriptor is forgotten before close() is called, so the destructor does not close
        // it a second time even when this throws.
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw std::runtime_error("cannot close the index snapshot");
    }

private:
    int fd_;
};

// Covers the first 80 of the 88 bytes. The other fields, tableChecksum included, must be final
// before this is called.
uint64_t headerSum(const Header& h) { return checksum(&h, offsetof(Header, headerChecksum)); }

// Names section: records one after another, then zeros up to a multiple of 8.
bool eachName(const std::vector<char>& blob, uint64_t accounts, int64_t maxAccount,
              const std::function<bool(const Name&)>& take) {
    // at never exceeds blob.size(), which keeps the unsigned subtractions below from wrapping.
    // Every length is checked before its bytes are used.
    size_t at = 0;
    int64_t last = -1;
    for (uint64_t i = 0; i < accounts; ++i) {
        if (blob.size() - at < 8) return false;
        uint32_t id;
        uint16_t nickBytes, keyBytes;
        std::memcpy(&id, blob.data() + at, 4);
        std::memcpy(&nickBytes, blob.data() + at + 4, 2);
        std::memcpy(&keyBytes, blob.data() + at + 6, 2);
        at += 8;
        // Ids must rise strictly, which also rules out duplicates. Starting from -1 lets account 0
        // be the first.
        if (int64_t(id) <= last || int64_t(id) > maxAccount) return false;
        if (blob.size() - at < size_t(nickBytes) + keyBytes) return false;
        last = id;
        Name n{id, std::string_view(blob.data() + at, nickBytes),
               std::string_view(blob.data() + at + nickBytes, keyBytes)};
        at += size_t(nickBytes) + keyBytes;
        if (!take(n)) return false;
    }
    // Fewer than 8 bytes may remain, and they must be zero: records totalling 21 bytes are
    // followed by 3 zeros. More would mean the header's account count is too small.
    if (blob.size() - at >= 8) return false;
    return std::all_of(blob.begin() + long(at), blob.end(), [](char c) { return c == 0; });
}

}  // namespace

uint64_t checksum(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Four lanes each take every fourth 8-byte word, and the bytes after the last full 32 are
    // mixed in one by one. Five board entries are 120 bytes: three rounds of 32, then 24 single
    // bytes. Zero bytes read nothing, so the null data() of an empty vector is fine. Any change to
    // the result makes existing files fail their checks.
    uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * size_t(k), 8);
            lane[k] = round(lane[k], w);
        }
    uint64_t h =
        rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18) + uint64_t(bytes);
    for (; i < bytes; ++i) h = rotl(h ^ (p[i] * kP3), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

namespace {

Written writeTemp(const std::string& temp, const DatabaseStamp& stamp, size_t sections,
                  const std::function<std::vector<RankIndex::Packed>(size_t)>& index,
                  const std::function<void(const std::function<void(const Name&)>&)>& names) {
    // One row per board, and the last one for the names.
    std::vector<TableRow> table(sections + 1);
    Written out;
    {
        // A fresh file of our own: never through a link left in its place.
        ::unlink(temp.c_str());
        File f(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!f.good()) throw std::runtime_error("cannot create " + temp + ": " + std::strerror(errno));
        // The sections go behind space kept for the header and table, whose contents are known
        // only at the end. With 2 boards the table has 3 rows of 16 bytes, so the first board
        // starts at 88 + 48 = 136.
        uint64_t at = sizeof(Header) + table.size() * sizeof(TableRow);
        for (size_t s = 0; s < sections; ++s) {
            // One board is held in memory at a time.
            const auto entries = index(s);
            const size_t bytes = entries.size() * sizeof(RankIndex::Packed);
            table[s] = {entries.size(), checksum(entries.data(), bytes)};
            f.writeAt(entries.data(), bytes, at);
            at += bytes;
            out.entries += entries.size();
        }
        std::vector<char> blob;
        // The names have to come in ascending account order, none above stamp.maxAccount, or
        // eachName() will refuse the file when it is read. Lengths are stored in 16 bits, so
        // longer strings are cut at 65535 bytes.
        names([&](const Name& n) {
            const auto nickBytes = uint16_t(std::min<size_t>(n.nick.size(), 65535));
            const auto keyBytes = uint16_t(std::min<size_t>(n.key.size(), 65535));
            char head[8];
            std::memcpy(head, &n.account, 4);
            std::memcpy(head + 4, &nickBytes, 2);
            std::memcpy(head + 6, &keyBytes, 2);
            blob.insert(blob.end(), head, head + 8);
            blob.insert(blob.end(), n.nick.data(), n.nick.data() + nickBytes);
            blob.insert(blob.end(), n.key.data(), n.key.data() + keyBytes);
            ++out.accounts;
        });
        // Rounds up to a multiple of 8: 21 bytes become 24, and 24 stay 24.
        blob.resize((blob.size() + 7) / 8 * 8, 0);
        table[sections] = {blob.size(), checksum(blob.data(), blob.size())};
        f.writeAt(blob.data(), blob.size(), at);
        at += blob.size();

        Header h{};
        std::memcpy(h.magic, kMagic, sizeof kMagic);
        h.version = kVersion;
        h.headerBytes = sizeof(Header);
        h.databaseId = stamp.databaseId;
        h.generation = stamp.generation;
        h.maxRun = stamp.maxRun;
        h.maxAccount = stamp.maxAccount;
        h.accounts = out.accounts;
        h.entries = out.entries;
        h.sections = sections;
        // The order matters: the table's rows are complete by now, its checksum goes into the
        // header, and the header's own checksum comes last because it covers that one.
        h.tableChecksum = checksum(table.data(), table.size() * sizeof(TableRow));
        h.headerChecksum = headerSum(h);
        f.writeAt(table.data(), table.size() * sizeof(TableRow), sizeof(Header));
        f.writeAt(&h, sizeof h, 0);
        out.bytes = at;
        // Flushed before write() renames it; otherwise a crash could leave the final name on a
        // file whose data never reached the disk.
        if (::fsync(f.fd()) != 0)
            throw std::runtime_error(std::string("cannot flush the index snapshot: ") + std::strerror(errno));
        f.closeChecked();
    }
    return out;
}

}  // namespace

Written write(const std::string& path, const DatabaseStamp& stamp, size_t sections,
              const std::function<std::vector<RankIndex::Packed>(size_t)>& index,
              const std::function<void(const std::function<void(const Name&)>&)>& names) {
    const std::string temp = tempOf(path);
    Written out;
    // Whatever fails, the index and names callbacks included, the partial file is removed and the
    // snapshot already at path stays untouched.
    try {
        out = writeTemp(temp, stamp, sections, index, names);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp + " to " + path + ": " + std::strerror(errno));
    // Makes the rename itself durable.
    syncFolder(path);
    return out;
}

std::string read(const std::string& path, const DatabaseStamp& stamp, std::vector<RankIndex*>& indices,
                 const std::function<void(const std::vector<Name>&, uint64_t bytes)>& names, Loaded& loaded) {
    // Not blocking: a pipe in its place must not hold the start.
    File f(path, O_RDONLY | O_NONBLOCK);
    if (!f.good()) return errno == ENOENT ? kNone : std::string("it cannot be read: ") + std::strerror(errno);
    struct stat st {};
    if (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return "it is not a regular file";
    const uint64_t size = uint64_t(st.st_size);
    Header h{};
    if (size < sizeof h || !f.readAt(&h, sizeof h, 0)) return "it is truncated";
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return "it is not an index snapshot";
    // Checked before the header's size and checksum, since another version may lay these out
    // differently and deserves the clearer reason.
    if (h.version != kVersion)
        return "it has version " + std::to_string(h.version) + ", this server reads " +
               std::to_string(kVersion);
    if (h.headerBytes != sizeof h || h.headerChecksum != headerSum(h)) return "its header is damaged";
    if (h.databaseId != stamp.databaseId) return "it was written for another database";
    // Equality is required, not just "not newer": a snapshot from either side of the database's
    // present state is refused.
    if (h.generation != stamp.generation)
        return "it was written at write generation " + std::to_string(h.generation) +
               ", the database is at " + std::to_string(stamp.generation);
    if (h.maxRun != stamp.maxRun || h.maxAccount != stamp.maxAccount)
        return "the database holds runs or accounts written after it";
    // From here on the table is sized by the caller's boards, not by a number taken from the file.
    if (h.sections != indices.size())
        return "it holds " + std::to_string(h.sections) + " boards, not " + std::to_string(indices.size());

    std::vector<TableRow> table(indices.size() + 1);
    const uint64_t tableBytes = table.size() * sizeof(TableRow);
    if (size < sizeof h + tableBytes || !f.readAt(table.data(), tableBytes, sizeof h))
        return "it is truncated";
    if (checksum(table.data(), tableBytes) != h.tableChecksum) return "its table of contents is damaged";
    // Where each section starts; sizes are checked against the file before any is read.
    std::vector<uint64_t> start(table.size());
    uint64_t at = sizeof h + tableBytes, entries = 0;
    for (size_t s = 0; s < table.size(); ++s) {
        const bool board = s < indices.size();
        const uint64_t unit = board ? sizeof(RankIndex::Packed) : 1;
        // Dividing the space left avoids the overflow that multiplying an untested size could
        // cause. With 1000 bytes in the file and a board starting at 136, at most 864 / 24 = 36
        // entries pass. It also keeps at within size for the next round.
        if (table[s].size > (size - at) / unit) return "it is truncated";
        start[s] = at;
        at += table[s].size * unit;
        if (board) entries += table[s].size;
    }
    if (at != size) return "it has bytes past its end";
    if (entries != h.entries) return "its counts disagree";
    // A board holds an account once, so nothing can be larger than the
    // database's accounts: what is allocated below stays bounded by them.
    const uint64_t accountsAtMost = uint64_t(std::max<int64_t>(h.maxAccount, 0)) + 1;
    for (size_t s = 0; s < indices.size(); ++s)
        if (table[s].size > accountsAtMost)
            return "board " + std::to_string(s) + " has more entries than accounts";
    if (h.accounts > accountsAtMost) return "it has more names than accounts";
    std::fprintf(stderr,
                 "marble-server: reading the index snapshot %s: %llu accounts, %llu entries, %.1f MiB\n",
                 path.c_str(), static_cast<unsigned long long>(h.accounts),
                 static_cast<unsigned long long>(entries), double(size) / (1024.0 * 1024.0));

    // Boards on a few threads, each into a buffer of its own; the names on the
    // caller's, which then helps with the boards.
    std::atomic<size_t> next{0};
    // Once set, each thread stops before taking another board. The first reason is kept, and the
    // mutex guards it while threads run.
    std::atomic<bool> failed{false};
    std::mutex whyMutex;
    std::string why;
    auto fail = [&](std::string reason) {
        std::lock_guard lock(whyMutex);
        if (why.empty()) why = std::move(reason);
        failed = true;
    };
    auto boards = [&] {
        std::vector<RankIndex::Packed> buffer;
        // The shared counter gives each board to exactly one thread, so no two load the same
        // index. The buffer is reused from board to board.
        for (size_t s; !failed && (s = next++) < indices.size();) {
            buffer.resize(size_t(table[s].size));
            const size_t bytes = buffer.size() * sizeof(RankIndex::Packed);
            if (!f.readAt(buffer.data(), bytes, start[s])) return fail("it is truncated");
            if (checksum(buffer.data(), bytes) != table[s].checksum)
                return fail("board " + std::to_string(s) + " is damaged");
            if (!indices[s]->load(buffer.data(), buffer.size()))
                return fail("board " + std::to_string(s) + " is out of order");
        }
    };
    // Out of memory, say: the file is not used, the server goes on.
    auto work = [&] {
        // An exception leaving a thread's function would end the process, so it becomes a reason
        // here.
        try {
            boards();
        } catch (const std::exception& e) {
            fail(std::string("it cannot be loaded: ") + e.what());
        }
    };
    // hardware_concurrency() may return 0, which the clamp turns into 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    // The exception must not leave this function: destroying the threads already started without
    // joining them would end the process.
    try {
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads: the rest is read on this one.
    }
    try {
        const size_t s = indices.size();
        std::vector<char> blob(size_t(table[s].size));
        if (!f.readAt(blob.data(), blob.size(), start[s]))
            fail("it is truncated");
        else if (checksum(blob.data(), blob.size()) != table[s].checksum)
            fail("its names are damaged");
        else {
            // The views in these names point into blob, so they are valid only during the names()
            // call. That call runs while other threads may still be loading boards, and one of
            // those can fail afterwards: names() may have run even though a reason is returned.
            std::vector<Name> all;
            // A record takes at least 8 bytes, so the section's size bounds the reservation: 24
            // bytes hold at most 3 names.
            all.reserve(size_t(std::min<uint64_t>(h.accounts, blob.size() / 8)));
            if (!eachName(blob, h.accounts, h.maxAccount, [&](const Name& n) {
                    all.push_back(n);
                    return true;
                }))
                fail("its names are malformed");
            else
                names(all, blob.size());
        }
    } catch (const std::exception& e) {
        fail(std::string("it cannot be loaded: ") + e.what());
    }
    work();
    // The threads use this function's locals by reference, so they are joined on success and
    // failure alike. After that, why can be read without the lock.
    for (auto& t : pool) t.join();
    if (failed) {
        // Some boards may have loaded before another failed; all are emptied so that no partial
        // set is served.
        for (RankIndex* index : indices) index->clear();
        return why;
    }
    loaded = {size, entries, h.accounts};
    return "";
}

// Takes the snapshot out of use by moving it aside, replacing any earlier retired one, or by
// deleting it if the move fails. With no file at path, both calls fail without effect.
void retire(const std::string& path) {
    if (::rename(path.c_str(), retiredOf(path).c_str()) != 0) ::unlink(path.c_str());
}

// The folder is flushed only if something was removed.
void removeRetired(const std::string& path) {
    if (::unlink(retiredOf(path).c_str()) == 0) syncFolder(path);
}

// Clears the temporary a write() left behind, for example when the process was killed midway. It
// must not run during a write() to the same path, whose file it would remove before the rename.
void removeUnfinished(const std::string& path) {
    if (::unlink(tempOf(path).c_str()) == 0) syncFolder(path);
}

}  // namespace marble::server::snapshot
