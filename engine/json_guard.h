#pragma once
// JSON from outside (driver lines, data files, downloaded descriptors) is checked for size and nesting depth
// before a tree is built: nlohmann-json recurses once per level when a tree is copied or printed, so a deeply
// nested document could otherwise overflow the stack.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A JSON text was refused: too large, too deep, or not valid JSON. The text says which, and where.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why `text` exceeds `maxBytes` or nests arrays and objects deeper than `maxDepth`, or nothing when it
// does not. Brackets inside strings do not count. Does not check that the text is valid JSON.
std::optional<std::string> checkJsonLimits(std::string_view text, std::size_t maxBytes, int maxDepth);

// Parses `text` after checkJsonLimits; throws JsonError on a limit, a NUL byte, a syntax error or a key given
// twice in one object (naming the key and the object's path). Byte positions in the texts count from 1.
nlohmann::json parseJsonGuarded(std::string_view text, std::size_t maxBytes, int maxDepth);

} // namespace engine
