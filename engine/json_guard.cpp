#include "engine/json_guard.h"

namespace engine {

std::optional<std::string> checkJsonLimits(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (text.size() > maxBytes)
        return "JSON text of " + std::to_string(text.size()) + " bytes is larger than the limit of " +
               std::to_string(maxBytes) + " bytes";
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // An escape covers exactly the next byte; the longer forms (\uXXXX) hold no quotes or brackets.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return "JSON nests deeper than " + std::to_string(maxDepth) + " levels at byte " +
                       std::to_string(i + 1);
            break;
        case ']':
        case '}':
            // A stray closer is the parser's to report; it must not hide a later deep run.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return std::nullopt;
}

namespace {
// nlohmann's texts start with "[json.exception.parse_error.101] parse error at line 1, column 4: ";
// keep only what went wrong, since the byte position is given on its own.
std::string reason(const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        if (const auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    if (what.starts_with("parse error")) {
        if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    }
    return std::string(what);
}
} // namespace

nlohmann::json parseJsonGuarded(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (auto problem = checkJsonLimits(text, maxBytes, maxDepth)) throw JsonError(*problem);
    // nlohmann's lexer takes a NUL byte for the end of input and would silently drop whatever follows it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw JsonError("invalid JSON at byte " + std::to_string(nul + 1) + ": a NUL byte");
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError("invalid JSON at byte " + std::to_string(e.byte) + ": " + reason(e));
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double is reported as out of range rather than as a syntax error.
        throw JsonError("invalid JSON: " + reason(e));
    }
}

} // namespace engine
