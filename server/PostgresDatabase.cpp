/*
 * Runs the server's SQL on PostgreSQL through libpq, one session per connection object. Ordinary
 * statements are prepared on first use, cached by their text and sent with text parameters; scans
 * go through a binary cursor instead and decode the columns themselves. Results end in take(),
 * which frees them and turns failures into exceptions, except for the scan's row batches, which
 * scan() frees. The transaction flag tells a scan whether it must open a transaction of its own.
 */
#include "server/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace marble::server {
namespace {

// Type ids of the columns a scan decodes (pg_type.h).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

// PostgreSQL sends binary numbers with the high byte first. The cast to unsigned char keeps a byte
// above 127 from being sign-extended over the bytes already read.
uint64_t bigEndian(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// "?" placeholders become "$1", "$2", ... (no statement of ours has "?" in a literal).
std::string numberPlaceholders(const std::string& sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2", the form libpq expects.
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& address) {
        conn_ = PQconnectdb(address.c_str());
        // PQconnectdb can return an object for a failed connection, which still has to be
        // finished. The destructor does not run when the constructor throws, so it happens here,
        // after the message, which the connection owns, is copied.
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw SqlError("cannot connect to PostgreSQL: " + msg);
        }
        // Without a processor of its own libpq prints server notices to stderr; this one drops
        // them.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        const std::string& name = prepare(sql);
        // Sized once up front: values holds pointers into these strings, which must not move
        // before the statement has run.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) {
                // A null pointer is how libpq is told SQL NULL; an empty string would be a
                // different value.
                values[i] = nullptr;
                continue;
            }
            if (std::holds_alternative<int64_t>(v))
                texts[i] = std::to_string(std::get<int64_t>(v));
            else if (std::holds_alternative<double>(v)) {
                char buf[40];
                // 17 significant digits bring a double back to exactly the same value.
                std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
                texts[i] = buf;
            } else
                texts[i] = std::get<std::string>(v);
            values[i] = texts[i].c_str();
        }
        PGresult* res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                       nullptr, nullptr, 0);
        return take(res);
    }

    // A binary cursor read in batches: numbers arrive as the server keeps
    // them and a table of millions of rows never sits in memory at once.
    void scan(const std::string& sql, const std::function<void(const SqlFields&)>& each) override {
        // A cursor declared without HOLD lives only inside a transaction. When the caller has one
        // open the scan joins it and leaves its commit or rollback to the caller.
        const bool own = !inTransaction_;
        if (own) begin();
        try {
            take(PQexec(conn_, ("DECLARE marble_scan BINARY NO SCROLL CURSOR FOR " + sql).c_str()));
            SqlFields fields;
            for (;;) {
                PGresult* res = PQexecParams(conn_, "FETCH 20000 FROM marble_scan", 0, nullptr, nullptr,
                                             nullptr, nullptr, 1);
                // A failed fetch throws from take(), which also frees the result.
                if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                    take(res);
                    break;
                }
                const int rows = PQntuples(res), cols = PQnfields(res);
                fields.assign(static_cast<size_t>(cols), SqlField{});
                try {
                    for (int r = 0; r < rows; ++r) {
                        for (int c = 0; c < cols; ++c) decode(res, r, c, fields[static_cast<size_t>(c)]);
                        // Text fields are views into res, so they hold only until the batch is
                        // cleared; a callback that keeps text has to copy it.
                        each(fields);
                    }
                } catch (...) {
                    PQclear(res);
                    throw;
                }
                PQclear(res);
                // An empty batch marks the end: 45,000 rows take fetches of 20,000, 20,000, 5,000
                // and 0.
                if (rows == 0) break;
            }
            take(PQexec(conn_, "CLOSE marble_scan"));
        } catch (...) {
            if (own) {
                // A rollback that fails as well, say on a lost connection, must not replace the
                // first error.
                try {
                    rollback();
                } catch (...) {
                }
            }
            throw;
        }
        if (own) commit();
    }

    // Goes through PQexec because a prepared statement may hold just one command, while a script
    // can hold several separated by semicolons.
    void runScript(const std::string& sql) override { take(PQexec(conn_, sql.c_str())); }
    void begin() override {
        run("BEGIN", {});
        inTransaction_ = true;
    }
    void commit() override {
        // Lowered before the command, so the flag is down even if COMMIT throws.
        inTransaction_ = false;
        run("COMMIT", {});
    }
    void rollback() override {
        inTransaction_ = false;
        run("ROLLBACK", {});
    }

private:
    static void decode(const PGresult* res, int r, int c, SqlField& f) {
        // The same SqlField objects serve row after row; without the reset a NULL would show the
        // value of the row before.
        f = SqlField{};
        if (PQgetisnull(res, r, c)) return;
        const char* v = PQgetvalue(res, r, c);
        const int n = PQgetlength(res, r, c);
        switch (PQftype(res, c)) {
            case kBool:
            case kInt2:
            case kInt4:
            case kInt8: {
                // Sign-extend from the column's width.
                const uint64_t raw = bigEndian(v, n);
                // An int2 holding -2 arrives as FF FE, raw 65534. Shifting left by 48 puts its
                // sign bit at the top, and the arithmetic shift back gives -2. An int8 has shift 0
                // and needs neither.
                const int shift = 64 - 8 * n;
                f.integer =
                    shift > 0 ? static_cast<int64_t>(raw << shift) >> shift : static_cast<int64_t>(raw);
                f.real = static_cast<double>(f.integer);
                return;
            }
            case kFloat4: {
                const auto bits = static_cast<uint32_t>(bigEndian(v, 4));
                float x;
                std::memcpy(&x, &bits, 4);
                f.real = x;
                f.integer = static_cast<int64_t>(f.real);
                return;
            }
            case kFloat8: {
                const uint64_t bits = bigEndian(v, 8);
                std::memcpy(&f.real, &bits, 8);
                f.integer = static_cast<int64_t>(f.real);
                return;
            }
            default:
                f.text = std::string_view(v, static_cast<size_t>(n));
        }
    }

    // Takes ownership of the result and clears it on success and on failure. SqlConflict is split
    // off so that a caller can tell a transaction worth repeating from a real error.
    SqlResult take(PGresult* res) {
        ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            // Message and state belong to the result, so both are used before PQclear.
            std::string msg = PQresultErrorMessage(res);
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            // Deadlock, or a serialisation failure.
            const bool conflict =
                state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
            PQclear(res);
            if (conflict) throw SqlConflict("PostgreSQL: " + msg);
            // Prepared statements die with the session. After a reset the cache has to be emptied,
            // or run() would execute names the new session does not know.
            if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_), statements_.clear();
            throw SqlError("PostgreSQL: " + msg);
        }
        SqlResult result;
        int rows = PQntuples(res), cols = PQnfields(res);
        result.rows.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row(static_cast<size_t>(cols));
            // PQgetvalue gives an empty string for NULL, so here NULL and empty text look the
            // same.
            for (int c = 0; c < cols; ++c)
                row[static_cast<size_t>(c)].assign(PQgetvalue(res, r, c),
                                                   static_cast<size_t>(PQgetlength(res, r, c)));
            result.rows.push_back(std::move(row));
        }
        const char* n = PQcmdTuples(res);
        // PQcmdTuples is empty for commands that touch no rows, such as BEGIN, which then count as
        // 0; for a SELECT it is the number of rows returned.
        result.changes = (n && *n) ? std::atoll(n) : 0;
        PQclear(res);
        return result;
    }

    const std::string& prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        // Entries leave the map only all together, so size plus one is a name not yet used in this
        // session. It is recorded after the server accepts it; a refused statement leaves the name
        // free.
        std::string name = "s" + std::to_string(statements_.size() + 1);
        take(PQprepare(conn_, name.c_str(), numberPlaceholders(sql).c_str(), 0, nullptr));
        return statements_.emplace(sql, name).first->second;
    }

    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

// Each call opens a new session with its own statement cache and transaction flag.
std::unique_ptr<SqlConnection> PostgresDatabase::connect() {
    return std::make_unique<PostgresConnection>(address_);
}

}  // namespace marble::server
