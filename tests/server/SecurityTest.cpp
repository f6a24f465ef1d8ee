// Passwords: argon2id hashes only, never in a log; rate limits per address;
// HTTPS with a certificate.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ServerFixture.h"
#include "ServerProcess.h"
#include "server/SqlDatabase.h"

namespace marble::server::test {
namespace {

// Reads the raw bytes; a file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SecurityTest, RateLimitsPerAddress) {
    TestDatabase db(Backend::sqlite);
    ServerOptions o = testOptions(db);
    // The second number is what the test counts on: three creations in a row pass and the fourth
    // is refused. Password checks have a budget of their own, here two.
    o.limits.accountCreation = {1, 3};
    o.limits.passwordCheck = {1, 2};
    HttpServer server(o);
    ASSERT_GT(server.start(), 0);
    Client c(server.port());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.get("mscores_addtempplayer.php").status, 200);
    EXPECT_EQ(c.get("mscores_addtempplayer.php").status, 429);
    // A permanent account draws on the same budget as the temporary ones, so this first call to
    // the endpoint is already refused.
    EXPECT_EQ(
        c.get("mscores_addplayer.php", {{"nick", "Late"}, {"pass", "password1"}, {"email", "a@b.cd"}}).status,
        429);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(c.get("mscores_checkplayer.php", {{"nick", "Guess"}, {"pass", "password1"}}).status, 200);
    EXPECT_EQ(c.get("mscores_checkplayer.php", {{"nick", "Guess"}, {"pass", "password1"}}).status, 429);
    // Other endpoints are not limited.
    EXPECT_EQ(c.get("mscores_getrichiest.php").status, 200);
}

TEST(SecurityTest, PasswordsNeverStoredOrLogged) {
    TestDatabase db(Backend::sqlite);
    const std::string pass = "Sup3rSecretPass", fresh = "An0therSecret";
    std::string tempPassword, log;
    {
        // Runs the real program because its standard error is what gets searched. The access log
        // stays on here, unlike in the other tests, and rate limits are off.
        ServerProcess server({"--db", db.address, "--secret-file", db.secretFile, "--rate-limit", "0"});
        ASSERT_GT(server.port(), 0);
        Client c(server.port());
        ASSERT_EQ(
            c.get("mscores_addplayer.php", {{"nick", "Secretive"}, {"pass", pass}, {"email", "s@x.org"}})
                .body,
            "OK");
        EXPECT_EQ(c.get("mscores_checkplayer.php", {{"nick", "Secretive"}, {"pass", pass}}).body, "OK");
        EXPECT_EQ(
            c.get("mscores_updatepwd.php", {{"nick", "Secretive"}, {"oldpwd", pass}, {"newpwd", fresh}}).body,
            "OK");
        std::string temp = c.get("mscores_addtempplayer.php").body;
        temp = temp.substr(0, temp.find(','));
        std::string data = c.get("mscores_getaccountdata.php", {{"nick", temp}}).body;
        // The reply starts with the nickname, a comma, the password and another comma. For
        // "Player1,abcdefgh,..." the nickname has 7 characters, so the password starts at 8, the
        // next comma is at 16, and 16 - 7 - 1 gives its length, 8.
        tempPassword = data.substr(temp.size() + 1, data.find(',', temp.size() + 1) - temp.size() - 1);
        ASSERT_GE(tempPassword.size(), 8u);
        // %0A decodes to a newline; written to the log as it is, it would let a request start a
        // log line of its own.
        c.getRaw("/mscores/x%0Aforged line");
        server.kill(SIGTERM);
        // The log is read after the process has ended, so nothing it wrote late is missed.
        EXPECT_EQ(server.wait(), 0);
        log = server.errorOutput();
    }
    // Shows that requests were logged at all; otherwise the searches below would pass on an empty
    // log.
    EXPECT_NE(log.find("/mscores/mscores_checkplayer.php"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nforged line"), std::string::npos) << log;
    const std::string secret = readAll(db.secretFile);
    // The parameter names are searched for as well: "pwd=" also matches inside oldpwd= and
    // newpwd=. If the secret file could not be read, its empty text would be found at position 0
    // and fail the check.
    for (const std::string& s :
         {pass, fresh, tempPassword, std::string("pass="), std::string("pwd="), secret})
        EXPECT_EQ(log.find(s), std::string::npos) << s;
    struct stat st {};
    ASSERT_EQ(stat(db.secretFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // The database holds an argon2id hash at no less than 19 MiB and 2 passes.
    auto database = openDatabase(db.address);
    auto conn = database->connect();
    auto rows = conn->run("SELECT pass_hash FROM accounts WHERE nick = ?", {std::string("Secretive")}).rows;
    ASSERT_EQ(rows.size(), 1u);
    // rfind from position 0 matches at the start or not at all, so this is a prefix test. The m
    // parameter is in KiB: 19 * 1024 = 19456.
    EXPECT_EQ(rows[0][0].rfind("$argon2id$v=19$m=19456,t=2,", 0), 0u) << rows[0][0];
    conn.reset();
    std::string files;
    // Searches the raw bytes of each file in the folder, so a password left in a journal beside
    // the database would be found too.
    for (auto& e : std::filesystem::directory_iterator(db.folder.path())) files += readAll(e.path());
    for (const std::string& s : {pass, fresh, tempPassword}) EXPECT_EQ(files.find(s), std::string::npos) << s;
}

// A self-signed certificate for 127.0.0.1.
void writeCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_NE(key, nullptr);
    X509* x = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago, so that a small clock difference does not make it "not yet valid",
    // until an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // A client that connects to an IP address looks for it among the alternative names of type IP.
    // X509_add_ext stores a copy, so the extension is freed here.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x, san, -1);
    X509_EXTENSION_free(san);
    // The test client loads this same certificate as its CA file, so it is marked as a CA.
    X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(x, bc, -1);
    X509_EXTENSION_free(bc);
    // Signing comes last because the signature covers all the fields set above. A failed ASSERT in
    // this helper ends the helper, not the test that called it.
    ASSERT_GT(X509_sign(x, key, EVP_sha256()), 0);
    FILE* f = fopen(certPath.c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
    f = fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
}

TEST(SecurityTest, ServesHttpsWithCertificate) {
    TestDatabase db(Backend::sqlite);
    ServerOptions o = testOptions(db);
    o.tlsCert = (db.folder.path() / "cert.pem").string();
    o.tlsKey = (db.folder.path() / "key.pem").string();
    writeCertificate(o.tlsCert, o.tlsKey);
    HttpServer server(o);
    ASSERT_GT(server.start(), 0) << server.error();
    httplib::SSLClient https("127.0.0.1", server.port());
    https.set_ca_cert_path(o.tlsCert.c_str());
    https.enable_server_certificate_verification(true);
    https.set_keep_alive(true);
    auto r = https.Get("/mscores/mscores_get_challenge.php");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->body, "Err1");
    // Kept alive: the next requests go on the same connection, a write among them.
    r = https.Get("/mscores/mscores_addtempplayer.php");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->body.rfind("Player", 0), 0u);
    // A refused value is answered with a status on the open connection; it does not show up as a
    // transport error.
    r = https.Get("/mscores/mscores_getHQinfo.php?lang=9");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 400);
    // Plain HTTP to the HTTPS port gets nothing.
    Client plain(server.port());
    EXPECT_NE(plain.get("mscores_get_challenge.php").body, "Err1");

    ServerOptions broken = o;
    // A key file that does not exist has to show as a negative result from start() and a text in
    // error(), since the certificate alone is not enough to serve HTTPS.
    broken.tlsKey = (db.folder.path() / "missing.pem").string();
    HttpServer bad(broken);
    EXPECT_LT(bad.start(), 0);
    EXPECT_FALSE(bad.error().empty());
}

TEST(SecurityTest, TemporaryPasswordSurvivesRestartWithTheSecret) {
    TestDatabase db(Backend::sqlite);
    ServerOptions o = testOptions(db);
    std::string nick, password;
    {
        // The first server is gone at the end of this block, so the second one, with the same
        // options, has just the database and the secret file to go by.
        HttpServer server(o);
        ASSERT_GT(server.start(), 0);
        Client c(server.port());
        nick = c.get("mscores_addtempplayer.php").body;
        nick = nick.substr(0, nick.find(','));
        password = c.get("mscores_getaccountdata.php", {{"nick", nick}}).body;
    }
    HttpServer server(o);
    ASSERT_GT(server.start(), 0);
    Client c(server.port());
    EXPECT_EQ(c.get("mscores_getaccountdata.php", {{"nick", nick}}).body, password);
}

}  // namespace
}  // namespace marble::server::test
