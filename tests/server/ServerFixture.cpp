/*
 * Gives the server tests their surroundings: temporary folders and databases that clean up after
 * themselves, a client that builds the game's query strings, and a server run inside the test
 * process. A test database holds a folder for the secret file and either an SQLite file there or a
 * PostgreSQL database of its own; its address and secret file flow into the server options. The
 * parameterized fixture builds database, options, server and client in that order and tears them
 * down in reverse. A PostgreSQL backend without a usable test server yields an empty address, and
 * the fixture then starts nothing.
 */
#include "ServerFixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

namespace marble::server::test {

std::string escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because c >> 4 indexes the digit table; a negative char
    // would index before it. "ë" in UTF-8 is C3 AB and becomes %C3%AB.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Values are escaped, the endpoint and the keys are not: "x.php" with nick "a b" gives
// /mscores/x.php?nick=a%20b.
std::string query(const std::string& endpoint, const Params& params) {
    std::string q = "/mscores/" + endpoint;
    for (size_t i = 0; i < params.size(); ++i)
        q += (i ? "&" : "?") + params[i].first + "=" + escape(params[i].second);
    return q;
}

TempFolder::TempFolder() {
    // The process id separates test programs running side by side, the counter separates folders
    // within one of them.
    static std::atomic<int> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("marble-server-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(rd() % 100000));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

// Accepts statements that return no rows; a query with rows would not end in PGRES_COMMAND_OK.
// Problems are recorded as test failures but do not stop the caller, which has to look at the
// result.
bool execAdmin(const std::string& address, const std::string& sql) {
    PGconn* c = PQconnectdb(address.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) ADD_FAILURE() << PQresultErrorMessage(r);
        PQclear(r);
    } else {
        ADD_FAILURE() << "cannot reach the test PostgreSQL: " << PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}

}  // namespace

TempPostgres::TempPostgres() {
    const char* env = std::getenv("MARBLE_TEST_PG");
    if (!env || !*env) return;
    admin_ = env;
    static std::atomic<int> counter{0};
    std::random_device rd;
    name_ = "marble_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(rd() % 1000000);
    // On failure address_ stays empty, which marks the database as unavailable and keeps the
    // destructor from dropping anything.
    if (!execAdmin(admin_, "CREATE DATABASE " + name_)) return;
    // Same server, the fresh database in place of the configured one.
    auto slash = admin_.rfind('/');
    std::string base = admin_.substr(0, slash + 1);
    std::string rest = admin_.substr(slash + 1);
    auto q = rest.find('?');
    address_ = base + name_ + (q == std::string::npos ? "" : rest.substr(q));
}

TempPostgres::~TempPostgres() {
    // FORCE ends sessions that are still connected; without it the drop would fail while one is
    // open.
    if (!address_.empty()) execAdmin(admin_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

TestDatabase::TestDatabase(Backend backend) {
    secretFile = (folder.path() / "server.secret").string();
    // Both SQLite variants get the same kind of address; ServerTest::SetUp sets what tells them
    // apart.
    if (backend != Backend::postgres) {
        address = "sqlite:" + (folder.path() / "server.db").string();
        return;
    }
    pg = std::make_unique<TempPostgres>();
    address = pg->address();
    available = !address.empty();
}

Response Client::get(const std::string& endpoint, const Params& params) {
    return getRaw(query(endpoint, params));
}

Response Client::get(const std::string& endpoint, const Params& params, const Params& headers) {
    httplib::Headers h(headers.begin(), headers.end());
    auto res = http_.Get(query(endpoint, params), h);
    // A transport failure becomes a default Response with status 0 and an empty body, so tests can
    // compare without checking first.
    if (!res) return {};
    return {res->status, res->body, res->headers};
}

Response Client::getRaw(const std::string& target) {
    auto res = http_.Get(target);
    if (!res) return {};
    return {res->status, res->body, res->headers};
}

ServerOptions testOptions(const TestDatabase& db) {
    ServerOptions o;
    o.host = "127.0.0.1";
    // Port 0 lets the system pick a free one; start() returns the port in use.
    o.port = 0;
    o.threads = 8;
    o.accessLog = false;
    o.store.database = db.address;
    o.store.secretFile = db.secretFile;
    o.store.connections = 9;
    o.store.hashCost = HashCost{2, 19};
    o.store.hashSlots = 2;
    o.limits = EndpointLimits{{0, 0}, {0, 0}, {0, 0}, {0}};
    return o;
}

void ServerTest::SetUp() {
    db_ = std::make_unique<TestDatabase>(GetParam());
    // Leaves server_ and client_ null; a test has to use MARBLE_SKIP_WITHOUT_DB before it touches
    // them.
    if (!db_->available) return;
    options_ = testOptions(*db_);
    options_.store.rankIndex = GetParam() != Backend::sqliteCounted;
    restart(&options_);
}

void ServerTest::restart(const ServerOptions* options) {
    // The client goes first so that it holds no connection while the server stops, and the old
    // server is gone before the new one opens the same database.
    client_.reset();
    if (server_) server_->stop();
    server_.reset();
    if (options) options_ = *options;
    server_ = std::make_unique<HttpServer>(options_);
    int port = server_->start();
    ASSERT_GT(port, 0) << server_->error();
    client_ = std::make_unique<Client>(port);
}

void ServerTest::TearDown() {
    client_.reset();
    if (server_) server_->stop();
    server_.reset();
    // Last, because it deletes the files or drops the database that the server was using.
    db_.reset();
}

std::string zeros(size_t n) { return std::string(n, '0'); }

Params accountRecord(const std::string& nick, const std::string& cash, const Params& fields) {
    Params p = {{"nick", nick},      {"cash", cash},
                {"se", "-1"},        {"seaa", "-1"},
                {"seab", "-1"},      {"ems", zeros(120)},
                {"les", zeros(100)}, {"gls", zeros(100)},
                {"noa", "0"},        {"mas", "1" + zeros(19)},
                {"abs", zeros(9)},   {"thr", "0"},
                {"dth", "0"},        {"ahi", "0"},
                {"ast", zeros(60)},  {"semr", "0"}};
    // Overrides replace the value of a key already in the record; a key that is not there is
    // ignored, not added.
    for (const auto& [key, value] : fields)
        for (auto& [k, v] : p)
            if (k == key) v = value;
    return p;
}

std::string serverProgram() { return std::string(MARBLE_BINARY_DIR) + "/server/marble-server"; }

}  // namespace marble::server::test
