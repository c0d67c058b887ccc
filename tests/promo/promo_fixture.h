#pragma once
// Promotion tests run against a loopback server of their own, in real time (the transfers are real), with
// short transfer limits so a stalled server costs a second, not half a minute.
#include "engine_fixture.h"
#include "promo_server.h"

#include "engine/application.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/ui.h"
#include "promo/promo_descriptor.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace promo_test {

using namespace std::chrono_literals;

inline constexpr const char* kOwnId = "com.pounce.game";

struct App {
    std::string id;
    std::string iconPath; // on the loopback server; "" for none
};

// The panel's scene: icon image, play button and close button, the close button and icon shown.
struct PanelObjects {
    engine::Image* image = nullptr;
    engine::Button* play = nullptr;
    engine::GameObject* close = nullptr;
};

class PromoTest : public testing_support::EngineTest {
protected:
    PromoTest() { limitTransfers(); }

    void limitTransfers() {
        engine::HttpOptions o;
        o.connectTimeout = 1000ms;
        o.totalTimeout = 1500ms;
        o.lowSpeedTime = 1000ms;
        engine().service<engine::Http>().setDefaults(o);
    }
    void restartGame() {
        restart();
        limitTransfers();
    }

    engine::Files& files() { return engine().service<engine::Files>(); }
    std::string read(const std::string& name) {
        auto text = files().readText(name);
        return text ? *text : std::string("<missing>");
    }
    // Empties the data directory (the profile store keeps its file open, so it stays).
    void clearData() {
        const auto entries = files().list();
        ASSERT_TRUE(entries.ok());
        for (const auto& entry : *entries)
            if (entry.name.rfind("profile", 0) != 0) {
                ASSERT_TRUE(files().remove(entry.name));
            }
    }
    void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(files().writeText(name, bytes)); }

    // A descriptor of `apps`, their icons at the server's paths.
    std::string descriptor(int version, const std::vector<App>& apps, const std::string& list = "AppsList-Android") {
        nlohmann::json d;
        d["Version"] = version;
        d[list] = nlohmann::json::array();
        for (std::size_t i = 0; i < apps.size(); ++i)
            d[list].push_back({{"AppTitle", "Game " + std::to_string(i)},
                               {"IconUrl", apps[i].iconPath.empty() ? "" : server_.url(apps[i].iconPath)},
                               {"Id", apps[i].id}});
        return d.dump();
    }
    // `n` other games (ids com.maker.game<i>), their icons served at /icon<i>.png.
    std::vector<App> games(int n, int shade = 0) {
        std::vector<App> apps;
        for (int i = 0; i < n; ++i) {
            const std::string path = "/icon" + std::to_string(i) + ".png";
            server_.serve(path, testing_support::promoIconPng(4 + i, 4, i + shade), "image/png");
            apps.push_back({"com.maker.game" + std::to_string(i), path});
        }
        return apps;
    }

    PanelObjects panelObjects(const std::string& prefix) {
        PanelObjects p;
        auto& img = engine().createObject(prefix + "PromoImage");
        p.image = &img.addComponent<engine::Image>();
        p.play = &engine().createObject(prefix + "PlayBtn").addComponent<engine::Button>();
        p.close = &engine().createObject(prefix + "closeBtn");
        p.close->addComponent<engine::Button>();
        return p;
    }

    // Frames in real time until `done` holds or `limit` passes.
    template <class Pred>
    bool runUntil(Pred done, std::chrono::milliseconds limit = 8000ms) {
        return runRealTimeUntil(done, limit);
    }
    // Frames until no transfer has been under way for a few frames in a row.
    bool settle(std::chrono::milliseconds limit = 8000ms) {
        int idle = 0;
        return runUntil([&] {
            idle = engine().service<engine::Http>().inFlight() == 0 ? idle + 1 : 0;
            return idle >= 6;
        }, limit);
    }

    bool logged(const std::string& fragment, engine::LogLevel level = engine::LogLevel::Info) {
        return engine().log().contains(fragment, level);
    }
    std::vector<std::string> openedUrls() {
        std::vector<std::string> urls;
        for (const auto& u : engine().service<engine::Application>().openedUrls()) urls.push_back(u.url);
        return urls;
    }

    testing_support::PromoServer server_;
};

} // namespace promo_test
