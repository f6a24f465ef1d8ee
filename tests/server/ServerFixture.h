// A real marble-server on a loopback port for the tests, on SQLite in a fresh
// folder or on a fresh PostgreSQL database (when MARBLE_TEST_PG is set), and
// a cpp-httplib client that speaks the game's query strings.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/HttpServer.h"

namespace marble::server::test {

// sqliteCounted: SQLite with every position counted by the database instead
// of the in-memory index.
enum class Backend { sqlite, postgres, sqliteCounted };

inline void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::sqlite ? "SQLite" : b == Backend::postgres ? "PostgreSQL" : "SQLite, counted");
}

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::sqlite     ? "Sqlite"
           : info.param == Backend::postgres ? "Postgres"
                                             : "SqliteCounted";
}

// Percent-encodes every byte but unreserved ones, as the game does.
std::string escape(const std::string& s);

using Params = std::vector<std::pair<std::string, std::string>>;
std::string query(const std::string& endpoint, const Params& params);

// A folder of its own for one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh PostgreSQL database for one test, dropped afterwards; empty address
// when no test server is configured.
class TempPostgres {
public:
    TempPostgres();
    ~TempPostgres();
    const std::string& address() const { return address_; }

private:
    std::string admin_, name_, address_;
};

// Database address for a backend; skips the test when PostgreSQL is not configured.
struct TestDatabase {
    TempFolder folder;
    std::unique_ptr<TempPostgres> pg;
    std::string address;
    std::string secretFile;
    bool available = true;
    explicit TestDatabase(Backend backend);
};

struct Response {
    int status = 0;  // 0 = transport error
    std::string body;
    httplib::Headers headers;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

class Client {
public:
    explicit Client(int port) : http_("127.0.0.1", port) { http_.set_read_timeout(30, 0); }
    Response get(const std::string& endpoint, const Params& params = {});
    // With request headers (name, value).
    Response get(const std::string& endpoint, const Params& params, const Params& headers);
    Response getRaw(const std::string& target);

private:
    httplib::Client http_;
};

// Options with test settings: cheapest allowed hashing, no rate limits, no log.
ServerOptions testOptions(const TestDatabase& db);

class ServerTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts the server on the same database (the index is rebuilt from it).
    void restart(const ServerOptions* options = nullptr);

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<HttpServer> server_;
    std::unique_ptr<Client> client_;
    ServerOptions options_;
};

#define MARBLE_SKIP_WITHOUT_DB() \
    if (!db_ || !db_->available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped"

// Status strings of the given length, all "0" or with the first character "1".
std::string zeros(size_t n);

// An account record upload of a plain account: no marble or ability chosen,
// nothing won, the first marble owned; `fields` override any of them.
Params accountRecord(const std::string& nick, const std::string& cash, const Params& fields = {});

// Path of the built marble-server program.
std::string serverProgram();

}  // namespace marble::server::test
