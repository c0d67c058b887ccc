// HTTP against a loopback server of the test's own; no other host is ever contacted.
#include "engine/http.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#if defined(POUNCE_TEST_HTTPLIB)

#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The server library is not built for ThreadSanitizer, so the sanitizer cannot see its own locking.
extern "C" const char* __tsan_default_suppressions() {
    // The sanitizer's runtime looks this function up by its plain C name at start. The first rule
    // ignores intercepted calls made from the library, and the second drops race reports with one
    // of its frames in the stack. Each rule needs its own line, hence the line break at the end of
    // both pieces.
    return "called_from_lib:libcpp-httplib.so\n"
           "race:libcpp-httplib.so\n";
}

using namespace engine;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

namespace {

using testing_support::noise;

// Gives the tests routes that are slow, endless, oversized or redirecting, so that each client
// limit has something to run into. The handlers run on the server's threads while the test thread
// drives the engine, so what both sides touch has to be safe to share.
class LoopbackServer {
public:
    std::string url(const std::string& path) const { return server_.url(path); }
    // Counted by the server's logger, once per response and thus once per hop: a redirect that is
    // followed adds one for itself and one for its target. Tests use it to show that a request did
    // or did not reach the server. It is atomic because server threads write it and the test
    // thread reads it.
    std::atomic<int> served{0};

private:
    // Sleeps in slices of 5 ms and looks at stopping() between them. One long sleep would hold up
    // the server's shutdown for as long as the slowest handler still had to wait, up to 3 s in
    // these tests.
    void pause(std::chrono::milliseconds d) {
        const auto until = Wall::now() + d;
        while (!server_.stopping() && Wall::now() < until) std::this_thread::sleep_for(5ms);
    }

    void routes(httplib::Server& svr) {
        svr.set_logger([this](const httplib::Request&, const httplib::Response&) { ++served; });
        svr.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello pounce", "text/plain");
        });
        svr.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        svr.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            std::string all;
            // Four rounds of the 256 byte values, so zero bytes and bytes above 127 are among
            // them. A client that treated the body as a C string would cut it at the very first
            // byte.
            for (int i = 0; i < 1024; ++i) all.push_back(static_cast<char>(i % 256));
            res.set_content(all, "application/octet-stream");
        });
        svr.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            const int ms = req.has_param("ms") ? std::stoi(req.get_param_value("ms")) : 2000;
            pause(std::chrono::milliseconds(ms));
            res.set_content("late", "text/plain");
        });
        // 20 bytes a second for up to three seconds.
        svr.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 60 && !server_.stopping(); ++i) {
                    // A failed write means that the client has gone, and returning false ends the
                    // transfer. Without it the handler would go on dripping to a closed connection
                    // until its 60 rounds were over.
                    if (!sink.write("x", 1)) return false;
                    pause(50ms);
                }
                sink.done();
                return true;
            });
        });
        svr.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(noise(100'000), "application/octet-stream");
        });
        // The same size without a Content-Length: only counting while receiving can stop it.
        svr.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
                const std::string piece = noise(4096);
                // 25 pieces of 4096 bytes make 102400 bytes, while the test's cap is 1000, so the
                // first piece alone is already over it.
                for (int i = 0; i < 25; ++i)
                    if (!sink.write(piece.data(), piece.size())) return false;
                sink.done();
                return true;
            });
        });
        svr.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
        svr.Get("/b", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/a"); });
        svr.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // TEST-NET-1: an address off this machine that nothing answers.
        svr.Get("/to-far", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://192.0.2.1/x");
        });
        svr.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            // The client accepts the first URL and meets the other scheme in the answer, so this
            // route shows that the scheme is checked on a redirect as well as at the start.
            res.set_redirect("file:///etc/passwd");
        });
    }

    // Declared after the counter on purpose: members are destroyed in reverse order, so the server
    // goes first and no handler can count into a member that is already gone. Its route setup
    // captures this, which ties the server to this object's address.
    testing_support::LoopbackHttpServer server_{[this](httplib::Server& svr) { routes(svr); }};
};

// A loopback port held bound but never listening, so connecting is refused and no server of a
// test running alongside can take the port while this one uses it.
class ClosedPort {
public:
    // The port in the zeroed address is 0, which asks the system to pick a free one; getsockname
    // then reads back which it was. Since listen() is not called, a connection attempt is refused
    // at once and does not have to time out.
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closing the socket gives the port back, so the object has to live as long as requests to its
    // URL may still go out.
    ~ClosedPort() { ::close(fd_); }
    // A copy would own the same descriptor, and the second destructor would close it again,
    // perhaps after the number had been given to another file.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_;
    int port_ = 0;
};

class Fetcher : public Component {
public:
    std::optional<HttpResult> result;
    std::thread::id resumedOn;
    bool resumed = false;

    // The URL is taken by value because a coroutine keeps its parameters in its own frame. The
    // tests pass temporaries, and a reference to one would dangle once the routine has suspended.
    // Nothing suspends after the await, so whoever sees resumed set between two frames finds the
    // result filled in too.
    Routine fetch(std::string url, HttpOptions options) {
        HttpResult r = co_await engine().service<Http>().get(std::move(url), options);
        resumed = true;
        resumedOn = std::this_thread::get_id();
        result = std::move(r);
    }
};

class HttpTest : public testing_support::EngineTest {
protected:
    Http& http() { return engine().service<Http>(); }

    // Runs frames (in real time: the transfers are real) until `done` holds or `limit` passes.
    template <class Pred>
    bool runUntil(Pred done, std::chrono::milliseconds limit = 5000ms) {
        return runRealTimeUntil(done, limit);
    }
    void runFor(std::chrono::milliseconds d) {
        // The condition never holds, so this runs frames for the whole time, and the false that
        // comes back is expected. It is used to show that something does not happen.
        runUntil([] { return false; }, d);
    }

    // Makes a blocking call out of the callback form by running frames until the result is there;
    // without frames the callback would not be delivered. If the time runs out, the failure is
    // recorded and a default result comes back, so the test goes on to its own checks instead of
    // reading an empty optional.
    HttpResult fetch(const std::string& url, HttpOptions options = {}) {
        std::optional<HttpResult> got;
        http().get(url, options, [&](HttpResult r) { got = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return got.has_value(); })) << "no result for " << url;
        return got.value_or(HttpResult{});
    }

    Fetcher& fetcher() {
        // Created on first use in whatever engine is current, then kept as a plain pointer. A test
        // that replaces the engine must do so before its first call, as the offline test does, or
        // the pointer would refer to an object of the old engine.
        if (!fetcher_) fetcher_ = &engine().createObject("fetcher").addComponent<Fetcher>();
        return *fetcher_;
    }

    LoopbackServer server_;
    Fetcher* fetcher_ = nullptr;
};

TEST_F(HttpTest, RoutineAwaitsTheResultOnTheMainThread) {
    // startRoutine runs the routine up to its first wait before it returns, so the request is
    // already under way when the next line looks at the flag.
    fetcher().startRoutine(fetcher().fetch(server_.url("/hello"), {}));
    EXPECT_FALSE(fetcher().resumed) << "the transfer runs elsewhere; the routine waits";
    ASSERT_TRUE(runUntil([&] { return fetcher().resumed; }));
    EXPECT_EQ(fetcher().resumedOn, std::this_thread::get_id());
    const HttpResult& r = *fetcher().result;
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello pounce");
    EXPECT_EQ(r.contentType.rfind("text/plain", 0), 0u) << r.contentType;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(http().inFlight(), 0u);
}

TEST_F(HttpTest, StatusesRedirectsAndBinaryBodies) {
    // An error status still keeps the body the server sent, unlike a transfer that a limit cuts
    // short, which must come back empty.
    const HttpResult missing = fetch(server_.url("/missing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.error.find("404"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.body, "no such thing");

    const HttpResult hop = fetch(server_.url("/hop"));
    EXPECT_TRUE(hop.ok) << hop.error;
    EXPECT_EQ(hop.body, "hello pounce");

    const HttpResult bin = fetch(server_.url("/bytes"));
    ASSERT_TRUE(bin.ok) << bin.error;
    EXPECT_EQ(bin.contentType, "application/octet-stream");
    ASSERT_EQ(bin.bytes().size(), 1024u);
    for (std::size_t i = 0; i < bin.bytes().size(); ++i) ASSERT_EQ(bin.bytes()[i], i % 256) << "byte " << i;
}

TEST_F(HttpTest, EveryLimitEndsATransferWithAClearError) {
    // Each limit is set far from what its route does. The total of 300 ms meets a response due
    // after 3000 ms, the floor of 100 bytes a second over 200 ms meets a drip of 20, and the cap
    // of 1000 bytes meets 100000. The bound of 1500 ms in the loop lies well under the 3 s that
    // the slow routes take by themselves.
    HttpOptions quick;
    quick.totalTimeout = 300ms;
    HttpOptions slowWindow;
    slowWindow.lowSpeedLimit = 100;
    slowWindow.lowSpeedTime = 200ms;
    HttpOptions smallCap;
    smallCap.maxBytes = 1000;
    const ClosedPort closedPort;
    const std::string closed = closedPort.url();

    struct Case {
        const char* name;
        std::string url;
        HttpOptions options;
        const char* error;
    };
    const Case cases[] = {
        {"connection refused", closed, {}, "connect"},
        {"slow response", server_.url("/slow?ms=3000"), quick, "timed out"},
        {"slow drip", server_.url("/drip"), slowWindow, "too slow"},
        {"announced too large", server_.url("/big"), smallCap, "response too large"},
        {"streamed too large", server_.url("/big-chunked"), smallCap, "response too large"},
        {"redirect loop", server_.url("/a"), {}, "too many redirects"},
        {"redirect to a file", server_.url("/to-file"), {}, "only http and https"},
        {"ftp", "ftp://127.0.0.1/pub/x", {}, "refused URL scheme 'ftp'"},
        {"file", "file:///etc/passwd", {}, "refused URL scheme 'file'"},
        {"not a URL", "::not a url", {}, "not a valid URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Wall::now();
        const HttpResult r = fetch(c.url, c.options);
        const auto took = Wall::now() - start;
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(r.body.empty()) << "no partial body passes for a result";
        EXPECT_LT(took, 1500ms) << "the limit, not the server, ended it";
    }
    // In the expected text "failed" follows the host directly, so a port or a path in the log line
    // would break the match.
    EXPECT_TRUE(engine().log().contains("HTTP GET http://127.0.0.1 failed: timed out", LogLevel::Info))
        << "failures are logged by host only";
}

TEST_F(HttpTest, TransfersRunSideBySide) {
    std::optional<HttpResult> slow;
    http().get(server_.url("/slow?ms=1000"), [&](HttpResult r) { slow = std::move(r); });
    // Few enough that the test server's listen backlog (5) never drops a connection attempt.
    int fast = 0;
    for (int i = 0; i < 3; ++i)
        http().get(server_.url("/hello"), [&](HttpResult r) { fast += r.ok ? 1 : 0; });
    // The slow answer takes 1000 ms, so three quick ones within 700 ms cannot have waited for it.
    // The check after this one confirms that it was still open at that moment.
    EXPECT_TRUE(runUntil([&] { return fast == 3; }, 700ms)) << "quick requests do not queue behind a slow one";
    EXPECT_FALSE(slow);
    ASSERT_TRUE(runUntil([&] { return slow.has_value(); }));
    EXPECT_TRUE(slow->ok) << slow->error;

    // More than run at once: the rest wait their turn and none is lost.
    std::vector<std::string> bodies;
    for (int i = 0; i < 12; ++i)
        http().get(server_.url("/hello"), [&](HttpResult r) { bodies.push_back(r.ok ? r.body : r.error); });
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 12; }));
    EXPECT_EQ(bodies, std::vector<std::string>(12, "hello pounce"));
}

TEST_F(HttpTest, CallbacksArriveOnALaterFrameAndCanBeCancelled) {
    bool called = false;
    auto ticket = http().get(server_.url("/slow?ms=300"), [&](HttpResult) { called = true; });
    EXPECT_EQ(http().inFlight(), 1u);
    http().cancel(ticket);
    EXPECT_EQ(http().inFlight(), 0u);
    // Longer than the 300 ms the server needs, so a callback that had survived the cancel would
    // have come by now.
    runFor(450ms);
    EXPECT_FALSE(called);

    bool refused = false;
    http().get("gopher://127.0.0.1/", [&](HttpResult r) { refused = !r.ok; });
    EXPECT_FALSE(refused) << "never called inside get(), even for a request refused at once";
    engine().frame(1.0 / 60);
    EXPECT_TRUE(refused);
    http().cancel(ticket); // a finished ticket is harmless

    // Requests waiting for delivery are capped; the next one fails at once instead of queueing.
    const ClosedPort closedPort;
    const std::string closed = closedPort.url();
    int answered = 0;
    // No frame runs between these calls, so nothing is delivered and the count climbs to the
    // limit. Requests whose connection has already been refused still hold their place until their
    // callback has run, which is why one more is too many.
    for (std::size_t i = 0; i < Http::kMaxRequests; ++i) http().get(closed, [&](HttpResult) { ++answered; });
    std::optional<HttpResult> extra;
    http().get(closed, [&](HttpResult r) { extra = std::move(r); });
    ASSERT_TRUE(runUntil([&] { return answered == static_cast<int>(Http::kMaxRequests) && extra; }));
    EXPECT_NE(extra->error.find("too many HTTP requests"), std::string::npos) << extra->error;
    EXPECT_EQ(http().inFlight(), 0u);
}

TEST_F(HttpTest, InLockstepResultsArriveTheFrameAfterTheirRequestInOrderAndAReplayAnswersInstead) {
    http().setLockstep(true);
    std::vector<std::string> order;
    std::vector<std::string> heard;
    http().setObserver([&](const std::string& url, const HttpResult& r) { heard.push_back(url + " " + r.body); });
    // The slow request is made first and finishes last, so delivery in order of completion would
    // put the hello answer ahead. The check further down wants the order of the requests, with the
    // refused one in its place and the cancelled one absent.
    http().get(server_.url("/slow?ms=300"), [&](HttpResult r) { order.push_back("slow " + r.body); });
    http().get(server_.url("/hello"), [&](HttpResult r) { order.push_back("hello " + r.body); });
    http().get("gopher://127.0.0.1/", [&](HttpResult r) { order.push_back(r.ok ? "gopher ok" : "gopher refused"); });
    const auto cancelled = http().get(server_.url("/hello?cancelled"), [&](HttpResult) { order.push_back("cancelled"); });
    http().cancel(cancelled);
    const auto start = Wall::now();
    engine().frame(1.0 / 60); // its end waits for the transfers
    // The bound is below the server's 300 ms because the clock starts after the requests were
    // made, and part of the wait may already be over.
    EXPECT_GE(Wall::now() - start, 250ms);
    EXPECT_TRUE(order.empty()) << "handed over at the frame end, delivered in the next frame";
    engine().frame(1.0 / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"slow late", "hello hello pounce", "gopher refused"}));
    EXPECT_EQ(heard, (std::vector<std::string>{server_.url("/slow?ms=300") + " late",
                                               server_.url("/hello") + " hello pounce"}))
        << "the observer hears what reached the network, not a refusal or a cancelled request";

    // A replay answers in place of the network, at the same frames.
    const int served = server_.served.load();
    std::vector<std::string> asked;
    http().setAnswerer([&](const std::string& url) {
        asked.push_back(url);
        HttpResult r;
        r.ok = true;
        r.status = 200;
        r.body = "recorded";
        return r;
    });
    std::optional<HttpResult> got;
    http().get(server_.url("/hello"), [&](HttpResult r) { got = std::move(r); });
    engine().frame(1.0 / 60);
    EXPECT_FALSE(got);
    engine().frame(1.0 / 60);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "recorded");
    EXPECT_EQ(asked, std::vector<std::string>{server_.url("/hello")});
    EXPECT_EQ(server_.served.load(), served) << "nothing left for the network";
}

TEST_F(HttpTest, OfflineFailsAtOnceWithoutTouchingTheNetwork) {
    auto c = config();
    c.offline = true;
    // The old engine is gone before the new one is built. The fetcher has not been used yet, so it
    // is created in the offline engine.
    engine_.reset();
    engine_ = std::make_unique<Engine>(c);

    fetcher().startRoutine(fetcher().fetch(server_.url("/hello"), {}));
    // No frame has run yet: a routine gets this failure inside startRoutine, while the callback
    // form below still has to wait for the next frame.
    ASSERT_TRUE(fetcher().resumed) << "no wait for a request that cannot go out";
    EXPECT_FALSE(fetcher().result->ok);
    EXPECT_NE(fetcher().result->error.find("offline"), std::string::npos) << fetcher().result->error;

    std::optional<HttpResult> got;
    http().get(server_.url("/hello"), [&](HttpResult r) { got = std::move(r); });
    engine().frame(1.0 / 60);
    ASSERT_TRUE(got);
    EXPECT_NE(got->error.find("offline"), std::string::npos);

    http().setOffline(false);
    EXPECT_TRUE(fetch(server_.url("/hello")).ok);
    EXPECT_EQ(server_.served, 1) << "only the request made online reached the server";
}

// Tests run loopback-only (the fixture's config): a local server answers, nothing else is even tried.
TEST_F(HttpTest, LoopbackOnlyReachesThisMachineAloneRedirectsIncluded) {
    ASSERT_TRUE(http().loopbackOnly());
    EXPECT_TRUE(fetch(server_.url("/hello")).ok);
    // Cuts the scheme and the host off the base URL and leaves the colon with the port, so the
    // same server can be asked for under the name localhost.
    const std::string port = server_.url("").substr(std::string("http://127.0.0.1").size());
    EXPECT_TRUE(fetch("http://localhost" + port + "/hello").ok);
    // The last of these begins with the loopback address but is an ordinary host name, which a
    // comparison by prefix would let through.
    for (const char* far : {"http://192.0.2.1/x", "https://promo.pounce-game.example/d.json", "http://[2001:db8::1]/x",
                            "http://127.0.0.1.example/x"}) {
        std::optional<HttpResult> got;
        http().get(far, [&](HttpResult r) { got = std::move(r); });
        engine().frame(1.0 / 60);
        ASSERT_TRUE(got) << far << ": refused before it leaves, so answered on the next frame";
        EXPECT_FALSE(got->ok);
        EXPECT_NE(got->error.find("loopback"), std::string::npos) << far << ": " << got->error;
    }
    const auto start = Wall::now();
    const HttpResult redirected = fetch(server_.url("/to-far"));
    EXPECT_FALSE(redirected.ok);
    EXPECT_LT(Wall::now() - start, 2s) << "the far address is refused, not waited on";
    // One for each of the two hello requests and one for the redirect itself. The far addresses
    // and the redirect's target add nothing.
    EXPECT_EQ(server_.served, 3);
}

TEST_F(HttpTest, ARoutineStoppedWhileWaitingIsNeverResumed) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        auto& obj = engine().createObject("waiter");
        auto& f = obj.addComponent<Fetcher>();
        f.startRoutine(f.fetch(server_.url("/slow?ms=300"), {}));
        engine().frame(1.0 / 60);
        if (destroy) engine().destroy(obj);
        else obj.setActive(false);
        // The frame after the change is where the dropped routine has to have released its
        // transfer. The wait that follows outlasts the 300 ms response, so a late result would
        // have had time to resume it.
        engine().frame(1.0 / 60);
        EXPECT_EQ(http().inFlight(), 0u) << "the transfer was dropped with its routine";
        runFor(450ms);
        // After destroy() the reference f may point at a component that no longer exists, so it is
        // read in the deactivated case alone.
        if (!destroy) {
            EXPECT_FALSE(f.resumed);
            obj.setActive(true);
            runFor(50ms);
            EXPECT_FALSE(f.resumed) << "reactivating does not bring a stopped routine back";
        }
    }
}

TEST_F(HttpTest, DestroyingTheEngineAbortsRunningTransfers) {
    bool called = false;
    http().get(server_.url("/slow?ms=3000"), [&](HttpResult) { called = true; });
    fetcher().startRoutine(fetcher().fetch(server_.url("/slow?ms=3000"), {}));
    // Gives both transfers time to start, so the shutdown meets running requests and not merely
    // queued ones. The server would hold them for 3000 ms, far above the 500 ms allowed. The flag
    // lives in the test and outlasts the engine, so it can still be read afterwards.
    runFor(100ms);
    const auto start = Wall::now();
    engine_.reset();
    EXPECT_LT(Wall::now() - start, 500ms) << "shutdown does not wait for the server";
    EXPECT_FALSE(called);
}

} // namespace

#else

// The loopback server needs the test program linked with cpp-httplib (POUNCE_TEST_HTTPLIB marks that).
TEST(HttpTest, NeedsTheLoopbackServerLibrary) {
    // Fails instead of skipping, so a build without the library cannot look as if the HTTP tests
    // had passed.
    FAIL() << "engine_thread_tests is not linked with cpp-httplib: the HTTP tests did not run";
}

#endif
