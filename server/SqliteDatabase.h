// SQLite back end: WAL journal with full sync, so an answered write survives a
// crash of the process or the machine. The journal is copied back into the
// database file (a checkpoint) by a thread of its own, so no commit waits for
// that copy and its syncs. The writer's own connection commits without the
// sync, and syncCommits() syncs the journal, as a full-sync commit would,
// before its writes are answered.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "server/SqlDatabase.h"

namespace marble::server {

class SqliteDatabase : public SqlDatabase {
public:
    explicit SqliteDatabase(std::string path);
    ~SqliteDatabase() override;
    std::unique_ptr<SqlConnection> connect() override;
    SqlDialect dialect() const override { return SqlDialect::sqlite; }
    std::unique_ptr<SqlConnection> connectUnsynced() override;
    // From one thread at a time.
    void syncCommits() override;

    // Called after a commit with the journal's length in pages.
    void committed(int walPages);

private:
    void checkpoints();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false, stopping_ = false;
    std::thread checkpointer_;
    // The journal as syncCommits() last found it.
    int journal_ = -1;
    unsigned long long journalDevice_ = 0, journalInode_ = 0;
};

}  // namespace marble::server
