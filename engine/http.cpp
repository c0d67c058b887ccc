// Design: one worker thread drives every transfer through a curl multi handle. A thread per transfer (or a
// pool of blocking ones) would let a single slow server hold a thread for its whole time-out; the multi
// loop runs any number of transfers side by side, and curl_multi_wakeup reaches it at once for a new
// request, a cancellation or shutdown. At most kMaxActive transfers run; the rest wait their turn.
//
// Ownership across threads: a request's `deliver` function belongs to the game, so it is only ever run or
// destroyed on the main thread: the worker hands it back through engine.post even for a cancelled request,
// and what is left at shutdown is destroyed by shutdown() itself, after the worker has been joined.
#include "engine/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#if LIBCURL_VERSION_NUM < 0x075500
#error "libcurl 7.85 or newer is needed for CURLOPT_PROTOCOLS_STR"
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace detail {
// The meeting point of a waiting routine and its result; main thread only.
struct HttpWait {
    ResumeToken token;
    HttpTicket ticket;
    std::optional<HttpResult> result;
};
} // namespace detail

namespace {

constexpr std::size_t kMaxActive = 8;
// Beyond a transfer's own total time-out, how long a lockstep frame end waits before it gives the result up
// to a later frame.
constexpr std::chrono::seconds kLockstepGrace{5};
constexpr std::size_t kMaxUrl = 8192;
constexpr const char* kProtocols = "http,https";

void initCurlOnce() {
    // Process state of the library, not game state: once for every engine of the process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiCleanup {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct UrlCleanup {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

HttpResult failure(std::string error, long status = 0) {
    HttpResult r;
    r.error = std::move(error);
    r.status = status;
    return r;
}

// Scheme and host only: paths and queries of our addresses can identify accounts and stay out of the log.
std::string shortUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlCleanup> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return "(bad URL)";
    std::string out;
    char* part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        out = std::string(part) + "://";
        curl_free(part);
    }
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        out += part;
        curl_free(part);
    }
    return out;
}

bool isLoopbackHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host == "localhost" || host == "[::1]") return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Loopback-only transfers: the address curl is about to connect to, whatever name or redirect led there.
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* a) {
    bool loopback = false;
    if (a->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (a->family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    if (!loopback) return CURL_SOCKET_BAD;
    return ::socket(a->family, a->socktype, a->protocol);
}

std::string ms(std::chrono::milliseconds d) { return std::to_string(d.count()) + " ms"; }

} // namespace

struct Http::Impl {
    // Main thread -> worker -> main thread.
    struct Job {
        std::uint64_t id = 0;
        std::string url;
        HttpOptions options;
        std::function<void(HttpResult)> deliver;
        bool loopbackOnly = false;
    };
    // A running transfer, worker-owned; its address is handed to curl's callbacks.
    struct Transfer {
        Job job;
        std::unique_ptr<CURL, EasyCleanup> easy;
        std::string body;
        std::size_t received = 0; // headers and body, for the speed check
        bool tooLarge = false;
        char errors[CURL_ERROR_SIZE] = {};
        std::chrono::steady_clock::time_point windowStart;
        std::size_t windowBytes = 0;
    };

    explicit Impl(Engine& e) : engine(e), multi(curl_multi_init()) {
        if (!multi) throw std::runtime_error("cannot start HTTP: curl_multi_init failed");
        worker = std::thread([this] { run(); });
    }

    void run();
    void startJobs(std::vector<Job>& jobs);
    void finish(Transfer& t, CURLcode code);
    void retire(Transfer& t, std::optional<HttpResult> result);
    void handBack(Job&& job, std::optional<HttpResult> result);
    void takeOut(Transfer& t);

    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const std::size_t len = size * n;
        if (t.body.size() + len > t.job.options.maxBytes) {
            t.tooLarge = true;
            return 0; // anything but `len` aborts the transfer
        }
        t.body.append(data, len);
        t.received += len;
        return len;
    }
    static std::size_t onHeader(char*, std::size_t size, std::size_t n, void* user) {
        static_cast<Transfer*>(user)->received += size * n;
        return size * n;
    }

    Engine& engine;
    std::unique_ptr<CURLM, MultiCleanup> multi;

    std::mutex mutex; // guards queued, cancelled, stopping and finished
    std::condition_variable wake;
    std::deque<Job> queued;
    std::unordered_set<std::uint64_t> cancelled;
    bool stopping = false;
    // Lockstep: results back from the worker, waiting for their frame end.
    struct Finished {
        Job job;
        std::optional<HttpResult> result;
        bool refused = false; // stopped before it left
    };
    std::map<std::uint64_t, Finished> finished;
    std::condition_variable finishedChanged;
    std::atomic<bool> lockstep{false};
    // The worker's; the main thread's once the worker has been joined.
    std::vector<std::unique_ptr<Transfer>> active;
    std::thread worker;

    // Main thread only.
    std::unordered_map<std::uint64_t, std::string> pending; // id -> where (for the log)
    std::uint64_t nextId = 1;
    bool stopped = false;
    // Lockstep: the requests of this frame, in order, with when the main thread stops waiting for each.
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> awaited;
    std::map<std::uint64_t, Job> scripted; // answered by the answerer, never sent

    void deliverLater(Job&& job, std::optional<HttpResult> result);
};

void Http::Impl::run() {
    std::vector<Job> starting;
    std::vector<Job> dropped;
    std::vector<std::uint64_t> aborting;
    while (true) {
        {
            std::unique_lock lock(mutex);
            if (active.empty()) wake.wait(lock, [&] { return stopping || !queued.empty(); });
            if (stopping) return;
            while (!queued.empty() && active.size() + starting.size() < kMaxActive) {
                starting.push_back(std::move(queued.front()));
                queued.pop_front();
            }
            for (auto& t : active)
                if (cancelled.erase(t->job.id)) aborting.push_back(t->job.id);
            // Jobs cancelled before they started go straight back.
            std::erase_if(starting, [&](Job& j) {
                if (!cancelled.erase(j.id)) return false;
                dropped.push_back(std::move(j));
                return true;
            });
        }
        for (auto& j : dropped) handBack(std::move(j), std::nullopt);
        dropped.clear();
        startJobs(starting);
        for (auto id : aborting) {
            auto it = std::find_if(active.begin(), active.end(), [&](auto& t) { return t->job.id == id; });
            if (it != active.end()) retire(**it, std::nullopt);
        }
        aborting.clear();

        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (t) finish(*t, msg->data.result);
        }

        // Our own low-speed check: curl's counts in whole seconds, too coarse for the windows tests use.
        const auto now = std::chrono::steady_clock::now();
        auto tick = std::chrono::milliseconds(100);
        for (std::size_t i = 0; i < active.size();) {
            Transfer& t = *active[i];
            const auto& o = t.job.options;
            tick = std::min(tick, std::max(std::chrono::milliseconds(5), o.lowSpeedTime / 4));
            if (now - t.windowStart >= o.lowSpeedTime) {
                const auto got = t.received - t.windowBytes;
                const double needed =
                    static_cast<double>(o.lowSpeedLimit) * static_cast<double>(o.lowSpeedTime.count()) / 1000.0;
                if (static_cast<double>(got) < needed) {
                    retire(t, failure("transfer too slow: under " + std::to_string(o.lowSpeedLimit) + " bytes/s for " +
                                     ms(o.lowSpeedTime)));
                    continue; // `t` is gone and the next one moved into slot i
                }
                t.windowStart = now;
                t.windowBytes = t.received;
            }
            ++i;
        }
        if (!active.empty()) curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(tick.count()), nullptr);
    }
}

void Http::Impl::startJobs(std::vector<Job>& jobs) {
    for (auto& job : jobs) {
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->easy.reset(curl_easy_init());
        if (!t->easy) {
            handBack(std::move(t->job), failure("cannot start the transfer: curl_easy_init failed"));
            continue;
        }
        const auto& o = t->job.options;
        CURL* e = t->easy.get();
        curl_easy_setopt(e, CURLOPT_URL, t->job.url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(o.maxRedirects));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(o.totalTimeout.count()));
        // Refuses a body announced too large before it comes; onBody catches the rest as it arrives.
        const auto cap = std::min<std::size_t>(o.maxBytes, std::numeric_limits<curl_off_t>::max());
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
        // Compressed bodies are welcome; the size cap counts what they unpack to.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "pounce-engine");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errors);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (t->job.loopbackOnly) curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &openLoopbackSocket);
        t->windowStart = std::chrono::steady_clock::now();
        if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
            handBack(std::move(t->job), failure("cannot start the transfer"));
            continue;
        }
        active.push_back(std::move(t));
    }
    jobs.clear();
}

void Http::Impl::finish(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    const auto& o = t.job.options;
    const std::string detail = t.errors[0] ? std::string(": ") + t.errors : std::string();
    HttpResult r;
    r.status = status;
    if (code == CURLE_OK) {
        const char* type = nullptr;
        curl_easy_getinfo(t.easy.get(), CURLINFO_CONTENT_TYPE, &type);
        if (type) r.contentType = type;
        r.ok = status >= 200 && status <= 299;
        if (!r.ok) r.error = "HTTP status " + std::to_string(status);
        r.body = std::move(t.body);
    } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "response too large (over " + std::to_string(o.maxBytes) + " bytes)";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.error = "timed out" + detail;
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        r.error = "too many redirects (over " + std::to_string(o.maxRedirects) + ")";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        r.error = "refused: only http and https are allowed" + detail;
    } else {
        r.error = curl_easy_strerror(code) + detail;
    }
    retire(t, std::move(r));
}

void Http::Impl::takeOut(Transfer& t) {
    curl_multi_remove_handle(multi.get(), t.easy.get());
}

void Http::Impl::retire(Transfer& t, std::optional<HttpResult> result) {
    takeOut(t);
    auto it = std::find_if(active.begin(), active.end(), [&](auto& p) { return p.get() == &t; });
    auto owned = std::move(*it);
    active.erase(it);
    handBack(std::move(owned->job), std::move(result));
}

// Hands the job back to the main thread, once for every job: with a result it is delivered there, without
// one (cancelled) its callback is just let go there.
void Http::Impl::handBack(Job&& job, std::optional<HttpResult> result) {
    if (lockstep) {
        std::lock_guard lock(mutex);
        const auto id = job.id;
        finished.insert_or_assign(id, Finished{std::move(job), std::move(result)});
        finishedChanged.notify_all();
        return;
    }
    deliverLater(std::move(job), std::move(result));
}

void Http::Impl::deliverLater(Job&& job, std::optional<HttpResult> result) {
    engine.post([this, job = std::move(job), result = std::move(result)]() mutable {
        auto it = pending.find(job.id);
        if (it == pending.end()) {
            // Cancelled: the id may still be marked for a worker that will never see it again.
            std::lock_guard lock(mutex);
            cancelled.erase(job.id);
            return;
        }
        const std::string where = std::move(it->second);
        pending.erase(it);
        if (!result) return;
        if (!result->ok) engine.log().info("HTTP GET " + where + " failed: " + result->error);
        job.deliver(std::move(*result));
    });
}

Http::Http(Engine& engine)
    : engine_(engine), offline_(engine.config().offline), loopbackOnly_(engine.config().loopbackOnly) {
    initCurlOnce();
    impl_ = std::make_unique<Impl>(engine);
}

Http::~Http() { shutdown(); }

void Http::shutdown() {
    if (!impl_ || impl_->stopped) return;
    Impl& m = *impl_;
    m.stopped = true;
    {
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.wake.notify_all();
    curl_multi_wakeup(m.multi.get());
    m.worker.join();
    // The worker is gone: what it left is ours now, and goes here, on the main thread.
    for (auto& t : m.active) m.takeOut(*t);
    m.active.clear();
    m.queued.clear();
    m.cancelled.clear();
    m.pending.clear();
    m.multi.reset();
}

std::size_t Http::inFlight() const { return impl_->pending.size(); }

void Http::setLockstep(bool on) {
    Impl& m = *impl_;
    m.lockstep = on || static_cast<bool>(answerer_);
    if (m.lockstep) return;
    // What waits for a frame end goes the ordinary way now.
    std::map<std::uint64_t, Impl::Finished> left;
    {
        std::lock_guard lock(m.mutex);
        left.swap(m.finished);
    }
    m.awaited.clear();
    for (auto& [id, f] : left) m.deliverLater(std::move(f.job), std::move(f.result));
}

bool Http::lockstep() const { return impl_->lockstep; }

void Http::setAnswerer(Answerer answerer) {
    answerer_ = std::move(answerer);
    if (answerer_) setLockstep(true);
}

void Http::frameEnd() {
    Impl& m = *impl_;
    if (m.stopped || (!m.lockstep && m.scripted.empty())) return;
    std::map<std::uint64_t, Impl::Finished> ready;
    // A replay's answers, where the transfers would have been handed over; a request cancelled meanwhile
    // asks for none, as it would have recorded none.
    for (auto& [id, job] : m.scripted) {
        if (!m.pending.contains(id)) continue;
        HttpResult answer = answerer_ ? answerer_(job.url) : failure("no answer for a replayed request");
        ready.emplace(id, Impl::Finished{std::move(job), std::move(answer)});
    }
    m.scripted.clear();
    {
        std::unique_lock lock(m.mutex);
        for (const auto& [id, until] : m.awaited) {
            if (!m.pending.contains(id)) continue; // cancelled
            if (!m.finishedChanged.wait_until(lock, until, [&, id = id] { return m.finished.contains(id); }))
                engine_.log().error("HTTP GET " + m.pending[id] +
                                    ": no result by its time-out; it will arrive at a later frame and the run is no "
                                    "longer exact");
        }
        m.awaited.clear();
        ready.merge(m.finished);
        m.finished.clear();
    }
    for (auto& [id, f] : ready) {
        if (observer_ && f.result && !f.refused && m.pending.contains(id)) observer_(f.job.url, *f.result);
        m.deliverLater(std::move(f.job), std::move(f.result));
    }
}

std::optional<HttpResult> Http::refuse(const std::string& url) const {
    if (impl_->stopped) return failure("HTTP is shut down");
    if (offline_) return failure("offline: network requests are disabled");
    if (impl_->pending.size() >= kMaxRequests)
        return failure("too many HTTP requests at once (" + std::to_string(kMaxRequests) + ")");
    if (url.size() > kMaxUrl) return failure("URL too long");
    std::unique_ptr<CURLU, UrlCleanup> u(curl_url());
    if (!u) return failure("cannot parse the URL");
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return failure("not a valid URL");
    char* scheme = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return failure("the URL has no scheme");
    std::string s = scheme;
    curl_free(scheme);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s != "http" && s != "https") return failure("refused URL scheme '" + s + "': only http and https are allowed");
    if (loopbackOnly_) {
        char* host = nullptr;
        const bool local = curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && isLoopbackHost(host);
        curl_free(host);
        if (!local) return failure("refused host: only this machine's loopback addresses are allowed");
    }
    return std::nullopt;
}

HttpTicket Http::submit(std::string url, HttpOptions options, std::function<void(HttpResult)> done) {
    Impl& m = *impl_;
    const HttpTicket ticket{m.nextId++};
    m.pending.emplace(ticket.id, shortUrl(url));
    // Time-outs of 0 mean "none" to curl, and nothing here may wait without end.
    using std::chrono::milliseconds;
    options.connectTimeout = std::max(options.connectTimeout, milliseconds(1));
    options.totalTimeout = std::max(options.totalTimeout, milliseconds(1));
    options.lowSpeedTime = std::max(options.lowSpeedTime, milliseconds(1));
    options.maxRedirects = std::max(options.maxRedirects, 0);
    if (answerer_) {
        m.scripted.emplace(ticket.id, Impl::Job{ticket.id, std::move(url), options, std::move(done)});
        return ticket;
    }
    if (m.lockstep)
        m.awaited.emplace(ticket.id, std::chrono::steady_clock::now() + options.totalTimeout + kLockstepGrace);
    {
        std::lock_guard lock(m.mutex);
        m.queued.push_back(Impl::Job{ticket.id, std::move(url), options, std::move(done), loopbackOnly_});
    }
    m.wake.notify_one();
    curl_multi_wakeup(m.multi.get());
    return ticket;
}

HttpTicket Http::get(std::string url, std::function<void(HttpResult)> done) {
    return get(std::move(url), defaults_, std::move(done));
}

HttpTicket Http::get(std::string url, HttpOptions options, std::function<void(HttpResult)> done) {
    if (auto refused = refuse(url)) {
        if (impl_->stopped) return {};
        // Still on a later frame, so callers see one behaviour whatever the outcome.
        const HttpTicket ticket{impl_->nextId++};
        impl_->pending.emplace(ticket.id, shortUrl(url));
        Impl::Job job{ticket.id, std::move(url), options, std::move(done)};
        if (impl_->lockstep) {
            std::lock_guard lock(impl_->mutex);
            impl_->finished.insert_or_assign(ticket.id, Impl::Finished{std::move(job), std::move(refused), true});
            return ticket;
        }
        impl_->handBack(std::move(job), std::move(refused));
        return ticket;
    }
    return submit(std::move(url), options, std::move(done));
}

void Http::cancel(HttpTicket ticket) {
    if (!impl_ || impl_->stopped || !impl_->pending.erase(ticket.id)) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->cancelled.insert(ticket.id);
    }
    curl_multi_wakeup(impl_->multi.get());
}

HttpRequest::HttpRequest(Http& http, std::string url, HttpOptions options)
    : http_(http), url_(std::move(url)), options_(options) {}

HttpRequest::~HttpRequest() {
    // Destroyed while waiting: the routine was stopped, so the transfer has nobody left to answer.
    if (wait_ && !wait_->result) http_.cancel(wait_->ticket);
}

bool HttpRequest::await_ready() {
    early_ = http_.refuse(url_);
    return early_.has_value();
}

void HttpRequest::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    wait_ = std::make_shared<detail::HttpWait>();
    wait_->token = detail::tokenFor(*h.promise().task, h);
    wait_->ticket = http_.submit(std::move(url_), options_, [wait = wait_](HttpResult r) {
        wait->result = std::move(r);
        detail::resume(wait->token);
    });
}

HttpResult HttpRequest::await_resume() {
    if (early_) return std::move(*early_);
    return std::move(*wait_->result);
}

} // namespace engine
