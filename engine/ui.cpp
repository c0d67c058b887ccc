/*
 * Lays out UI objects, finds what a point touches and runs the listeners of buttons and sliders. A
 * touch goes from clickAt() to raycast(), which checks canvases, groups and the rectangle from
 * RectLayout::resolve(), and then to click() of the nearest enabled button at or above the hit.
 * Groups, canvases and rectangles are worked out by walking up the parents at the moment of
 * asking. Listeners are called from a copy of their list, each in its own guarded() call.
 */
#include "engine/ui.h"

#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
struct Selection {
    Ref<GameObject> selected;
};

Component& boundTarget(const Ref<Component>& target, const std::string& fullName) {
    if (Component* c = target.get()) return *c;
    throw MissingReference(fullName + ": the object it was bound to has been destroyed");
}

// NaN passes std::clamp unchanged, so setFillAmount() and setAlpha() turn it away first.
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Calls `f(group)` for each enabled group on `object` and above it, nearest first, until a group that
// ignores its parents (or `f` returns false).
template <class F>
void forEachGroup(const GameObject& object, F&& f) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->gameObject().getComponents<CanvasGroup>()) {
            // A disabled group neither counts nor cuts off the ones above. Unless `f` stops the
            // walk, the other groups on the same object are still visited before
            // ignoreParentGroups ends it.
            if (!g->enabled()) continue;
            if (!f(*g)) return;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}

bool takesTouches(const GameObject& o) {
    // raycast() uses the RectLayout without a null check on the strength of this line.
    if (!o.getComponent<RectLayout>()) return false;
    for (auto* img : o.getComponents<Image>())
        if (img->enabled() && img->raycastTarget) return true;
    for (auto* txt : o.getComponents<Text>())
        if (txt->enabled() && txt->raycastTarget) return true;
    return false;
}

// Sort order of the nearest canvas above `o`; false when there is none or a canvas on the way is disabled.
bool canvasOrder(const GameObject& o, int& order) {
    bool found = false;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        for (auto* c : t->gameObject().getComponents<Canvas>()) {
            // The walk goes on past the nearest canvas because a disabled one further up still
            // rules the object out.
            if (!c->enabled()) return false;
            if (!found) order = c->sortOrder;
            found = true;
        }
    }
    return found;
}
} // namespace

void VerticalLayoutGroup::lateUpdate() {
    std::vector<GameObject*> rows;
    for (Transform* child : transform().children())
        if (GameObject& row = child->gameObject(); row.activeSelf() && !row.destroyed()) rows.push_back(&row);
    if (rows.empty()) return;
    // More rows than fit share the height rather than run off the bottom.
    const float n = static_cast<float>(rows.size());
    // With rowHeight 0.3, spacing 0.05 and 4 rows, the share is (1 - 0.15) / 4 = 0.2125, so each
    // row gets that instead of 0.3 and the last one ends at 0. If the gaps alone fill the space,
    // the height is 0.
    const float height = std::min(rowHeight, std::max(0.0f, (1.0f - spacing * (n - 1.0f)) / n));
    float top = 1.0f;
    for (GameObject* row : rows) {
        auto* layout = row->getComponent<RectLayout>();
        if (!layout) layout = &row->addComponent<RectLayout>();
        layout->anchorMin = {0.0f, top - height};
        layout->anchorMax = {1.0f, top};
        layout->offsetMin = layout->offsetMax = Vec2{0.0f};
        top -= height + spacing;
    }
}

Rect RectLayout::resolve(const Vec2& canvasSize) const {
    // The chain from this object up to the topmost canvas (or the root), then folded back down.
    std::vector<const GameObject*> chain;
    std::size_t top = 0;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        // Overwritten by each canvas met, so the topmost one stays: top is its index plus one. For
        // text, panel, canvas, root it is 3, and the loop below places index 1, then 0; the canvas
        // itself takes the whole canvasSize.
        if (t->gameObject().getComponent<Canvas>()) top = chain.size();
    }
    if (top == 0) top = chain.size() + 1; // no canvas: every object on the way places itself
    Rect r{Vec2{0.0f}, canvasSize};
    for (std::size_t i = std::min(top - 1, chain.size()); i-- > 0;) {
        const auto* layout = chain[i]->getComponent<RectLayout>();
        if (!layout) continue;
        // Size and corner are taken before r is overwritten. In a parent 800 wide starting at 0,
        // anchors 0.25 and 0.75 with offsets 10 and -10 give 210 to 590.
        const Vec2 size = r.size();
        const Rect parent = r;
        r.min = parent.min + layout->anchorMin * size + layout->offsetMin;
        r.max = parent.min + layout->anchorMax * size + layout->offsetMax;
    }
    return r;
}

void Image::setFillAmount(float fill) {
    if (!std::isnan(fill)) fill_ = clamp01(fill);
}

void CanvasGroup::setAlpha(float a) {
    if (!std::isnan(a)) alpha_ = clamp01(a);
}

bool CanvasGroup::allowsInteraction(const GameObject& object) {
    bool allowed = true;
    // The lambda assigns the flag and returns it, so the first non-interactable group ends the
    // walk; a group that ignores its parents hides a blocking one above it.
    forEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable; });
    return allowed;
}

bool CanvasGroup::blocksRaycastsAt(const GameObject& object) {
    bool blocks = true;
    forEachGroup(object, [&](const CanvasGroup& g) { return blocks = g.blocksRaycasts; });
    return blocks;
}

float CanvasGroup::effectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    forEachGroup(object, [&](const CanvasGroup& g) {
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

ListenerId Button::addListener(std::function<void()> listener) {
    listeners_.push_back(Listener{nextId_, std::move(listener), {}, {}, {}, {}});
    return nextId_++;
}

ListenerId Button::addListener(Component& target, std::string op, std::vector<Value> args) {
    // Looking up and checking while binding brings a mismatch out here rather than at the first
    // click, where callOn() is given the name again.
    const Operation& found = target.engine().operations().find(target, op, args.size());
    Operations::checkArgs(found, args);
    listeners_.push_back(
        Listener{nextId_, {}, Ref<Component>(target), std::move(op), std::move(args), found.fullName});
    return nextId_++;
}

bool Button::removeListener(ListenerId id) {
    return std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; }) > 0;
}

bool Button::isInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::allowsInteraction(gameObject());
}

bool Button::click() {
    if (!isInteractable()) return false;
    Engine& e = engine();
    const auto outside = e.fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Click, {}, 0.0, 0.0, 0.0, this}; });
    e.statics<Selection>().selected.reset(&gameObject());
    // A listener may add or remove listeners; this click runs the ones there when it began.
    const auto snapshot = listeners_;
    for (const auto& l : snapshot) {
        e.guarded(*this, "onClick", [&] {
            if (l.fn) l.fn();
            else e.operations().callOn(boundTarget(l.target, l.fullName), l.op, l.args);
        });
    }
    return true;
}

float Slider::constrain(float v) const {
    // Rounding comes before clamping, so a fractional limit wins: with a range of 0.5 to 2.5, 2.6
    // becomes 3 and then 2.5.
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, min_, max_);
}

void Slider::setRange(float minValue, float maxValue) {
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return;
    min_ = minValue;
    // Reversed limits collapse to minValue, keeping min_ <= max_ as std::clamp requires.
    // setValue() then pulls the value in and notifies only if it moved.
    max_ = std::max(maxValue, minValue);
    setValue(value_);
}

void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    const float c = constrain(v);
    // Compared after constraining: with a maximum of 10, setting 15 on a slider already at 10 does
    // nothing. It also ends the recursion when a listener sets the same value back.
    if (c == value_) return;
    const auto outside =
        engine().fromOutside([&] { return OutsideEvent{OutsideEvent::Kind::Slider, {}, c, 0.0, 0.0, this}; });
    value_ = c;
    notify();
}

void Slider::setValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = constrain(v);
}

ListenerId Slider::addListener(std::function<void(float)> listener) {
    listeners_.push_back(Listener{nextId_, std::move(listener), {}, {}, {}});
    return nextId_++;
}

ListenerId Slider::addListener(Component& target, std::string op) {
    const Operation& found = target.engine().operations().find(target, op, 1);
    const Value probe = 0.0f;
    Operations::checkArgs(found, std::span<const Value>(&probe, 1));
    listeners_.push_back(Listener{nextId_, {}, Ref<Component>(target), std::move(op), found.fullName});
    return nextId_++;
}

bool Slider::removeListener(ListenerId id) {
    return std::erase_if(listeners_, [&](const Listener& l) { return l.id == id; }) > 0;
}

void Slider::notify() {
    Engine& e = engine();
    const auto snapshot = listeners_;
    // Taken once, so every listener of this round gets the same number even if one of them sets
    // the slider again, which runs a nested round.
    const float v = value_;
    for (const auto& l : snapshot) {
        e.guarded(*this, "onValueChanged", [&] {
            if (l.fn) {
                l.fn(v);
            } else {
                const Value arg = v;
                e.operations().callOn(boundTarget(l.target, l.fullName), l.op, std::span<const Value>(&arg, 1));
            }
        });
    }
}

GameObject* EventSystem::currentSelectedGameObject() {
    GameObject* o = Engine::current().statics<Selection>().selected.get();
    return o && !o->destroyed() ? o : nullptr;
}

void EventSystem::setSelectedGameObject(GameObject* object) {
    Engine::current().statics<Selection>().selected.reset(object);
}

GameObject* EventSystem::raycast(Engine& engine, const Vec2& point, const Vec2& canvasSize) {
    // Walk in drawing order (scene load order, then depth first); the last hit at the highest order wins.
    GameObject* best = nullptr;
    int bestOrder = 0;
    std::vector<GameObject*> stack;
    for (Scene* scene : engine.scenes().loadedScenes()) {
        auto roots = scene->rootObjects();
        stack.assign(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // Children are pushed only after this test, so an inactive or destroyed object takes
            // its whole subtree out.
            if (!o->activeInHierarchy() || o->destroyed()) continue;
            const auto& children = o->transform().children();
            // Pushed before the object's own tests, so children are tried even where the parent
            // takes no touches; they come off the stack after it and so win at equal order.
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
            int order = 0;
            if (!takesTouches(*o) || !canvasOrder(*o, order)) continue;
            // An equal order passes, which lets the object drawn later replace the earlier one.
            if (best && order < bestOrder) continue;
            if (!CanvasGroup::blocksRaycastsAt(*o)) continue;
            if (!o->getComponent<RectLayout>()->resolve(canvasSize).contains(point)) continue;
            best = o;
            bestOrder = order;
        }
    }
    return best;
}

bool EventSystem::clickAt(Engine& engine, const Vec2& point, const Vec2& canvasSize) {
    GameObject* hit = raycast(engine, point, canvasSize);
    // Climbing from the hit lets a label inside a button press it. The nearest enabled button
    // takes the touch even if it is not interactable: click() then returns false and no button
    // further up is tried.
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        for (auto* b : t->gameObject().getComponents<Button>())
            if (b->isActiveAndEnabled()) return b->click();
    return false;
}

bool clickByName(Engine& engine, std::string_view name, std::string* error) {
    bool sawObject = false;
    bool sawButton = false;
    for (Scene* scene : engine.scenes().loadedScenes()) {
        for (const auto& o : scene->objects()) {
            if (o->name() != name || !o->activeInHierarchy() || o->destroyed()) continue;
            sawObject = true;
            for (auto* b : o->getComponents<Button>()) {
                sawButton = true;
                // Several objects may share the name; the search goes on past blocked buttons to
                // the first that can be clicked.
                if (b->isInteractable()) return b->click();
            }
        }
    }
    if (error) {
        // Reports the furthest step that any object of that name reached; the string is left alone
        // when a button was clicked.
        const std::string n(name);
        *error = !sawObject ? "no active object named " + n : !sawButton ? n + " has no button" : n + " is not interactable";
    }
    return false;
}

} // namespace engine
