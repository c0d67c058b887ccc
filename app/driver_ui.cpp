// The driver's UI surface: clicks by name, and what "object" and "screen" tell of texts, bars and buttons.
//
// "screen" lists what a player could see: objects active in the hierarchy with an enabled UI component,
// outside canvases that are switched off, in drawing order (scene load order, then depth first), so a panel
// comes just before its contents.
#include "app/driver.h"

#include "app/driver_json.h"
#include "engine/engine.h"
#include "engine/render_model.h"
#include "engine/ui.h"
#include "platform/props/markers.h"

#include <optional>
#include <vector>

namespace app {

namespace {

using detail::shortest;

template <class T>
bool hasEnabled(const engine::GameObject& o) {
    for (const auto* c : o.getComponents<T>())
        if (c->enabled()) return true;
    return false;
}

template <class T>
const T* firstEnabled(const engine::GameObject& o) {
    for (const auto* c : o.getComponents<T>())
        if (c->enabled()) return c;
    return nullptr;
}

// Sliders take no touch where a button would not: the same rule as Button::isInteractable().
bool sliderInteractable(const engine::Slider& s) {
    return s.interactable && s.isActiveAndEnabled() && engine::CanvasGroup::allowsInteraction(s.gameObject());
}

// Where an object has both, its Button answers for it (a slider's handle is rarely a button too).
std::optional<bool> interactableOf(const engine::GameObject& o) {
    if (const auto* button = o.getComponent<engine::Button>()) return button->isInteractable();
    if (const auto* slider = o.getComponent<engine::Slider>()) return sliderInteractable(*slider);
    return std::nullopt;
}

void inspectUi(const engine::GameObject& o, Reply& reply) {
    const auto* text = o.getComponent<engine::Text>();
    const auto* image = o.getComponent<engine::Image>();
    const auto* group = o.getComponent<engine::CanvasGroup>();
    const auto* button = o.getComponent<engine::Button>();
    const auto* slider = o.getComponent<engine::Slider>();
    const auto* canvas = o.getComponent<engine::Canvas>();

    if (text) reply["text"] = text->text;
    if (image) reply["fill"] = shortest(image->fillAmount());
    // Whether the image shows a picture (a downloaded icon, say) or only its colour.
    if (image) reply["sprite"] = image->sprite != nullptr;
    // A fade animates the group when there is one, else the graphic's own colour.
    if (group) reply["alpha"] = shortest(group->alpha());
    else if (image) reply["alpha"] = shortest(image->color.a);
    else if (text) reply["alpha"] = shortest(text->color.a);
    if (auto interactable = interactableOf(o)) reply["interactable"] = *interactable;
    if (slider) reply["value"] = shortest(slider->value());

    // A disabled component keeps its data, so a script needs to know which of the above are switched off.
    auto enabled = nlohmann::ordered_json::object();
    if (canvas) enabled["canvas"] = canvas->enabled();
    if (group) enabled["canvasGroup"] = group->enabled();
    if (text) enabled["text"] = text->enabled();
    if (image) enabled["image"] = image->enabled();
    if (button) enabled["button"] = button->enabled();
    if (slider) enabled["slider"] = slider->enabled();
    if (!enabled.empty()) reply["enabled"] = std::move(enabled);
}

// Markers as a player sees them: where an on-screen marker is drawn for the main camera (viewport fractions,
// and whether it sits over what it marks or is pinned to the edge), and where a minimap icon is.
void inspectMarkers(const engine::GameObject& o, Reply& reply) {
    if (const auto* marker = o.getComponent<platform::props::ScreenMarker>()) {
        nlohmann::ordered_json m;
        m["shown"] = marker->isShown();
        const engine::Camera* camera = engine::Camera::main();
        if (auto placement = camera ? marker->placement(*camera) : std::nullopt) {
            m["viewport"] = {shortest(placement->viewport.x), shortest(placement->viewport.y)};
            m["onScreen"] = placement->onScreen;
        }
        reply["marker"] = std::move(m);
    }
    if (const auto* icon = o.getComponent<platform::props::MinimapMarker>(); icon && icon->isShown()) {
        const engine::Vec2 at = icon->mapPosition();
        reply["minimap"] = {shortest(at.x), shortest(at.y)};
    }
}

bool isUiObject(const engine::GameObject& o) {
    return hasEnabled<engine::Text>(o) || hasEnabled<engine::Image>(o) || hasEnabled<engine::Button>(o) ||
           hasEnabled<engine::Slider>(o) || hasEnabled<engine::Canvas>(o);
}

bool switchedOffCanvas(const engine::GameObject& o) {
    const auto canvases = o.getComponents<engine::Canvas>();
    return !canvases.empty() && !hasEnabled<engine::Canvas>(o);
}

nlohmann::ordered_json uiEntry(const engine::GameObject& o) {
    nlohmann::ordered_json entry;
    entry["name"] = o.name();
    if (const auto* text = firstEnabled<engine::Text>(o)) entry["text"] = text->text;
    if (const auto* image = firstEnabled<engine::Image>(o)) entry["fill"] = shortest(image->fillAmount());
    if (auto interactable = interactableOf(o)) entry["interactable"] = *interactable;
    if (const auto* slider = o.getComponent<engine::Slider>()) entry["value"] = shortest(slider->value());
    return entry;
}

nlohmann::ordered_json screenUi(engine::Engine& engine) {
    auto objects = nlohmann::ordered_json::array();
    std::size_t total = 0;
    // An explicit stack: a deep hierarchy must not deepen the call stack.
    std::vector<const engine::GameObject*> stack;
    for (const engine::Scene* scene : engine.scenes().loadedScenes()) {
        const auto roots = scene->rootObjects();
        stack.assign(roots.rbegin(), roots.rend());
        while (!stack.empty()) {
            const engine::GameObject* o = stack.back();
            stack.pop_back();
            if (!o->activeInHierarchy() || o->destroyed() || switchedOffCanvas(*o)) continue;
            const auto& children = o->transform().children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
            if (!isUiObject(*o)) continue;
            // Counting on past the bound tells a script how much it did not see.
            if (++total <= Driver::kMaxUiEntries) objects.push_back(uiEntry(*o));
        }
    }
    nlohmann::ordered_json ui;
    ui["objects"] = std::move(objects);
    ui["total"] = total;
    ui["truncated"] = total > Driver::kMaxUiEntries;
    return ui;
}

} // namespace

std::string Driver::clickChild(const Request& request, const std::string& name) {
    const auto path = childPath(request);
    engine::GameObject* base = findObject(name);
    if (!base) request.fail("no object named " + name);
    std::string label;
    engine::GameObject& target = followChildPath(request, path, *base, &label);
    // The rules of a click by name, for the one object the path names.
    if (!target.activeInHierarchy() || target.destroyed()) request.fail(label + " is not active");
    const auto buttons = target.getComponents<engine::Button>();
    if (buttons.empty()) request.fail(label + " has no button");
    for (auto* button : buttons)
        if (button->click()) return target.name();
    request.fail(label + " is not interactable");
}

void Driver::addUiCommands() {
    addCommand("click", {"name", "child"}, [this](const Request& request, Reply& reply) {
        const std::string name = request.string("name");
        if (name.empty()) throw CommandError("click: name must not be empty");
        // The listeners run now, between frames, as a touch delivered before the next frame would run them;
        // what they start (a load, a destroy) completes in the frames that follow.
        if (request.has("child")) {
            reply["clicked"] = clickChild(request, name);
        } else {
            std::string error;
            if (!engine::clickByName(engine_, name, &error)) throw CommandError("click: " + error);
            reply["clicked"] = name;
        }
        if (engine_.quitRequested()) reply["quit"] = true;
    });
    addObjectInspector(inspectUi);
    addObjectInspector(inspectMarkers);
    addScreenSection("ui", screenUi);
}

} // namespace app
