// Http: the game's HTTP client, joined to the engine.
//
// The client is an engine Subsystem whose beginFrame() pumps every transfer,
// so replies are handled on the main thread, in the frame's task phase. Game
// code writes its requests as tasks owned by the screen that sends them:
//
//   Task TitleCamera::getHQMessage() {
//       auto r = Http::get(UrlBuilder(base, "mscores_gethqmessage.php").add("lang", code));
//       co_await r;
//       if (r.failed()) { Log::warning(r.error()); co_return; }
//       messageText->setText(r.text());
//   }
//   startTask(getHQMessage());
//
// A task dropped with its scene never runs the rest of its body; the transfer
// still completes (an upload still reaches the server) and is then released.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Subsystem.h"
#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"

class HttpSubsystem : public Subsystem {
public:
    explicit HttpSubsystem(HttpSettings settings = {}) : client_(std::move(settings)) {}
    void beginFrame() override { client_.pump(); }
    HttpClient& client() { return client_; }

private:
    HttpClient client_;
};

namespace Http {

// The engine's client; it joins the engine as a subsystem on first use.
HttpClient& client();
// Starts a GET in this frame; co_await the handle in a Task.
HttpRequest get(std::string_view url, const HttpHeaders& headers = {});
// Time-outs, test certificate: for the client now and any client made later.
void configure(HttpSettings settings);
const HttpSettings& settings();

// A request task: sends, waits for the transfer, then calls onDone on the main
// thread, unless the task's owner went away first.
Task request(std::string url, std::function<void(const HttpRequest&)> onDone);

}  // namespace Http
