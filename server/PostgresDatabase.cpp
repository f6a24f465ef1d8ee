#include "server/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cstdio>
#include <unordered_map>

namespace marble::server {
namespace {

// "?" placeholders become "$1", "$2", ... (no statement of ours has "?" in a literal).
std::string numberPlaceholders(const std::string& sql) {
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
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw SqlError("cannot connect to PostgreSQL: " + msg);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        const std::string& name = prepare(sql);
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) {
                values[i] = nullptr;
                continue;
            }
            if (std::holds_alternative<int64_t>(v))
                texts[i] = std::to_string(std::get<int64_t>(v));
            else if (std::holds_alternative<double>(v)) {
                char buf[40];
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

    void runScript(const std::string& sql) override { take(PQexec(conn_, sql.c_str())); }
    void begin() override { run("BEGIN", {}); }
    void commit() override { run("COMMIT", {}); }
    void rollback() override { run("ROLLBACK", {}); }

private:
    SqlResult take(PGresult* res) {
        ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::string msg = PQresultErrorMessage(res);
            PQclear(res);
            if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_), statements_.clear();
            throw SqlError("PostgreSQL: " + msg);
        }
        SqlResult result;
        int rows = PQntuples(res), cols = PQnfields(res);
        result.rows.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row(static_cast<size_t>(cols));
            for (int c = 0; c < cols; ++c)
                row[static_cast<size_t>(c)].assign(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c)));
            result.rows.push_back(std::move(row));
        }
        const char* n = PQcmdTuples(res);
        result.changes = (n && *n) ? std::atoll(n) : 0;
        PQclear(res);
        return result;
    }

    const std::string& prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        std::string name = "s" + std::to_string(statements_.size() + 1);
        take(PQprepare(conn_, name.c_str(), numberPlaceholders(sql).c_str(), 0, nullptr));
        return statements_.emplace(sql, name).first->second;
    }

    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> PostgresDatabase::connect() {
    return std::make_unique<PostgresConnection>(address_);
}

}  // namespace marble::server
