// The JSON guard against the parser: for every valid document the guard's depth must be the tree's true
// depth, a document the guard lets through must parse and hold no key twice in one object, and a refusal
// must be a JsonError, nothing else.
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

// Counts the keys the text gives, whether or not they repeat.
struct KeyCounter : nlohmann::json_sax<nlohmann::json> {
    std::size_t keys = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return ++keys, true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// Members of all objects of a tree; fewer than the keys given when a key repeats within an object.
std::size_t membersOf(const nlohmann::json& root) {
    std::size_t members = 0;
    std::vector<const nlohmann::json*> stack{&root};
    while (!stack.empty()) {
        const nlohmann::json* node = stack.back();
        stack.pop_back();
        if (node->is_object()) members += node->size();
        if (node->is_structured())
            for (const auto& child : *node) stack.push_back(&child);
    }
    return members;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool withinLimits = !engine::checkJsonLimits(text, kMaxBytes, kMaxDepth).has_value();
    // nlohmann stops at a NUL byte; the guard refuses one instead.
    bool valid = text.find('\0') == std::string_view::npos && nlohmann::json::accept(text.begin(), text.end());
    if (valid && size <= kMaxBytes) {
        KeyCounter counter;
        nlohmann::json::sax_parse(text.begin(), text.end(), &counter);
        valid = counter.keys == membersOf(nlohmann::json::parse(text.begin(), text.end()));
    }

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
