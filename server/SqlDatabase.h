// The server's narrow view of a SQL database: prepared statements with bound
// values, rows read back as text, and a pool of connections shared by the
// request threads. SQLite and PostgreSQL sit behind it with the same schema.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marble::server {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using SqlRow = std::vector<std::string>;

struct SqlResult {
    std::vector<SqlRow> rows;
    int64_t changes = 0;  // rows touched by an INSERT, UPDATE or DELETE
};

// One column of a scanned row as the database keeps it: a whole number (also
// given as a real), a real (also given truncated) or text.
struct SqlField {
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};
using SqlFields = std::vector<SqlField>;

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement given up to break a deadlock with another connection: the same
// work succeeds once the other side commits.
class SqlConflict : public SqlError {
public:
    using SqlError::SqlError;
};

// One connection; used by one thread at a time. Statements are written with
// "?" placeholders and prepared once per connection.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlResult run(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Reads every row of a query without parameters, in the database's own
    // binary form (no numbers through text), in batches: for filling indices
    // from large tables. Fields are valid during the call only.
    virtual void scan(const std::string& sql, const std::function<void(const SqlFields&)>& each) = 0;
    // Runs several statements without parameters (schema set-up only).
    virtual void runScript(const std::string& sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Transactions open on this connection (kept by SqlTransaction).
    int transactionDepth = 0;
};

enum class SqlDialect { sqlite, postgres };

class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;
    virtual std::unique_ptr<SqlConnection> connect() = 0;
    virtual SqlDialect dialect() const = 0;
    // A connection whose commits return once the database holds them, before
    // they are on the disk; syncCommits() then makes every commit made so far
    // durable. Null where each commit must wait for its own sync. For one
    // writer: a commit is not durable, and must not be answered, before the
    // sync that follows it returns.
    virtual std::unique_ptr<SqlConnection> connectUnsynced() { return nullptr; }
    // Throws SqlError when the disk did not take them.
    virtual void syncCommits() {}
};

// Opens "sqlite:PATH" or "postgresql://..."; throws SqlError on a bad address.
std::unique_ptr<SqlDatabase> openDatabase(const std::string& address);

// A fixed set of connections lent to request threads.
class SqlPool {
public:
    SqlPool(SqlDatabase& db, size_t size);

    class Lease {
    public:
        Lease(SqlPool& pool, std::unique_ptr<SqlConnection> c) : pool_(&pool), conn_(std::move(c)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)) {}
        ~Lease();
        SqlConnection* operator->() { return conn_.get(); }
        SqlConnection& operator*() { return *conn_; }

    private:
        SqlPool* pool_;
        std::unique_ptr<SqlConnection> conn_;
    };

    Lease acquire();
    SqlDialect dialect() const { return db_.dialect(); }
    SqlDatabase& database() { return db_; }

private:
    SqlDatabase& db_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    size_t created_ = 0;
    size_t size_;
};

// Commits on commit(); rolls back when left without it. Inside another
// transaction on the same connection it is a savepoint of it: commit() keeps
// its changes for the outer commit, leaving without it undoes them alone.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection& c) : conn_(c), depth_(c.transactionDepth++) {
        try {
            if (depth_ == 0)
                conn_.begin();
            else
                conn_.runScript("SAVEPOINT " + name());
        } catch (...) {
            --conn_.transactionDepth;
            throw;
        }
    }
    ~SqlTransaction() {
        if (!done_) {
            try {
                if (depth_ == 0)
                    conn_.rollback();
                else
                    conn_.runScript("ROLLBACK TO SAVEPOINT " + name() + "; RELEASE SAVEPOINT " + name());
            } catch (...) {
            }
            --conn_.transactionDepth;
        }
    }
    void commit() {
        if (depth_ == 0)
            conn_.commit();
        else
            conn_.runScript("RELEASE SAVEPOINT " + name());
        done_ = true;
        --conn_.transactionDepth;
    }

private:
    std::string name() const { return "nested" + std::to_string(depth_); }

    SqlConnection& conn_;
    int depth_;
    bool done_ = false;
};

}  // namespace marble::server
