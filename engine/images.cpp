/*
 * Turns PNG or JPEG bytes into textures and cuts checked sprites out of them. Loading by path
 * reads the file through Files, and both that route and the two in-memory overloads end in the
 * free function decodeImage. That function doesn't log: it returns null and leaves the reason in
 * the caller's string, which Images then writes to the engine's log. Sprite creation follows the
 * same pattern, with null for a refusal and one log line saying why.
 */
#include "engine/images.h"

#include "engine/engine.h"
#include "engine/files.h"

#include <climits>
#include <cmath>
#include <cstring>

// The one place stb_image is compiled, limited to the two formats the game ships and downloads.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace engine {

namespace {

// stb allocated the buffer, so stb's own function has to release it.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// stb keeps just the latest failure, so call this right after the call that failed.
std::string reason() {
    const char* r = stbi_failure_reason();
    return r ? r : "unknown reason";
}

// The comparison alone rejects NaN but would let infinity through.
bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

// Sprite::create is given no engine, so its message goes to the current one; with none, the text
// is dropped and the null result is the sole sign.
void logError(std::string text) {
    if (Engine::hasCurrent()) Engine::current().log().error(std::move(text));
}

} // namespace

// Rows are packed without padding: in an RGB texture 4 pixels wide, (1, 2) starts at byte (2 * 4 +
// 1) * 3 = 27. The coordinates must lie inside the texture.
std::array<std::uint8_t, 4> Texture2D::pixel(int x, int y) const {
    const int n = channels();
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                    static_cast<std::size_t>(n);
    return {pixels[at], pixels[at + 1], pixels[at + 2], n == 4 ? pixels[at + 3] : std::uint8_t{255}};
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<const Texture2D> texture, PixelRect rect, Vec2 pivot,
                                       float pixelsPerUnit) {
    std::string problem;
    // The order matters: later branches dereference the texture, and NaN would pass the bounds
    // test because its comparisons are false. A rect may touch the far edge: x 48 with width 16
    // fits a texture 64 wide.
    if (!texture) {
        problem = "no texture";
    } else if (!finitePositive(rect.width) || !finitePositive(rect.height) || !std::isfinite(rect.x) ||
               !std::isfinite(rect.y)) {
        problem = "the rect is empty or not finite";
    } else if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > static_cast<float>(texture->width) ||
               rect.y + rect.height > static_cast<float>(texture->height)) {
        problem = "the rect (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                  std::to_string(rect.width) + " x " + std::to_string(rect.height) + ") leaves the " +
                  std::to_string(texture->width) + " x " + std::to_string(texture->height) + " texture";
    } else if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
        problem = "the pivot is not finite";
    } else if (!finitePositive(pixelsPerUnit)) {
        problem = "pixels per unit must be positive";
    }
    if (!problem.empty()) {
        logError("cannot make a sprite: " + problem);
        return nullptr;
    }
    std::shared_ptr<Sprite> s(new Sprite());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    return s;
}

std::shared_ptr<Texture2D> decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits,
                                       std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture2D> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("no bytes");
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("too many bytes for an image");
    const int len = static_cast<int>(bytes.size());

    // The header alone first: a small file can claim a huge picture, and decoding would allocate for it.
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) return fail("not a PNG or JPEG image: " + reason());
    if (w <= 0 || h <= 0) return fail("the image has no pixels");
    if (w > limits.maxWidth || h > limits.maxHeight)
        return fail(std::to_string(w) + " x " + std::to_string(h) + " is over the limit of " +
                    std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight));

    // Grey (1) widens to RGB and grey with alpha (2) to RGBA, so textures leave here with 3 or 4
    // channels.
    const int wanted = (comp == 2 || comp == 4) ? 4 : 3;
    int dw = 0, dh = 0, dcomp = 0;
    std::unique_ptr<stbi_uc, StbFree> data(stbi_load_from_memory(bytes.data(), len, &dw, &dh, &dcomp, wanted));
    if (!data) return fail("cannot decode the image: " + reason());
    // The copy below is sized from the header's w and h; a smaller decoded buffer would be read
    // past its end.
    if (dw != w || dh != h) return fail("the image changed size while decoding");

    auto tex = std::make_shared<Texture2D>();
    tex->width = w;
    tex->height = h;
    tex->format = wanted == 4 ? PixelFormat::RGBA8 : PixelFormat::RGB8;
    // Widened before multiplying: 30000 x 30000 x 4 overflows a 32-bit int.
    const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(wanted);
    tex->pixels.assign(data.get(), data.get() + size);
    return tex;
}

Images::Images(Engine& engine) : engine_(engine) {}

// `what` only names the source in the log.
std::shared_ptr<Texture2D> Images::decode(std::span<const std::uint8_t> bytes, std::string_view what) {
    std::string error;
    auto tex = decodeImage(bytes, limits_, &error);
    if (!tex) engine_.log().error("cannot use " + std::string(what) + ": " + error);
    return tex;
}

std::shared_ptr<Texture2D> Images::decode(std::string_view bytes, std::string_view what) {
    return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), what);
}

std::shared_ptr<Texture2D> Images::load(std::string_view path) {
    // An image within the limits has no business being much bigger than its raw pixels: refuse before reading.
    const std::size_t cap =
        static_cast<std::size_t>(limits_.maxWidth) * static_cast<std::size_t>(limits_.maxHeight) * 4 + (1u << 20);
    // Limits of 2048 x 2048 give a cap of 16 MiB + 1 MiB = 17 MiB.
    auto bytes = engine_.service<Files>().readBytes(path, cap);
    if (!bytes) {
        engine_.log().error("cannot load image: " + bytes.error());
        return nullptr;
    }
    return decode(*bytes, path);
}

} // namespace engine
