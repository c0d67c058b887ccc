#pragma once
// Http: GET requests made off the main thread and answered on it.
//
//   Routine fetch() { HttpResult r = co_await engine().service<Http>().get(url); if (r.ok) use(r.body); }
//   http.get(url, [](HttpResult r) { ... });
//
// Every transfer is bounded: http and https only (redirects included), connect and total time-outs, a
// low-speed abort, a redirect limit and a size cap checked while the body arrives. Results are handed over
// through engine.post, so they reach the game during a frame, on the main thread, and a routine that was
// stopped meanwhile is simply not resumed. After shutdown() nothing more is delivered.
#include "engine/engine.h"
#include "engine/routine.h"

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace engine {

struct HttpResult {
    bool ok = false;  // the transfer completed with a status of 200-299
    long status = 0;  // 0 when no response came
    std::string error; // why not ok
    std::string body;  // binary safe; the body of a response that arrived whole (any status), else empty
    std::string contentType;

    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
    }
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    // Abort when fewer than lowSpeedLimit bytes a second arrive over a whole lowSpeedTime window.
    std::size_t lowSpeedLimit = 100;
    std::chrono::milliseconds lowSpeedTime{10'000};
    int maxRedirects = 5;
    std::size_t maxBytes = 8u << 20;
};

// Names a callback request so that it can be cancelled.
struct HttpTicket {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class Http;

namespace detail {
struct HttpWait;
}

// `co_await http.get(url)` inside a Routine; gives an HttpResult. Stopping the routine while it waits
// cancels the transfer.
class [[nodiscard]] HttpRequest {
public:
    HttpRequest(Http& http, std::string url, HttpOptions options);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool await_ready();
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    HttpResult await_resume();

private:
    Http& http_;
    std::string url_;
    HttpOptions options_;
    std::optional<HttpResult> early_; // refused before any transfer (offline, bad URL)
    std::shared_ptr<detail::HttpWait> wait_;
};

class Http final : public System {
public:
    // Too many requests at once fail at once rather than queue without end.
    static constexpr std::size_t kMaxRequests = 64;

    explicit Http(Engine& engine);
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // An awaitable GET with the default options, or with `options`.
    HttpRequest get(std::string url) { return HttpRequest(*this, std::move(url), defaults_); }
    HttpRequest get(std::string url, HttpOptions options) { return HttpRequest(*this, std::move(url), options); }
    // A GET whose result is passed to `done` on the main thread during a later frame (never inside get()).
    HttpTicket get(std::string url, std::function<void(HttpResult)> done);
    HttpTicket get(std::string url, HttpOptions options, std::function<void(HttpResult)> done);
    // `done` of that request will not be called; the transfer is aborted. Unknown or finished tickets are fine.
    void cancel(HttpTicket ticket);

    const HttpOptions& defaults() const { return defaults_; }
    void setDefaults(HttpOptions options) { defaults_ = options; }
    // Offline, every request fails at once without touching the network. Starts as config().offline.
    bool offline() const { return offline_; }
    void setOffline(bool offline) { offline_ = offline; }
    // Loopback only, a request for any other host fails at once, and a connection (after a redirect too) to an
    // address off this machine is refused: for runs that must never reach the internet but may talk to a local
    // server. Starts as config().loopbackOnly.
    bool loopbackOnly() const { return loopbackOnly_; }
    void setLoopbackOnly(bool on) { loopbackOnly_ = on; }
    // Requests whose result has not been delivered (or dropped) yet.
    std::size_t inFlight() const;

    // Lockstep, for runs that must repeat exactly (recording, replay, autoplay): every result is handed over
    // at the end of the frame of its request, the main thread waiting there for the transfer (bounded by its
    // time-outs), and reaches the game during the next frame, in the order of the requests.
    void setLockstep(bool on);
    bool lockstep() const;
    // Hears each handed-over result of a request that reached the network (not of one refused before it
    // left: offline, a bad URL), on the main thread at its frame end.
    using Observer = std::function<void(const std::string& url, const HttpResult& result)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // Answers in place of the network (a replay): requests never leave, and at the frame end where lockstep
    // would hand a result over, answer(url) gives it. Implies lockstep while set.
    using Answerer = std::function<HttpResult(const std::string& url)>;
    void setAnswerer(Answerer answerer);

    void frameEnd() override;

    // Aborts every transfer and joins the worker; nothing is delivered afterwards.
    void shutdown() override;

private:
    friend class HttpRequest;
    struct Impl;

    // The failure that stops `url` before it leaves, if any.
    std::optional<HttpResult> refuse(const std::string& url) const;
    HttpTicket submit(std::string url, HttpOptions options, std::function<void(HttpResult)> done);

    Engine& engine_;
    HttpOptions defaults_;
    bool offline_;
    bool loopbackOnly_;
    Observer observer_;
    Answerer answerer_;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
