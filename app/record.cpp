/*
 * Writes a run as a recording of one JSON object per line, and sets up the conditions for playing
 * it again. captureHeader gathers the starting state, record() writes it as the first line and
 * hooks the ad networks and HTTP, and the engine's callbacks then append inputs, frame times,
 * answers and state hashes until finish() adds the end line. Lines share one buffer under a mutex,
 * and a run of equal frame times is held back until another line needs writing, which keeps the
 * file in order. Events are counted and digested from the watcher's construction, with or without
 * a file.
 */
#include "app/record.h"

#include "content/level_data.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/scene.h"
#include "engine/state_hash.h"
#include "engine/ui.h"
#include "level/counter_up.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "level/tower_option.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "platform/analytics_sdk/recorder.h"
#include "platform/analytics_sdk/statistics_library.h"
#include "platform/loading/daily_reward_calendar.h"
#include "platform/locomotion/animal_controller.h"
#include "platform/npc/enemy_ai.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

namespace app {

namespace {

// The buffer is handed to the file once it reaches this size, so a frequent line such as an axis
// input usually costs just an append in memory.
constexpr std::size_t kFlushBytes = 256 * 1024;
constexpr std::uintmax_t kMaxContentFile = 64u << 20;
// A data file over 4 MiB is left out of the header, and so is one that would take the sum past 32
// MiB.
constexpr std::uintmax_t kMaxDataFile = 4u << 20;
constexpr std::uintmax_t kMaxDataFiles = 32u << 20;

using Kind = engine::OutsideEvent::Kind;

// The keys must match those in behaviourFrom: one renamed on this side alone would be read back
// there as the default, without an error.
nlohmann::ordered_json behaviourJson(const platform::admob::UnitBehaviour& b) {
    nlohmann::ordered_json j;
    j["fill"] = b.fill;
    j["error"] = b.error;
    j["latency"] = b.latency;
    j["outcome"] = platform::admob::toString(b.outcome);
    j["show_seconds"] = b.showSeconds;
    j["paid_micros"] = b.paidMicros;
    j["latency_spread"] = b.latencySpread;
    j["fill_chance"] = b.fillChance;
    j["close_early_chance"] = b.closeEarlyChance;
    return j;
}

// A missing key keeps the default of UnitBehaviour, while a value of the wrong JSON type makes
// value() throw.
platform::admob::UnitBehaviour behaviourFrom(const nlohmann::json& j) {
    platform::admob::UnitBehaviour b;
    b.fill = j.value("fill", b.fill);
    b.error = j.value("error", b.error);
    b.latency = j.value("latency", b.latency);
    // A missing outcome reads as "complete"; a name that parseOutcome does not know leaves the
    // struct's own default.
    if (auto o = platform::admob::parseOutcome(j.value("outcome", std::string("complete")))) b.outcome = *o;
    b.showSeconds = j.value("show_seconds", b.showSeconds);
    b.paidMicros = j.value("paid_micros", b.paidMicros);
    b.latencySpread = j.value("latency_spread", b.latencySpread);
    b.fillChance = j.value("fill_chance", b.fillChance);
    b.closeEarlyChance = j.value("close_early_chance", b.closeEarlyChance);
    return b;
}

// These two lists decide which formats captureHeader stores and applyNetworks restores; a format
// left out of them is in neither.
constexpr platform::admob::AdFormat kAdMobFormats[] = {
    platform::admob::AdFormat::Banner, platform::admob::AdFormat::Interstitial, platform::admob::AdFormat::Rewarded,
    platform::admob::AdFormat::RewardedInterstitial, platform::admob::AdFormat::AppOpen};
constexpr platform::ironsource::AdFormat kIronSourceFormats[] = {platform::ironsource::AdFormat::Interstitial,
                                                                 platform::ironsource::AdFormat::Rewarded};

} // namespace

nlohmann::ordered_json answerJson(const platform::admob::NetworkAnswer& a) {
    nlohmann::ordered_json j;
    j["network"] = a.network;
    j["request"] = a.request;
    j["format"] = a.format;
    // The unit goes into the recording as a digest, and the key is absent when there is no unit.
    if (!a.unit.empty()) j["unit"] = digestOf(a.unit);
    j["fill"] = a.fill;
    if (a.request == "load") {
        j["latency"] = a.latency;
    } else {
        j["outcome"] = platform::admob::toString(a.outcome);
        j["seconds"] = a.seconds;
    }
    return j;
}

// Carries a 64-bit FNV-1a digest on over one more line. The newline mixed in at the end keeps the
// borders between lines: "ab" then "c" gives other input than "a" then "bc".
std::uint64_t digestLine(std::uint64_t digest, std::string_view line) {
    for (const char c : line) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and the
        // digest would differ between platforms.
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ull;
    }
    digest ^= '\n';
    return digest * 0x100000001b3ull;
}

void makeDeterministic(engine::Engine& engine, std::int64_t clockStart) {
    // The services a recording or a replay reaches, made here in one order whichever runs: the order of the
    // systems is the order of their frame ends, so a watched run is the same run as an unwatched one.
    engine.service<engine::Application>();
    engine.service<platform::AnalyticsRecorder>();
    engine.service<engine::StateHashes>();
    engine.service<engine::Http>().setLockstep(true);
    engine.service<platform::admob::AdMobSdk>().worker().setLockstep(true);
    engine.service<platform::ironsource::IronSourceSdk>().worker().setLockstep(true);
    // The start plus whole seconds of engine time: from 1000, after 2.7 s, it reads 1002. The
    // lambda holds the engine by reference and must not be called after the engine is gone.
    engine.service<platform::loading::DailyRewardCalendar>().setClock([&engine, clockStart] {
        return clockStart + static_cast<std::int64_t>(std::floor(engine.time().realtimeSinceStartup()));
    });
}

// Adds the game's own fields to the state hash. A field added or dropped here changes the hash of
// an unchanged game, so hashes in existing recordings would stop matching. The recording run and
// its replay need the same parts.
void addGameHashParts(engine::Engine& engine) {
    auto& parts = engine.service<engine::StateHashes>();
    using engine::StateHasher;
    parts.add<engine::Text>([](const engine::Text& t, StateHasher& h) { h.add(t.text); });
    parts.add<engine::Image>([](const engine::Image& i, StateHasher& h) { h.add(i.fillAmount()); });
    parts.add<platform::npc::EnemyAi>([](const platform::npc::EnemyAi& ai, StateHasher& h) {
        h.add(ai.currentHealth());
        h.add(ai.isDead());
    });
    parts.add<platform::locomotion::AnimalController>(
        [](const platform::locomotion::AnimalController& a, StateHasher& h) { h.add(a.life); });
    parts.add<level::ObjectiveHandler>([](const level::ObjectiveHandler& o, StateHasher& h) {
        h.add(o.Started);
        h.add(o.Progress);
        h.add(o.Enemies);
    });
    parts.add<level::LevelManger>([](const level::LevelManger& m, StateHasher& h) {
        h.add(m.coinsCounter);
        h.add(m.currentLevel);
    });
    parts.add<level::TowerOption>([](const level::TowerOption& t, StateHasher& h) { h.add(static_cast<int>(t.hitCount)); });
    parts.add<level::CounterUp>([](const level::CounterUp& c, StateHasher& h) {
        h.add(c.secondsCount);
        h.add(c.minuteCount);
    });
}

// Maps the path of each file below `dir`, relative and with forward slashes on every platform, to
// the digest of its bytes. A directory that cannot be opened gives an empty map and no exception.
std::map<std::string, std::string> contentDigests(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // file_size() returns the largest possible value on failure, so a file whose size cannot
        // be read is skipped by the same test as one that is too big.
        if (!it->is_regular_file(ec) || it->file_size(ec) > kMaxContentFile) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out[it->path().lexically_relative(dir).generic_string()] = digestOf(text.str());
    }
    return out;
}

Profile currentProfile(engine::Engine& engine) {
    Profile out;
    for (const auto& entry : engine.prefs().entries()) {
        ProfileValue v;
        if (const int* i = std::get_if<int>(&entry.value)) {
            v.type = ProfileValue::Type::Int;
            v.i = *i;
        } else if (const float* f = std::get_if<float>(&entry.value)) {
            v.type = ProfileValue::Type::Float;
            v.f = *f;
        } else {
            // What is neither int nor float is taken for a string, and std::get throws if it is
            // not; a further type in the store needs its own branch before this one.
            v.type = ProfileValue::Type::String;
            v.s = std::get<std::string>(entry.value);
        }
        out.emplace(entry.key, std::move(v));
    }
    return out;
}

// Takes the state a replay has to start from, so it must run before the game does: afterwards the
// profile and the data files would already carry the run's changes.
Header captureHeader(engine::Engine& engine, const Options& options, std::string mode, std::int64_t clockStart,
                     int hashEvery) {
    const std::filesystem::path recordFile = options.recordFile;
    Header h;
    h.mode = std::move(mode);
    h.seed = options.seed;
    h.levels = fmt::format("{}-{}", options.levels.first, options.levels.last);
    h.freeMode = options.freeMode;
    h.attempts = options.attempts;
    h.memoryMb = engine.service<engine::Application>().systemMemorySize();
    h.offline = engine.config().offline;
    // An autoplay session keeps HTTP on this machine from its start (app/autoplay.cpp), after this is taken.
    h.loopbackOnly = h.mode == "autoplay" || engine.service<engine::Http>().loopbackOnly();
    h.clockStart = clockStart;
    // Without an interval from the caller the recording takes kRecordHashEvery; the header holds
    // the interval in force, and record() reads it from there.
    h.hashEvery = hashEvery > 0 ? hashEvery : kRecordHashEvery;
    h.content = contentDigests(options.contentDir.empty() ? content::dataDirectory() : options.contentDir);
    auto& admob = engine.service<platform::admob::AdMobSdk>();
    auto& ironsource = engine.service<platform::ironsource::IronSourceSdk>();
    // One flag stands for both networks: true when both end their ads by themselves. applyNetworks
    // gives it to both.
    h.adsAutoEnd = admob.autoEnd() && ironsource.autoEnd();
    nlohmann::json networks = nlohmann::json::object();
    for (auto f : kAdMobFormats)
        networks["admob"][std::string(platform::admob::toString(f))] = behaviourJson(admob.behaviour(f));
    for (auto f : kIronSourceFormats)
        networks["ironsource"][std::string(platform::ironsource::toString(f))] = behaviourJson(ironsource.behaviour(f));
    h.networks = std::move(networks);
    h.profile = currentProfile(engine);
    // Every file the game keeps in the data directory but the store and the event log: the statistics
    // library's preferences, the promotion caches.
    std::error_code ec;
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(engine.config().dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        // The prefix also covers the -wal and -shm files SQLite can keep beside its store. The
        // target file is not open yet at this point, but an older recording may lie at that path
        // and would otherwise be embedded in the new one.
        if (!entry.is_regular_file(ec) || name.starts_with("profile.sqlite3") || name == platform::AnalyticsRecorder::kFileName ||
            entry.path() == recordFile)
            continue;
        const auto size = entry.file_size(ec);
        // The sum is tested before it grows: with 30 MiB taken, a file of 3 MiB is skipped, and
        // one of 1 MiB after it still goes in.
        if (ec || size > kMaxDataFile || total + size > kMaxDataFiles) continue;
        total += size;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        h.files.emplace(name, text.str());
    }
    // The text is stored and not the path, so a replay does not depend on the file. Without
    // --settings the field stays unset, which differs from an empty file.
    if (!options.settingsFile.empty()) {
        std::ifstream in(options.settingsFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        h.settings = text.str();
    }
    return h;
}

// The way back from the header's networks to the two SDKs. A format that the JSON lacks keeps its
// present behaviour, but the auto-end flag is set in either case.
void applyNetworks(engine::Engine& engine, const nlohmann::json& networks, bool autoEnd) {
    auto& admob = engine.service<platform::admob::AdMobSdk>();
    auto& ironsource = engine.service<platform::ironsource::IronSourceSdk>();
    for (auto f : kAdMobFormats) {
        const auto name = std::string(platform::admob::toString(f));
        // The contains() tests have to come first: on a const JSON object, operator[] with a
        // missing key is undefined behaviour.
        if (networks.contains("admob") && networks["admob"].contains(name))
            admob.setBehaviour(f, behaviourFrom(networks["admob"][name]));
    }
    for (auto f : kIronSourceFormats) {
        const auto name = std::string(platform::ironsource::toString(f));
        if (networks.contains("ironsource") && networks["ironsource"].contains(name))
            ironsource.setBehaviour(f, behaviourFrom(networks["ironsource"][name]));
    }
    admob.setAutoEnd(autoEnd);
    ironsource.setAutoEnd(autoEnd);
}

// --- RunWatcher ---------------------------------------------------------------------------------------------

RunWatcher::RunWatcher(engine::Engine& engine) : engine_(engine) {
    // Starts at the frames already done, so an answer that comes before the next beforeFrame() has
    // a sensible number.
    frame_ = engine.time().frameCount();
    // From here on the engine and the recorder's observer hold `this`, so the watcher must stay at
    // its address until the destructor takes both back.
    engine_.setOutsideWatcher(this);
    engine_.service<platform::AnalyticsRecorder>().setLineObserver([this](std::string_view line) {
        ++events_;
        log_ = digestLine(log_, line);
    });
}

// The engine must still be alive here. findService() is used so that detaching does not create a
// service the run had not used.
RunWatcher::~RunWatcher() {
    engine_.setOutsideWatcher(nullptr);
    if (auto* r = engine_.findService<platform::AnalyticsRecorder>()) r->setLineObserver({});
    if (auto* http = engine_.findService<engine::Http>()) http->setObserver({});
    if (auto* a = engine_.findService<platform::admob::AdMobSdk>()) a->setAnswerObserver({});
    if (auto* i = engine_.findService<platform::ironsource::IronSourceSdk>()) i->setAnswerObserver({});
}

std::string RunWatcher::logDigest() const { return engine::hexHash(log_); }

// Opens the file, writes the header and then listens to the networks. When the file cannot be
// opened it returns false with the reason and sets no observers.
bool RunWatcher::record(const std::filesystem::path& file, const Header& header, std::string* error) {
    file_.reset(std::fopen(file.c_str(), "wb"));
    if (!file_) {
        if (error) *error = fmt::format("cannot write {}: {}", file.string(), std::error_code(errno, std::generic_category()).message());
        return false;
    }
    recordEvery_ = header.hashEvery;
    nlohmann::ordered_json h;
    h["recording"] = "pounce";
    h["version"] = kRecordingVersion;
    h["mode"] = header.mode;
    h["seed"] = header.seed;
    h["options"] = {{"levels", header.levels}, {"free", header.freeMode}, {"attempts", header.attempts}};
    h["memory_mb"] = header.memoryMb;
    h["offline"] = header.offline;
    h["loopback_only"] = header.loopbackOnly;
    if (header.settings) h["settings"] = *header.settings;
    h["clock_start"] = header.clockStart;
    h["ads_auto_end"] = header.adsAutoEnd;
    h["hash_every"] = header.hashEvery;
    h["content"] = header.content;
    h["networks"] = header.networks;
    h["profile"] = profileJson(header.profile);
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    // Base64, because a JSON string has to be valid UTF-8 and a file's bytes need not be.
    for (const auto& [name, bytes] : header.files) files[name] = base64Encode(bytes);
    h["files"] = std::move(files);
    // Written before the observers below are set, so no answer can get in front of the header.
    line(h);
    // Answers carry the number set by the last beforeFrame(): one that arrives between frames 12
    // and 13 is marked 12, while an input at that moment is marked 13.
    auto answered = [this](const platform::admob::NetworkAnswer& a) {
        line(nlohmann::ordered_json{{"f", frame_.load()}, {"answer", answerJson(a)}});
    };
    engine_.service<platform::admob::AdMobSdk>().setAnswerObserver(answered);
    engine_.service<platform::ironsource::IronSourceSdk>().setAnswerObserver(answered);
    engine_.service<engine::Http>().setObserver([this](const std::string& url, const engine::HttpResult& r) {
        nlohmann::ordered_json j;
        j["url"] = digestOf(url);
        // Keeps the scheme and host readable, up to the first "/", "?" or "#" after "://", or the
        // whole text if none follows. The path and query are present just in the digest above.
        // Without "://" the host is empty.
        const auto scheme = url.find("://");
        const auto hostEnd = scheme == std::string::npos ? std::string::npos : url.find_first_of("/?#", scheme + 3);
        j["host"] = scheme == std::string::npos ? std::string() : url.substr(0, hostEnd);
        j["ok"] = r.ok;
        j["status"] = r.status;
        j["type"] = r.contentType;
        j["error"] = r.error;
        j["body"] = base64Encode(r.body);
        line(nlohmann::ordered_json{{"f", frame_.load()}, {"http", std::move(j)}});
    });
    return true;
}

// A null stream switches printing off, which lets afterFrame() use the pointer without a test. The
// stream must outlive the watcher's last frame.
void RunWatcher::printHashes(int every, std::ostream* out) {
    printEvery_ = out ? every : 0;
    printOut_ = out;
}

nlohmann::ordered_json RunWatcher::targetOf(const engine::Component* target) const {
    nlohmann::ordered_json j;
    // No target gives a JSON null.
    if (!target) return j;
    const engine::GameObject& object = target->gameObject();
    const engine::Scene& scene = object.scene();
    const auto loaded = engine_.scenes().loadedScenes();
    int sceneIndex = 0;
    for (std::size_t i = 0; i < loaded.size(); ++i)
        if (loaded[i] == &scene) sceneIndex = static_cast<int>(i);
    std::vector<int> path;
    const engine::Transform* t = &object.transform();
    // Climbs to the root and puts each index in front, so the path reads from the root down: the
    // second child of the root's first child gives [0,1], and a root itself gives []. Indexes tell
    // apart siblings that share a name.
    for (; t->parent(); t = t->parent()) {
        const auto& siblings = t->parent()->children();
        path.insert(path.begin(), static_cast<int>(std::find(siblings.begin(), siblings.end(), t) - siblings.begin()));
    }
    j["scene"] = sceneIndex;
    j["scene_name"] = scene.name();
    // The root by its creation number, which costs nothing to read (its place among the roots would cost a
    // walk over the scene at every click).
    j["root"] = t->gameObject().seq();
    j["path"] = path;
    j["object"] = object.name();
    return j;
}

// Inputs are marked with the frame about to run, a probe with the frame just done: after 41 frames
// a click gets 42 and a probe 41.
void RunWatcher::outside(const engine::OutsideEvent& e) {
    if (!file_) return;
    if (e.kind == Kind::Axis && std::isfinite(e.value)) {
        // The bot's and the player's steering, most of a recording's lines: written without a JSON tree.
        std::lock_guard lock(mutex_);
        // This path bypasses line(), so it repeats its steps: lock, write out the pending frame
        // times, append, test the size.
        flushRun();
        fmt::format_to(std::back_inserter(buffer_), "{{\"f\":{},\"in\":\"axis\",\"name\":{},\"value\":{}}}\n",
                       engine_.time().frameCount() + 1, quoted(e.name), e.value);
        if (buffer_.size() >= kFlushBytes) writeOut();
        return;
    }
    if (e.kind == Kind::Probe) {
        line(nlohmann::ordered_json{{"f", engine_.time().frameCount()}, {"probe", static_cast<int>(e.value)}});
        return;
    }
    nlohmann::ordered_json j;
    j["f"] = engine_.time().frameCount() + 1;
    j["in"] = inputName(e.kind);
    switch (e.kind) {
    case Kind::PressButton:
    case Kind::PressKey:
    case Kind::AdClose: j["name"] = e.name; break;
    case Kind::SetButton:
    case Kind::SetKey:
        j["name"] = e.name;
        j["value"] = static_cast<int>(e.value);
        break;
    // Reached just for NaN or infinity, since finite values were written above. The JSON library
    // writes these as null, whereas fmt's text for them would not be JSON.
    case Kind::Axis:
        j["name"] = e.name;
        j["value"] = e.value;
        break;
    case Kind::Pointer:
    case Kind::ScreenSize:
        j["x"] = e.x;
        j["y"] = e.y;
        break;
    case Kind::Click: j["target"] = targetOf(e.target); break;
    case Kind::Slider:
        j["target"] = targetOf(e.target);
        j["value"] = e.value;
        break;
    case Kind::Pause:
    case Kind::Focus:
    case Kind::Reachability:
    case Kind::MemoryMb: j["value"] = static_cast<int>(e.value); break;
    case Kind::LoadScene:
        j["value"] = static_cast<int>(e.value);
        // For a scene load `x` is a flag and no coordinate; the key is left out when it is zero.
        if (e.x != 0.0) j["additive"] = true;
        break;
    // ReleaseAll has nothing to add to its name, and Probe has already returned above.
    case Kind::ReleaseAll:
    case Kind::Probe: break;
    }
    line(j);
}

void RunWatcher::beforeFrame(double realDt) {
    const long frame = engine_.time().frameCount() + 1;
    // Set before the test for a file, so the number is also right when recording starts later.
    frame_ = frame;
    if (!file_) return;
    std::lock_guard lock(mutex_);
    // The frame time is compared exactly, since a replay needs the same double. The frame numbers
    // must also join up: a run begun at 10 with 3 frames can go on only with 13.
    if (runCount_ > 0 && realDt == runDt_ && runStart_ + runCount_ == frame) {
        ++runCount_;
        return;
    }
    flushRun();
    runStart_ = frame;
    runDt_ = realDt;
    runCount_ = 1;
}

void RunWatcher::afterFrame() {
    const long frame = engine_.time().frameCount();
    const bool toFile = file_ && recordEvery_ > 0 && frame % recordEvery_ == 0;
    const bool toPrint = printEvery_ > 0 && frame % printEvery_ == 0;
    // The state is hashed just on frames where an interval is due, and one hash serves both
    // outputs. Testing each interval for > 0 first also avoids a modulo by zero.
    if (!toFile && !toPrint) return;
    const std::string hash = engine::hexHash(engine_.service<engine::StateHashes>().hash());
    if (toPrint) *printOut_ << "hash " << frame << " " << hash << "\n" << std::flush;
    if (toFile) line(nlohmann::ordered_json{{"f", frame}, {"hash", hash}, {"events", events_}, {"log", logDigest()}});
}

// fmt's shortest form of a double reads back to the same double and is a JSON number (values are finite).
void RunWatcher::flushRun() {
    // The caller holds the mutex. Frames 5 to 304 of equal length become one line with "f" 5 and
    // "n" 300; a single frame has no "n".
    if (runCount_ == 0) return;
    if (runCount_ > 1) fmt::format_to(std::back_inserter(buffer_), "{{\"f\":{},\"dt\":{},\"n\":{}}}\n", runStart_, runDt_, runCount_);
    else fmt::format_to(std::back_inserter(buffer_), "{{\"f\":{},\"dt\":{}}}\n", runStart_, runDt_);
    runCount_ = 0;
}

// Escapes each name once and returns the stored text afterwards. The caller holds the mutex, which
// also guards this cache.
const std::string& RunWatcher::quoted(const std::string& name) {
    auto it = quoted_.find(name);
    if (it == quoted_.end())
        it = quoted_.emplace(name, nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).first;
    return it->second;
}

void RunWatcher::line(const nlohmann::ordered_json& json) {
    std::lock_guard lock(mutex_);
    // Tested under the lock because finish() closes the file under the same lock; an answer that
    // comes later is dropped here.
    if (!file_) return;
    // An answer during frame 42 must stand after that frame's time, so the pending run goes out
    // first.
    flushRun();
    // Replacement of invalid UTF-8 keeps a line whatever a text held (its digest still tells it apart).
    buffer_ += json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    buffer_ += '\n';
    if (buffer_.size() >= kFlushBytes) writeOut();
}

// The caller holds the mutex. After a failed write later text is thrown away, so the buffer cannot
// grow without end and the first error is kept for finish() to report.
void RunWatcher::writeOut() {
    if (!file_ || failed_ || buffer_.empty()) {
        buffer_.clear();
        return;
    }
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
        failed_ = true;
        error_ = std::error_code(errno, std::generic_category()).message();
    }
    buffer_.clear();
}

bool RunWatcher::finish(std::string* error) {
    // With no file there is nothing to finish, so a watcher that just prints hashes succeeds, as
    // does a second call.
    if (!file_) return true;
    // Comes before the count and digest are read, as flushing may still send lines to the
    // observer.
    engine_.service<platform::AnalyticsRecorder>().flush();
    nlohmann::ordered_json end;
    end["end"] = engine_.time().frameCount();
    end["events"] = events_;
    end["log"] = logDigest();
    end["profile"] = profileJson(currentProfile(engine_));
    line(end);
    // Taken after line() has returned, because line() locks the same mutex itself.
    std::lock_guard lock(mutex_);
    writeOut();
    // fwrite may have left bytes in stdio's buffer, so a full disk can show up as late as this
    // flush.
    if (std::fflush(file_.get()) != 0 && !failed_) {
        failed_ = true;
        error_ = std::error_code(errno, std::generic_category()).message();
    }
    file_.reset();
    if (failed_ && error) *error = "the recording could not be written whole: " + error_;
    return !failed_;
}

} // namespace app
