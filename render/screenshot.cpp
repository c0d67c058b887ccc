/*
 * Encodes RGBA pixels to PNG in memory, then puts the result on disk; a screenshot redraws the
 * window first and passes on the pixels read back. Failures return false, with a text only if the
 * caller gave an error pointer.
 */
#include "render/screenshot.h"

#include "render/window.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <fstream>
#include <system_error>

namespace render {

namespace {
// Called by stb with encoded bytes, possibly in several pieces, so each is added at the end of the
// vector behind context.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    // The cast makes the product std::size_t rather than int; a 2x3 picture must hold exactly 24
    // bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return fail("no picture to write (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4))
        return fail("the picture could not be encoded as PNG");
    std::filesystem::path temp = path;
    // "shot.png" becomes "shot.png.part" in the same directory, so the rename stays within one
    // filesystem.
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("cannot write " + path.string());
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closing flushes buffered bytes, so a late write failure shows in the check below.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return fail("cannot write " + path.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("cannot write " + path.string() + ": " + ec.message());
    }
    return true;
}

bool saveScreenshot(Window& window, const std::filesystem::path& path, std::string* error) {
    if (!window.redraw()) {
        if (error) *error = "the window is not open";
        return false;
    }
    // If these stay 0, writePng refuses the picture.
    int width = 0, height = 0;
    const auto pixels = window.readPixels(width, height);
    return writePng(path, pixels, width, height, error);
}

} // namespace render
