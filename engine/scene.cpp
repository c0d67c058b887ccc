/*
 * Owns a scene's objects in creation order and keeps the lists that frame passes and tag lookups
 * read. Components enter a pass through enlist, which only queues them; prepare merges the queue
 * into the sorted list before the pass runs. Leaving components and objects are nulled in place so
 * that binary searches still work, and compact later sweeps out those holes along with destroyed
 * objects.
 */
#include "engine/scene.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
// The object's age decides before the component's: (3, 90) sorts before (5, 10), so a component
// added late to an old object still precedes those of newer objects.
bool byKey(const Scene::PassEntry& a, const Scene::PassEntry& b) {
    return a.object != b.object ? a.object < b.object : a.component < b.component;
}
} // namespace

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

GameObject& Scene::createObject(std::string name, Transform* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name), engine_->nextSeq());
    GameObject& ref = *object;
    objects_.push_back(std::move(object));
    // The transform has to exist before the object can be parented, and activation comes last so
    // that it sees the final parent.
    ref.attach(std::make_shared<Transform>());
    if (parent) ref.transform().setParent(parent, false);
    ref.refreshActivation(false);
    return ref;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->destroyed() && !o->transform().parent()) out.push_back(o.get());
    return out;
}

void Scene::adopt(std::shared_ptr<GameObject> object) {
    // Keep creation order: objects moved in (persistent ones) are older than most of ours.
    auto pos = std::upper_bound(objects_.begin(), objects_.end(), object,
                                [](const auto& a, const auto& b) { return a->seq() < b->seq(); });
    objects_.insert(pos, std::move(object));
}

// Hands ownership to the caller, or null when the object is not in this scene. Pass and tag lists
// are not touched here.
std::shared_ptr<GameObject> Scene::release(GameObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == &object; });
    if (it == objects_.end()) return nullptr;
    auto out = std::move(*it);
    objects_.erase(it);
    return out;
}

void Scene::enlist(Component* c) {
    const PassEntry entry{c->gameObject().seq(), c->creationSeq(), c};
    // Until it has started, a component is listed for the start pass alone; it must be enlisted
    // again after starting to join the other three.
    if (!c->started_) {
        if (c->passes_ & passBit(Pass::Start)) passes_[static_cast<int>(Pass::Start)].pending.push_back(entry);
        return;
    }
    for (Pass p : {Pass::Fixed, Pass::Update, Pass::Late})
        if (c->passes_ & passBit(p)) passes_[static_cast<int>(p)].pending.push_back(entry);
}

void Scene::delist(Component* c) {
    if (unloading_) return; // the whole list goes with the scene
    const PassEntry key{c->gameObject().seq(), c->creationSeq(), c};
    for (int p = 0; p < kPassCount; ++p) {
        if (!(c->passes_ & (1u << p))) continue;
        auto& list = passes_[p];
        std::erase_if(list.pending, [&](const PassEntry& e) { return e.c == c; });
        // One key can match several entries: a component that left and came back has a nulled slot
        // beside its live one, so the pointer is checked too.
        auto [first, last] = std::equal_range(list.items.begin(), list.items.end(), key, byKey);
        for (auto it = first; it != last; ++it)
            if (it->c == c) {
                it->c = nullptr;
                list.holes = true;
            }
    }
}

Scene::PassList& Scene::prepare(int p) {
    auto& list = passes_[p];
    // Holes stay in the list on this path, so whoever walks it must skip null components.
    if (list.pending.empty()) return list;
    if (list.holes) {
        std::erase_if(list.items, [](const PassEntry& e) { return !e.c; });
        list.holes = false;
    }
    std::stable_sort(list.pending.begin(), list.pending.end(), byKey);
    // An offset, since the insert may move the storage. Items 1, 4 and sorted pending 2, 3 become
    // 1, 4, 2, 3 with middle 2, then merge to 1, 2, 3, 4.
    const auto middle = static_cast<std::ptrdiff_t>(list.items.size());
    list.items.insert(list.items.end(), list.pending.begin(), list.pending.end());
    list.pending.clear();
    std::inplace_merge(list.items.begin(), list.items.begin() + middle, list.items.end(), byKey);
    return list;
}

void Scene::clearStartList() {
    auto& list = passes_[static_cast<int>(Pass::Start)];
    // Pending entries are kept, so components enlisted since the last prepare still get their
    // start.
    list.items.clear();
    list.holes = false;
}

void Scene::listTagged(GameObject& o) {
    auto it = tagged_.find(std::string_view(o.tag()));
    if (it == tagged_.end()) it = tagged_.emplace(o.tag(), TagList{}).first;
    auto& items = it->second.items;
    const std::uint64_t seq = o.seq();
    if (items.empty() || items.back().seq < seq) { // the common case: a new object
        items.push_back({seq, &o});
        return;
    }
    auto pos = std::lower_bound(items.begin(), items.end(), seq, TagEntry::before);
    // The object already has a slot, which is reused; the hole count drops only if that slot was
    // nulled, so listing twice does no harm.
    if (pos != items.end() && pos->seq == seq) {
        if (!pos->object) --it->second.holes;
        pos->object = &o;
    } else {
        items.insert(pos, {seq, &o});
    }
}

void Scene::unlistTagged(GameObject& o, std::string_view tag) {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    TagList& list = it->second;
    auto pos = std::lower_bound(list.items.begin(), list.items.end(), o.seq(), TagEntry::before);
    // An object not listed here, or already nulled, is ignored, which keeps a hole from being
    // counted twice.
    if (pos == list.items.end() || pos->object != &o) return;
    pos->object = nullptr;
    tagHoles_ = true;
    // The size includes the holes: of 5 entries, 2 holes stay (4 > 5 fails) and a third compacts
    // (6 > 5). This shifts entries, so positions in the list do not survive the call.
    if (++list.holes * 2 > list.items.size()) compactTagged(list);
}

void Scene::compactTagged(TagList& list) {
    std::erase_if(list.items, [](const TagEntry& e) { return !e.object; });
    list.holes = 0;
}

// A tag whose objects have all left can still return a list, and entries in it may be null.
const Scene::TagList* Scene::tagged(std::string_view tag) const {
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? nullptr : &it->second;
}

// Erasing shifts entries, so no pass, tag list or object list may be being walked when this runs.
void Scene::compact() {
    for (auto& list : passes_)
        if (list.holes) {
            std::erase_if(list.items, [](const PassEntry& e) { return !e.c; });
            list.holes = false;
        }
    if (tagHoles_) {
        for (auto& [tag, list] : tagged_)
            if (list.holes) compactTagged(list);
        tagHoles_ = false;
    }
    if (deadObjects_) {
        std::erase_if(objects_, [](const auto& o) { return o->destroyed(); });
        deadObjects_ = false;
    }
}

} // namespace engine
