#pragma once
// Scenes and the build list. A scene is built by its builder function (content code), then activated:
// awake()/onEnable() of its active objects run in creation order, then the scene-loaded listeners hear of it.
// Loads requested during a frame complete at its end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Component;
class Transform;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    Engine& engine() const { return *engine_; }

    // Creates an active object (under `parent` when given, which must belong to this scene).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> rootObjects() const;
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

    // The components a frame pass calls: exactly the live ones whose type overrides its hook (and, for the
    // start pass, that have not started; for the others, that have). Sorted by creation; a component that
    // leaves is nulled in place, keeping its key, so a binary search still finds its slot.
    struct PassEntry {
        std::uint64_t object;
        std::uint64_t component;
        Component* c;
    };
    struct PassList {
        std::vector<PassEntry> items;
        std::vector<PassEntry> pending; // joined at the start of the next pass
        bool holes = false;
    };


private:
    friend class Engine;
    friend class SceneManager;
    friend class GameObject;
    friend class Component;

    void adopt(std::shared_ptr<GameObject> object);
    std::shared_ptr<GameObject> release(GameObject& object);
    // A component became live (or started): list it in the passes it now belongs to.
    void enlist(Component* c);
    // A component stopped being live: take it out of every pass.
    void delist(Component* c);
    // Folds components added since the last pass into the list of pass `p`.
    PassList& prepare(int p);
    void clearStartList();
    void compact();

    // Objects active in the hierarchy, by tag, in creation order: what a tag lookup returns, so that it costs
    // what it returns. One that leaves is nulled in place, keeping its seq so a binary search still finds its
    // slot (and a return to it costs nothing); a list is compacted once its holes outnumber its objects.
    struct TagEntry {
        std::uint64_t seq;
        GameObject* object;
        static bool before(const TagEntry& e, std::uint64_t seq) { return e.seq < seq; }
    };
    struct TagList {
        std::vector<TagEntry> items;
        std::size_t holes = 0;
    };
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // `o` became active in the hierarchy (or, active, took its tag or came into this scene).
    void listTagged(GameObject& o);
    // `o`, listed under `tag`, stopped being active (or is changing its tag or scene).
    void unlistTagged(GameObject& o, std::string_view tag);
    const TagList* tagged(std::string_view tag) const;
    static void compactTagged(TagList& list);

    Engine* engine_;
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::shared_ptr<GameObject>> objects_;
    PassList passes_[4];
    std::unordered_map<std::string, TagList, TagHash, std::equal_to<>> tagged_;
    bool unloading_ = false;
    bool deadObjects_ = false;
    bool tagHoles_ = false;
};

// A background scene load. Progress rises to 0.9 over the simulated load time and stops there until
// allowSceneActivation is set; the load then completes at the end of a frame (progress 1, isDone).
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    float progress_ = 0.0f;
    bool done_ = false;
    double elapsed_ = 0.0;
};

using SceneBuilder = std::function<void(Scene&)>;
using SceneRef = std::variant<int, std::string>;

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // Adds a scene to the build list and returns its build index.
    int addToBuild(std::string name, SceneBuilder builder);
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    // Build index of a scene name, or -1.
    int buildIndexOf(std::string_view name) const;
    std::string nameOfBuildIndex(int index) const;

    // Queues a load that completes at the end of this frame. Throws std::invalid_argument for a scene that is
    // not in the build list.
    void loadScene(const SceneRef& scene, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const SceneRef& scene, LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads an additively loaded scene at the end of the frame.
    void unloadScene(Scene& scene);

    Scene& activeScene() const;
    // Loaded scenes in load order (the scene of persistent objects included once it exists).
    std::vector<Scene*> loadedScenes() const;
    Scene* findLoaded(std::string_view name) const;
    // Moves a root object into the scene of objects that survive scene loads.
    void dontDestroyOnLoad(GameObject& object);

    // Scene-loaded listeners run after the new scene's awake()/onEnable() and before its start().
    using LoadedListener = std::function<void(Scene&, LoadSceneMode)>;
    std::uint64_t addLoadedListener(LoadedListener listener);
    void removeLoadedListener(std::uint64_t id);

    // Seconds of real time over which a background load's progress rises to 0.9.
    double simulatedLoadSeconds = 0.5;

private:
    friend class Engine;
    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    struct Request {
        int buildIndex;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> async;
    };

    int resolve(const SceneRef& scene) const;
    // End of frame: completes due loads and unloads, advances background loads.
    void endOfFrame(double realDt);
    void complete(const Request& request);
    void unloadNow(Scene& scene);
    Scene& persistentScene();

    Engine& engine_;
    std::vector<Entry> build_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    std::vector<Request> requests_;
    std::vector<Scene*> unloads_;
    std::vector<std::pair<std::uint64_t, LoadedListener>> listeners_;
    std::uint64_t nextListener_ = 1;
};

} // namespace engine
