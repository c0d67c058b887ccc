/*
 * Builds the names and paths of a placement's cache files and turns a cached icon into a sprite.
 * An icon goes from iconName through fullPath and loadPng to spriteFromTexture, and a null from
 * loadPng passes on as a null sprite.
 */
#include "promo/promo_utils.h"

#include "engine/engine.h"
#include "engine/files.h"
#include "promo/promo_settings.h"

#include <filesystem>

namespace promo {

namespace cache {

std::string descriptorName(const PromoCacheFiles& f) { return f.descriptorFile; }

std::string iconName(const PromoCacheFiles& f, int index) {
    return std::string(f.iconPrefix) + std::to_string(index) + ".png";
}

std::string fullPath(std::string_view name) {
    return (engine::Engine::current().service<engine::Files>().root() / std::filesystem::path(name)).string();
}

std::shared_ptr<engine::Texture2D> loadPng(const std::string& filePath) {
    auto& e = engine::Engine::current();
    auto& files = e.service<engine::Files>();
    // The path is made relative by its text alone. With root /data, /data/a.png gives a.png, while
    // /other/a.png gives ../other/a.png and is refused.
    const auto relative = std::filesystem::path(filePath).lexically_relative(files.root());
    if (relative.empty() || *relative.begin() == "..") {
        e.log().error("promotion icon " + filePath + " is not in the data directory");
        return nullptr;
    }
    // A missing file returns null with no log line here; spriteFromTexture logs one if it is given
    // that null.
    if (!files.exists(relative.string())) return nullptr;
    return e.service<engine::Images>().load(relative.string());
}

std::shared_ptr<engine::Sprite> spriteFromTexture(const std::shared_ptr<engine::Texture2D>& tex) {
    if (!tex || tex->width <= 0 || tex->height <= 0) {
        engine::Engine::current().log().error("promotion icon: no texture to make a sprite of");
        return nullptr;
    }
    // The sprite gets its own texture object, so it does not share the one passed in.
    auto copy = std::make_shared<engine::Texture2D>(*tex);
    const engine::PixelRect whole{0.0f, 0.0f, static_cast<float>(copy->width), static_cast<float>(copy->height)};
    return engine::Sprite::create(std::move(copy), whole, engine::Vec2(0.5f), settings::kPixelsPerUnit);
}

} // namespace cache

bool descriptorFileExists(const PromoCacheFiles& f) {
    return engine::Engine::current().service<engine::Files>().exists(cache::descriptorName(f));
}

} // namespace promo
