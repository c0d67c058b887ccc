#include "engine/json_guard.h"

#include <unordered_set>
#include <vector>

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

// Builds the tree as nlohmann's own DOM parser does, and refuses a key given twice in one object (the DOM
// parser would keep the last silently, so `{"frames":1,"frames":3}` would run three frames).
class UniqueKeysParser {
public:
    using json = nlohmann::json;
    explicit UniqueKeysParser(json& root) : dom_(root, true) {}

    bool null() { return done(dom_.null()); }
    bool boolean(bool v) { return done(dom_.boolean(v)); }
    bool number_integer(json::number_integer_t v) { return done(dom_.number_integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return done(dom_.number_unsigned(v)); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return done(dom_.number_float(v, s)); }
    bool string(json::string_t& v) { return done(dom_.string(v)); }
    bool binary(json::binary_t& v) { return done(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        open_.emplace_back(true);
        return dom_.start_object(n);
    }
    bool key(json::string_t& k) {
        Level& level = open_.back();
        if (!level.keys.insert(k).second) {
            std::string at;
            for (std::size_t i = 0; i + 1 < open_.size(); ++i) at += open_[i].step();
            if (at.starts_with(".")) at.erase(0, 1);
            throw JsonError("invalid JSON: the key \"" + k + "\" is given twice in one object" +
                            (at.empty() ? "" : " (at " + at + ")"));
        }
        level.key = k;
        return dom_.key(k);
    }
    bool end_object() {
        open_.pop_back();
        return done(dom_.end_object());
    }
    bool start_array(std::size_t n) {
        open_.emplace_back(false);
        return dom_.start_array(n);
    }
    bool end_array() {
        open_.pop_back();
        return done(dom_.end_array());
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }

private:
    struct Level {
        explicit Level(bool isObject) : object(isObject) {}
        bool object = false;
        std::unordered_set<std::string> keys;
        std::string key;
        std::size_t index = 0;
        std::string step() const { return object ? (key.empty() ? "" : "." + key) : "[" + std::to_string(index) + "]"; }
    };
    // A value is complete: the array holding it moves to its next index.
    bool done(bool ok) {
        if (!open_.empty() && !open_.back().object) ++open_.back().index;
        return ok;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Level> open_;
};

} // namespace

nlohmann::json parseJsonGuarded(std::string_view text, std::size_t maxBytes, int maxDepth) {
    if (auto problem = checkJsonLimits(text, maxBytes, maxDepth)) throw JsonError(*problem);
    // nlohmann's lexer takes a NUL byte for the end of input and would silently drop whatever follows it.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw JsonError("invalid JSON at byte " + std::to_string(nul + 1) + ": a NUL byte");
    try {
        nlohmann::json root;
        UniqueKeysParser parser(root);
        nlohmann::json::sax_parse(text.begin(), text.end(), &parser);
        return root;
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError("invalid JSON at byte " + std::to_string(e.byte) + ": " + reason(e));
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double is reported as out of range rather than as a syntax error.
        throw JsonError("invalid JSON: " + reason(e));
    }
}

} // namespace engine
