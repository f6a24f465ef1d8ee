/*
 * Runs GET requests through a libcurl multi handle without blocking the caller. get() checks the
 * URL, sets up a Transfer and returns a handle that shares its State; libcurl fills that State
 * through onBody and onHeader while get() or pump() drives the multi handle. pump() then collects
 * finished transfers: finish() records the outcome, release() frees the libcurl objects, and the
 * Transfer is erased. No lock guards a client or its State, so requests, pumping and reading
 * belong on one thread.
 */
#include "platform/net/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"

namespace {

// Shared by every client and overwritten by each transfer that finish() closes; requests that
// get() refuses leave it alone.
std::atomic<bool> gLastFailureWasNetwork{false};

// Several clients may be built, but libcurl's global set-up should run once, before the first
// handle is made.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Without a background resolver a name look-up would hold the frame.
        if (!(curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS))
            Log::warning("HTTP: libcurl resolves names in the foreground; frames may stall on look-ups");
    });
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// A TLS error or an overlong reply gives false, so finish() clears the flag for them too, although
// the request itself still counts as a network error.
bool isNetworkFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    // inet_pton takes no brackets, so [::1] is cut to ::1 before the tests below.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // "localhost."
    if (iequals(host, "localhost")) return true;
    std::string h(host);
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

struct HttpClient::Impl {
    struct Transfer {
        CURL* easy = nullptr;
        CURLU* url = nullptr;
        std::shared_ptr<HttpRequest::State> state;
        size_t maxBody = 0;
        bool tooLarge = false;
        curl_slist* requestHeaders = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    HttpSettings settings;
    // Held by pointer because libcurl keeps each Transfer's address for its callbacks; growing or
    // compacting the vector must not move the objects.
    std::vector<std::unique_ptr<Transfer>> transfers;

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Checked before appending, so the body stays within maxBody: with a limit of 10 and 8
        // bytes stored, a piece of 2 fits but a piece of 3 ends the transfer.
        if (t->state->body.size() + n > t->maxBody) {
            t->tooLarge = true;
            return 0;  // aborts the transfer with CURLE_WRITE_ERROR
        }
        t->state->body.append(data, n);
        return n;
    }

    // One header line of the reply; a new status line starts a new reply
    // (an interim 100 answer), whose headers replace the earlier ones.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        auto& headers = t->state->headers;
        if (line.substr(0, 5) == "HTTP/") {
            headers.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos && headers.size() < 100) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            // Values are cut to 8192 bytes, and lines past the first 100 are dropped; a repeated
            // name gets an entry for each line.
            headers.emplace_back(std::string(line.substr(0, colon)), std::string(value.substr(0, 8192)));
        }
        // Skipped lines also report their full length, since any other count makes libcurl abort
        // the transfer.
        return n;
    }

    // The easy handle goes first because it still refers to the URL handle and the header list.
    // Nulling the pointers makes a second call harmless and lets pump() tell finished transfers by
    // a null easy.
    static void release(Transfer& t) {
        if (t.easy) curl_easy_cleanup(t.easy);
        if (t.url) curl_url_cleanup(t.url);
        if (t.requestHeaders) curl_slist_free_all(t.requestHeaders);
        t.easy = nullptr;
        t.url = nullptr;
        t.requestHeaders = nullptr;
    }

    // Must run before release(), as the status is read from the easy handle. A status of 404 with
    // CURLE_OK sets httpError and keeps the body, yet clears the network flag, because a server
    // did answer.
    void finish(Transfer& t, CURLcode code) {
        auto& s = *t.state;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        s.responseCode = status;
        if (code != CURLE_OK) {
            s.networkError = true;
            // The abort in onBody arrives here as a plain write error, so the real cause is named
            // instead.
            if (t.tooLarge)
                s.error = "reply longer than " + std::to_string(t.maxBody) + " bytes";
            else
                s.error =
                    t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
            gLastFailureWasNetwork = isNetworkFailure(code);
        } else {
            gLastFailureWasNetwork = false;
            if (status >= 400) {
                s.httpError = true;
                s.error = "HTTP error " + std::to_string(status);
            }
        }
        s.done = true;
    }
};

const std::string& HttpRequest::error() const {
    static const std::string kNoRequest = "no request";
    return state_ ? state_->error : kNoRequest;
}

const std::string& HttpRequest::text() const {
    static const std::string kEmpty;
    return state_ ? state_->body : kEmpty;
}

std::string HttpRequest::header(std::string_view name) const {
    if (!state_) return "";
    auto lower = [](unsigned char c) { return std::tolower(c); };
    for (const auto& [n, v] : state_->headers)
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                  [&](char a, char b) { return lower(a) == lower(b); }))
            return v;
    return "";
}

HttpClient::HttpClient(HttpSettings settings) : impl_(std::make_unique<Impl>()) {
    initCurlOnce();
    impl_->settings = std::move(settings);
    impl_->multi = curl_multi_init();
    // The object stays usable without a multi handle: get() returns failed requests, and pump()
    // and wait() return at once.
    if (!impl_->multi) Log::error("HTTP: the transfer engine could not start");
}

// Each easy handle leaves the multi handle before it is freed, and the multi handle goes last.
// Callers' handles may outlive the client, so unfinished ones are marked done; otherwise a task
// waiting on one would not resume.
HttpClient::~HttpClient() {
    for (auto& t : impl_->transfers) {
        if (impl_->multi && t->easy) curl_multi_remove_handle(impl_->multi, t->easy);
        Impl::release(*t);
        if (!t->state->done) {
            t->state->networkError = true;
            t->state->error = "cancelled";
            t->state->done = true;
        }
    }
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpRequest HttpClient::get(std::string_view urlText, const HttpHeaders& headers) {
    // The request is born finished, so awaiting it does not suspend, and it takes no place in
    // transfers.
    auto fail = [](std::string error) {
        auto s = std::make_shared<HttpRequest::State>();
        s->done = true;
        s->networkError = true;
        s->error = std::move(error);
        return HttpRequest(std::move(s));
    };
    if (!impl_->multi) return fail("HTTP client unavailable");

    auto t = std::make_unique<Impl::Transfer>();
    t->url = curl_url();
    std::string text(urlText);
    if (!t->url || curl_url_set(t->url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        Impl::release(*t);
        return fail("malformed URL");
    }
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(t->url, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(t->url, CURLUPART_HOST, &host, 0);
    std::string schemeText = scheme ? scheme : "";
    std::string hostText = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    std::transform(schemeText.begin(), schemeText.end(), schemeText.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });

    bool loopback = isLoopbackHost(hostText);
    if (schemeText != "https" && schemeText != "http") {
        Impl::release(*t);
        return fail("only http and https addresses are allowed");
    }
    if (schemeText == "http" && !loopback) {
        Impl::release(*t);
        return fail("plain http refused for " + hostText + ": the server must use https");
    }

    t->easy = curl_easy_init();
    if (!t->easy) {
        Impl::release(*t);
        return fail("HTTP client unavailable");
    }
    const HttpSettings& cfg = impl_->settings;
    t->state = std::make_shared<HttpRequest::State>();
    t->maxBody = cfg.maxBodyBytes;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_CURLU, t->url);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect's target would not pass through the scheme and host checks above. A 302 therefore
    // comes back as the reply itself, with neither failure flag set.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, cfg.connectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, cfg.totalTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!cfg.caInfo.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, cfg.caInfo.c_str());
    if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");  // the local server is never behind a proxy
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    for (const auto& [name, value] : headers) {
        // A line break would start a header of its own.
        if (name.empty() || (name + value).find_first_of("\r\n") != std::string::npos ||
            name.find(':') != std::string::npos)
            continue;
        // curl_slist_append copies the text, so the temporary may go, but the list itself must
        // last as long as the transfer.
        t->requestHeaders = curl_slist_append(t->requestHeaders, (name + ": " + value).c_str());
    }
    if (t->requestHeaders) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->requestHeaders);

    if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
        Impl::release(*t);
        return fail("HTTP client could not start the transfer");
    }
    // Taken before the move below, which leaves t null.
    HttpRequest handle(t->state);
    impl_->transfers.push_back(std::move(t));
    // Start connecting in this frame; the reply is read by later pumps.
    int running = 0;
    // A transfer that ends within this call is still reported by a later pump(), so its handle
    // isn't done yet on return.
    curl_multi_perform(impl_->multi, &running);
    return handle;
}

void HttpClient::pump() {
    if (!impl_->multi || impl_->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Copied out now because removing the handle below makes msg invalid.
        CURL* e = msg->easy_handle;
        CURLcode code = msg->data.result;
        Impl::Transfer* t = nullptr;
        curl_easy_getinfo(e, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        impl_->finish(*t, code);
        curl_multi_remove_handle(impl_->multi, e);
        Impl::release(*t);
    }
    auto& v = impl_->transfers;
    v.erase(std::remove_if(v.begin(), v.end(), [](const auto& t) { return t->easy == nullptr; }), v.end());
}

void HttpClient::wait(int milliseconds) {
    if (!impl_->multi) return;
    int fds = 0;
    // Only waits: the replies are read when pump() is called next, and without any transfer it can
    // still sleep for the whole time.
    curl_multi_poll(impl_->multi, nullptr, 0, milliseconds, &fds);
}

size_t HttpClient::activeTransfers() const { return impl_->transfers.size(); }

const HttpSettings& HttpClient::settings() const { return impl_->settings; }

void HttpClient::setSettings(HttpSettings settings) { impl_->settings = std::move(settings); }

bool HttpClient::lastFailureWasNetwork() { return gLastFailureWasNetwork; }
