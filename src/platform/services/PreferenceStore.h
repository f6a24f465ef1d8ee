// PreferenceStore: the device's small key/value file (settings, language,
// nickname). Typed integer and text values; flush() writes the file atomically
// (temporary file, sync, rename), so a crash leaves the old or the new file.
// A missing, truncated, tampered or undecryptable file is logged and the store
// starts empty. With encryption on, the file is sealed with a key kept beside it
// with owner-only permissions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

class PreferenceStore {
public:
    struct Options {
        bool encrypted = true;  // must be chosen before the first open
    };

    // Opens (or starts empty) the store at `path`; never throws.
    explicit PreferenceStore(std::string path);
    PreferenceStore(std::string path, Options options);
    ~PreferenceStore();  // flushes unsaved changes

    bool hasKey(std::string_view key) const;
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();
    bool flush();  // false (and a log line) when the file could not be written

    const std::string& path() const { return path_; }

    // The store of the running game, in the data folder; created on first use.
    static PreferenceStore& shared();
    static void setSharedPath(std::string path, Options options);
    // The boot scene's switch, before the store's first use.
    static void setSharedEncrypted(bool on);
    static void resetShared();  // tests

private:
    using Value = std::variant<int, std::string>;
    void load();
    bool loadKey();
    bool ensureKey();
    std::string keyPath() const { return path_ + ".key"; }
    std::string path_;
    std::string key_;  // the sealing key while encrypted; empty until read or made
    Options options_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};
