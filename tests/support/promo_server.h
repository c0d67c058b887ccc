#pragma once
// A loopback promotion server for tests and benchmarks: descriptors and icons served from memory, a request
// counter per path, slow answers that tell how many were under way at once, and the ways a hostile or broken
// server behaves (a stall, a body that never ends, a redirect, any status). Link ${CPP_HTTPLIB_LIBRARY}. No other host is ever contacted.
//
//   PromoServer server;
//   server.serve("/promo.json", descriptorText);
//   server.serve("/icon0.png", promoIconPng(8, 8, 0), "image/png");
//   component.configFileUrl = server.url("/promo.json");
//   ... server.requests("/icon0.png") ...

#include "loopback_server.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A small RGB PNG whose pixels depend on `shade`, so two icons differ byte for byte.
inline std::string promoIconPng(int width, int height, int shade) {
    std::string pixels(static_cast<std::size_t>(width * height * 3), '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(shade) * 97) % 256);
    std::string out;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    stbi_write_png_to_func(append, &out, width, height, 3, pixels.data(), width * 3);
    return out;
}

class PromoServer {
public:
    PromoServer() = default;
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    std::string url(const std::string& path) const { return server_.url(path); }

    // `path` answers 200 with `body`.
    void serve(const std::string& path, std::string body, std::string contentType = "application/json") {
        set(path, Route{Kind::Body, 200, std::move(body), std::move(contentType)});
    }
    // `path` answers `status` with a short text.
    void status(const std::string& path, int code) { set(path, Route{Kind::Body, code, "no", "text/plain"}); }
    // `path` answers 200 with `body` after `delay`; mostSlowAtOnce() tells how many slow answers were ever
    // under way together.
    void slow(const std::string& path, std::string body, std::string contentType, std::chrono::milliseconds delay) {
        set(path, Route{Kind::Slow, 200, std::move(body), std::move(contentType), delay});
    }
    // `path` never answers while the server runs.
    void stall(const std::string& path) { set(path, Route{Kind::Stall}); }
    // `path` sends a body that never ends.
    void endless(const std::string& path) { set(path, Route{Kind::Endless}); }
    // `path` redirects to `location` (any scheme).
    void redirect(const std::string& path, std::string location) {
        set(path, Route{Kind::Redirect, 302, std::move(location)});
    }
    // Paths not set answer 404.
    void forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        routes_.erase(path);
    }

    // Requests that reached `path` (set or not).
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }
    int totalRequests() const { return total_; }
    int mostSlowAtOnce() const { return slowMost_; }
    void resetCounts() {
        std::lock_guard lock(mutex_);
        counts_.clear();
        total_ = 0;
        slowMost_ = 0;
    }

private:
    enum class Kind { Body, Slow, Stall, Endless, Redirect };
    struct Route {
        Kind kind = Kind::Body;
        int status = 200;
        std::string body;
        std::string contentType;
        std::chrono::milliseconds delay{0};
    };

    void set(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }

    void answer(const httplib::Request& req, httplib::Response& res) {
        Route route;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            ++counts_[req.path];
            ++total_;
            if (auto it = routes_.find(req.path); it != routes_.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not here", "text/plain");
            return;
        }
        switch (route.kind) {
        case Kind::Body:
            res.status = route.status;
            res.set_content(route.body, route.contentType);
            break;
        case Kind::Slow: {
            const int now = ++slowNow_;
            for (int most = slowMost_; now > most && !slowMost_.compare_exchange_weak(most, now);) {}
            const auto until = std::chrono::steady_clock::now() + route.delay;
            while (!server_.stopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --slowNow_;
            res.status = route.status;
            res.set_content(route.body, route.contentType);
            break;
        }
        case Kind::Stall:
            while (!server_.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        case Kind::Endless:
            res.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
                std::string piece(4096, ' ');
                piece[0] = '[';
                while (!server_.stopping())
                    if (!sink.write(piece.data(), piece.size())) return false;
                sink.done();
                return true;
            });
            break;
        case Kind::Redirect:
            res.set_redirect(route.body);
            break;
        }
    }

    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
    std::atomic<int> total_{0};
    std::atomic<int> slowNow_{0}, slowMost_{0};
    // Last, so it stops answering before what its answers read is gone.
    LoopbackHttpServer server_{[this](httplib::Server& s) {
        s.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    }};
};

} // namespace testing_support
