/*
 * Tells the native statistics library which scene is active, once at the start and again after
 * later scene loads. UseOfPrefListner sets this going from awake(); the calls then draw on two
 * lazily filled sets of engine statics, one with the library's initializer and the activity, the
 * other with its preference store. Filling the first set reads the store through AppPreferences,
 * so it fills the second on the way. The second must not call back into the first, or the setup
 * would recurse.
 */
#include "rewards/pref_listner.h"

#include <cstdint>
#include <memory>

namespace rewards {

namespace {

using platform::JavaObject;
using platform::StatisticsLibrary;

StatisticsLibrary& library() { return engine::Engine::current().service<StatisticsLibrary>(); }

struct ListenerFields {
    bool ready = false;
    std::string appId;
    JavaObject libraryInitializer;
    JavaObject mActivity;
};

struct PreferencesFields {
    bool ready = false;
    JavaObject appPreferences;
};

// Set up only once every step has succeeded, so a library that failed is asked again on the next use.
ListenerFields& listenerFields() {
    auto& f = engine::Engine::current().statics<ListenerFields>();
    if (f.ready) return f;
    f.appId = "1";
    f.mActivity = library().currentActivity();
    // getInstance takes the activity, so that is fetched first. std::get throws when the result
    // holds no Java object, which leaves ready false.
    f.libraryInitializer = std::get<JavaObject>(
        library().callStatic(StatisticsLibrary::kInitializerClass, "getInstance", {f.mActivity}));
    // The default 0 stands for a flag not yet set: it is written as 1 and saved, and a later setup
    // that reads 1 skips the write.
    if (AppPreferences::GetInt(PrefListner::kSavedKey, 0) == 0) {
        AppPreferences::SetInt(PrefListner::kSavedKey, 1);
        AppPreferences::Save();
    }
    f.ready = true;
    return f;
}

PreferencesFields& preferencesFields() {
    auto& f = engine::Engine::current().statics<PreferencesFields>();
    if (f.ready) return f;
    f.appPreferences = std::get<JavaObject>(library().callStatic(StatisticsLibrary::kPreferencesClass, "getInstance",
                                                                 {library().currentActivity()}));
    f.ready = true;
    return f;
}

void reportScene(const std::string& sceneName) {
    const auto& f = listenerFields();
    // The two level getters enter listenerFields() again; it returns at once, because the line
    // above has already set ready.
    library().call(f.libraryInitializer, "CurrentLoadedScene",
                   {f.mActivity, sceneName, PrefListner::getLoadedLevel(), PrefListner::getUnlockedLevels()});
}

} // namespace

void PrefListner::StartListening() {
    auto& engine = engine::Engine::current();
    listenerFields();
    auto& scenes = engine.scenes();
    engine::Scene* active = &scenes.activeScene();
    reportScene(active->name());
    // Woken by a scene load, the bridge would hear of that same load right after it reported it; the
    // first notice is dropped when it is that scene in this very frame.
    struct Pending {
        long frame;
        // Compared by address only, never dereferenced.
        const engine::Scene* scene;
        bool armed = true;
    };
    // Held through a pointer because the lambda below is not mutable, yet has to clear armed.
    auto skip = std::make_shared<Pending>(Pending{engine.time().frameCount(), active});
    scenes.addLoadedListener([skip, &engine](engine::Scene& scene, engine::LoadSceneMode mode) {
        // Started in frame 40 with scene A active, a first notice for A in frame 40 is dropped;
        // one for B, or for A in frame 41, is reported.
        const bool same = skip->armed && skip->frame == engine.time().frameCount() && skip->scene == &scene;
        // The first notice disarms the check whether it matched or not, so at most one is ever
        // dropped.
        skip->armed = false;
        if (!same) OnLevelFinishedLoading(scene, mode);
    });
}

// Both arguments are ignored: if a load leaves another scene active, it is that active scene which
// is reported.
void PrefListner::OnLevelFinishedLoading(engine::Scene& /*scene*/, engine::LoadSceneMode /*mode*/) {
    reportScene(engine::Engine::current().scenes().activeScene().name());
}

void PrefListner::SetHandler() {
    const auto& f = listenerFields();
    library().call(f.libraryInitializer, "SetHandler", {f.mActivity});
}

void PrefListner::UpdateWaitTime(std::int64_t waitTime) {
    const auto& f = listenerFields();
    library().call(f.libraryInitializer, "updateWaitTime", {waitTime});
}

std::string PrefListner::getLoadedLevel() {
    listenerFields();
    return "-2";
}

std::string PrefListner::getUnlockedLevels() {
    listenerFields();
    return "-2";
}

// The only effect is the first-use setup, including the saved flag.
void PrefListner::SaveStatistics() { listenerFields(); }

const std::string& PrefListner::appId() { return listenerFields().appId; }
const JavaObject& PrefListner::libraryInitializer() { return listenerFields().libraryInitializer; }
const JavaObject& PrefListner::mActivity() { return listenerFields().mActivity; }

int AppPreferences::GetInt(const std::string& key, int value) {
    return std::get<int>(library().call(preferencesFields().appPreferences, "getInt", {key, value}));
}

void AppPreferences::SetInt(const std::string& key, int value) {
    library().call(preferencesFields().appPreferences, "putInt", {key, value});
}

void AppPreferences::Save() { library().call(preferencesFields().appPreferences, "apply", {}); }

const JavaObject& AppPreferences::appPreferences() { return preferencesFields().appPreferences; }

void UseOfPrefListner::awake() {
    engine().scenes().dontDestroyOnLoad(gameObject());
    // The handler is requested right away here, then by the timers: at 1 s through SetWaitTimer,
    // after the wait time, and at 2 and 3 s directly.
    PrefListner::StartListening();
    PrefListner::SetHandler();
    invoke("SetWaitTimer", 1.0f);
    invoke("SetHandler", 2.0f);
    invoke("SetHandler", 3.0f);
}

void UseOfPrefListner::SetHandler() { PrefListner::SetHandler(); }

void UseOfPrefListner::SetWaitTimer() {
    PrefListner::UpdateWaitTime(2300);
    SetHandler();
}

} // namespace rewards
