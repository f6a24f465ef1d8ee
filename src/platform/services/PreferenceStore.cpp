/*
 * Keeps integer and text values in a map in memory and moves them to and from one checksummed or
 * sealed file. Construction loads the file; setters and deletions touch only the map and raise a
 * dirty flag; flush() turns the whole map into JSON, wraps it and hands it to writeAtomically, and
 * the destructor does the same for changes still pending. When the file as a whole cannot be used,
 * loading leaves the map empty and logs the reason. One store for the whole process is built on
 * demand from a path and options held beside it, so these are to be set before its first use.
 */
#include "platform/services/PreferenceStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/AtomicFile.h"

namespace {

// File layout: magic, version, kind, then
//   sealed ('S'): nonce, the sealed JSON body; the header is bound into the seal;
//   plain ('P'):  a BLAKE2b checksum of the body, the JSON body.
// Either way a torn or altered file is recognised and never read as values.
constexpr char kMagic[8] = {'M', 'R', 'B', 'L', 'P', 'R', 'E', 'F'};
// Part of the header that load() compares byte for byte: after raising it, files written with the
// old number match neither kind and load as empty.
constexpr unsigned char kVersion = 1;
// Eight magic bytes, one version byte and one kind byte: 10 in all.
constexpr size_t kHeaderSize = sizeof kMagic + 2;
constexpr size_t kSumSize = crypto_generichash_BYTES;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::uintmax_t kMaxFileSize = 16u * 1024u * 1024u;  // a preference file is a few kilobytes

// sodium_init() gives 0 on success and 1 when already initialised, so only a negative result is a
// failure. The static runs it once and remembers the outcome for the life of the process.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// These bytes serve twice: load() tells the two kinds apart by them, and a sealed file also passes
// them as additional data, so a changed header byte makes decryption fail.
std::string header(bool sealed) {
    std::string h(kMagic, sizeof kMagic);
    h += char(kVersion);
    h += sealed ? 'S' : 'P';
    return h;
}

// Hashes without a key, so a plain file can be verified with no key file beside it.
std::string checksum(std::string_view body) {
    std::string sum(kSumSize, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), sum.size(),
                       reinterpret_cast<const unsigned char*>(body.data()), body.size(), nullptr, 0);
    return sum;
}

// Reads a whole small file; nullopt when it is missing or unreadable.
std::optional<std::string> readFile(const std::string& path, bool& missing) {
    std::error_code ec;
    missing = !std::filesystem::exists(path, ec);
    // `missing` lets load() log a first run as mere information and a file that is present but
    // unreadable as a warning.
    if (missing) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    // The size is limited before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data(size, '\0');
    in.read(data.data(), std::streamsize(size));
    // A short read, for instance of a file that shrank after its size was taken, counts as
    // unreadable instead of leaving zero bytes at the end of the data.
    if (std::uintmax_t(in.gcount()) != size) return std::nullopt;
    return data;
}

// Temporary files left by flushes that never finished. Removing one that another
// process is still writing only makes that flush fail; it never damages a file.
void removeStrayTemporaries(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p(path);
    std::string prefix = p.filename().string() + ".tmp";
    // A bare file name has an empty parent path, which cannot be listed; the current folder stands
    // in for it.
    std::filesystem::path folder = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        // For "prefs" the prefix is "prefs.tmp", whatever follows it. The key file's leftovers
        // begin with "prefs.key.tmp" and do not match, which is why load() calls this once for
        // each path.
        if (name.compare(0, prefix.size(), prefix) == 0) std::filesystem::remove(e.path(), ec);
    }
}

// Path and options are kept apart from the store because they are chosen before it exists; `store`
// stays null until the first use.
struct Shared {
    std::string path;
    PreferenceStore::Options options;
    std::unique_ptr<PreferenceStore> store;
};

Shared& shared() {
    (void)Log::filePath();  // the log outlives the shared store, which may log when it flushes at exit
    // Statics are destroyed in the reverse order of their construction, so this one, built after
    // the call above, goes first at exit and its store can still log.
    static Shared s;
    return s;
}

}  // namespace

// A store opened by path alone takes the default options, which means encryption on.
PreferenceStore::PreferenceStore(std::string path) : PreferenceStore(std::move(path), Options{}) {}

PreferenceStore::PreferenceStore(std::string path, Options options)
    : path_(std::move(path)), options_(options) {
    // The file is read only here. What another process writes later is not picked up, and flush()
    // replaces it with this store's whole map.
    load();
}

PreferenceStore::~PreferenceStore() {
    // A failure can only be logged at this point; the unsaved changes are then gone.
    if (dirty_) flush();
    if (!key_.empty()) sodium_memzero(key_.data(), key_.size());
}

// Accepts the key file only at exactly kKeySize bytes; otherwise key_ stays as it was and the
// caller decides what to do.
bool PreferenceStore::loadKey() {
    bool missing = false;
    auto key = readFile(keyPath(), missing);
    if (!key || key->size() != kKeySize) return false;
    struct stat st {};
    // Any group or other permission bit counts: 0644 & 077 is 044, so the mode is tightened, while
    // 0600 & 077 is 0 and passes.
    if (::stat(keyPath().c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        Log::warning("preferences: key file was readable by others; made owner-only");
        ::chmod(keyPath().c_str(), 0600);
    }
    key_ = std::move(*key);
    return true;
}

// Gives flush() a key: the one in memory, else the one on disk, else a new random one. A new key
// is adopted only once it has been written, because a file sealed with an unsaved key could not be
// opened by the next run.
bool PreferenceStore::ensureKey() {
    if (!key_.empty()) return true;
    if (loadKey()) return true;
    std::string key(kKeySize, '\0');
    randombytes_buf(key.data(), key.size());
    std::string error;
    std::error_code ec;
    bool existed = false;
    // A new key never replaces one another game process has just made; a
    // damaged one is replaced.
    bool written = std::filesystem::exists(keyPath(), ec)
                       ? writeAtomically(keyPath(), key, error)
                       : writeAtomically(keyPath(), key, error, false, &existed);
    // Losing the race to create the key file is no failure: the winner's key is loaded, so both
    // processes seal with the same one.
    if (!written && existed && loadKey()) return true;
    if (!written) {
        Log::error("preferences: cannot write the key file: " + error);
        return false;
    }
    key_ = std::move(key);
    return true;
}

// Reads the file, recognises its header, opens or verifies the body, parses it and copies the
// values. Every early return leaves the map empty and dirty_ false, so a file that could not be
// used is not rewritten until something changes.
void PreferenceStore::load() {
    values_.clear();
    dirty_ = false;
    // An empty path means a store in memory only; without this return the key path would be
    // ".key".
    if (path_.empty()) return;
    removeStrayTemporaries(path_);
    removeStrayTemporaries(keyPath());

    bool missing = false;
    auto data = readFile(path_, missing);
    if (missing) {
        Log::info("preferences: no file yet, starting empty");
        return;
    }
    if (!data) {
        Log::warning("preferences: file unreadable, starting empty");
        return;
    }

    if (!sodiumReady()) {
        Log::error("preferences: crypto unavailable, starting empty");
        return;
    }
    // Either kind is read, so switching the encryption keeps the values; the
    // next flush writes the file in the kind now chosen.
    bool sealedFile = data->compare(0, kHeaderSize, header(true)) == 0;
    // compare() stops at the end of the data, so a file shorter than the header equals neither
    // kind and reaches the last warning.
    bool plainFile = data->compare(0, kHeaderSize, header(false)) == 0;
    std::string body;
    if (sealedFile) {
        // Protects the subtractions below, which are unsigned and would wrap to a huge size. The
        // least accepted is 10 + 24 + 16 = 50 bytes, room for an empty body.
        if (data->size() < kHeaderSize + kNonceSize + kTagSize) {
            Log::warning("preferences: file truncated or not a preference file, starting empty");
            return;
        }
        // Not ensureKey(): a newly made key could not open an existing file, and it would
        // overwrite a damaged key file.
        if (!loadKey()) {
            Log::warning("preferences: key missing or damaged, file cannot be opened, starting empty");
            return;
        }
        const std::string ad = header(true);
        const auto* nonce = reinterpret_cast<const unsigned char*>(data->data() + kHeaderSize);
        const auto* sealed = nonce + kNonceSize;
        // Ciphertext and tag together. A file of 120 bytes has 120 - 10 - 24 = 86 sealed bytes and
        // so a body of 86 - 16 = 70.
        size_t sealedSize = data->size() - kHeaderSize - kNonceSize;
        body.resize(sealedSize - kTagSize);
        unsigned long long plainSize = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char*>(body.data()), &plainSize, nullptr, sealed, sealedSize,
                reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nonce,
                reinterpret_cast<const unsigned char*>(key_.data())) != 0) {
            Log::warning("preferences: file damaged or tampered with, starting empty");
            return;
        }
        body.resize(plainSize);
    } else if (plainFile && data->size() >= kHeaderSize + kSumSize) {
        body = data->substr(kHeaderSize + kSumSize);
        if (checksum(body) != data->substr(kHeaderSize, kSumSize)) {
            Log::warning("preferences: file damaged or tampered with, starting empty");
            return;
        }
    } else {
        Log::warning("preferences: file truncated or not a preference file, starting empty");
        return;
    }

    // With exceptions off, bad JSON gives a discarded value that is not an object, so `values`
    // stays null and the warning below is logged.
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    const nlohmann::json* values = nullptr;
    if (doc.is_object()) {
        auto format = doc.find("format");
        auto found = doc.find("values");
        if (format != doc.end() && *format == "marble-preferences" && found != doc.end() &&
            found->is_object())
            values = &*found;
    }
    if (!values) {
        Log::warning("preferences: file content unreadable, starting empty");
        return;
    }
    for (const auto& [key, v] : values->items()) {
        // The parser keeps non-negative whole numbers as unsigned and negative ones as signed,
        // hence two range checks. 2147483647 is kept and 2147483648 dropped; fractions, booleans
        // and nested values are dropped too, without losing the other keys.
        constexpr long long kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
        if (v.is_number_unsigned() && v.get<unsigned long long>() <= static_cast<unsigned long long>(kMax))
            values_.emplace(key, int(v.get<unsigned long long>()));
        else if (v.is_number_integer() && !v.is_number_unsigned() && v.get<long long>() >= kMin &&
                 v.get<long long>() <= kMax)
            values_.emplace(key, int(v.get<long long>()));
        else if (v.is_string())
            values_.emplace(key, v.get<std::string>());
        else
            Log::warning("preferences: value of \"" + key + "\" is neither a number nor a text, dropped");
    }
    // The file is of the other kind than the one chosen. Marking the store dirty gets it rewritten
    // by the next flush() or the destructor even if no value changes.
    if (sealedFile != options_.encrypted) dirty_ = true;
}

bool PreferenceStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// There is no conversion between types: a key that holds the text "5" gives the fallback, just as
// an absent key does.
int PreferenceStore::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

// Setting the value already held leaves dirty_ alone and so saves a file write. A key that held
// text turns into an integer, since variants holding different types are unequal.
void PreferenceStore::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(std::string(value))) return;
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

// The file is not removed; the next flush() writes it with an empty set of values.
void PreferenceStore::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

// Writes the whole map, not just the changes. dirty_ is cleared only after the file is in place,
// so after any failure a later call tries again.
bool PreferenceStore::flush() {
    if (!dirty_) return true;
    if (path_.empty()) {
        Log::warning("preferences: no file chosen, changes kept in memory only");
        return false;
    }
    // Starts as an object so that an empty map is written as {} and not as null, which load()
    // would refuse.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        if (const int* i = std::get_if<int>(&v))
            values[key] = *i;
        else
            values[key] = std::get<std::string>(v);
    }
    nlohmann::json doc = {{"format", "marble-preferences"}, {"version", 1}, {"values", values}};
    // Invalid UTF-8 in a text cannot go into JSON; it is stored with U+FFFD.
    std::string body = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    if (!sodiumReady()) {
        Log::error("preferences: crypto unavailable, file not written");
        return false;
    }
    const std::string ad = header(options_.encrypted);
    std::string out = ad;
    if (options_.encrypted) {
        if (!ensureKey()) {
            Log::error("preferences: cannot seal the file, not written");
            return false;
        }
        // Each write draws a new nonce, because using one twice with the same key would break the
        // cipher's secrecy. It is stored unsealed, since load() needs it before it can open the
        // rest.
        unsigned char nonce[kNonceSize];
        randombytes_buf(nonce, sizeof nonce);
        out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
        std::string sealed(body.size() + kTagSize, '\0');
        unsigned long long sealedSize = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            reinterpret_cast<unsigned char*>(sealed.data()), &sealedSize,
            reinterpret_cast<const unsigned char*>(body.data()), body.size(),
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce,
            reinterpret_cast<const unsigned char*>(key_.data()));
        sealed.resize(sealedSize);
        out += sealed;
        sodium_memzero(body.data(), body.size());
    } else {
        out += checksum(body);
        out += body;
    }

    std::string error;
    if (!writeAtomically(path_, out, error)) {
        Log::error("preferences: cannot write the file: " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

// The reference is good only until setSharedPath() replaces the store or resetShared() drops it,
// so fetch it anew rather than keep it.
PreferenceStore& PreferenceStore::shared() {
    // The leading :: picks the helper above; a plain shared() would call this member again.
    Shared& s = ::shared();
    if (!s.store) {
        if (s.path.empty()) Log::warning("preferences: used before a file was chosen; kept in memory");
        s.store = std::make_unique<PreferenceStore>(s.path, s.options);
    }
    return *s.store;
}

// An open store is closed only when the path or the encryption differs. Its pending changes go to
// the old file first, and the next shared() opens the new one.
void PreferenceStore::setSharedPath(std::string path, Options options) {
    Shared& s = ::shared();
    if (s.store && (s.store->path() != path || s.store->options_.encrypted != options.encrypted)) {
        s.store->flush();
        s.store.reset();
    }
    s.path = std::move(path);
    s.options = options;
}

// Before the first use this just records the choice. An open store keeps its values and is marked
// dirty, so that the switch reaches the file.
void PreferenceStore::setSharedEncrypted(bool on) {
    Shared& s = ::shared();
    s.options.encrypted = on;
    if (s.store && s.store->options_.encrypted != on) {
        Log::warning("preferences: encryption switched after first use; the next flush rewrites the file");
        s.store->options_.encrypted = on;
        s.store->dirty_ = true;
    }
}

// Dropping the store runs its destructor, so pending changes are still flushed to the old path
// before the path is cleared.
void PreferenceStore::resetShared() {
    Shared& s = ::shared();
    s.store.reset();
    s.path.clear();
    s.options = Options{};
}
