/*
 * Plays a recording again in a fresh engine and tells whether the run comes out the same or where
 * it first departs. runReplay reads the file and prints the verdict; the Replayer sets up an
 * engine from the header, feeds it the recorded frames and inputs in order, and answers probes and
 * HTTP requests from the recording. Network answers, state hashes, the event log and the final
 * profile are compared on the way. The first difference is kept in departure_ and ends the run.
 * Observers and answerers have to be installed before the game boots, and a mutex guards what the
 * networks' threads share with the main one.
 */
#include "app/replay.h"

#include "app/record.h"
#include "app/throwaway_dir.h"
#include "content/game_content.h"
#include "content/level_data.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/json_reader.h"
#include "engine/scene.h"
#include "engine/state_hash.h"
#include "engine/ui.h"
#include "platform/ads_sdk/admob_sdk.h"
#include "platform/ads_sdk/ironsource_sdk.h"
#include "render/default_layers.h"
#include "render/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <ostream>
#include <system_error>
#include <unistd.h>

namespace app {

namespace {

using Kind = engine::OutsideEvent::Kind;

// Where two digest maps of the game data differ, or empty.
std::string dataDifference(const std::map<std::string, std::string>& recorded,
                           const std::map<std::string, std::string>& here) {
    std::string out;
    auto add = [&](const std::string& name, std::string_view what) {
        out += fmt::format("{}{} ({})", out.empty() ? "" : ", ", name, what);
    };
    // The first pass finds names that are gone or changed, the second only names the recording
    // lacks, so no file is listed twice.
    for (const auto& [name, digest] : recorded) {
        auto it = here.find(name);
        if (it == here.end()) add(name, "missing here");
        else if (it->second != digest) add(name, "changed");
    }
    for (const auto& [name, digest] : here)
        if (!recorded.contains(name)) add(name, "not in the recording");
    return out;
}

// The first difference between two profiles, or empty.
std::string profileDifference(const Profile& recorded, const Profile& here) {
    for (const auto& [key, value] : recorded) {
        auto it = here.find(key);
        if (it == here.end()) return fmt::format("\"{}\" is missing; the recording has {}", key, shownProfileValue(value));
        // Equality covers the type as well as the value, so an int 1 does not match a float 1.
        if (!(it->second == value))
            return fmt::format("\"{}\" is {}; the recording has {}", key, shownProfileValue(it->second),
                               shownProfileValue(value));
    }
    // Keys that exist only here are reported once all recorded ones have matched.
    for (const auto& [key, value] : here)
        if (!recorded.contains(key))
            return fmt::format("\"{}\" is {}, which the recording does not have", key, shownProfileValue(value));
    return {};
}

// Works on recorded and on seen answers. The defaults stand in for fields that readAnswer lets be
// absent, such as latency or seconds.
std::string shownAnswer(const nlohmann::json& a) {
    std::string s = fmt::format("{} {} {}", a.value("network", ""), a.value("format", ""), a.value("request", ""));
    if (a.value("request", "") == "load")
        s += fmt::format(" {} after {} s", a.value("fill", false) ? "filled" : "not filled",
                         engine::shownNumber(a.value("latency", 0.0)));
    else
        s += fmt::format(" ended {} after {} s", a.value("outcome", ""), engine::shownNumber(a.value("seconds", 0.0)));
    if (a.contains("unit")) s += fmt::format(" (unit {})", a.value("unit", ""));
    return s;
}

// Good for one run: the counters into the recording start at zero and are never set back. It keeps
// references to the recording and the options, so both must outlive it.
class Replayer {
public:
    Replayer(const Recording& recording, const ReplayOptions& options) : rec_(recording), options_(options) {}

    ReplayReport run() {
        const auto wallStart = std::chrono::steady_clock::now();
        ReplayReport report;
        // An exception out of the engine or the game counts as a departure, so the report below is
        // still filled in. If a departure was noted before it, depart() keeps that one.
        try {
            play(report);
        } catch (const std::exception& e) {
            depart(fmt::format("the game failed: {}", e.what()));
        }
        // There is no engine when play() gave up early, for example over differing game data; the
        // report then keeps its default frame count and time.
        if (engine_) {
            report.frames = engine_->time().frameCount();
            report.simulatedSeconds = engine_->time().realtimeSinceStartup();
        }
        report.events = watcher_ ? watcher_->events() : 0;
        report.departure = departure_;
        // Without an end line nothing shows that the run was complete, so it is not called the
        // same even when every frame matched; the report then says so in place of a departure.
        report.same = departure_.empty() && rec_.end.has_value();
        if (departure_.empty() && !rec_.end)
            report.departure = fmt::format("the recording has no end line (its run was cut short); its {} frames "
                                           "replayed alike",
                                           report.frames);
        // The order matters: the watcher's destructor takes it out of the engine and the window
        // was built on the engine, so the engine goes last.
        watcher_.reset();
        window_.reset();
        engine_.reset();
        report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return report;
    }

private:
    // Needs engine_, so it can be called only once play() has made it.
    long frame() const { return engine_->time().frameCount(); }
    bool departed() {
        std::lock_guard lock(mutex_);
        return !departure_.empty();
    }
    // Keeps the first reason, as later differences often just follow from it. The mutex is not
    // recursive, so this must not be called while it is held.
    void depart(std::string why) {
        std::lock_guard lock(mutex_);
        if (departure_.empty()) departure_ = std::move(why);
    }

    // Each failure leaves through `return depart(...)`; run() learns the outcome from departure_
    // and not from a return value.
    void play(ReplayReport&) {
        const Header& h = rec_.header;
        const auto contentDir = options_.contentDir.empty() ? content::dataDirectory() : options_.contentDir;
        // Checked before anything is made: a changed level file could otherwise show up only as a
        // differing hash many frames later, with no hint of the cause.
        if (auto diff = dataDifference(h.content, contentDigests(contentDir)); !diff.empty())
            return depart("the game data differ from the recording's: " + diff);
        if (dir_.path().empty()) return depart("cannot make a throwaway data directory for the replay");
        // Written before the engine is given the directory, so that it starts with the files the
        // recorded run started with.
        for (const auto& [name, text] : h.files) {
            std::ofstream out(dir_.path() / name, std::ios::binary); // names checked by the reader
            out << text;
            if (!out) return depart(fmt::format("cannot write {} for the replay", name));
        }
        engine::EngineConfig config;
        config.dataDir = dir_.path();
        config.seed = h.seed;
        config.echoLevel = options_.logLevel;
        config.memoryMb = h.memoryMb;
        config.offline = h.offline;
        config.loopbackOnly = h.loopbackOnly;
        engine_ = std::make_unique<engine::Engine>(std::move(config));
        engine::Engine& e = *engine_;
        for (const auto& [key, v] : h.profile) {
            switch (v.type) {
            // The cast loses nothing, since the reader refuses an int value outside the range of
            // int.
            case ProfileValue::Type::Int: e.prefs().setInt(key, static_cast<int>(v.i)); break;
            // The recording holds a double; one that was widened from a float comes back as
            // exactly that float.
            case ProfileValue::Type::Float: e.prefs().setFloat(key, static_cast<float>(v.f)); break;
            case ProfileValue::Type::String: e.prefs().setString(key, v.s); break;
            }
        }
        makeDeterministic(e, h.clockStart);
        applyNetworks(e, h.networks, h.adsAutoEnd);
        addGameHashParts(e);
        // In place before the boot, so that events raised during the boot are counted and enter
        // the log digest.
        watcher_ = std::make_unique<RunWatcher>(e);
        if (options_.hashEvery > 0) watcher_->printHashes(options_.hashEvery, options_.hashOut);
        // Called on the networks' threads. It holds the mutex throughout and therefore sets
        // departure_ itself: depart() would lock the same mutex again and hang.
        auto checkAnswer = [this](const platform::admob::NetworkAnswer& a) {
            // Converted from ordered_json to plain json, so the comparison below does not depend
            // on the order of the fields.
            const nlohmann::json seen = answerJson(a);
            std::lock_guard lock(mutex_);
            // Both networks share this counter, so their answers must arrive in the recorded order
            // across the two and not only within each.
            const std::size_t i = answers_++;
            if (!departure_.empty()) return;
            // Taken from frame_, which the mutex guards, and not from the engine's own counter,
            // which the main thread moves on.
            const long at = frame_;
            if (i >= rec_.answers.size())
                departure_ = fmt::format("frame {}: the {} came, one more network answer than the recording has", at,
                                         shownAnswer(seen));
            else if (rec_.answers[i].answer != seen || rec_.answers[i].frame != at)
                departure_ = fmt::format("frame {}: network answer {} is {}; the recording has {} at frame {}", at, i + 1,
                                         shownAnswer(seen), shownAnswer(rec_.answers[i].answer), rec_.answers[i].frame);
        };
        e.service<platform::admob::AdMobSdk>().setAnswerObserver(checkAnswer);
        e.service<platform::ironsource::IronSourceSdk>().setAnswerObserver(checkAnswer);
        // Stands in for the device: the nth probe gets the nth recorded value. Past the last one
        // it answers NotReachable, so the frame can still finish before the departure stops the
        // run.
        e.service<engine::Application>().setProber([this] {
            const std::size_t i = probes_++;
            if (i >= rec_.probes.size()) {
                depart(fmt::format("frame {}: the device was probed for its network once more than the recording has",
                                   frame()));
                return engine::NetworkReachability::NotReachable;
            }
            // A probe in the wrong frame is noted, yet still gets its recorded value.
            if (rec_.probes[i].frame != frame())
                depart(fmt::format("frame {}: the device was probed for its network; the recording probed it at frame {}",
                                   frame(), rec_.probes[i].frame));
            return static_cast<engine::NetworkReachability>(rec_.probes[i].value);
        });
        // Requests are matched to recorded results by their order. One beyond the list gets a
        // result with only an error text, and the run departs.
        e.service<engine::Http>().setAnswerer([this](const std::string& url) {
            engine::HttpResult r;
            const std::size_t i = http_++;
            if (i >= rec_.http.size()) {
                depart(fmt::format("frame {}: an HTTP request the recording does not have", frame()));
                r.error = "replay: no recorded answer";
                return r;
            }
            const HttpLine& line = rec_.http[i];
            // The recording keeps only a digest of the address, so the requested one is digested
            // for the comparison. After a mismatch the recorded result is still handed over, and
            // the run stops once the frame is done.
            if (line.url != digestOf(url) || line.frame != frame())
                depart(fmt::format("frame {}: HTTP request {} is for another address or frame than the recording's "
                                   "(frame {}, {})",
                                   frame(), i + 1, line.frame, line.host));
            r.ok = line.ok;
            r.status = line.status;
            r.contentType = line.type;
            r.error = line.error;
            r.body = line.body;
            return r;
        });
        if (options_.window) {
            render::WindowOptions wo;
            wo.viewOnly = true;
            wo.width = options_.windowWidth;
            wo.height = options_.windowHeight;
            wo.title = "pounce replay";
            window_ = std::make_unique<render::Window>(e, wo);
            if (std::string why; !window_->open(&why)) return depart("no window for the replay: " + why);
        }
        content::ContentSources sources{options_.contentDir, {}};
        if (h.settings) {
            // Outside the data directory, as the player's --settings file was.
            sources.settingsFile = settingsDir_.path() / "settings.json";
            std::ofstream out(sources.settingsFile, std::ios::binary);
            out << *h.settings;
            if (!out) return depart("cannot write the recording's settings file for the replay");
        }
        {
            // Lives only until the end of this block, so it covers the boot and is gone before the
            // first recorded step.
            const auto quiet = e.gameCode();
            content::boot(e, sources);
        }
        if (window_) render::addViewLayers(*window_, e);

        // Moves on only, so each recorded hash is looked at once however the frames are grouped
        // into runs.
        std::size_t nextHash = 0;
        for (const Step& step : rec_.steps) {
            if (departed()) break;
            if (!step.isRun) {
                apply(step.input);
                continue;
            }
            // A run with "n" 240 makes 240 calls with the same frame length. The check on each
            // turn stops at the frame that departs and does not play out the rest of the run.
            for (long k = 0; k < step.run.count && !departed(); ++k) {
                {
                    std::lock_guard lock(mutex_);
                    // Set before the frame starts, because answers decided during it must carry
                    // its number: with 301 frames done, an answer in the next one is compared as
                    // frame 302.
                    frame_ = frame() + 1;
                }
                if (window_) {
                    // The window's frame call takes the place of the engine's. Closing the window
                    // ends the replay as a departure, since the rest was not compared.
                    if (!window_->frame(step.run.dt)) return depart(fmt::format("frame {}: the window was closed", frame()));
                } else {
                    e.frame(step.run.dt);
                }
                // With a hash every 60 frames the body runs after frames 60, 120 and so on; in
                // between, the next hash still lies ahead and the loop ends at once.
                for (; nextHash < rec_.hashes.size() && rec_.hashes[nextHash].frame <= frame(); ++nextHash)
                    checkHash(rec_.hashes[nextHash]);
            }
        }
        if (departed()) return;
        // Comes before the checks below because the end line was written after the game had quit,
        // and quitting may still change the profile or the log.
        e.quit();
        if (!rec_.end) return;
        const EndLine& end = *rec_.end;
        // A surplus answer is caught when it arrives, but a missing one shows only here, when the
        // run is over with recorded answers left. The same holds for HTTP results.
        if (answers_ < rec_.answers.size())
            return depart(fmt::format("the run ended with {} network answers; the recording has {} (the next at frame {})",
                                      answers_, rec_.answers.size(), rec_.answers[answers_].frame));
        if (http_ < rec_.http.size())
            return depart(fmt::format("the run ended with {} HTTP answers; the recording has {}", http_, rec_.http.size()));
        if (watcher_->events() != end.events || watcher_->logDigest() != end.log)
            return depart(fmt::format("at the end the event log differs: {} events (digest {}); the recording has {} "
                                      "(digest {})",
                                      watcher_->events(), watcher_->logDigest(), end.events, end.log));
        if (auto diff = profileDifference(end.profile, currentProfile(e)); !diff.empty())
            return depart("at the end the profile differs: " + diff);
    }

    void checkHash(const HashLine& line) {
        if (line.frame != frame()) return; // a hash of a frame already past: checked when it ran
        const std::string hash = engine::hexHash(engine_->service<engine::StateHashes>().hash());
        // Compared ahead of the state hash because it says more: a different log means that an
        // outside event differed, while a different hash alone says only that the state did.
        if (watcher_->events() != line.events || watcher_->logDigest() != line.log)
            return depart(fmt::format("frame {}: the event log differs: {} events so far (digest {}); the recording "
                                      "has {} (digest {})",
                                      line.frame, watcher_->events(), watcher_->logDigest(), line.events, line.log));
        if (hash != line.hash)
            depart(fmt::format("frame {}: the state hash is {}; the recording has {}", line.frame, hash, line.hash));
    }

    // Makes one input ahead of the next frame. Ranges and names were checked by readInput, so the
    // casts below get values that fit.
    void apply(const InputLine& in) {
        engine::Engine& e = *engine_;
        auto& input = e.service<engine::Input>();
        auto& app = e.service<engine::Application>();
        const auto name = [&] { return std::string_view(in.name); };
        switch (in.kind) {
        case Kind::PressButton: input.pressButton(name()); break;
        case Kind::SetButton: input.setButton(name(), in.value != 0.0); break;
        case Kind::PressKey: input.pressKey(name()); break;
        case Kind::SetKey: input.setKey(name(), in.value != 0.0); break;
        case Kind::Axis: input.setAxis(name(), static_cast<float>(in.value)); break;
        case Kind::ReleaseAll: input.releaseAll(); break;
        case Kind::Pointer: input.setPointer({static_cast<float>(in.x), static_cast<float>(in.y)}); break;
        case Kind::ScreenSize: input.setScreenSize({static_cast<float>(in.x), static_cast<float>(in.y)}); break;
        case Kind::Click:
            // find() has already noted the departure when it returns null, so there is nothing
            // more to do here.
            if (auto* b = find<engine::Button>(in)) b->click();
            break;
        case Kind::Slider:
            if (auto* s = find<engine::Slider>(in)) s->setValue(static_cast<float>(in.value));
            break;
        case Kind::Pause: app.pause(in.value != 0.0); break;
        case Kind::Focus: app.focus(in.value != 0.0); break;
        case Kind::LoadScene:
            // Caught here so that the message names the recorded scene load and its frame; run()
            // would only say that the game failed.
            try {
                e.scenes().loadScene(static_cast<int>(in.value),
                                     in.x != 0.0 ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
            } catch (const std::exception& ex) {
                depart(fmt::format("frame {}: the recorded scene load fails here: {}", in.frame, ex.what()));
            }
            break;
        case Kind::Reachability:
            // -1 clears the value set before, so it must not reach the cast.
            if (in.value < 0) app.clearInternetReachability();
            else app.setInternetReachability(static_cast<engine::NetworkReachability>(static_cast<int>(in.value)));
            break;
        case Kind::MemoryMb: app.setSystemMemorySize(static_cast<int>(in.value)); break;
        case Kind::AdClose:
            // The reader lets through only "admob" and "ironsource", so the else branch means the
            // second.
            if (in.name == "admob") e.service<platform::admob::AdMobSdk>().closeShownAd();
            else e.service<platform::ironsource::IronSourceSdk>().closeShownAd();
            break;
        case Kind::Probe: break;
        }
    }

    // The component a recorded click or drag reached, or a departure naming what is there instead.
    template <class T>
    T* find(const InputLine& in) {
        const TargetPath& t = in.target;
        const auto where = [&] {
            std::string p;
            for (int i : t.path) p += (p.empty() ? "" : ",") + std::to_string(i);
            return fmt::format("scene {} ('{}') at root {} [{}]", t.scene, t.sceneName, t.root, p);
        };
        const auto loaded = engine_->scenes().loadedScenes();
        // The scene's place in load order and its name both have to match. The bounds are tested
        // first, as the name is read through the index.
        if (t.scene < 0 || static_cast<std::size_t>(t.scene) >= loaded.size() || loaded[t.scene]->name() != t.sceneName) {
            depart(fmt::format("frame {}: the recorded {} of '{}' finds no {}", in.frame, inputName(in.kind), t.object,
                               where()));
            return nullptr;
        }
        // Objects are kept in creation order, so the root is found by its number.
        const auto& objects = loaded[t.scene]->objects();
        // Gives the first object numbered t.root or higher, so the number is compared again below:
        // with objects 2, 5 and 9, looking for 6 lands on 9 and must count as not found.
        const auto at = std::lower_bound(objects.begin(), objects.end(), t.root,
                                         [](const auto& o, std::uint64_t seq) { return o->seq() < seq; });
        engine::GameObject* object = nullptr;
        if (at != objects.end() && (*at)->seq() == t.root && !(*at)->destroyed() && !(*at)->transform().parent())
            object = at->get();
        // [3,0,1] leads to the fourth child, its first child, and that one's second. An index past
        // the children sets `object` to null, which ends the loop.
        for (std::size_t i = 0; object && i < t.path.size(); ++i) {
            const auto& children = object->transform().children();
            object = t.path[i] < static_cast<int>(children.size()) ? &children[t.path[i]]->gameObject() : nullptr;
        }
        // The same indices can lead to another object when the hierarchy has changed, so the name
        // is checked before anything is clicked.
        if (!object || object->name() != t.object) {
            depart(fmt::format("frame {}: the recorded {} of '{}' finds {} at {}", in.frame, inputName(in.kind), t.object,
                               object ? "'" + object->name() + "'" : std::string("nothing"), where()));
            return nullptr;
        }
        T* c = object->getComponent<T>();
        if (!c) depart(fmt::format("frame {}: '{}' at {} has nothing to {}", in.frame, t.object, where(), inputName(in.kind)));
        return c;
    }

    const Recording& rec_;
    const ReplayOptions& options_;
    // Declared ahead of engine_, so the directories are destroyed after it. The settings file has
    // a directory of its own, which keeps it out of the game's data.
    ThrowawayDir dir_{"pounce-replay-"};
    ThrowawayDir settingsDir_{"pounce-replay-"};
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<render::Window> window_;
    std::unique_ptr<RunWatcher> watcher_;
    std::mutex mutex_; // answers come on the networks' threads
    std::string departure_;
    long frame_ = 0; // the frame running, for answers decided off the main thread
    // This and the next two count what has been used so far, and so are also the index of the next
    // recorded entry. This one changes under mutex_.
    std::size_t answers_ = 0;
    std::size_t probes_ = 0;
    std::size_t http_ = 0;
};

} // namespace

ReplayReport replay(const Recording& recording, const ReplayOptions& options) {
    Replayer replayer(recording, options);
    return replayer.run();
}

// Returns 0 for the same run, kReplayDeparts for a departure and kRecordingRefused when the file
// cannot be opened or read as a recording. Refusals go to `err` and verdicts to `out`.
int runReplay(const Options& options, std::ostream& out, std::ostream& err) {
    std::ifstream in(options.replayFile, std::ios::binary);
    if (!in) {
        err << "pounce: replay: cannot read " << options.replayFile.string() << ": "
            << std::error_code(errno, std::generic_category()).message() << "\n";
        return kRecordingRefused;
    }
    Recording recording;
    try {
        recording = readRecording(in, options.replayFile.string());
    } catch (const RecordingError& e) {
        err << "pounce: replay: refused: " << e.what() << "\n";
        return kRecordingRefused;
    }
    ReplayOptions ro;
    ro.contentDir = options.contentDir;
    ro.logLevel = options.logLevel;
    ro.window = options.window;
    ro.hashEvery = options.hashEvery;
    // Hash lines go to `err`, so `out` carries nothing but the verdict.
    ro.hashOut = &err;
    const ReplayReport report = replay(recording, ro);
    // Simulated seconds per wall second: 150 s of game time in 2 s is 75. A wall time of zero
    // gives 0 and no division.
    const double speed = report.wallSeconds > 0 ? report.simulatedSeconds / report.wallSeconds : 0.0;
    // Also taken by a recording without an end line, even if all its frames replayed alike.
    if (!report.same) {
        out << "replay: departs: " << report.departure << "\n";
        out << fmt::format("replay: {} frames ({:.1f} s of game time) replayed before it\n", report.frames,
                           report.simulatedSeconds);
        return kReplayDeparts;
    }
    out << fmt::format("replay: the same run: {} frames, {:.1f} s of game time in {:.2f} s ({:.0f} simulated s per "
                       "wall s); the profile and the event log ({} events) match\n",
                       report.frames, report.simulatedSeconds, report.wallSeconds, speed, report.events);
    return 0;
}

} // namespace app
