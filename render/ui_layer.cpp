/*
 * Each draw gathers the items, the ad and the banners, keeps them as members and paints them
 * through ImGui's draw lists. The events that follow are tested against those kept members, so
 * input depends on the last draw and nothing can be hit before the first one. A press stores what
 * it landed on (a button, a slider or the ad's close button), and the matching release reads that
 * to decide whether anything runs. attach must come before anything is painted, and detach has to
 * run while the GL context is still current, since it deletes textures.
 */
#include "render/ui_layer.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/images.h"
#include "engine/ui.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace render {

using engine::Color;
using engine::Vec2;

struct UiLayer::Impl {
    ImGuiContext* context = nullptr;
    // Owned by the ImGui context's font atlas, so it is never deleted here and detach only clears
    // the pointer.
    ImFont* font = nullptr;
    // Sprites' textures uploaded once each, dropped when the texture itself is gone.
    struct Uploaded {
        // Weak, so the cache does not keep a texture alive that the rest of the program has let
        // go.
        std::weak_ptr<const engine::Texture2D> texture;
        GLuint id = 0;
    };
    // The key is only an address, and a new texture can be given the address of a dead one. An
    // entry therefore counts only while its weak pointer still leads to the same object.
    std::map<const engine::Texture2D*, Uploaded> textures;

    GLuint textureFor(const std::shared_ptr<const engine::Texture2D>& texture);
    void dropStaleTextures();
};

// Gives the GL name for a texture, uploading it on first use; the GL context must be current. A
// result of 0 means there is nothing to draw, and draw then paints a flat rectangle instead. Later
// changes to the pixels of a cached texture are not uploaded again.
GLuint UiLayer::Impl::textureFor(const std::shared_ptr<const engine::Texture2D>& texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0) return 0;
    // A 64 x 32 texture of 4 channels needs 8192 bytes. With fewer, glTexImage2D would read past
    // the end of the buffer, so such a texture is refused below.
    const std::size_t need = static_cast<std::size_t>(texture->width) * texture->height * texture->channels();
    if (texture->pixels.size() < need) return 0;
    auto it = textures.find(texture.get());
    if (it != textures.end() && it->second.texture.lock() == texture) return it->second.id;
    // The address matches but the object does not: the old GL texture is freed before its entry is
    // replaced.
    if (it != textures.end()) {
        glDeleteTextures(1, &it->second.id);
        textures.erase(it);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are packed without padding. An RGB row 5 pixels wide has 15 bytes, and GL's default
    // alignment of 4 would step 16 for each row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool rgba = texture->format == engine::PixelFormat::RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, texture->width, texture->height, 0, rgba ? GL_RGBA : GL_RGB,
                 GL_UNSIGNED_BYTE, texture->pixels.data());
    textures[texture.get()] = Uploaded{texture, id};
    return id;
}

// Frees GL textures whose source has gone. erase returns the next entry, so the loop steps forward
// by itself only when it keeps one.
void UiLayer::Impl::dropStaleTextures() {
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.texture.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

UiLayer::UiLayer(engine::Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

// The window may have detached the layer already; detach then finds no context and returns at
// once.
UiLayer::~UiLayer() { detach(); }

// Sets up ImGui for this window. A second call while attached changes nothing, so the first window
// stays until detach.
void UiLayer::attach(SDL_Window* window, void* glContext) {
    if (impl_->context) return;
    window_ = window;
    IMGUI_CHECKVERSION();
    impl_->context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the window keeps no files of its own
    io.LogFilename = nullptr;
    // A scalable font when the system has one; ImGui's own pixel font otherwise.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        // The overload with an error code reports a missing path as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            // Loaded at 32 pixels; the text calls below each pass their own size, and the glyphs
            // are scaled to it.
            impl_->font = io.Fonts->AddFontFromFileTTF(path, 32.0f);
            if (impl_->font) break;
        }
    }
    if (!impl_->font) impl_->font = io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

// Undoes attach in reverse. The textures and the two backends go before the ImGui context, because
// the backends keep their state in it. The pointers are cleared at the end, so attach can start
// afresh.
void UiLayer::detach() {
    if (!impl_->context) return;
    ImGui::SetCurrentContext(impl_->context);
    for (auto& [key, t] : impl_->textures) glDeleteTextures(1, &t.id);
    impl_->textures.clear();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
    impl_->context = nullptr;
    impl_->font = nullptr;
    window_ = nullptr;
}

// Converts mouse positions, which SDL gives in window points, to the drawable pixels that the
// items use. With a 1280 x 720 window and a 2560 x 1440 drawable, (100, 50) becomes (200, 100).
// Without a window or a usable size the position passes through unchanged.
Vec2 UiLayer::toPixels(int x, int y) const {
    if (!window_) return {static_cast<float>(x), static_cast<float>(y)};
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    if (w <= 0 || h <= 0) return {static_cast<float>(x), static_cast<float>(y)};
    return {static_cast<float>(x) * static_cast<float>(pw) / static_cast<float>(w),
            static_cast<float>(y) * static_cast<float>(ph) / static_cast<float>(h)};
}

// Returns true when the event is used up, which stops the window from handing it to later layers.
// ImGui sees each event first, whatever is decided afterwards.
bool UiLayer::handleEvent(const SDL_Event& event) {
    if (impl_->context) {
        ImGui::SetCurrentContext(impl_->context);
        ImGui_ImplSDL2_ProcessEvent(&event);
    }
    if (ad_) {
        switch (event.type) {
        case SDL_KEYDOWN:
            // A held key sends repeats; skipping them means that holding Return from before the ad
            // appeared does not close it. Other keys are swallowed without effect.
            if (!event.key.repeat && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER))
                closeAd(engine_, *ad_);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A) closeAd(engine_, *ad_);
            return true;
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN: return true;
        // Mouse buttons and motion go on to the code below, where press and release turn to the ad
        // by themselves.
        default: break;
        }
    }
    switch (event.type) {
    case SDL_MOUSEMOTION:
        pointer_ = toPixels(event.motion.x, event.motion.y);
        // While a slider is held the motion belongs to it, even outside its box. Otherwise motion
        // only updates the pointer for hovering and stays free for other layers.
        if (dragging_) {
            drag(pointer_);
            return true;
        }
        return false;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        return press(toPixels(event.button.x, event.button.y));
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        return release(toPixels(event.button.x, event.button.y));
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // The release may go to another window, so the press is forgotten here rather than
            // left hanging.
            pressed_.reset();
            dragging_.reset();
            pressing_ = false;
        }
        return false;
    default: return false;
    }
}

// Records what a press landed on and returns whether the UI took it. A button is only remembered
// here and runs in release; a slider moves at once.
bool UiLayer::press(const Vec2& pixels) {
    pointer_ = pixels;
    if (ad_) return pressAd(pixels);
    const UiItem* hit = hitTest(items_, pixels);
    if (!hit) return false;
    pressing_ = true;
    pressed_.reset();
    // The item dates from the last draw, so the slider is asked again whether it is still active.
    // When the slider cannot be used, the press goes on to the button check.
    if (engine::Slider* s = hit->slider.get(); s && hit->interactable && s->isActiveAndEnabled()) {
        dragging_.reset(s);
        // The box is copied because items_ is rebuilt on each draw, while the drag can last over
        // many of them.
        dragBox_ = hit->box;
        drag(pixels);
        return true;
    }
    // A press on something that is not a button (or on a locked one) is swallowed, as on a touch screen.
    if (hit->button) pressed_ = hit->button;
    return true;
}

// Sets the slider from the pointer's place along the track. For a box from 200 to 600 and a slider
// from 0 to 10, x = 300 gives t = 0.25 and a value of 2.5. Positions beyond the ends are held at
// the ends, and a box without width gives the minimum.
void UiLayer::drag(const Vec2& pixels) {
    engine::Slider* s = dragging_.get();
    if (!s) return;
    const float width = dragBox_.size().x;
    const float t = width > 0 ? std::clamp((pixels.x - dragBox_.min.x) / width, 0.0f, 1.0f) : 0.0f;
    engine_.guarded("slider drag", [&] { s->setValue(s->minValue() + t * (s->maxValue() - s->minValue())); });
}

// Ends a press and returns whether the release belonged to the UI. One whose press landed
// elsewhere gives false, so other layers get both halves of their click.
bool UiLayer::release(const Vec2& pixels) {
    pointer_ = pixels;
    // Cleared before any return, so clickAt cannot read the result of an earlier click.
    lastClicked_ = false;
    if (!pressing_) return false;
    pressing_ = false;
    // The ad can appear or go between press and release. Either way the release must not reach a
    // button underneath.
    if (adClosePressed_ || ad_) return releaseAd(pixels);
    if (dragging_) {
        // The slider takes the release position too, as the pointer may have moved since the last
        // motion event.
        drag(pixels);
        dragging_.reset();
        return true;
    }
    // A click is a press and a release on the same button, so a press that slides off it cancels.
    const UiItem* hit = hitTest(items_, pixels);
    // The items may have been gathered anew since the press, so the buttons are compared and not
    // the items. pressed_ is emptied before click runs, which leaves no press behind whatever the
    // click does.
    engine::Button* b = pressed_.get();
    pressed_.reset();
    if (b && hit && hit->button.get() == b) lastClicked_ = b->click();
    return true;
}

// A press on the ad lands on the ad, wherever it is; a press and release on its close button ends it.
bool UiLayer::pressAd(const Vec2& pixels) {
    // Needed although no item was hit: without it release would return early and never reach
    // releaseAd.
    pressing_ = true;
    pressed_.reset();
    dragging_.reset();
    adClosePressed_ = ad_->closeButton.contains(pixels);
    return true;
}

bool UiLayer::releaseAd(const Vec2& pixels) {
    // Three things must hold: the press began on the close button, the ad is still up, and the
    // pointer is still on the button.
    const bool onClose = adClosePressed_ && ad_ && ad_->closeButton.contains(pixels);
    adClosePressed_ = false;
    pressed_.reset();
    if (onClose) lastClicked_ = closeAd(engine_, *ad_);
    return true;
}

// Runs press and release at one point. A slider moved this way gives false, since only a button or
// the ad's close button sets lastClicked_.
bool UiLayer::clickAt(const Vec2& pixels) {
    if (!press(pixels)) return false;
    release(pixels);
    return lastClicked_;
}

// Works on the items and window size of the last draw and calls click directly, without going
// through press and release. Returns false under an ad or when no marker qualifies.
bool UiLayer::tapNearestMarker() {
    if (ad_) return false;
    const Vec2 middle{static_cast<float>(width_) / 2.0f, static_cast<float>(height_) / 2.0f};
    const UiItem* best = nullptr;
    float bestDistance = 0.0f;
    for (const UiItem& item : items_) {
        // Markers pinned to the edge are passed over, as what they point to is out of view.
        if (item.kind != UiItem::Kind::Marker || !item.button || !item.onScreen || !item.interactable) continue;
        const float d = glm::length((item.box.min + item.box.max) * 0.5f - middle);
        // Strictly nearer, so of two at the same distance the one drawn first is kept.
        if (!best || d < bestDistance) {
            best = &item;
            bestDistance = d;
        }
    }
    engine::Button* b = best ? best->button.get() : nullptr;
    return b && b->click();
}

namespace {

ImU32 imColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

// Items are in drawable pixels; ImGui draws in window points.
Vec2 pointsPerPixel() {
    // A framebuffer scale of 2 gives 0.5 points to a pixel. A scale of zero falls back to 1 to
    // avoid the division. The SDL backend sets the scale in its NewFrame, so this is read after
    // that call.
    const ImGuiIO& io = ImGui::GetIO();
    return {io.DisplayFramebufferScale.x > 0 ? 1.0f / io.DisplayFramebufferScale.x : 1.0f,
            io.DisplayFramebufferScale.y > 0 ? 1.0f / io.DisplayFramebufferScale.y : 1.0f};
}

// Moves each colour channel part of the way to white and leaves alpha alone: 0.5 with an amount of
// 0.18 becomes 0.59.
Color lighter(Color c, float amount) {
    c.r += (1.0f - c.r) * amount;
    c.g += (1.0f - c.g) * amount;
    c.b += (1.0f - c.b) * amount;
    return c;
}

} // namespace

// Gathers the model first and paints second. The first part needs no ImGui context, so items() and
// clickAt also work on a layer that was never attached.
void UiLayer::draw(int width, int height) {
    width_ = width;
    height_ = height;
    items_ = collectUi(engine_, width, height);
    const std::uint64_t before = ad_ ? ad_->id : 0;
    ad_ = shownAd(engine_, width, height);
    // Keeps the longest time seen for this ad as the full ring. An ad first seen with 5 seconds
    // left sets 5, and at 2 seconds the ring shows two fifths. A different id starts over.
    if (ad_ && (ad_->id != before || ad_->remaining > adSeconds_)) adSeconds_ = ad_->remaining;
    banners_ = shownBanners(engine_, width, height);
    if (!impl_->context) return;
    ImGui::SetCurrentContext(impl_->context);
    impl_->dropStaleTextures();
    // Both backends come before ImGui::NewFrame, which reads the display size and input they fill
    // in.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const Vec2 scale = pointsPerPixel();
    const auto pt = [&](const Vec2& p) { return ImVec2(p.x * scale.x, p.y * scale.y); };
    // The background list lies under the foreground list that drawAd uses, so the ad covers the
    // items whatever the order of the calls.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    ImFont* font = impl_->font;
    // Scales fixed measures with the window: at a height of 1080 it is 1.5, so a corner of 6
    // becomes 9.
    const float unit = static_cast<float>(height) / kUiReferenceHeight;

    // Draws an item's text centred in its box, wrapped to the width, with a shadow. The font size
    // may shrink first, in two steps: for the longest word, then for a button's height.
    const auto drawText = [&](const UiItem& item, const Color& color) {
        float size = item.fontSize * scale.y;
        const ImVec2 lo = pt(item.box.min), hi = pt(item.box.max);
        const float wrap = std::max(hi.x - lo.x - 4.0f, 4.0f);
        const char* begin = item.text.c_str();
        const char* end = begin + item.text.size();
        // Smaller rather than broken inside a word: the longest word fits the width.
        float widest = 0.0f;
        // Words end at a space or a line break, and each is measured without wrapping.
        for (const char* p = begin; p < end;) {
            const char* q = p;
            while (q < end && *q != ' ' && *q != '\n') ++q;
            widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0.0f, p, q).x);
            p = q + 1;
        }
        // Text width grows in step with the font size, so a word of 200 in a space of 100 halves
        // the size and then just fits.
        if (widest > wrap) size *= wrap / widest;
        ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
        // And a button's label within its height (other texts may run over, as a long statement does).
        const float room = hi.y - lo.y - 6.0f;
        // Smaller text also wraps into fewer lines, so height falls faster than size and the
        // square root is the milder guess. Text 48 high with room for 24 is scaled by about 0.71
        // and measured again, at most four times. One step never goes below 0.7.
        for (int i = 0; i < 4 && item.kind == UiItem::Kind::Button && extent.y > room && size > kUiMinTextPixels * 0.7f; ++i) {
            size *= std::max(0.7f, std::sqrt(room / extent.y));
            extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
        }
        const ImVec2 at((lo.x + hi.x - extent.x) / 2.0f, (lo.y + hi.y - extent.y) / 2.0f);
        // Text taller than its box starts above it, so the clip grows up and down with the text;
        // sideways it stays at the box with a margin of 2.
        const ImVec4 clip(lo.x - 2.0f, std::min(lo.y, at.y) - 2.0f, hi.x + 2.0f, std::max(hi.y, at.y + extent.y) + 2.0f);
        const Color shadow{0.0f, 0.0f, 0.0f, color.a * 0.6f};
        list->AddText(font, size, ImVec2(at.x + 1.0f, at.y + 1.0f), imColor(shadow), begin, end, wrap, &clip);
        list->AddText(font, size, at, imColor(color), begin, end, wrap, &clip);
    };

    for (const UiItem& item : items_) {
        const ImVec2 lo = pt(item.box.min), hi = pt(item.box.max);
        const bool hovered = item.interactable && item.box.contains(pointer_);
        switch (item.kind) {
        case UiItem::Kind::Image:
        case UiItem::Kind::Button: {
            Color c = item.color;
            if (item.kind == UiItem::Kind::Button && !item.interactable) c.a *= 0.45f;
            if (hovered) c = lighter(c, 0.18f);
            const float round = item.kind == UiItem::Kind::Button && item.plain ? 6.0f * unit : 0.0f;
            // A partly filled image gets a dark backing over its whole box, so the missing part
            // can be seen.
            if (item.fill < 1.0f)
                list->AddRectFilled(lo, hi, imColor(Color{0.0f, 0.0f, 0.0f, 0.45f * c.a}), round);
            // With a fill of 0.25, a box from 100 to 300 is painted up to 150.
            const ImVec2 fillTo(lo.x + (hi.x - lo.x) * item.fill, hi.y);
            GLuint texture = item.sprite ? impl_->textureFor(item.sprite->texture()) : 0;
            if (texture) {
                const auto& tex = *item.sprite->texture();
                const auto& r = item.sprite->rect();
                // Texture coordinates are fractions of the whole texture. A sprite at x = 32, 64
                // wide, in a texture of 128 with a fill of 0.5 runs from 0.25 to 0.5. Box and
                // coordinates are cut by the same share, so the picture is cropped and not
                // squeezed.
                const ImVec2 uv0(r.x / tex.width, r.y / tex.height);
                const ImVec2 uv1((r.x + r.width * item.fill) / tex.width, (r.y + r.height) / tex.height);
                list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)), lo, fillTo, uv0, uv1,
                               imColor(c));
            } else if (item.fill > 0.0f) {
                list->AddRectFilled(lo, fillTo, imColor(c), round);
            }
            // The outline fades with the button: at an alpha of 0.88 a usable one gets 0.55, at
            // 0.44 it gets 0.275.
            if (item.kind == UiItem::Kind::Button && item.plain)
                list->AddRect(lo, hi, imColor(Color{1.0f, 1.0f, 1.0f, (item.interactable ? 0.55f : 0.2f) * c.a / 0.88f}),
                              round, 0, std::max(1.0f, 1.5f * unit));
            // A usable button's label is fully opaque down to an alpha of 0.88 and fades below
            // that, 0.44 giving 0.5. A locked one has a fixed 0.5.
            if (!item.text.empty())
                drawText(item, Color{1.0f, 1.0f, 1.0f, item.interactable ? c.a / std::max(c.a, 0.88f) : 0.5f});
            break;
        }
        case UiItem::Kind::Text: drawText(item, item.color); break;
        case UiItem::Kind::Slider: {
            const float midY = (lo.y + hi.y) / 2.0f;
            // Half the bar's thickness, as it is added above and below the middle: a box 40 high
            // gives 7.2 and a bar of 14.4.
            const float track = std::max(3.0f, (hi.y - lo.y) * 0.18f);
            const float x = lo.x + (hi.x - lo.x) * item.value;
            Color c = item.color;
            if (!item.interactable) c.a *= 0.45f;
            list->AddRectFilled(ImVec2(lo.x, midY - track), ImVec2(hi.x, midY + track),
                                imColor(Color{0.0f, 0.0f, 0.0f, 0.5f * c.a}), track);
            // Painted over the dark track, from the left end to the knob.
            list->AddRectFilled(ImVec2(lo.x, midY - track), ImVec2(x, midY + track), imColor(c), track);
            list->AddCircleFilled(ImVec2(x, midY), std::max(track * 2.2f, 6.0f), imColor(hovered ? lighter(c, 0.3f) : c));
            break;
        }
        case UiItem::Kind::Marker: {
            const ImVec2 centre((lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f);
            const float r = (hi.x - lo.x) / 2.0f;
            Color c = hovered ? lighter(item.color, 0.3f) : item.color;
            if (item.button) {
                // A reticle: a ring, four ticks and a dot, over the prey's head.
                const float line = std::max(2.0f, r * 0.12f);
                list->AddCircleFilled(centre, r, imColor(Color{0.0f, 0.0f, 0.0f, 0.25f * c.a}));
                list->AddCircle(centre, r * 0.8f, imColor(c), 32, line);
                for (int k = 0; k < 4; ++k) {
                    // Quarter turns in radians, so the ticks lie right, down, left and up, each
                    // from half the radius to the full one.
                    const float a = static_cast<float>(k) * 1.5707964f;
                    const ImVec2 d(std::cos(a), std::sin(a));
                    list->AddLine(ImVec2(centre.x + d.x * r * 0.5f, centre.y + d.y * r * 0.5f),
                                  ImVec2(centre.x + d.x * r, centre.y + d.y * r), imColor(c), line);
                }
                list->AddCircleFilled(centre, line * 1.2f, imColor(c));
            } else if (item.onScreen) {
                list->AddTriangleFilled(ImVec2(centre.x - r, centre.y - r), ImVec2(centre.x + r, centre.y - r),
                                        ImVec2(centre.x, centre.y + r), imColor(c));
            } else {
                // Pinned to the edge: an arrow pointing out towards the thing.
                const ImVec2 mid(static_cast<float>(width) * scale.x / 2.0f, static_cast<float>(height) * scale.y / 2.0f);
                ImVec2 d(centre.x - mid.x, centre.y - mid.y);
                const float n = std::sqrt(d.x * d.x + d.y * d.y);
                // A marker exactly in the middle has no direction; d stays zero and the division
                // is skipped.
                if (n > 0) d = ImVec2(d.x / n, d.y / n);
                const ImVec2 tip(centre.x + d.x * r, centre.y + d.y * r);
                // At right angles to d. For d = (1, 0) and r = 10 the tip is 10 to the right and
                // the base 5 to the left, reaching 7 up and 7 down.
                const ImVec2 side(-d.y * r * 0.7f, d.x * r * 0.7f);
                list->AddTriangleFilled(tip, ImVec2(centre.x - d.x * r * 0.5f + side.x, centre.y - d.y * r * 0.5f + side.y),
                                        ImVec2(centre.x - d.x * r * 0.5f - side.x, centre.y - d.y * r * 0.5f - side.y),
                                        imColor(c));
            }
            break;
        }
        case UiItem::Kind::MapIcon:
            list->AddCircleFilled(ImVec2((lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f), (hi.x - lo.x) / 2.0f, imColor(item.color));
            break;
        }
    }
    // Must come before ImGui::Render, which closes the draw lists for this frame.
    drawAd(height);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Paints what draw stored in banners_ and ad_, banners first so that a full-screen ad covers them.
// Called inside draw's ImGui frame.
void UiLayer::drawAd(int height) {
    const Vec2 scale = pointsPerPixel();
    const auto pt = [&](const Vec2& p) { return ImVec2(p.x * scale.x, p.y * scale.y); };
    ImDrawList* list = ImGui::GetForegroundDrawList();
    ImFont* font = impl_->font;
    const float unit = static_cast<float>(height) / kUiReferenceHeight;
    const auto centred = [&](const std::string& text, float size, const ImVec2& lo, const ImVec2& hi, const Color& c) {
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
        list->AddText(font, size, ImVec2((lo.x + hi.x - extent.x) / 2.0f, (lo.y + hi.y - extent.y) / 2.0f), imColor(c),
                      text.c_str());
    };
    const Color ink{0.95f, 0.95f, 0.92f, 1.0f};

    for (const AdBanner& banner : banners_) {
        const ImVec2 lo = pt(banner.box.min), hi = pt(banner.box.max);
        list->AddRectFilled(lo, hi, imColor(Color{0.93f, 0.93f, 0.9f, 0.96f}));
        list->AddRect(lo, hi, imColor(Color{0.55f, 0.55f, 0.5f, 1.0f}), 0.0f, 0, std::max(1.0f, unit));
        centred("Ad", std::clamp((hi.y - lo.y) * 0.45f, 10.0f, 28.0f * unit), lo, hi, Color{0.3f, 0.3f, 0.3f, 1.0f});
    }
    if (!ad_) return;
    const AdScreen& ad = *ad_;
    const ImVec2 lo = pt(ad.panel.min), hi = pt(ad.panel.max);
    // The corners go clockwise from the top left, so the two equal pairs make a shade that darkens
    // downwards.
    list->AddRectFilledMultiColor(lo, hi, imColor(Color{0.10f, 0.14f, 0.24f, 1.0f}), imColor(Color{0.10f, 0.14f, 0.24f, 1.0f}),
                                  imColor(Color{0.03f, 0.04f, 0.08f, 1.0f}), imColor(Color{0.03f, 0.04f, 0.08f, 1.0f}));
    const float midY = (lo.y + hi.y) / 2.0f;
    centred(ad.title, 54.0f * unit * scale.y, ImVec2(lo.x, midY - 120.0f * unit), ImVec2(hi.x, midY - 40.0f * unit), ink);
    centred(ad.network == AdScreen::Network::AdMob ? "AdMob test ad" : "ironSource test ad", 26.0f * unit * scale.y,
            ImVec2(lo.x, midY - 40.0f * unit), ImVec2(hi.x, midY), Color{0.7f, 0.75f, 0.85f, 1.0f});
    // The countdown as a ring that empties, with its words under it.
    const ImVec2 ring((lo.x + hi.x) / 2.0f, midY + 90.0f * unit);
    const float radius = 44.0f * unit;
    const float shownFor = static_cast<float>(std::max(ad.remaining, 0.0));
    list->AddCircle(ring, radius, imColor(Color{1.0f, 1.0f, 1.0f, 0.2f}), 48, 6.0f * unit);
    // Skipped at zero, which leaves only the faint full ring and keeps the division below from a
    // zero length.
    if (shownFor > 0.0f && adSeconds_ > 0.0) {
        const float turn = std::min(shownFor / static_cast<float>(adSeconds_), 1.0f) * 6.2831853f;
        // Starts at the top, a quarter turn back from the right. With 2 of 5 seconds left the arc
        // spans about 2.51 radians; the floor of 0.2 keeps a sliver in sight until the time is up.
        list->PathArcTo(ring, radius, -1.5707964f, -1.5707964f + std::max(turn, 0.2f), 48);
        list->PathStroke(imColor(Color{0.98f, 0.78f, 0.25f, 1.0f}), 0, 6.0f * unit);
    }
    centred(ad.countdown, 30.0f * unit * scale.y, ImVec2(lo.x, ring.y + radius + 10.0f * unit),
            ImVec2(hi.x, ring.y + radius + 60.0f * unit), ink);

    const ImVec2 blo = pt(ad.closeButton.min), bhi = pt(ad.closeButton.max);
    // The same box that pressAd and releaseAd test, so what lights up is what can be pressed.
    const bool hovered = ad.closeButton.contains(pointer_);
    list->AddRectFilled(blo, bhi, imColor(hovered ? Color{0.35f, 0.38f, 0.45f, 1.0f} : Color{0.22f, 0.24f, 0.3f, 1.0f}),
                        8.0f * unit);
    list->AddRect(blo, bhi, imColor(Color{1.0f, 1.0f, 1.0f, 0.7f}), 8.0f * unit, 0, std::max(1.0f, 1.5f * unit));
    centred(ad.closeLabel, 28.0f * unit * scale.y, blo, bhi, ink);
}

} // namespace render
