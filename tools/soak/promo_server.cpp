/*
 * Serves made-up promotion descriptors and icons on a loopback port and remembers every body it
 * hands out, so files in the game's cache can be judged against them. publish() builds a new
 * version of all placements, answer() serves and records it, and cacheRules() turns the record
 * into rules for checkDataDir(). staleIcons() checks something those rules cannot: whether a
 * whole, genuine icon belongs to the game its descriptor lists at that place. Requests arrive on
 * the server's threads while the soak calls in from its own, so the maps and counters are shared
 * under one mutex.
 */
#include "promo_server.h"

#include "promo/promo_utils.h"

// Debian's cpp-httplib is a compiled library built with these options; its header must see the same ones.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace soak {

namespace {

struct Placement {
    const char* setting; // the key of settings.json's "promo"
    const promo::PromoCacheFiles& files;
};

// A row's position goes into the seed of its icons, so reordering the table changes their bytes.
const Placement kPlacements[] = {{"selfCrossPromo", promo::kSelfCrossPromoFiles}, {"nativeAds", promo::kNativeAdsFiles},
                                 {"iconLink", promo::kIconLinkFiles},             {"gameLink2", promo::kGameLink2Files},
                                 {"gameLink3", promo::kGameLink3Files},           {"moreApps", promo::kMoreAppsFiles}};
// One fewer than the games, so each version leaves one game out and moves the others by a place.
constexpr int kAppsPerDescriptor = 3;
constexpr int kGames = 4; // per placement, three of them listed at a time

// A PNG of noise drawn from `seed`: no two icons are the same bytes, and at some kilobytes each a kill
// can land inside the write of one.
std::string iconPng(unsigned seed) {
    constexpr int kSide = 48;
    std::string pixels(kSide * kSide * 3, '\0');
    // The + 1 gives seed 0 a non-zero start; the shifts and xors below would keep a zero state at
    // zero forever and the picture would be blank.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : pixels) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The writer may deliver the PNG in several pieces, so each is appended.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, kSide, kSide, 3, pixels.data(), kSide * 3);
    return out;
}

} // namespace

struct PromoServer::Impl {
    httplib::Server server;
    std::thread thread;
    // Set before the server thread starts and not changed afterwards, which lets url() read it
    // without the mutex.
    int port = 0;

    mutable std::mutex mutex;
    int version = 0;
    // Icon paths carry the version, so old icons stay available after a new publish; a
    // descriptor's path does not, so its body is replaced.
    std::map<std::string, std::string> routes;           // path -> body
    // Filled when a body is requested, not when it is published: a version nobody fetched is not a
    // valid cache content.
    std::map<std::string, std::set<std::string>> sent;   // cache file family -> bodies sent
    std::map<std::string, std::string> familyOfPath;     // path -> cache file family
    std::map<std::string, int> versionOfPath;            // descriptor path -> its version
    std::map<std::string, std::string> idOfIcon;         // icon path -> the game it stands for
    std::map<std::string, int> newestSent;               // descriptor path -> newest version sent
    long refreshes = 0, descriptorRequests = 0, iconRequests = 0;

    std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port, path); }
    static std::string descriptorFamily(const Placement& p) { return p.files.descriptorFile; }
    static std::string iconFamily(const Placement& p) { return p.files.iconPrefix; }

    // Called with the mutex held.
    void publish() {
        // Raised before use, so the first version is 1 and is newer than the 0 that newestSent
        // starts from.
        ++version;
        for (std::size_t n = 0; n < std::size(kPlacements); ++n) {
            const Placement& p = kPlacements[n];
            nlohmann::json apps = nlohmann::json::array();
            // Version 1 lists games 1, 2, 3 and version 2 lists 2, 3, 0, so the icon file for
            // place 0 has to change from game 1 to game 2.
            for (int slot = 0; slot < kAppsPerDescriptor; ++slot) {
                // The games move between places from one version to the next, as a maker's list does.
                const int game = (slot + version) % kGames;
                const std::string icon = fmt::format("/icons/{}-game{}-v{}.png", p.setting, game, version);
                const std::string id = fmt::format("com.maker.{}_game{}", p.setting, game);
                // The parts of the seed do not overlap, as n stays below 16 and game below 8:
                // version 1, placement 2, game 3 gives (16 + 2) * 8 + 3 = 147, which no other icon
                // shares.
                routes[icon] = iconPng(static_cast<unsigned>((version * 16 + static_cast<int>(n)) * 8 + game));
                familyOfPath[icon] = iconFamily(p);
                idOfIcon[icon] = id;
                apps.push_back({{"AppTitle", fmt::format("Game {} of {}", game, p.setting)}, {"IconUrl", url(icon)}, {"Id", id}});
            }
            const std::string path = fmt::format("/{}.json", p.setting);
            routes[path] = nlohmann::json{{"Version", version}, {"AppsList-Android", apps}}.dump();
            familyOfPath[path] = descriptorFamily(p);
            versionOfPath[path] = version;
        }
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        // Held for the whole answer, so a publish cannot slip in between finding the body and
        // reading the version that goes with it.
        std::lock_guard lock(mutex);
        const auto it = routes.find(request.path);
        if (it == routes.end()) {
            response.status = 404;
            response.set_content("not here", "text/plain");
            return;
        }
        const bool descriptor = versionOfPath.contains(request.path);
        ++(descriptor ? descriptorRequests : iconRequests);
        if (descriptor) {
            // A path not seen before starts at 0. A refresh is counted once per descriptor and
            // version: asking again for version 1 adds a request but no refresh.
            int& newest = newestSent[request.path];
            if (versionOfPath[request.path] > newest) {
                newest = versionOfPath[request.path];
                ++refreshes;
            }
        }
        // Recorded before the response goes out, so a game killed right after storing the body
        // never holds one missing from the record.
        sent[familyOfPath[request.path]].insert(it->second);
        response.set_content(it->second, descriptor ? "application/json" : "image/png");
    }
};

PromoServer::PromoServer() : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    // One request per connection, so no server thread sits waiting on a kept-open one.
    s.server.set_keep_alive_max_count(1);
    s.server.Get(".*", [&s](const httplib::Request& request, httplib::Response& response) { s.answer(request, response); });
    // The port must be known before the first publish, because the descriptors contain full icon
    // addresses.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the promotion server cannot listen on 127.0.0.1");
    {
        std::lock_guard lock(s.mutex);
        s.publish();
    }
    // The reference stays valid because Impl lives on the heap until after the join. The
    // constructor returns only once the server is running.
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PromoServer::~PromoServer() {
    // Stopping makes the listening call return, without which the join would wait forever; the
    // join must finish before Impl is destroyed under the thread.
    impl_->server.stop();
    impl_->thread.join();
}

void PromoServer::writeSettings(const std::filesystem::path& file) const {
    nlohmann::json promo;
    for (const Placement& p : kPlacements) promo[p.setting] = impl_->url(fmt::format("/{}.json", p.setting));
    std::ofstream(file, std::ios::trunc) << nlohmann::json{{"promo", promo}}.dump() << "\n";
}

void PromoServer::bump() {
    std::lock_guard lock(impl_->mutex);
    impl_->publish();
}

std::vector<CacheRule> PromoServer::cacheRules() const {
    // The rules are copies taken under the lock. Bodies sent after this call are not in them, so
    // they have to be fetched after the game's last request.
    std::lock_guard lock(impl_->mutex);
    std::vector<CacheRule> rules;
    for (const Placement& p : kPlacements) {
        auto bodies = [&](const std::string& family) {
            const auto it = impl_->sent.find(family);
            // A family never served gets an empty set, so any file found under its name counts as
            // torn.
            return it == impl_->sent.end() ? std::set<std::string>{} : it->second;
        };
        // With an empty suffix this rule covers every name that starts with the descriptor's.
        rules.push_back({p.files.descriptorFile, "", bodies(Impl::descriptorFamily(p))});
        rules.push_back({p.files.iconPrefix, ".png", bodies(Impl::iconFamily(p))});
    }
    return rules;
}

std::vector<std::string> PromoServer::staleIcons(const std::filesystem::path& dataDir) const {
    std::vector<std::string> stale;
    std::lock_guard lock(impl_->mutex);
    for (const Placement& p : kPlacements) {
        std::error_code ec;
        if (!std::filesystem::exists(dataDir / p.files.descriptorFile, ec)) continue;
        const auto desc = nlohmann::json::parse(slurp(dataDir / p.files.descriptorFile), nullptr, false);
        // A descriptor that does not parse or has no list gives nothing to compare icons with;
        // whether it is torn is for the cache rules to say.
        if (!desc.is_object() || !desc.contains("AppsList-Android") || !desc["AppsList-Android"].is_array()) continue;
        const auto& apps = desc["AppsList-Android"];
        for (std::size_t i = 0; i < apps.size(); ++i) {
            // The place in the list is the number in the file name: the app at index 0 belongs to
            // the icon file ending in 0.png.
            const std::filesystem::path icon = dataDir / fmt::format("{}{}.png", p.files.iconPrefix, i);
            if (!apps[i].is_object() || !apps[i].contains("IconUrl") || !apps[i]["IconUrl"].is_string() ||
                !std::filesystem::exists(icon, ec))
                continue;
            // Any version's icon of the game listed at this place will do; another game's never.
            const auto& id = apps[i].value("Id", std::string());
            const std::string held = slurp(icon);
            // Kept as the description when the bytes match no published body, as with a cut-off
            // icon, which is therefore reported here too.
            std::string from = fmt::format("bytes of digest {:x}", std::hash<std::string>{}(held));
            bool belongs = false;
            // The icon is traced by its contents, over all versions published so far. If place 0
            // now lists game 2, game 2's icon from version 1 passes, while game 1's icon left from
            // version 1 is stale.
            for (const auto& [path, body] : impl_->routes)
                if (body == held) {
                    from = path;
                    belongs = belongs || impl_->idOfIcon[path] == id;
                }
            if (!belongs)
                stale.push_back(fmt::format("{} of descriptor version {} (place of {}) holds {}", icon.filename().string(),
                                            desc.value("Version", 0), id, from));
        }
    }
    return stale;
}

long PromoServer::refreshes() const {
    // The server's threads may be raising the counters at this moment, so even a single read takes
    // the lock.
    std::lock_guard lock(impl_->mutex);
    return impl_->refreshes;
}
long PromoServer::descriptorRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->descriptorRequests;
}
long PromoServer::iconRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->iconRequests;
}

} // namespace soak
