#pragma once
// An HTTP server on a loopback port of its own, listening on its own thread from construction to
// destruction: what the tests' and benchmarks' servers are made on. Link ${CPP_HTTPLIB_LIBRARY}. No other host
// is ever contacted.
//
//   LoopbackHttpServer server([](httplib::Server& s) { s.Get("/hello", ...); });
//   http.get(server.url("/hello"), ...);

// Debian's cpp-httplib is a compiled library built with these options; its header must see the same ones.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackHttpServer {
public:
    // `routes` sets the handlers up; the server listens once it returns.
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes) {
        svr_.set_keep_alive_max_count(1); // no idle connection holds a server thread between requests
        routes(svr_);
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
        // stop() before the loop is running would be lost and leave the thread listening.
        while (!svr_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        stopping_ = true;
        svr_.stop();
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // True once the server is being torn down: a handler that waits or streams must give up then.
    bool stopping() const { return stopping_; }

private:
    httplib::Server svr_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

// Pseudo-random bytes: incompressible, so no transfer encoding hides their size.
inline std::string noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

} // namespace testing_support
