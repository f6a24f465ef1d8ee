#include "server/HttpServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace marble::server {
namespace {

constexpr size_t kMaxTarget = 4096;  // bytes of path and query
const std::string kPrefix = "/mscores/";

}  // namespace

HttpServer::HttpServer(const ServerOptions& options) : options_(options) {}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind() {
    try {
        store_ = std::make_unique<GameStore>(options_.store);
    } catch (const std::exception& e) {
        error_ = e.what();
        return -1;
    }
    endpoints_ = std::make_unique<Endpoints>(*store_, options_.limits);
    if (!options_.tlsCert.empty() || !options_.tlsKey.empty()) {
        auto ssl = std::make_unique<httplib::SSLServer>(options_.tlsCert.c_str(), options_.tlsKey.c_str());
        if (!ssl->is_valid()) {
            error_ = "cannot load the TLS certificate or key";
            return -1;
        }
        http_ = std::move(ssl);
    } else {
        http_ = std::make_unique<httplib::Server>();
    }
    auto& http = *http_;
    size_t threads = static_cast<size_t>(options_.threads < 1 ? 1 : options_.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_keep_alive_max_count(1000);
    http.set_keep_alive_timeout(2);
    http.set_payload_max_length(1024);
    http.set_tcp_nodelay(true);

    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > kMaxTarget) {
            res.status = 414;
            res.set_content("request too long", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get(R"(/mscores/([A-Za-z0-9_]+\.php))", [this](const httplib::Request& req, httplib::Response& res) {
        Request request{req.matches[1],
                        {req.params.begin(), req.params.end()},
                        req.remote_addr,
                        [&req](std::string_view name) { return req.get_header_value(std::string(name)); }};
        auto answer = endpoints_->handle(request);
        for (auto& [name, value] : answer.headers) res.set_header(name, value);
        res.status = answer.reply.status;
        res.set_content(answer.reply.body, "text/plain; charset=utf-8");
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(res.status == 404 ? "unknown endpoint" : "bad request", "text/plain");
    });
    http.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "marble-server: %s failed: %s\n", req.path.c_str(), what.c_str());
            res.status = 500;
            res.set_content("ERROR", "text/plain");
        });
    if (options_.accessLog) {
        // Path only: the query may carry passwords.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::time_t t = std::time(nullptr);
            std::tm tm{};
            gmtime_r(&t, &tm);
            char when[32];
            std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
            // No control characters: a path cannot forge log lines.
            std::string path = req.path.substr(0, 200), method = req.method.substr(0, 16);
            for (std::string* s : {&path, &method})
                for (char& ch : *s)
                    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
            std::fprintf(stderr, "%s %s %s %s %d\n", when, req.remote_addr.c_str(), method.c_str(), path.c_str(),
                         res.status);
        });
    }
    if (options_.port == 0) {
        port_ = http.bind_to_any_port(options_.host);
    } else if (http.bind_to_port(options_.host, options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        port_ = -1;
    }
    return port_;
}

int HttpServer::start() {
    if (bind() < 0) return -1;
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

int HttpServer::serve() {
    if (!http_ || port_ < 0) return 1;
    return http_->listen_after_bind() ? 0 : 1;
}

void HttpServer::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace marble::server
