/*
 * Picks the database driver from the prefix of the address and lends connections to threads.
 * acquire() prefers an idle connection, opens a new one while fewer than size_ exist, and
 * otherwise waits. A Lease puts its connection back when it ends, so the pool must outlive its
 * leases.
 */
#include "server/SqlDatabase.h"

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace marble::server {

std::unique_ptr<SqlDatabase> openDatabase(const std::string& address) {
    if (address.rfind("sqlite:", 0) == 0) {
        std::string path = address.substr(7);
        if (path.empty()) throw SqlError("sqlite: needs a file path");
        return std::make_unique<SqliteDatabase>(path);
    }
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(address);
    throw SqlError("database address must start with sqlite: or postgresql://");
}

SqlPool::SqlPool(SqlDatabase& db, size_t size) : db_(db), size_(size < 1 ? 1 : size) {}

SqlPool::Lease SqlPool::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
        if (created_ < size_) {
            // The slot is claimed before unlocking, so threads that connect at the same time
            // cannot exceed size_.
            ++created_;
            lock.unlock();
            try {
                return Lease(*this, db_.connect());
            } catch (...) {
                lock.lock();
                --created_;
                throw;
            }
        }
        freed_.wait(lock);
    }
}

SqlPool::Lease::~Lease() {
    // A moved-from lease has nothing to return.
    if (!conn_) return;
    std::lock_guard lock(pool_->mutex_);
    pool_->idle_.push_back(std::move(conn_));
    pool_->freed_.notify_one();
}

}  // namespace marble::server
