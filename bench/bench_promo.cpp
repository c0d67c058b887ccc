// A promotion placement's cold start (its descriptor and ten icons from a loopback server, each icon checked,
// written atomically and the chosen one turned into a sprite) against the curl tool fetching the same eleven
// addresses one after another into files; and its warm start from the cache, which must send no request.
#include "bench/bench_main.h"
#include "promo_server.h"

#include "engine/engine.h"
#include "engine/http.h"
#include "engine/ui.h"
#include "promo/promo_placements.h"

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using engine::bench::TempDir;

constexpr int kIcons = 10;
constexpr double kDt = 1.0 / 60.0;

// The server of every benchmark: one descriptor of ten games, each with its own 64x64 icon.
struct Served {
    Served() {
        nlohmann::json apps = nlohmann::json::array();
        for (int i = 0; i < kIcons; ++i) {
            const std::string path = "/icons/" + std::to_string(i) + ".png";
            server.serve(path, testing_support::promoIconPng(64, 64, i), "image/png");
            apps.push_back({{"AppTitle", "Game " + std::to_string(i)},
                            {"IconUrl", server.url(path)},
                            {"Id", "com.maker.game" + std::to_string(i)}});
        }
        server.serve("/promo.json", nlohmann::json{{"Version", 3}, {"AppsList-Android", apps}}.dump());
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out{server.url("/promo.json")};
        for (int i = 0; i < kIcons; ++i) out.push_back(server.url("/icons/" + std::to_string(i) + ".png"));
        return out;
    }
    int iconRequests() const {
        int n = 0;
        for (int i = 0; i < kIcons; ++i) n += server.requests("/icons/" + std::to_string(i) + ".png");
        return n;
    }
    testing_support::PromoServer server;
};

Served& served() {
    static Served s;
    return s;
}

// Requests the warm starts sent, for the line after the ratios; -1 until measured.
int warmRequests = -1;

std::unique_ptr<engine::Engine> makeEngine(const fs::path& dataDir) {
    engine::EngineConfig c;
    c.dataDir = dataDir;
    c.echoLevel = engine::LogLevel::Off;
    c.loopbackOnly = true;
    return std::make_unique<engine::Engine>(c);
}

// The placement as the menu holds it: icon (with the play button) and close button, configured before it wakes.
promo::GameLink2Handler& place(engine::Engine& e) {
    auto& o = e.createObject("GameLink2Handler");
    o.setActive(false);
    auto& p = o.addComponent<promo::GameLink2Handler>();
    p.configFileUrl = served().server.url("/promo.json");
    p.logOn = false;
    auto& icon = e.createObject("PromoImage", &o.transform());
    icon.setActive(false);
    p.PromoImage = icon.addComponent<engine::Image>();
    p.PlayBtn = e.createObject("PlayBtn", &icon.transform()).addComponent<engine::Button>();
    auto& close = e.createObject("closeButton", &o.transform());
    close.addComponent<engine::Button>();
    p.closeButton = close;
    o.setActive(true);
    return p;
}

// Frames as fast as they come until the placement shows its game's icon; false after 10 s.
bool runUntilShown(engine::Engine& e, const promo::GameLink2Handler& p) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(p.PromoImage && p.PromoImage->sprite)) {
        if (Clock::now() > deadline) return false;
        e.frame(kDt);
    }
    return true;
}

// Frames until the placement has no transfer left (its once-a-run look for a newer descriptor included).
void settle(engine::Engine& e) {
    auto& http = e.service<engine::Http>();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (http.inFlight() > 0 && Clock::now() < deadline) e.frame(kDt);
}

// A new placement, framed until it shows its game; null, the benchmark skipped with `failure`, when it did not.
promo::GameLink2Handler* placeShown(engine::Engine& e, benchmark::State& state, const char* failure) {
    auto& p = place(e);
    if (runUntilShown(e, p)) return &p;
    state.SkipWithError(failure);
    return nullptr;
}

// The cold start a warm start follows: shown and settled; null (skipped) when it did not show.
promo::GameLink2Handler* coldStart(engine::Engine& e, benchmark::State& state) {
    auto* p = placeShown(e, state, "the cold start did not show its game");
    if (p) settle(e);
    return p;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void ColdStart(benchmark::State& state) {
    for (auto _ : state) {
        TempDir dir{"bench_promo_cold"};
        auto e = makeEngine(dir.path());
        const auto begin = Clock::now();
        if (!placeShown(*e, state, "the placement did not show its game")) return;
        state.SetIterationTime(seconds(Clock::now() - begin));
        for (int i = 0; i < kIcons; ++i)
            if (!fs::exists(dir.path() / ("Gamelink2NativeAds_" + std::to_string(i) + ".png"))) {
                state.SkipWithError("an icon is missing from the cache");
                return;
            }
        settle(*e);
    }
}

// curl fetching the same eleven addresses, one after another, each into a file.
void CurlSequential(benchmark::State& state) {
    std::vector<std::string> args{"curl", "--silent", "--show-error", "--fail"};
    const auto urls = served().urls();
    for (auto _ : state) {
        TempDir dir{"bench_promo_curl"};
        std::vector<std::string> call = args;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            call.push_back("--output");
            call.push_back((dir.path() / ("file" + std::to_string(i))).string());
            call.push_back(urls[i]);
        }
        std::vector<char*> argv;
        for (auto& a : call) argv.push_back(a.data());
        argv.push_back(nullptr);
        const auto begin = Clock::now();
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl could not be started (scripts/install-deps installs it)");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(seconds(Clock::now() - begin));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
}

// The menu entered again in the same run: a new placement over the cache, after the run's update check.
void WarmStart(benchmark::State& state) {
    TempDir dir{"bench_promo_warm"};
    auto e = makeEngine(dir.path());
    {
        auto* first = coldStart(*e, state);
        if (!first) return;
        e->destroy(first->gameObject());
        e->frame(kDt);
    }
    const int before = served().server.totalRequests();
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto* p = placeShown(*e, state, "the warm start did not show its game");
        if (!p) return;
        state.SetIterationTime(seconds(Clock::now() - begin));
        settle(*e);
        e->destroy(p->gameObject());
        e->frame(kDt);
    }
    const int requests = served().server.totalRequests() - before;
    state.counters["requests"] = requests;
    warmRequests = requests;
    if (requests != 0) state.SkipWithError("a warm start sent network requests");
}

// A new run over the cache: shown before anything goes out; the run's one look for a newer descriptor is
// the only request, never an icon.
void WarmStartNewRun(benchmark::State& state) {
    TempDir dir{"bench_promo_warm_run"};
    {
        auto e = makeEngine(dir.path());
        if (!coldStart(*e, state)) return;
    }
    const int icons = served().iconRequests();
    const int before = served().server.totalRequests();
    int shownBeforeAnyRequest = 0;
    for (auto _ : state) {
        auto e = makeEngine(dir.path());
        const int sent = served().server.totalRequests();
        const auto begin = Clock::now();
        if (!placeShown(*e, state, "the warm start did not show its game")) return;
        state.SetIterationTime(seconds(Clock::now() - begin));
        if (served().server.totalRequests() == sent) ++shownBeforeAnyRequest;
        settle(*e);
    }
    state.counters["icon_requests"] = served().iconRequests() - icons;
    state.counters["descriptor_requests_per_run"] =
        static_cast<double>(served().server.totalRequests() - before) / static_cast<double>(state.iterations());
    state.counters["shown_before_any_request"] = shownBeforeAnyRequest;
    if (served().iconRequests() != icons) state.SkipWithError("a warm start fetched an icon");
}

BENCHMARK(ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CurlSequential)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WarmStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WarmStartNewRun)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    auto figures = engine::bench::runBenchmarks(argc, argv);
    if (!figures) return 1;
    // Manual timing names each run "<name>/manual_time"; the ratio names the two by themselves.
    std::map<std::string, double> named;
    for (const auto& [name, ns] : *figures) named[name.substr(0, name.find('/'))] = ns;
    engine::bench::printRatios(named, {{"ColdStart", "CurlSequential", 1.0}});
    if (warmRequests >= 0)
        std::printf("warm start: %d network requests (goal: 0%s)\n", warmRequests, warmRequests == 0 ? "" : ", MISSED");
    return 0;
}
