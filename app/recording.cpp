/*
 * Turns the text of a recording, one JSON object per line, into checked structures, and holds the
 * encoders such a file needs: digests, base64 and profile JSON. readRecording parses a line under
 * size and depth limits, takes the first as the header, and picks the reader for a later one by
 * the key it carries. The readers wrap their node in a JsonFields that knows the fields allowed
 * there, so a bad line fails with the field's name, and readRecording rethrows that as a
 * RecordingError. Two frame counters, local to readRecording, hold the frames and inputs to their
 * order; no state outlives a call.
 */
#include "app/recording.h"

#include "engine/json_guard.h"
#include "engine/json_reader.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <istream>
#include <limits>

namespace app {

namespace {

using engine::JsonFields;
using engine::JsonPlace;
using Kind = engine::OutsideEvent::Kind;

// Nesting allowed within one line; the parser gets it together with kMaxRecordingLine, so both
// limits apply before a field is looked at.
constexpr int kMaxDepth = 16;
// Bounds frame numbers, run lengths and event counts alike. A run starting at the limit with the
// longest count ends near 2,000,000,000, which still fits a 32-bit long.
constexpr long kMaxFrame = 1'000'000'000;
constexpr std::size_t kMaxText = 4096;
constexpr double kMaxDt = 1.0 / 3.0; // the engine's longest frame

// The order is that of OutsideEvent::Kind: readInput casts a name's index to the kind, and
// inputName goes the other way.
constexpr std::array<std::string_view, 17> kInputNames = {
    "press_button", "set_button", "press_key", "set_key", "axis", "release_all", "pointer", "screen", "click",
    "slider",       "pause",      "focus",     "load",    "reachability", "memory_mb", "ad_close", "probe"};
// Stops the build when a kind is added ahead of Probe without a name; it compares counts only, so
// two swapped names would pass.
static_assert(kInputNames.size() == static_cast<std::size_t>(Kind::Probe) + 1);

// In the order of ProfileValue::Type, since the index is cast to the type when reading and the
// type indexes the array when writing.
constexpr std::array<std::string_view, 3> kTypeNames = {"int", "float", "string"};

// `prefix` is the dotted way to the value, such as "profile.KEY.", so that an error names the
// stored key and not just "value".
ProfileValue readProfileValue(const nlohmann::json& node, const JsonPlace& place, const std::string& prefix) {
    JsonFields f(node, place, prefix, "a stored value", {"type", "value"});
    ProfileValue v;
    v.type = static_cast<ProfileValue::Type>(f.choice("type", kTypeNames));
    switch (v.type) {
    case ProfileValue::Type::Int:
        // Held to the range of int because a replay casts the number to int before storing it; a
        // larger one would be stored as something else.
        v.i = f.integer("value", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        break;
    case ProfileValue::Type::Float:
        v.f = f.number("value", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        break;
    case ProfileValue::Type::String: v.s = f.string("value"); break;
    }
    return v;
}

// Serves the header and the end line, with `field` naming the place in messages. An empty object
// is a valid, empty profile.
Profile readProfile(const nlohmann::json& node, const JsonPlace& place, const std::string& field) {
    if (!node.is_object()) place.fail(field, "must be an object of stored values");
    Profile out;
    for (const auto& [key, value] : node.items())
        out.emplace(key, readProfileValue(value, place, field + "." + key + "."));
    return out;
}

// Checks only that each value is a string. What the text has to be, such as base64 for "files", is
// left to the caller.
std::map<std::string, std::string> readTexts(const nlohmann::json& node, const JsonPlace& place,
                                             const std::string& field) {
    if (!node.is_object()) place.fail(field, "must be an object of texts");
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : node.items()) {
        if (!value.is_string()) place.fail(field + "." + key, "must be a string, got " + engine::shownJson(value));
        out.emplace(key, value.get<std::string>());
    }
    return out;
}

// Digests are compared as text with what digestOf prints, so upper-case digits are refused here:
// the same number in another case would later look like a difference.
std::string hexText(const JsonFields& f, std::string_view name) {
    std::string s = f.string(name, JsonFields::TextRules{false, 16});
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos)
        f.fail(name, "must be 16 lower-case hexadecimal digits, got \"" + s + "\"");
    return s;
}

Header readHeader(const nlohmann::json& node, const JsonPlace& place) {
    JsonFields f(node, place, "", "the recording's header",
                 {"recording", "version", "mode", "seed", "options", "memory_mb", "offline", "loopback_only", "settings",
                  "clock_start", "ads_auto_end",
                  "content", "networks", "profile", "files", "hash_every"});
    // Comes before the version check, so that some other JSON file is told it is no recording and
    // does not get a complaint about its version.
    if (f.string("recording") != "pounce") f.fail("recording", "must be \"pounce\": this is not a recording of the game");
    const long long version = f.integer("version", 1, 1'000'000);
    // Older versions are refused as well as newer ones. The wide range given above lets another
    // version number get this far, where the message can name both.
    if (version != kRecordingVersion)
        f.fail("version", fmt::format("is {}; this game reads recordings of version {}", version, kRecordingVersion));
    Header h;
    constexpr std::array<std::string_view, 2> modes = {"autoplay", "play"};
    h.mode = std::string(modes[f.choice("mode", modes)]);
    const auto& seed = f.required("seed");
    // A seed may use all 64 bits: 18446744073709551615 is valid but does not fit a long long, so
    // it is checked by hand. The second half admits a whole number held as signed, as long as it
    // is not negative.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<long long>() >= 0))
        f.fail("seed", "must be a whole number from 0, got " + engine::shownJson(seed));
    h.seed = seed.get<std::uint64_t>();
    JsonFields o(f.required("options"), place, "options.", "the options", {"levels", "free", "attempts"});
    h.levels = o.string("levels", "1-40", JsonFields::TextRules{false, 16});
    h.freeMode = o.boolean("free", false);
    h.attempts = static_cast<int>(o.integer("attempts", 1, 100, 1));
    h.memoryMb = static_cast<int>(f.integer("memory_mb", 0, 1 << 30));
    h.offline = f.boolean("offline", false);
    h.loopbackOnly = f.boolean("loopback_only", false);
    // Stays unset when the field is absent, which a replay reads as "no settings file" and then
    // writes none.
    if (f.has("settings")) h.settings = f.string("settings");
    // Half of the 64-bit range, which leaves room to add the seconds of a run to the start without
    // overflow.
    h.clockStart = f.integer("clock_start", 0, std::numeric_limits<std::int64_t>::max() / 2);
    h.adsAutoEnd = f.boolean("ads_auto_end", true);
    h.hashEvery = static_cast<int>(f.integer("hash_every", 1, 1'000'000));
    // May be absent, but a replay then finds an empty digest map and departs on the data files it
    // has, each "not in the recording".
    if (const auto* c = f.find("content")) h.content = readTexts(*c, place, "content");
    if (const auto* n = f.find("networks")) {
        if (!n->is_object()) f.fail("networks", "must be an object");
        h.networks = *n;
    }
    h.profile = readProfile(f.required("profile"), place, "profile");
    if (const auto* files = f.find("files")) {
        h.files = readTexts(*files, place, "files");
        // A replay joins each name to its data directory, so only a plain file name will do:
        // "icon_Ads.json" passes, "a/b" and ".." are refused.
        for (auto& [name, bytes] : h.files) {
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                f.fail("files", "names \"" + name + "\", which is not a file of the data directory");
            try {
                // Decoded in place: from here on the map holds the files' raw bytes, ready to be
                // written out.
                bytes = base64Decode(bytes);
            } catch (const std::invalid_argument& e) {
                f.fail("files." + name, e.what());
            }
        }
    }
    return h;
}

TargetPath readTarget(const nlohmann::json& node, const JsonPlace& place) {
    JsonFields f(node, place, "target.", "a button's place", {"scene", "scene_name", "path", "object"});
    TargetPath t;
    t.scene = static_cast<int>(f.integer("scene", 0, 64));
    t.sceneName = f.string("scene_name", JsonFields::TextRules{false, kMaxText});
    const auto& path = f.array("path", false, 256);
    // Each index is checked on its own so that the message can say which one is wrong, such as
    // target.path[2].
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!path[i].is_number_integer() || path[i].get<long long>() < 0 || path[i].get<long long>() > 1'000'000)
            place.fail(fmt::format("target.path[{}]", i), "must be a child index from 0, got " + engine::shownJson(path[i]));
        t.path.push_back(path[i].get<int>());
    }
    if (t.path.empty()) f.fail("path", "must name at least the root object");
    t.object = f.string("object", JsonFields::TextRules{true, kMaxText});
    return t;
}

// `f` comes from readRecording and allows the fields of all inputs together; the switch below
// narrows that down to the kind at hand.
InputLine readInput(const JsonFields& f, long frame) {
    InputLine in;
    in.frame = frame;
    in.kind = static_cast<Kind>(f.choice("in", kInputNames.data(), kInputNames.size() - 1)); // a probe is its own line
    const JsonPlace& place = f.place();
    // Builds a second JsonFields over the same node just for its check of unknown fields. Without
    // it an "x" on a press_key line would be dropped silently, as the first check knows "x" from
    // pointer lines.
    auto only = [&](std::initializer_list<std::string_view> fields) {
        std::vector<std::string> known = {"f", "in"};
        for (auto k : fields) known.emplace_back(k);
        JsonFields(f.node(), place, "", fmt::format("a {} input", inputName(in.kind)), known);
    };
    // Bounds axis and slider values and positions, which a replay narrows to float.
    const double big = 1e9;
    switch (in.kind) {
    case Kind::PressButton:
    case Kind::PressKey:
        only({"name"});
        in.name = f.string("name", JsonFields::TextRules{false, kMaxText});
        break;
    case Kind::SetButton:
    case Kind::SetKey:
        only({"name", "value"});
        in.name = f.string("name", JsonFields::TextRules{false, kMaxText});
        in.value = static_cast<double>(f.integer("value", 0, 1));
        break;
    case Kind::Axis:
        only({"name", "value"});
        in.name = f.string("name", JsonFields::TextRules{false, kMaxText});
        in.value = f.number("value", -big, big);
        break;
    case Kind::ReleaseAll: only({}); break;
    case Kind::Pointer:
    case Kind::ScreenSize:
        only({"x", "y"});
        in.x = f.number("x", -big, big);
        in.y = f.number("y", -big, big);
        break;
    case Kind::Click:
        only({"target"});
        in.target = readTarget(f.required("target"), place);
        break;
    case Kind::Slider:
        only({"target", "value"});
        in.target = readTarget(f.required("target"), place);
        in.value = f.number("value", -big, big);
        break;
    case Kind::Pause:
    case Kind::Focus:
        only({"value"});
        in.value = static_cast<double>(f.integer("value", 0, 1));
        break;
    case Kind::LoadScene:
        only({"value", "additive"});
        in.value = static_cast<double>(f.integer("value", 0, 1000));
        // InputLine has no field of its own for the flag, so it travels in x as 1 or 0; the
        // replay's LoadScene case reads it back from there.
        in.x = f.boolean("additive", false) ? 1.0 : 0.0;
        break;
    case Kind::Reachability:
        only({"value"});
        // 0 to 2 are cast to NetworkReachability by the replay, while -1 makes it clear the value
        // set before.
        in.value = static_cast<double>(f.integer("value", -1, 2));
        break;
    case Kind::MemoryMb:
        only({"value"});
        in.value = static_cast<double>(f.integer("value", -1'000'000, 1 << 30));
        break;
    case Kind::AdClose: {
        only({"name"});
        // The replay tests for "admob" and takes anything else as the other network, so a third
        // name added here needs a branch there.
        constexpr std::array<std::string_view, 2> networks = {"admob", "ironsource"};
        in.name = std::string(networks[f.choice("name", networks)]);
        break;
    }
    // The choice above leaves out the last name, so no line gets here; the case keeps the switch
    // complete over the kinds.
    case Kind::Probe: break;
    }
    return in;
}

// Only the address digest is required. A failed request can do without the rest: "ok" then reads
// as false, the status as 0 and the body as empty.
HttpLine readHttp(const nlohmann::json& node, const JsonPlace& place, long frame) {
    JsonFields f(node, place, "http.", "an HTTP answer", {"url", "host", "ok", "status", "type", "error", "body"});
    HttpLine h;
    h.frame = frame;
    h.url = hexText(f, "url");
    h.host = f.string("host", "", JsonFields::TextRules{true, kMaxText});
    h.ok = f.boolean("ok", false);
    h.status = static_cast<long>(f.integer("status", 0, 999));
    h.type = f.string("type", "", JsonFields::TextRules{true, kMaxText});
    h.error = f.string("error", "", JsonFields::TextRules{true, kMaxText});
    try {
        // Base64 makes four characters of three bytes, so the 16 MiB allowed for a line leaves
        // room for a body of just under 12 MiB.
        h.body = base64Decode(f.string("body", ""));
    } catch (const std::invalid_argument& e) {
        f.fail("body", e.what());
    }
    return h;
}

// The calls below are made for their checks and their results dropped. The node goes back as it
// was read, because a replay compares it whole with the JSON of the answer it sees.
nlohmann::json readAnswer(const nlohmann::json& node, const JsonPlace& place) {
    JsonFields f(node, place, "answer.", "a network's answer",
                 {"network", "request", "format", "unit", "fill", "latency", "outcome", "seconds"});
    constexpr std::array<std::string_view, 2> networks = {"admob", "ironsource"};
    constexpr std::array<std::string_view, 2> requests = {"load", "show"};
    f.choice("network", networks);
    f.choice("request", requests);
    f.string("format", JsonFields::TextRules{false, 64});
    if (f.has("unit")) hexText(f, "unit");
    f.boolean("fill");
    // Latency belongs to a load, outcome and seconds to a show, so each is checked only where it
    // is present.
    if (f.has("latency")) f.number("latency", 0.0, 1e6);
    if (f.has("outcome")) f.string("outcome", JsonFields::TextRules{false, 64});
    if (f.has("seconds")) f.number("seconds", 0.0, 1e6);
    return node;
}

} // namespace

// at() throws std::out_of_range for a value outside the enumeration, where plain indexing would
// read past the array.
std::string_view inputName(Kind kind) { return kInputNames.at(static_cast<std::size_t>(kind)); }

// The inverse of readProfile. The type is written beside the value because the JSON number alone
// does not tell a stored int from a float. Profile is a sorted map and ordered_json keeps
// insertion order, so equal profiles give equal text.
nlohmann::ordered_json profileJson(const Profile& profile) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, v] : profile) {
        nlohmann::ordered_json entry;
        entry["type"] = kTypeNames[static_cast<std::size_t>(v.type)];
        switch (v.type) {
        case ProfileValue::Type::Int: entry["value"] = v.i; break;
        case ProfileValue::Type::Float: entry["value"] = v.f; break;
        case ProfileValue::Type::String: entry["value"] = v.s; break;
        }
        out[key] = std::move(entry);
    }
    return out;
}

std::string shownProfileValue(const ProfileValue& v) {
    switch (v.type) {
    case ProfileValue::Type::Int: return fmt::format("int {}", v.i);
    case ProfileValue::Type::Float: return fmt::format("float {}", engine::shownNumber(v.f));
    case ProfileValue::Type::String: return fmt::format("string {}", engine::shownJson(v.s));
    }
    // Reached only by a type outside the three.
    return "?";
}

Recording readRecording(std::istream& in, const std::string& origin) {
    Recording r;
    std::string text;
    std::size_t lineNo = 0;
    long nextFrame = 1;      // the frame the next run must start at
    long lastFrame = 0;      // the last frame run so far
    bool header = false;
    while (std::getline(in, text)) {
        ++lineNo;
        // Blank lines are counted before they are skipped, so the number in a message is the one
        // an editor shows.
        const JsonPlace place(origin, fmt::format("line {}", lineNo));
        if (text.empty()) continue;
        // Thrown for any text after the end line; blank lines there have already been skipped and
        // do no harm.
        if (r.end) throw RecordingError(fmt::format("{}: line {}: comes after the end line", origin, lineNo));
        nlohmann::json node;
        try {
            // Has a try of its own, so that text which is no JSON at all gets a different message
            // from JSON with a wrong field.
            node = engine::parseJsonGuarded(text, kMaxRecordingLine, kMaxDepth);
        } catch (const engine::JsonError& e) {
            throw RecordingError(fmt::format("{}: line {}: not a JSON line: {}", origin, lineNo, e.what()));
        }
        try {
            if (!header) {
                r.header = readHeader(node, place);
                header = true;
                continue;
            }
            if (!node.is_object()) place.fail("", "must be a JSON object");
            // Looked for ahead of "f", because the end line carries its frame under "end" and
            // would otherwise fail for the missing "f".
            if (node.contains("end")) {
                JsonFields f(node, place, "", "the end line", {"end", "events", "log", "profile"});
                EndLine e;
                e.frame = static_cast<long>(f.integer("end", 0, kMaxFrame));
                // Catches runs of frames lost from the file just before its end. A recording with
                // no frames must end at 0.
                if (e.frame != lastFrame)
                    f.fail("end", fmt::format("is frame {}, but the frames recorded end at {}", e.frame, lastFrame));
                e.events = static_cast<long>(f.integer("events", 0, kMaxFrame));
                e.log = hexText(f, "log");
                e.profile = readProfile(f.required("profile"), place, "profile");
                r.end = std::move(e);
                continue;
            }
            const auto at = node.find("f");
            if (at == node.end()) place.fail("f", "is missing (the frame the line belongs to)");
            if (!at->is_number_integer() || at->get<long long>() < 0 || at->get<long long>() > kMaxFrame)
                place.fail("f", "must be a frame number from 0, got " + engine::shownJson(*at));
            const long frame = at->get<long>();
            if (node.contains("dt")) {
                JsonFields f(node, place, "", "a run of frames", {"f", "dt", "n"});
                // "n" may be left out for a single frame.
                RunLine run{frame, f.number("dt", 0.0, kMaxDt), static_cast<long>(f.integer("n", 1, kMaxFrame, 1))};
                if (run.frame != nextFrame)
                    f.fail("f", fmt::format("is {}, but the frames so far end at {}: frames must follow on", run.frame,
                                            nextFrame - 1));
                // With "f" 1 and "n" 240 the next frame becomes 241 and the last 240, so an input
                // marked 241 is accepted and one marked 240 is refused.
                nextFrame = run.frame + run.count;
                lastFrame = nextFrame - 1;
                // Runs and inputs share one list because a replay carries them out in file order.
                // Answers, probes, HTTP results and hashes go to lists of their own, to be matched
                // as the game reaches them.
                r.steps.push_back(Step{true, run, {}, lineNo});
            } else if (node.contains("in")) {
                JsonFields f(node, place, "", "an input",
                             {"f", "in", "name", "value", "x", "y", "target", "additive"});
                if (frame != nextFrame)
                    f.fail("f", fmt::format("is {}, but an input made now goes before frame {}", frame, nextFrame));
                r.steps.push_back(Step{false, {}, readInput(f, frame), lineNo});
            } else if (node.contains("probe")) {
                JsonFields f(node, place, "", "a probe", {"f", "probe"});
                // The frame is not held against the counters here, nor is it for answers and HTTP
                // results; the replay compares it with the frame in which the thing happens.
                r.probes.push_back(ProbeLine{frame, static_cast<int>(f.integer("probe", 0, 2))});
            } else if (node.contains("answer")) {
                JsonFields(node, place, "", "a network's answer", {"f", "answer"});
                r.answers.push_back(AnswerLine{frame, readAnswer(node["answer"], place)});
            } else if (node.contains("http")) {
                JsonFields(node, place, "", "an HTTP answer", {"f", "http"});
                r.http.push_back(readHttp(node["http"], place, frame));
            } else if (node.contains("hash")) {
                JsonFields f(node, place, "", "a state hash", {"f", "hash", "events", "log"});
                // A hash describes a state after its frame, so the run of frames that contains it
                // has to come earlier in the file.
                if (frame > lastFrame)
                    f.fail("f", fmt::format("is {}, a frame not run yet (the frames so far end at {})", frame, lastFrame));
                r.hashes.push_back(HashLine{frame, hexText(f, "hash"), static_cast<long>(f.integer("events", 0, kMaxFrame)),
                                            hexText(f, "log")});
            } else {
                std::string fields;
                for (const auto& [key, value] : node.items()) fields += (fields.empty() ? "\"" : ", \"") + key + "\"";
                place.fail("", "is no kind of line the recording knows (one with \"dt\", \"in\", \"probe\", "
                               "\"answer\", \"http\", \"hash\" or \"end\"); it has " + fields);
            }
        } catch (const engine::JsonFieldError& e) {
            throw RecordingError(e.what());
        }
    }
    // A missing end line is no error: `end` stays empty and a replay reports the run as cut short.
    // Only a file without a header, empty or all blank lines, is refused.
    if (!header) throw RecordingError(origin + ": empty: a recording starts with its header line");
    return r;
}

std::string digestOf(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xe9 would otherwise widen to a
        // negative number and flip the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    // Padded with zeros to 16 digits, the only length hexText accepts.
    return fmt::format("{:016x}", h);
}

namespace {
// A character's position is its six-bit value; encoding indexes the string and decoding searches
// it.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // "Man" is 0x4d616e; cut into sixes from the top that is 19, 22, 5, 46, which gives
        // "TWFu".
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += kBase64[(v >> k) & 63];
    }
    // One or two bytes are left over and are filled up with zero bits: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    // Empty text passes and decodes to nothing.
    if (text.size() % 4 != 0) throw std::invalid_argument("must be base64 (a length that is a multiple of 4)");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            unsigned d = 0;
            // Padding counts only as the third or fourth character of the last group. Anywhere
            // else "=" falls through to the search, is not in the alphabet, and is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else {
                const auto at = kBase64.find(c);
                // The test of `pad` refuses a character after padding, as in "TQ=u". The position
                // in the message counts from 1.
                if (at == std::string_view::npos || pad > 0)
                    throw std::invalid_argument(fmt::format("must be base64, got a stray character at {}", i + k + 1));
                d = static_cast<unsigned>(at);
            }
            v = (v << 6) | d;
        }
        out += static_cast<char>((v >> 16) & 0xff);
        // Each "=" takes one byte off the group: "TWE=" gives two bytes and "TQ==" one.
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(v & 0xff);
    }
    return out;
}

} // namespace app
