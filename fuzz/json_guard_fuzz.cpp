// The JSON guard against the parser: for every valid document the guard's depth must be the tree's true
// depth, a document the guard lets through must parse, and a refusal must be a JsonError, nothing else.
#include "engine/json_guard.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxBytes = 4096;
constexpr int kMaxDepth = 8;

// Depth of a parsed tree without recursion (a scalar is depth 0, [] is 1).
int depthOf(const nlohmann::json& root) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (!node->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool withinLimits = !engine::checkJsonLimits(text, kMaxBytes, kMaxDepth).has_value();
    // nlohmann stops at a NUL byte; the guard refuses one instead.
    const bool valid = text.find('\0') == std::string_view::npos && nlohmann::json::accept(text.begin(), text.end());

    nlohmann::json tree;
    bool parsed = false;
    try {
        tree = engine::parseJsonGuarded(text, kMaxBytes, kMaxDepth);
        parsed = true;
    } catch (const engine::JsonError&) {
    }
    if (parsed != (withinLimits && valid)) std::abort();
    if (valid && size <= kMaxBytes) {
        // For valid JSON the bracket scan and the tree must agree on the depth.
        const nlohmann::json full = nlohmann::json::parse(text.begin(), text.end());
        if ((depthOf(full) > kMaxDepth) == withinLimits) std::abort();
    }
    if (parsed && nlohmann::json::parse(tree.dump()) != tree) std::abort();
    return 0;
}
