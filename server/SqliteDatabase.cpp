/*
 * Runs SQL on a SQLite file in WAL mode and copies the journal back into that file on a background
 * thread. After a commit, the WAL hook reports the journal's length to committed(), which wakes
 * checkpoints() once it is long enough, so committing threads are spared the copying. Commits on
 * an unsynced connection become durable through syncCommits(), which syncs the journal file
 * itself. Connections handed out hold a bare pointer to the database object and must be gone
 * before it is destroyed.
 */
#include "server/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>

namespace marble::server {
namespace {

// A checkpoint once the journal holds this many pages (SQLite's own default).
constexpr int kCheckpointPages = 1000;

class SqliteConnection : public SqlConnection {
public:
    // synced false: commits return before the journal is synced (the
    // database's syncCommits() does that), and a large page cache holds
    // what the writer's batches touch.
    SqliteConnection(const std::string& path, SqliteDatabase* owner, bool synced = true) : synced_(synced) {
        // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it
        // at once.
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw SqlError("cannot open SQLite database: " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        // Two processes turning a new file to WAL at once can deadlock, and
        // SQLite then answers "locked" at once instead of waiting: try again.
        for (int attempt = 0;; ++attempt) {
            int mode = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (mode == SQLITE_OK || (mode != SQLITE_BUSY && mode != SQLITE_LOCKED) || attempt == 200) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt % 20));
        }
        runScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        if (!synced_) runScript("PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
        // Replaces the checkpoint SQLite would run inside the commit.
        if (owner)
            sqlite3_wal_hook(
                db_,
                [](void* o, sqlite3*, const char*, int pages) {
                    // Called on the committing thread before its commit returns, so committed()
                    // has to stay brief.
                    static_cast<SqliteDatabase*>(o)->committed(pages);
                    return SQLITE_OK;
                },
                owner);
    }

    // Copies what it can of the journal into the database file.
    void checkpoint() {
        // PASSIVE waits for neither readers nor writers. Pages it has to leave stay in the
        // journal, and the result is ignored because a later commit that finds the journal still
        // long asks again.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    ~SqliteConnection() override {
        // sqlite3_close refuses a connection that still has statements, so they go first.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        // The last connection to close copies the journal back and removes
        // it: with its syncs.
        if (!synced_) sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = prepare(sql);
        // A cached statement still carries the values of its last run; after the clearing, a
        // parameter that is not bound counts as NULL.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) {
            int ix = static_cast<int>(i + 1);
            const SqlValue& v = params[i];
            if (std::holds_alternative<int64_t>(v))
                sqlite3_bind_int64(stmt, ix, std::get<int64_t>(v));
            else if (std::holds_alternative<double>(v))
                sqlite3_bind_double(stmt, ix, std::get<double>(v));
            else if (std::holds_alternative<std::string>(v)) {
                const auto& s = std::get<std::string>(v);
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the cached statement does not
                // point into params.
                sqlite3_bind_text(stmt, ix, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(stmt, ix);
        }
        SqlResult result;
        int cols = sqlite3_column_count(stmt);
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string msg = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                throw SqlError("SQLite: " + msg);
            }
            SqlRow row(static_cast<size_t>(cols));
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_FLOAT) {
                    char buf[40];
                    // Seventeen significant digits bring a double back exactly. SqlBoards::entry()
                    // depends on this when it compares a time it has read with the stored ones.
                    std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(stmt, c));
                    row[static_cast<size_t>(c)] = buf;
                } else {
                    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    if (t)
                        row[static_cast<size_t>(c)].assign(
                            t, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
                }
            }
            result.rows.push_back(std::move(row));
        }
        // Reports the connection's latest INSERT, UPDATE or DELETE, so it says nothing about a
        // SELECT.
        result.changes = sqlite3_changes(db_);
        sqlite3_reset(stmt);
        return result;
    }

    // One SqlFields is reused for all rows, and its text points into SQLite's memory until the
    // next step. The callback must copy what it keeps and must not run the same SQL on this
    // connection, since that would reset the statement being read.
    void scan(const std::string& sql, const std::function<void(const SqlFields&)>& each) override {
        sqlite3_stmt* stmt = prepare(sql);
        sqlite3_reset(stmt);
        const int cols = sqlite3_column_count(stmt);
        SqlFields fields(static_cast<size_t>(cols));
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string msg = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                throw SqlError("SQLite: " + msg);
            }
            for (int c = 0; c < cols; ++c) {
                SqlField& f = fields[static_cast<size_t>(c)];
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        f.integer = sqlite3_column_int64(stmt, c);
                        f.real = static_cast<double>(f.integer);
                        f.text = {};
                        break;
                    case SQLITE_FLOAT:
                        f.real = sqlite3_column_double(stmt, c);
                        f.integer = static_cast<int64_t>(f.real);
                        f.text = {};
                        break;
                    case SQLITE_NULL:
                        f = SqlField{};
                        break;
                    default: {
                        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                        f = SqlField{};
                        if (t)
                            f.text = std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
                    }
                }
            }
            try {
                each(fields);
            } catch (...) {
                // Without the reset the cached statement would stay open and hold on to its read
                // snapshot.
                sqlite3_reset(stmt);
                throw;
            }
        }
        sqlite3_reset(stmt);
    }

    void runScript(const std::string& sql) override {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw SqlError("SQLite: " + msg);
        }
    }

    // IMMEDIATE takes the write lock at the start, waiting up to the busy timeout of 10000 ms. A
    // plain BEGIN that reads first can fail when it turns to writing, if another connection has
    // committed meanwhile.
    void begin() override { run("BEGIN IMMEDIATE", {}); }
    void commit() override { run("COMMIT", {}); }
    void rollback() override { run("ROLLBACK", {}); }

private:
    // Statements are kept until the connection closes, so SQL with numbers written into it adds
    // one for each distinct text. Only the first statement of the string is compiled; scripts need
    // runScript().
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw SqlError(std::string("SQLite prepare: ") + sqlite3_errmsg(db_));
        statements_.emplace(sql, stmt);
        return stmt;
    }

    sqlite3* db_ = nullptr;
    bool synced_ = true;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

SqliteDatabase::SqliteDatabase(std::string path) : path_(std::move(path)) {
    checkpointer_ = std::thread([this] { checkpoints(); });
}

// stopping_ is set under the mutex so that the thread cannot miss it between its test and its
// wait. The join lets a running checkpoint finish before the members go away.
SqliteDatabase::~SqliteDatabase() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    checkpointer_.join();
    if (journal_ >= 0) ::close(journal_);
}

std::unique_ptr<SqlConnection> SqliteDatabase::connectUnsynced() {
    return std::make_unique<SqliteConnection>(path_, this, false);
}

// Uses journal_ and its identity without the mutex, so one thread at a time may call it.
void SqliteDatabase::syncCommits() {
    const std::string journal = path_ + "-wal";
    struct stat now {};
    if (::stat(journal.c_str(), &now) != 0) throw SqlError("SQLite: no journal to sync at " + journal);
    // SQLite can delete the journal and make a new one under the same name; device and inode tell
    // whether the open descriptor still belongs to the current file.
    if (journal_ < 0 || now.st_dev != journalDevice_ || now.st_ino != journalInode_) {
        // A journal not seen before: its entry in the folder must reach the
        // disk too, as SQLite syncs the folder of a journal it makes.
        if (journal_ >= 0) ::close(journal_);
        journal_ = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat opened {};
        if (journal_ < 0 || ::fstat(journal_, &opened) != 0)
            throw SqlError("SQLite: cannot open the journal to sync it: " +
                           std::string(std::strerror(errno)));
        // The identity is taken from the descriptor, not from the earlier stat, in case the file
        // was replaced in between.
        journalDevice_ = opened.st_dev;
        journalInode_ = opened.st_ino;
        std::string folder = std::filesystem::path(path_).parent_path().string();
        if (folder.empty()) folder = ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0) ::close(dir);
        if (!synced) {
            ::close(journal_);
            // Forgetting the descriptor makes the next call sync the folder again instead of
            // skipping to the journal.
            journal_ = -1;
            throw SqlError("SQLite: cannot sync the folder of the journal: " +
                           std::string(std::strerror(errno)));
        }
    }
    // The journal holds every commit so far, in order: one sync keeps them all.
    if (::fdatasync(journal_) != 0)
        throw SqlError("SQLite: cannot sync the journal: " + std::string(std::strerror(errno)));
}

std::unique_ptr<SqlConnection> SqliteDatabase::connect() {
    return std::make_unique<SqliteConnection>(path_, this);
}

// Does nothing below 1000 pages. From there on, calls made before the thread wakes merge into one
// checkpoint.
void SqliteDatabase::committed(int walPages) {
    if (walPages < kCheckpointPages) return;
    {
        std::lock_guard lock(mutex_);
        due_ = true;
    }
    wake_.notify_one();
}

void SqliteDatabase::checkpoints() {
    // Declared before the lock, so on return it closes after the mutex has been released.
    std::unique_ptr<SqliteConnection> c;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return due_ || stopping_; });
        if (stopping_) return;
        // Cleared before unlocking, so a commit during the checkpoint sets it again and brings
        // another round. The copying runs without the mutex and does not hold up committed().
        due_ = false;
        lock.unlock();
        try {
            // Its own connection, opened once the database file exists.
            if (!c) c = std::make_unique<SqliteConnection>(path_, nullptr);
            c->checkpoint();
        } catch (const SqlError&) {
            // Tried again after the next commit.
        }
        lock.lock();
    }
}

}  // namespace marble::server
