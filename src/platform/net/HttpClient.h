// HttpClient: asynchronous GET requests on libcurl's multi interface.
//
// pump() moves every transfer forward without blocking and marks finished
// requests done; the engine calls it once per frame (Http.h registers the
// client as a Subsystem), so a reply is handled on the main thread between
// frames. HTTPS always verifies the server's certificate; plain http:// is
// refused for every host but loopback (127.0.0.0/8, ::1, localhost), without
// any traffic. Only http and https are spoken, and redirects are not followed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

struct HttpSettings {
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
    std::string caInfo;                         // CA bundle file; empty: the system's
    size_t maxBodyBytes = 64u * 1024u * 1024u;  // a longer reply is a network error
};

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient();  // unfinished transfers end as network errors "cancelled"
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET now (in this frame), with the request headers given (a
    // header holding a line break is left out). A refused or malformed URL
    // gives a request that is already done with a network error.
    HttpRequest get(std::string_view url, const HttpHeaders& headers = {});

    // One non-blocking step of every transfer; finished requests become done.
    void pump();
    // Blocks up to `milliseconds` for socket activity (tests and tools only,
    // never in a frame).
    void wait(int milliseconds);

    size_t activeTransfers() const;
    const HttpSettings& settings() const;
    void setSettings(HttpSettings settings);  // applies to later requests

    // True when the last finished transfer of any client failed for lack of a
    // network (host not resolved, no connection, timed out); a reply clears it.
    static bool lastFailureWasNetwork();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Loopback hosts: 127.0.0.0/8, ::1 (with or without brackets), localhost.
bool isLoopbackHost(std::string_view host);
