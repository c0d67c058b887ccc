#pragma once
// Images: PNG and JPEG bytes (downloaded promotion art, cached files) decoded into textures, and sprites cut
// from them. Image bytes are outside input: the header is checked against a size limit before any pixel is
// decoded, and bytes that are not a readable image give no texture and an error line, never a crash.
#include "engine/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

enum class PixelFormat { RGBA8, RGB8 };

// Pixels in rows from the top row down, each row left to right, tightly packed.
struct Texture2D {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::RGBA8;
    std::vector<std::uint8_t> pixels;

    int channels() const { return format == PixelFormat::RGBA8 ? 4 : 3; }
    // RGBA of the pixel at column x, row y (from the top); alpha is 255 for RGB8. Bounds are not checked.
    std::array<std::uint8_t, 4> pixel(int x, int y) const;
};

// A rectangle in texture pixels, origin at the top-left corner.
struct PixelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const PixelRect&) const = default;
};

class Sprite {
public:
    // A sprite showing `rect` of `texture`, its pivot given as a fraction of the rect (0.5, 0.5 is the
    // centre), `pixelsPerUnit` texture pixels to one world unit. Null, with an error line in the log of the
    // current engine, when the texture is missing, the rect is empty or leaves the texture, or the numbers
    // are not finite and positive.
    static std::shared_ptr<Sprite> create(std::shared_ptr<const Texture2D> texture, PixelRect rect,
                                          Vec2 pivot = Vec2(0.5f), float pixelsPerUnit = 100.0f);

    const std::shared_ptr<const Texture2D>& texture() const { return texture_; }
    const PixelRect& rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in world units.
    Vec2 size() const { return Vec2(rect_.width, rect_.height) / pixelsPerUnit_; }

private:
    Sprite() = default;
    std::shared_ptr<const Texture2D> texture_;
    PixelRect rect_;
    Vec2 pivot_{0.5f};
    float pixelsPerUnit_ = 100.0f;
};

struct ImageLimits {
    int maxWidth = 4096;
    int maxHeight = 4096;
};

// Decodes PNG or JPEG bytes. Null when they are not one, are damaged or exceed `limits`; `error` then says
// why. PNG with alpha (or grey with alpha) gives RGBA8, everything else RGB8. Safe on any thread.
std::shared_ptr<Texture2D> decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                                       std::string* error = nullptr);

// The engine's image service: decoding with the engine's limits, errors written to the engine log.
class Images {
public:
    explicit Images(Engine& engine);

    // Texture from PNG or JPEG bytes; null and an error line naming `what` when they cannot be used.
    std::shared_ptr<Texture2D> decode(std::span<const std::uint8_t> bytes, std::string_view what = "image");
    std::shared_ptr<Texture2D> decode(std::string_view bytes, std::string_view what = "image");
    // Texture from a file of the data directory (see Files); null and an error line when it cannot be read.
    std::shared_ptr<Texture2D> load(std::string_view path);

    const ImageLimits& limits() const { return limits_; }
    void setLimits(ImageLimits limits) { limits_ = limits; }

private:
    Engine& engine_;
    ImageLimits limits_;
};

} // namespace engine
