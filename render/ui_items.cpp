#include "render/ui_items.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "platform/props/markers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

namespace render {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Layout and look of what the scene leaves to the window. Sizes are fractions of the window's height
// unless said otherwise, so the screen scales as the layouts do.
constexpr float kTextScale = 1.25f;         // text sizes read small on a desktop screen at 1:1
constexpr float kMinContrast = 3.0f;         // below it a text is redrawn in black or white
constexpr float kAutoCellWidth = 0.14f;     // of the window's width at most
constexpr float kAutoRowShare = 0.85f;      // of the parent's width that a row of unplaced buttons fills
constexpr float kAutoScreenRow[2] = {0.24f, 0.86f}; // of the window's width: such a row across the screen
constexpr float kAutoCellHeight = 0.085f;
constexpr float kAutoGap = 0.008f;
constexpr float kMarkerRadius = 0.034f;
constexpr float kNavMarkerSize = 0.022f;
constexpr float kMapRange = 80.0f;     // world units across the minimap, the player in its middle
constexpr float kMapIconSize = 0.008f;
constexpr std::string_view kMinimapName = "Minimap";
constexpr std::string_view kPlayerTag = "Player";
constexpr Color kButtonColor{0.12f, 0.15f, 0.21f, 0.88f};
constexpr Color kPlainImageColor{0.96f, 0.76f, 0.26f, 0.92f};
constexpr Color kPanelColor{0.08f, 0.1f, 0.14f, 0.6f};
constexpr Color kOverlayColor{0.0f, 0.0f, 0.0f, 0.55f}; // a cooldown's shade over its button
constexpr Color kHealthColor{0.86f, 0.22f, 0.2f, 0.95f};
constexpr Color kStaminaColor{0.32f, 0.78f, 0.36f, 0.95f};
constexpr Color kTargetMarkerColor{0.96f, 0.32f, 0.18f, 0.95f};
constexpr Color kNavMarkerColor{1.0f, 0.86f, 0.2f, 0.95f};
constexpr Color kDangerColor{0.95f, 0.22f, 0.18f, 1.0f};
constexpr Color kPreyColor{0.98f, 0.86f, 0.3f, 1.0f};

struct Walk {
    Vec2 window;
    std::vector<UiItem>* out;
    engine::Engine* engine;
    std::unordered_map<const GameObject*, engine::Rect>* cells; // unplaced controls' places, set by their row
};

Color withAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// Colours are drawn as given, so they are read as screen (gamma-encoded) values.
float luminance(const Color& c) {
    const auto lin = [](float v) { return std::pow(std::clamp(v, 0.0f, 1.0f), 2.2f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// The usual legibility ratio of two colours' luminances, 1 (same) to 21 (black on white).
float contrast(const Color& a, const Color& b) {
    const float la = luminance(a) + 0.05f, lb = luminance(b) + 0.05f;
    return std::max(la, lb) / std::min(la, lb);
}

bool isWhite(const Color& c) { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; }

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "ShowPauseMenu" reads "Show Pause Menu", "ChallangeMode0" "Challange Mode 0": a button the scene gave no
// text still says what it does.
std::string labelFromName(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const auto prev = i ? static_cast<unsigned char>(name[i - 1]) : 0;
        const bool boundary = i > 0 && ((std::isupper(c) && std::islower(prev)) || (std::isdigit(c) && std::isalpha(prev)));
        if (boundary) out += ' ';
        out += c == '_' ? ' ' : static_cast<char>(c);
    }
    return out;
}

// The colour of a plain image, told by what its name says it shows: bars and fills in bright colours, any
// other plain image as a quiet panel, so a backdrop never outshines what sits on it.
Color plainColor(const GameObject& o) {
    const std::string n = lower(o.name());
    const auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
    if (has("health")) return kHealthColor;
    if (has("stamina")) return kStaminaColor;
    if (has("bar") || has("fill")) return kPlainImageColor;
    if (has("overlay")) return kOverlayColor;
    return kPanelColor;
}

bool hasTextBelow(const GameObject& o) {
    for (const engine::Transform* child : o.transform().children()) {
        const GameObject& c = child->gameObject();
        if (!c.activeInHierarchy()) continue;
        for (auto* t : c.getComponents<engine::Text>())
            if (t->enabled() && !t->text.empty()) return true;
        if (hasTextBelow(c)) return true;
    }
    return false;
}

engine::Button* liveButton(const GameObject& o) {
    for (auto* b : o.getComponents<engine::Button>())
        if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

// A box in canvas units (bottom-left origin) as window pixels (top-left origin).
PixelBox toPixels(const engine::Rect& r, const Vec2& window) {
    return PixelBox{{r.min.x, window.y - r.max.y}, {r.max.x, window.y - r.min.y}};
}

engine::Rect applyLayout(const engine::RectLayout& layout, const engine::Rect& parent) {
    const Vec2 size = parent.size();
    return engine::Rect{parent.min + layout.anchorMin * size + layout.offsetMin,
                        parent.min + layout.anchorMax * size + layout.offsetMax};
}

// A text the scene did not place, straight on a parent as wide as the screen, gets a line of its own rather
// than the whole screen: on the canvas itself (a countdown) at the top left under the bars, on a screen of
// the canvas (a result screen's time and rewards) in a column down the middle.
bool unplacedText(const GameObject& o) {
    return !o.getComponent<engine::RectLayout>() && o.getComponent<engine::Text>() && !o.getComponent<engine::Image>() &&
           !o.getComponent<engine::Button>() && !o.getComponent<engine::Slider>();
}

engine::Rect textLine(const engine::Rect& parent, std::size_t index, bool onCanvas, const Vec2& window) {
    if (onCanvas) {
        const float top = parent.max.y - window.y * (0.12f + 0.06f * static_cast<float>(index));
        return engine::Rect{{parent.min.x + window.x * 0.02f, top - window.y * 0.06f}, {parent.min.x + window.x * 0.3f, top}};
    }
    const float top = parent.max.y - window.y * (0.25f + 0.08f * static_cast<float>(index));
    return engine::Rect{{parent.center().x - window.x * 0.25f, top - window.y * 0.08f}, {parent.center().x + window.x * 0.25f, top}};
}

bool unplacedControl(const GameObject& o) {
    return !o.getComponent<engine::RectLayout>() &&
           (o.getComponent<engine::Button>() || o.getComponent<engine::Slider>());
}

// An object with no place and nothing of its own to draw or press, only holding others.
bool grouping(const GameObject& o) {
    return !o.getComponent<engine::RectLayout>() && !o.getComponent<engine::Image>() && !o.getComponent<engine::Text>() &&
           !o.getComponent<engine::Button>() && !o.getComponent<engine::Slider>() && !o.getComponent<engine::Canvas>();
}

void rowMembers(const GameObject& o, std::vector<const GameObject*>& out) {
    for (const engine::Transform* c : o.transform().children()) {
        const GameObject& child = c->gameObject();
        if (unplacedControl(child)) out.push_back(&child);
        else if (grouping(child)) rowMembers(child, out);
    }
}

// The cell of the `index`th of `count` unplaced controls of a parent: side by side along its bottom edge.
engine::Rect autoCell(const engine::Rect& parent, std::size_t index, std::size_t count, const Vec2& window) {
    const float gap = kAutoGap * window.y;
    // Across a screen-wide parent the row keeps clear of the bottom corners, where a HUD keeps its map and
    // its column of buttons; in a panel it is centred.
    const bool screenWide = parent.size().x >= window.x * 0.99f;
    const float span = screenWide ? (kAutoScreenRow[1] - kAutoScreenRow[0]) * window.x : kAutoRowShare * parent.size().x;
    const float width = std::min(kAutoCellWidth * window.x, span / static_cast<float>(count));
    const float height = std::min(kAutoCellHeight * window.y, std::max(parent.size().y * 0.3f, 1.0f));
    const float rowWidth = width * static_cast<float>(count);
    const float left = screenWide ? parent.min.x + kAutoScreenRow[0] * window.x : parent.center().x - rowWidth / 2.0f;
    const float x = left + width * static_cast<float>(index);
    const float y = parent.min.y + gap;
    return engine::Rect{{x + gap / 2.0f, y}, {x + width - gap / 2.0f, y + height}};
}

float textPixels(int fontSize, const Vec2& window) {
    return std::max(kUiMinTextPixels, static_cast<float>(fontSize) * kTextScale * window.y / kUiReferenceHeight);
}

// The minimap's markers around the player, north up; those beyond the map's range sit on its edge.
void emitMap(const Walk& w, const PixelBox& box, float alpha) {
    const GameObject* player = w.engine->findWithTag(kPlayerTag);
    if (!player) return;
    const Vec3 p = player->transform().position();
    const Vec2 centre = (box.min + box.max) * 0.5f;
    const Vec2 half = box.size() * 0.5f;
    const float size = kMapIconSize * w.window.y;
    const auto icon = [&](Vec2 offset, Color color, const GameObject& o) {
        offset /= kMapRange * 0.5f; // -1..1 across the map
        const float big = std::max(std::fabs(offset.x), std::fabs(offset.y));
        if (big > 1.0f) offset /= big;
        const Vec2 at{centre.x + offset.x * (half.x - size), centre.y - offset.y * (half.y - size)};
        UiItem item;
        item.kind = UiItem::Kind::MapIcon;
        item.object.reset(const_cast<GameObject*>(&o));
        item.box = PixelBox{at - Vec2{size}, at + Vec2{size}};
        item.color = withAlpha(color, alpha);
        w.out->push_back(std::move(item));
    };
    for (auto* m : platform::props::MinimapMarker::shownMarkers(*w.engine)) {
        const Color c = m->icon == "danger" ? kDangerColor : m->icon == "prey" ? kPreyColor
                        : m->color == Color{}  ? kNavMarkerColor : m->color;
        icon(m->mapPosition() - Vec2{p.x, p.z}, c, m->gameObject());
    }
    icon(Vec2{0.0f}, Color{}, *player);
}

void emitObject(const Walk& w, const GameObject& o, const engine::Rect& rect, Color& backdrop) {
    const float alpha = engine::CanvasGroup::effectiveAlpha(o);
    if (alpha <= 0.0f) return;
    const PixelBox box = toPixels(rect, w.window);
    const bool blocks = engine::CanvasGroup::blocksRaycastsAt(o);
    engine::Button* button = liveButton(o);
    engine::Button* owner = button; // the button a hit here presses: this object's or the nearest above
    for (const engine::Transform* t = o.transform().parent(); !owner && t; t = t->parent())
        owner = liveButton(t->gameObject());
    auto* slider = o.getComponent<engine::Slider>();
    if (slider && !slider->isActiveAndEnabled()) slider = nullptr;

    const auto base = [&](UiItem::Kind kind) {
        UiItem item;
        item.kind = kind;
        item.object.reset(const_cast<GameObject*>(&o));
        item.box = box;
        if (owner) item.button.reset(owner);
        return item;
    };

    const engine::Image* image = nullptr;
    for (auto* img : o.getComponents<engine::Image>())
        if (img->enabled()) {
            image = img;
            break;
        }

    if (slider) {
        UiItem item = base(UiItem::Kind::Slider);
        item.slider.reset(slider);
        item.value = slider->normalizedValue();
        item.color = withAlpha(image && !isWhite(image->color) ? image->color : kPlainImageColor, alpha);
        item.plain = true;
        item.interactable = slider->interactable && engine::CanvasGroup::allowsInteraction(o);
        item.takesClicks = blocks;
        w.out->push_back(std::move(item));
    } else if (button || image) {
        UiItem item = base(button ? UiItem::Kind::Button : UiItem::Kind::Image);
        item.sprite = image ? image->sprite : nullptr;
        item.fill = image ? image->fillAmount() : 1.0f;
        const Color tint = image ? image->color : Color{};
        item.plain = !item.sprite && isWhite(tint);
        Color shown = tint;
        if (item.plain) shown = button ? kButtonColor : withAlpha(plainColor(o), tint.a);
        item.color = withAlpha(shown, alpha);
        if (button) {
            item.interactable = button->isInteractable();
            // A button that shows a picture (an icon) says what it is through the picture.
            if (!hasTextBelow(o) && !item.sprite) {
                item.text = labelFromName(o.name());
                item.fontSize = textPixels(14, w.window);
            }
        }
        // As the event system has it: an image that is a raycast target stops a touch; so does a button
        // the window draws for the scene.
        item.takesClicks = blocks && (button || image->raycastTarget);
        if (item.color.a > 0.05f) backdrop = item.color;
        w.out->push_back(std::move(item));
        if (!button && o.name() == kMinimapName) emitMap(w, box, alpha);
    }

    for (auto* text : o.getComponents<engine::Text>()) {
        if (!text->enabled() || text->text.empty()) continue;
        UiItem item = base(UiItem::Kind::Text);
        item.text = text->text;
        item.fontSize = textPixels(text->fontSize, w.window);
        Color c = text->color;
        // Text that would vanish into what it is drawn on (the scene's default black on a dark panel) is
        // drawn in the colour that reads.
        if (contrast(c, backdrop) < kMinContrast)
            c = contrast(Color{}, backdrop) > contrast(Color{0, 0, 0, 1}, backdrop) ? Color{1.0f, 1.0f, 1.0f, c.a}
                                                                                 : Color{0.02f, 0.02f, 0.03f, c.a};
        item.color = withAlpha(c, alpha);
        item.takesClicks = blocks && text->raycastTarget;
        w.out->push_back(std::move(item));
    }
}

struct CanvasRoot {
    int order;
    std::size_t sequence;
    const GameObject* object;
    engine::Rect rect;
};

void walkCanvas(const Walk& w, const GameObject& o, const engine::Rect& rect, Color backdrop,
                std::vector<CanvasRoot>& nested, std::size_t& sequence) {
    emitObject(w, o, rect, backdrop);
    const auto& children = o.transform().children();
    // The row of this object's unplaced buttons, those inside its grouping objects too (a grouping object
    // passes its rectangle on, so theirs would fall on the same cells); inactive ones keep their place.
    if (!grouping(o)) {
        std::vector<const GameObject*> row;
        rowMembers(o, row);
        for (std::size_t i = 0; i < row.size(); ++i) (*w.cells)[row[i]] = autoCell(rect, i, row.size(), w.window);
    }
    const bool screenWide = rect.size().x >= w.window.x * 0.99f && rect.size().y >= w.window.y * 0.99f;
    std::size_t band = 0;
    for (const engine::Transform* c : children) {
        const GameObject& child = c->gameObject();
        const bool banded = screenWide && unplacedText(child);
        const std::size_t myBand = banded ? band++ : 0;
        if (!child.activeInHierarchy() || child.destroyed()) continue;
        engine::Rect r = rect;
        const auto cell = w.cells->find(&child);
        if (const auto* layout = child.getComponent<engine::RectLayout>()) r = applyLayout(*layout, rect);
        else if (cell != w.cells->end()) r = cell->second;
        else if (banded) r = textLine(rect, myBand, o.getComponent<engine::Canvas>() != nullptr, w.window);
        bool canvas = false, canvasOn = false;
        int order = 0;
        for (auto* cv : child.getComponents<engine::Canvas>()) {
            canvas = true;
            canvasOn = cv->enabled();
            order = cv->sortOrder;
            if (!canvasOn) break;
        }
        if (canvas) {
            if (canvasOn) nested.push_back(CanvasRoot{order, sequence++, &child, r});
            continue;
        }
        walkCanvas(w, child, r, backdrop, nested, sequence);
    }
}

void emitMarker(const Walk& w, const platform::props::ScreenMarker& marker, const engine::Camera& camera) {
    if (!marker.isShown()) return;
    const GameObject& o = marker.gameObject();
    const float alpha = engine::CanvasGroup::effectiveAlpha(o);
    if (alpha <= 0.0f) return;
    const float aspect = w.window.x / w.window.y;
    const Vec3 point = marker.markedPoint();
    const auto viewport = worldToViewport(camera, point, aspect);
    UiItem item;
    item.kind = UiItem::Kind::Marker;
    item.object.reset(const_cast<GameObject*>(&o));
    const bool inView = viewport && viewport->x >= 0 && viewport->x <= 1 && viewport->y >= 0 && viewport->y <= 1;
    Vec2 at;
    if (inView) {
        at = *viewport;
    } else {
        if (!marker.showOffScreen) return;
        // Pinned to the edge on the side of the point, as the marker's own placement does.
        const Vec3 local = glm::inverse(camera.transform().rotation()) * (point - camera.transform().position());
        const float tanHalf = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
        const Vec2 spread{local.x / (tanHalf * aspect), local.y / tanHalf};
        const float big = std::max(std::fabs(spread.x), std::fabs(spread.y));
        const Vec2 dir = big > 1e-6f ? spread / big : Vec2{0.0f, -1.0f};
        at = Vec2{0.5f} + dir * (0.5f - std::clamp(marker.edgeMargin, 0.0f, 0.5f));
        item.onScreen = false;
    }
    const Vec2 centre{at.x * w.window.x, (1.0f - at.y) * w.window.y};
    engine::Button* button = liveButton(o);
    const float radius = (button ? kMarkerRadius : kNavMarkerSize) * w.window.y;
    item.box = PixelBox{centre - Vec2{radius}, centre + Vec2{radius}};
    item.color = withAlpha(button ? kTargetMarkerColor : (marker.color == Color{} ? kNavMarkerColor : marker.color), alpha);
    item.text = marker.icon;
    if (button) {
        item.button.reset(button);
        item.interactable = button->isInteractable();
        item.takesClicks = engine::CanvasGroup::blocksRaycastsAt(o);
    }
    w.out->push_back(std::move(item));
}

void walkWorld(const Walk& w, const GameObject& o, const engine::Camera* camera, std::vector<CanvasRoot>& canvases,
               std::size_t& sequence) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    bool canvas = false;
    for (auto* cv : o.getComponents<engine::Canvas>()) {
        canvas = true;
        if (!cv->enabled()) return; // a switched-off canvas hides all below it
        canvases.push_back(CanvasRoot{cv->sortOrder, sequence++, &o, engine::Rect{Vec2{0.0f}, w.window}});
        break;
    }
    if (canvas) return;
    if (camera) {
        if (auto* marker = o.getComponent<platform::props::ScreenMarker>()) {
            emitMarker(w, *marker, *camera);
            return; // what hangs below a marker (a tutorial hand) goes with it
        }
    }
    for (const engine::Transform* c : o.transform().children()) walkWorld(w, c->gameObject(), camera, canvases, sequence);
}

} // namespace

std::optional<Vec2> worldToViewport(const engine::Camera& camera, const Vec3& world, float aspect) {
    const engine::Transform& eye = camera.transform();
    const Vec3 local = glm::inverse(eye.rotation()) * (world - eye.position());
    if (local.z <= camera.nearClipPlane() || !(aspect > 0)) return std::nullopt;
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
    const Vec2 ndc{local.x / (tanHalf * aspect * local.z), local.y / (tanHalf * local.z)};
    return (ndc + 1.0f) * 0.5f;
}

std::vector<UiItem> collectUi(engine::Engine& engine, int width, int height) {
    std::vector<UiItem> out;
    if (width <= 0 || height <= 0) return out;
    std::unordered_map<const GameObject*, engine::Rect> cells;
    const Walk w{Vec2{static_cast<float>(width), static_cast<float>(height)}, &out, &engine, &cells};
    // The camera whose picture the window shows: the one drawn last, as the world's renderer has it.
    const auto cameras = engine::Camera::allCameras(engine);
    const engine::Camera* camera = cameras.empty() ? nullptr : cameras.back();
    std::vector<CanvasRoot> canvases;
    std::size_t sequence = 0;
    for (engine::Scene* scene : engine.scenes().loadedScenes())
        for (GameObject* root : scene->rootObjects()) walkWorld(w, *root, camera, canvases, sequence);
    // Canvases by sort order, those of one order in the order met; a nested canvas joins the list when
    // its parent is walked, so the list grows while it is drawn.
    std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasRoot& a, const CanvasRoot& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        const CanvasRoot root = canvases[i];
        std::vector<CanvasRoot> nested;
        walkCanvas(w, *root.object, root.rect, Color{0, 0, 0, 0}, nested, sequence);
        if (nested.empty()) continue;
        canvases.insert(canvases.end(), nested.begin(), nested.end());
        std::stable_sort(canvases.begin() + static_cast<std::ptrdiff_t>(i) + 1, canvases.end(),
                         [](const CanvasRoot& a, const CanvasRoot& b) {
                             return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
                         });
    }
    return out;
}

const UiItem* hitTest(const std::vector<UiItem>& items, const Vec2& point) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->takesClicks && it->box.contains(point)) return &*it;
    return nullptr;
}

} // namespace render
