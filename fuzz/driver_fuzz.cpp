// Driver lines from arbitrary bytes, over the booted game. Each input is split at newlines into a short
// session of commands; every line must get exactly one reply that is one JSON object with a boolean "ok".
#include "app/driver.h"
#include "engine/engine.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kMaxLinesPerInput = 16;
// Long runs only repeat frames; a low bound keeps the fuzzer on new inputs.
constexpr long long kFrameLimit = 600;

const std::filesystem::path& dataDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("pounce-driver-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void checkReply(const std::string& reply) {
    if (reply.find('\n') != std::string::npos) std::abort();
    const auto j = nlohmann::json::parse(reply, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("ok") || !j["ok"].is_boolean()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::EngineConfig config;
    config.dataDir = dataDir();
    config.echoLevel = engine::LogLevel::Off;
    engine::Engine engine(config);
    engine.prefs().deleteAll(); // a fresh profile for every input
    app::Driver driver(engine);
    driver.setFrameLimit(kFrameLimit);
    driver.boot();

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < kMaxLinesPerInput && !driver.quitRequested(); ++n) {
        const auto end = rest.find('\n');
        checkReply(driver.handle(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
