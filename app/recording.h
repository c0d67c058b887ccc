#pragma once
// The file of a recorded run, JSON lines, and its one checked reader.
//
// The first line is the header: what the run started from. Every later line carries "f", the frame it
// belongs to, in the order things happened:
//   {"recording":"pounce","version":1,"mode":"autoplay","seed":1,"options":{...},"memory_mb":7936,
//    "offline":false,"loopback_only":true,"settings":"<the --settings file's text>","clock_start":1700000000,
//    "ads_auto_end":true,"hash_every":60,"content":{"levels.json":"<digest>",...},
//    "networks":{"admob":{"banner":{...},...},"ironsource":{...}},"profile":{KEY:{"type":"int","value":3}},
//    "files":{"statistics_preferences.json":"<base64>","icon_Ads.json":"<base64>",...}}
//   {"f":1,"dt":0.016666666666666666,"n":240}      frames 1-240, each of that real length
//   {"f":241,"in":"axis","name":"Horizontal","value":0.5}     outside input made before frame 241
//   {"f":241,"in":"click","target":{"scene":"MenuScene","path":[3,0,1],"object":"PlayButtonClick"}}
//   {"f":300,"probe":2}                            the device's reachability when probed during frame 300
//   {"f":302,"answer":{"network":"admob","request":"load","format":"rewarded","unit":"<digest>",
//                      "fill":true,"latency":0.3}}  a simulated network's answer decided during frame 302
//   {"f":310,"http":{"url":"<digest>","host":"http://127.0.0.1","ok":true,"status":200,"type":"...",
//                    "error":"","body":"<base64>"}} an HTTP result handed over at frame 310's end
//   {"f":360,"hash":"<16 hex>","events":41,"log":"<16 hex>"}  state after frame 360, events so far
//   {"end":9000,"events":812,"log":"<16 hex>","profile":{...}}  the run's end, after the game quit
// Inputs ("in"): press_button, set_button, press_key, set_key, axis (name, value), release_all, pointer and
// screen (x, y), click (target), slider (target, value), pause and focus (value 1/0), load (scene index,
// additive), reachability (value, -1 for none), memory_mb (value), ad_close (name: the network).
//
// Ad unit ids and addresses identify accounts, so the file keeps digests of them, which is all a replay
// needs to tell whether the same unit or address was asked for.
#include "engine/outside.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr int kRecordingVersion = 1;
inline constexpr std::size_t kMaxRecordingLine = 16u << 20; // an HTTP body may ride on a line

// A recording that cannot be read: the text names the file, the line and the field.
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored value of the profile: the store's own three types.
struct ProfileValue {
    enum class Type { Int, Float, String };
    Type type = Type::Int;
    long long i = 0;
    double f = 0.0;
    std::string s;
    bool operator==(const ProfileValue&) const = default;
};
using Profile = std::map<std::string, ProfileValue>;
nlohmann::ordered_json profileJson(const Profile& profile);
// "int 3", "float 0.5", "string \"x\"": how a value is shown in a report.
std::string shownProfileValue(const ProfileValue& v);

struct Header {
    std::string mode; // "autoplay" or "play"
    std::uint64_t seed = 1;
    std::string levels = "1-40";
    bool freeMode = false;
    int attempts = 1;
    int memoryMb = 0;
    bool offline = false;
    bool loopbackOnly = false;
    std::optional<std::string> settings; // the text of the --settings file, when one was given
    std::int64_t clockStart = 0;
    bool adsAutoEnd = true;
    int hashEvery = 60;
    std::map<std::string, std::string> content; // data file name -> digest
    nlohmann::json networks = nlohmann::json::object();
    Profile profile;
    std::map<std::string, std::string> files; // data-directory file (the store and the event log aside) -> bytes
};

// Where a clicked button is: the scene (by load order, with its name), the child indices from the scene's
// root object down, and the object's name, which a replay checks.
struct TargetPath {
    int scene = 0;
    std::string sceneName;
    std::vector<int> path;
    std::string object;
};

struct InputLine {
    long frame = 0;
    engine::OutsideEvent::Kind kind = engine::OutsideEvent::Kind::PressButton;
    std::string name;
    double value = 0.0;
    double x = 0.0, y = 0.0;
    TargetPath target;
};

struct RunLine {
    long frame = 0; // the first
    double dt = 0.0;
    long count = 1;
};

struct AnswerLine {
    long frame = 0;
    nlohmann::json answer; // as written: network, request, format, unit, fill, latency | outcome, seconds
};

struct HttpLine {
    long frame = 0;
    std::string url; // digest
    std::string host;
    bool ok = false;
    long status = 0;
    std::string type, error, body; // body decoded
};

struct ProbeLine {
    long frame = 0;
    int value = 0;
};

struct HashLine {
    long frame = 0;
    std::string hash;
    long events = 0;
    std::string log;
};

struct EndLine {
    long frame = 0;
    long events = 0;
    std::string log;
    Profile profile;
};

// One step of the run as it is played again: frames to run, or an input to make before the next frame.
struct Step {
    bool isRun = true;
    RunLine run;
    InputLine input;
    std::size_t line = 0; // for messages
};

struct Recording {
    Header header;
    std::vector<Step> steps;
    std::vector<AnswerLine> answers;
    std::vector<HttpLine> http;
    std::vector<ProbeLine> probes;
    std::vector<HashLine> hashes;
    std::optional<EndLine> end;
};

// Reads a whole recording; throws RecordingError naming `origin`, the line and the field. Frames must run
// on without gaps or overlaps, and nothing may follow the end line.
Recording readRecording(std::istream& in, const std::string& origin);

// The JSON names of the inputs, indexed by OutsideEvent::Kind.
std::string_view inputName(engine::OutsideEvent::Kind kind);

// Sixteen hex digits of a 64-bit FNV-1a digest: how ids, addresses and data files are kept.
std::string digestOf(std::string_view text);
std::string base64Encode(std::string_view bytes);
// Throws RecordingError-free std::invalid_argument on a character or length that is not base64.
std::string base64Decode(std::string_view text);

} // namespace app
