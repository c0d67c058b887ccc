#include "engine/scene.h"

#include "engine/engine.h"
#include "engine/game_object.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
bool byCreation(const Component* a, const Component* b) {
    const auto oa = a->gameObject().seq(), ob = b->gameObject().seq();
    return oa != ob ? oa < ob : a->creationSeq() < b->creationSeq();
}
} // namespace

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

GameObject& Scene::createObject(std::string name, Transform* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name), engine_->nextSeq());
    GameObject& ref = *object;
    objects_.push_back(std::move(object));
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

std::shared_ptr<GameObject> Scene::release(GameObject& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == &object; });
    if (it == objects_.end()) return nullptr;
    auto out = std::move(*it);
    objects_.erase(it);
    return out;
}

void Scene::addToPasses(Component* c) { pending_.push_back(c); }

void Scene::removeFromPasses(Component* c) {
    if (auto it = std::find(pending_.begin(), pending_.end(), c); it != pending_.end()) {
        pending_.erase(it);
        return;
    }
    if (unloading_) return; // the whole list goes with the scene
    if (auto it = std::find(passes_.begin(), passes_.end(), c); it != passes_.end()) *it = nullptr;
    holes_ = true;
}

void Scene::mergePending() {
    if (pending_.empty()) return;
    if (holes_) {
        std::erase(passes_, nullptr);
        holes_ = false;
    }
    std::stable_sort(pending_.begin(), pending_.end(), byCreation);
    const auto middle = passes_.size();
    passes_.insert(passes_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    std::inplace_merge(passes_.begin(), passes_.begin() + static_cast<std::ptrdiff_t>(middle), passes_.end(),
                       byCreation);
}

void Scene::compact() {
    if (holes_) {
        std::erase(passes_, nullptr);
        holes_ = false;
    }
    if (deadObjects_) {
        std::erase_if(objects_, [](const auto& o) { return o->destroyed(); });
        deadObjects_ = false;
    }
}

} // namespace engine
