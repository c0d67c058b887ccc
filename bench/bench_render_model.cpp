// A visibility pass over 10,000 renderers and two cameras against the plain loop of frustum tests over
// bounds already in one array: what the object model (transforms reached through objects, the camera
// list kept in the engine) costs on top of the geometry.
#include "bench/bench_main.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render_model.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kRenderers = 10000;

class World {
public:
    World() {
        std::string pattern = (fs::temp_directory_path() / "bench_render-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        engine::EngineConfig c;
        c.dataDir = dir_;
        c.echoLevel = engine::LogLevel::Off;
        engine_ = std::make_unique<engine::Engine>(c);
        for (int k = 0; k < 2; ++k)
            engine_->createObject("camera").addComponent<engine::Camera>().transform().setEulerAngles(
                {0, k * 180.0f, 0});
        // A 100 x 100 grid around the cameras: some boxes in view, most not.
        for (int i = 0; i < kRenderers; ++i) {
            auto& o = engine_->createObject("box");
            o.transform().setPosition({float(i % 100) - 50, 0, float(i / 100) - 50});
            renderers.push_back(&o.addComponent<engine::MeshRenderer>());
        }
        for (auto* r : renderers) bounds.push_back(r->bounds());
        for (auto* cam : engine::Camera::allCameras(*engine_)) frusta.push_back(cam->frustum());
    }
    ~World() {
        engine_.reset();
        fs::remove_all(dir_);
    }
    engine::Engine& engine() { return *engine_; }

    std::vector<engine::MeshRenderer*> renderers;
    std::vector<engine::Bounds> bounds;
    std::vector<engine::Frustum> frusta;

private:
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

void visibilityPass(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        int seen = 0;
        for (auto* r : w.renderers) seen += r->isVisible();
        benchmark::DoNotOptimize(seen);
    }
}

void plainFrustumLoop(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        int seen = 0;
        for (const auto& b : w.bounds) {
            bool visible = false;
            for (const auto& f : w.frusta)
                if (f.intersects(b)) {
                    visible = true;
                    break;
                }
            seen += visible;
        }
        benchmark::DoNotOptimize(seen);
    }
}

// One button read as game code does it, against a lookup in a plain ordered map of the same names.
const std::vector<std::string> kButtons = {"Jump", "Attack", "Run", "Horizontal", "Pounce", "Pause"};

void inputRead(benchmark::State& state) {
    World w;
    auto& input = w.engine().service<engine::Input>();
    for (const auto& b : kButtons) input.setButton(b, true);
    w.engine().frame(1.0 / 60.0);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Input::getButton(kButtons[next]));
        if (++next == kButtons.size()) next = 0;
    }
}

void plainMapRead(benchmark::State& state) {
    std::map<std::string, bool, std::less<>> held;
    for (const auto& b : kButtons) held[b] = true;
    std::size_t next = 0;
    for (auto _ : state) {
        auto it = held.find(kButtons[next]);
        benchmark::DoNotOptimize(it != held.end() && it->second);
        if (++next == kButtons.size()) next = 0;
    }
}

BENCHMARK(visibilityPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainFrustumLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(inputRead);
BENCHMARK(plainMapRead);

} // namespace

int main(int argc, char** argv) {
    return engine::bench::runWithRatios(argc, argv,
                                        {{"visibilityPass", "plainFrustumLoop", 0}, {"inputRead", "plainMapRead", 0}});
}
