// HttpRequest: the handle of one GET transfer, shared by the caller and the
// HTTP client. It is a cheap copyable value; the transfer keeps its own share,
// so a handle dropped early (a task abandoned with its scene) is harmless: the
// transfer still completes and nobody reads it.
//
// Inside a Task it is awaitable:
//   auto r = Http::get(url);
//   co_await r;                // resumes on the main thread once r.done()
//   if (r.failed()) Log::warning(r.error()); else use(r.text());
#pragma once

#include <coroutine>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Task.h"

class HttpClient;

// Header lines as (name, value) pairs.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpRequest {
public:
    HttpRequest() = default;  // an empty handle: done, network error "no request"

    bool valid() const { return bool(state_); }
    bool done() const { return !state_ || state_->done; }
    // A transfer that failed below HTTP: refused, unresolved, timed out, TLS,
    // or refused by the client itself (plain http to a remote host).
    bool isNetworkError() const { return !state_ || state_->networkError; }
    // The server answered with a status of 400 or more.
    bool isHttpError() const { return state_ && state_->httpError; }
    bool failed() const { return isNetworkError() || isHttpError(); }
    long responseCode() const { return state_ ? state_->responseCode : 0; }
    // The transfer's error text ("" on success). Never contains the URL's query.
    const std::string& error() const;
    // The reply body as text (also the body of an HTTP error reply).
    const std::string& text() const;
    // A reply header's value ("" when absent); names compare case-insensitively.
    std::string header(std::string_view name) const;

    // Awaitable in a Task: suspends until the transfer has ended.
    bool await_ready() const noexcept { return done(); }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const {
        auto s = state_;
        h.promise().ready = [s] { return !s || s->done; };
    }
    HttpRequest await_resume() const noexcept { return *this; }

private:
    friend class HttpClient;

    // Header lines as (name, value) pairs.
    using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
    struct State {
        bool done = false;
        bool networkError = false;
        bool httpError = false;
        long responseCode = 0;
        std::string error;
        std::string body;
        HttpHeaders headers;  // of the final reply
    };
    explicit HttpRequest(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};
