/*
 * Tests that preferences survive on disk, and that a damaged file yields either the whole last
 * state or nothing. The usual pattern is a short-lived store that writes, then a look at or damage
 * to the raw bytes, then a new store on the same path, so that answers come from the file and not
 * from memory. The fixture's tests run once plain and once sealed; the separate tests cover
 * sealing itself and the shared store. Folder names carry the process id, which keeps parallel
 * runs apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary because a sealed file can hold any byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& data) {
    // The unnamed stream is closed at the end of the statement, so the bytes are written out
    // before a store opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The parameter is the store's encryption option: false writes plain files, true sealed ones.
class PreferenceStoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // In a parameterised test name() includes the parameter, as in
        // "MissingFileStartsEmptyAndCanBeWritten/Plain". The slash makes this a folder within a
        // folder, which is why create_directories() is needed below.
        dir_ = fs::temp_directory_path() / ("marble-prefs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (fs::path(dir_) / "preferences.dat").string();
        Log::clearLines();
    }
    void TearDown() override { fs::remove_all(dir_); }
    PreferenceStore::Options options() const { return {GetParam()}; }

    // A store holding the last good state, flushed.
    void writeGoodState() {
        PreferenceStore s(path_, options());
        s.setInt("qualityLevel", 3);
        s.setString("PlayerName", "Jürgen a&b");
        ASSERT_TRUE(s.flush());
    }
    // All or nothing: if one key is there, both must hold their good values; if it is missing, the
    // other must be missing too. A file read halfway fails on one of the two branches.
    void expectGoodOrEmpty() {
        PreferenceStore s(path_, options());
        if (s.hasKey("qualityLevel")) {
            EXPECT_EQ(s.getInt("qualityLevel"), 3);
            EXPECT_EQ(s.getString("PlayerName"), "Jürgen a&b");
        } else {
            EXPECT_FALSE(s.hasKey("PlayerName"));
        }
    }

    std::string dir_;
    std::string path_;
};

}  // namespace

// Bool() yields false and then true, so the test names end in /Plain and /Sealed.
INSTANTIATE_TEST_SUITE_P(PlainAndSealed, PreferenceStoreTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Sealed" : "Plain"; });

TEST_P(PreferenceStoreTest, ValuesSurviveFlushAndReopen) {
    {
        PreferenceStore s(path_, options());
        EXPECT_FALSE(s.hasKey("musicEnabled"));
        EXPECT_EQ(s.getInt("musicEnabled", 7), 7);
        s.setInt("musicEnabled", 1);
        s.setInt("currentResolution", -1);
        s.setString("PlayerName", "a&b+c=d e ñ");
        // An empty string is a stored value: hasKey() must still find it after reopening, unlike
        // the deleted key.
        s.setString("DefaultName", "");
        s.setInt("gone", 5);
        s.deleteKey("gone");
        EXPECT_TRUE(s.flush());
    }
    PreferenceStore s(path_, options());
    EXPECT_EQ(s.getInt("musicEnabled"), 1);
    EXPECT_EQ(s.getInt("currentResolution"), -1);
    EXPECT_EQ(s.getString("PlayerName"), "a&b+c=d e ñ");
    EXPECT_TRUE(s.hasKey("DefaultName"));
    EXPECT_FALSE(s.hasKey("gone"));
    // A value read as the other type gives the fallback.
    EXPECT_EQ(s.getInt("PlayerName", -3), -3);
    // The key exists but holds a number, so the text getter returns its fallback and does not
    // convert 1 to "1".
    EXPECT_EQ(s.getString("musicEnabled", "x"), "x");
}

TEST_P(PreferenceStoreTest, UnsavedChangesAreFlushedWhenClosed) {
    { PreferenceStore(path_, options()).setInt("hintsEnabled", 0); }
    // The store above was a temporary, destroyed at the end of its statement without a flush(), so
    // a key found here was written on destruction.
    EXPECT_TRUE(PreferenceStore(path_, options()).hasKey("hintsEnabled"));
}

TEST_P(PreferenceStoreTest, CrashDuringFlushLeavesLastGoodStateOrEmpty) {
    writeGoodState();
    const std::string good = readAll(path_);
    // A flush stopped before its rename leaves a partial temporary file beside the good one.
    writeAll(path_ + ".tmp", good.substr(0, good.size() / 2));
    expectGoodOrEmpty();
    // Using a store on this path has also cleared away the leftover temporary file.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    {
        PreferenceStore s(path_, options());
        // The broken flush never touched the real file, so here an empty store is not accepted:
        // the old value must be back.
        EXPECT_EQ(s.getInt("qualityLevel"), 3);
    }
    // Damage of the file itself, at every length and in several places: empty, never garbage.
    for (size_t cut : {size_t(0), size_t(1), size_t(9), good.size() / 2, good.size() - 1}) {
        // The cuts run from an empty file to one that lacks just its last byte. Each round starts
        // from the good bytes, so what the previous round left behind plays no part.
        writeAll(path_, good.substr(0, cut));
        expectGoodOrEmpty();
    }
    for (size_t at : {size_t(0), size_t(8), size_t(20), good.size() / 2, good.size() - 1}) {
        std::string bad = good;
        // XOR with a value other than zero is certain to change the byte, whatever it was; writing
        // a fixed byte might happen to match.
        bad[at] ^= 0x5a;
        writeAll(path_, bad);
        expectGoodOrEmpty();
    }
    writeAll(path_, std::string(4096, '\xff'));
    expectGoodOrEmpty();
}

TEST_P(PreferenceStoreTest, MissingFileStartsEmptyAndCanBeWritten) {
    // The folder "new" does not exist yet, so flush() has to create it before it can write.
    fs::path nested = fs::path(dir_) / "new" / "prefs.dat";
    {
        PreferenceStore s(nested.string(), options());
        EXPECT_FALSE(s.hasKey("qualityLevel"));
        s.setInt("qualityLevel", 2);
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(PreferenceStore(nested.string(), options()).getInt("qualityLevel"), 2);
}

TEST(PreferenceStoreSealed, FileHoldsNoTextInTheClearAndKeyIsOwnerOnly) {
    fs::path dir = fs::temp_directory_path() / ("marble-prefs-sealed-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "preferences.dat").string();
    {
        PreferenceStore s(path, {true});
        s.setString("PlayerName", "SecretNickname");
        s.setInt("qualityLevel", 424242);
        ASSERT_TRUE(s.flush());
    }
    std::string first = readAll(path);
    // The searches cover the key name and the digits of the number as well as the nickname, since
    // names tell about the player too.
    EXPECT_EQ(first.find("SecretNickname"), std::string::npos);
    EXPECT_EQ(first.find("PlayerName"), std::string::npos);
    EXPECT_EQ(first.find("424242"), std::string::npos);
    EXPECT_EQ(first.find("values"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((path + ".key").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 077 keeps just the group and other bits, so zero means that nobody but the owner has access.
    EXPECT_EQ(st.st_mode & 077, 0u);

    // Every write takes a fresh nonce: the same content seals differently.
    {
        PreferenceStore s(path, {true});
        // The edits end where they began: qualityLevel goes from 424242 to 1 and back, and x comes
        // and goes. The store has thus been changed, yet its content equals that of the first
        // file.
        s.setInt("qualityLevel", 1);
        s.setInt("qualityLevel", 424242);
        s.setInt("x", 1);
        s.deleteKey("x");
        ASSERT_TRUE(s.flush());
    }
    EXPECT_NE(readAll(path), first);

    // One flipped byte of the sealed body: the store starts empty and says so.
    std::string bad = readAll(path);
    bad[bad.size() - 5] ^= 1;
    writeAll(path, bad);
    // Emptied here so that the message looked for below can only come from this opening.
    Log::clearLines();
    PreferenceStore s(path, {true});
    EXPECT_FALSE(s.hasKey("PlayerName"));
    EXPECT_TRUE(Log::contains("preferences: file damaged or tampered with, starting empty"));
    fs::remove_all(dir);
}

TEST(PreferenceStoreSealed, LostKeyStartsEmpty) {
    fs::path dir = fs::temp_directory_path() / ("marble-prefs-key-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "preferences.dat").string();
    {
        PreferenceStore s(path, {true});
        s.setString("PlayerName", "Nick");
    }
    // The store above wrote its file when it closed. With the key gone that file can no longer be
    // read, which must end in a warning and an empty store.
    fs::remove(path + ".key");
    Log::clearLines();
    EXPECT_FALSE(PreferenceStore(path, {true}).hasKey("PlayerName"));
    EXPECT_GE(Log::countAtLeast(LogLevel::Warning), 1u);
    fs::remove_all(dir);
}

TEST(PreferenceStoreShared, UsesThePathSetAtStart) {
    fs::path dir = fs::temp_directory_path() / ("marble-prefs-shared-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "preferences.dat").string();
    PreferenceStore::setSharedPath(path, {true});
    PreferenceStore::shared().setString("DefaultName", "Guest123");
    EXPECT_TRUE(PreferenceStore::shared().flush());
    EXPECT_EQ(PreferenceStore::shared().path(), path);
    // Drops the shared store, so that the next shared() has to read the file; the path is
    // forgotten with it and must be set again.
    PreferenceStore::resetShared();
    PreferenceStore::setSharedPath(path, {true});
    EXPECT_EQ(PreferenceStore::shared().getString("DefaultName"), "Guest123");
    PreferenceStore::resetShared();
    fs::remove_all(dir);
}

TEST(PreferenceStoreSealed, SwitchingEncryptionOnKeepsTheValues) {
    fs::path dir = fs::temp_directory_path() / ("marble-prefs-switch-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string path = (dir / "preferences.dat").string();
    {
        PreferenceStore s(path, {false});
        s.setString("PlayerName", "PlainNick");
        ASSERT_TRUE(s.flush());
    }
    // Shows that the nickname is readable in a plain file, which gives the search after sealing
    // its meaning.
    EXPECT_NE(readAll(path).find("PlainNick"), std::string::npos);
    {
        PreferenceStore s(path, {true});
        EXPECT_EQ(s.getString("PlayerName"), "PlainNick");
        // No value has changed since opening, yet flush() must still write; otherwise the plain
        // text would stay on disk until the next edit.
        EXPECT_TRUE(s.flush());  // rewritten sealed
    }
    EXPECT_EQ(readAll(path).find("PlainNick"), std::string::npos);
    EXPECT_EQ(PreferenceStore(path, {true}).getString("PlayerName"), "PlainNick");

    // The boot scene's switch on the shared store, even after a first read.
    PreferenceStore::setSharedPath(path, {false});
    // The file is sealed by now while the option says plain, and it still reads: loading goes by
    // the file, the option decides how it is written.
    EXPECT_EQ(PreferenceStore::shared().getString("PlayerName"), "PlainNick");
    // Applies to the shared store already in use, so its next flush must come out sealed.
    PreferenceStore::setSharedEncrypted(true);
    PreferenceStore::shared().setInt("qualityLevel", 2);
    EXPECT_TRUE(PreferenceStore::shared().flush());
    PreferenceStore::resetShared();
    EXPECT_EQ(readAll(path).find("PlainNick"), std::string::npos);
    EXPECT_EQ(PreferenceStore(path, {true}).getInt("qualityLevel"), 2);
    fs::remove_all(dir);
}

TEST(PreferenceStoreShared, UnsetPathKeepsValuesInMemoryAndSaysSo) {
    // An earlier test in the same process may have set a path, so this one begins by clearing it.
    PreferenceStore::resetShared();
    Log::clearLines();
    PreferenceStore::shared().setInt("qualityLevel", 4);
    EXPECT_EQ(PreferenceStore::shared().getInt("qualityLevel"), 4);
    // Without a path there is nowhere to write. The caller learns this from the result and the
    // log, while the values stay usable in memory.
    EXPECT_FALSE(PreferenceStore::shared().flush());
    EXPECT_GE(Log::countAtLeast(LogLevel::Warning), 1u);
    PreferenceStore::resetShared();
}
