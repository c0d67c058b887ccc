// Downloaded and cached pictures are outside input: any bytes must give either no texture and a reason, or a
// texture within the limits whose pixel buffer is exactly its size. A crash, a leak, a hang or an
// allocation beyond what the header allows is a bug.
#include "engine/images.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The game's own limits: the guard is what is under test, so the fuzzer meets the sizes players do.
    const engine::ImageLimits limits;
    std::string error;
    const auto tex = engine::decodeImage(std::span(data, size), limits, &error);
    if (!tex) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (tex->width <= 0 || tex->height <= 0 || tex->width > limits.maxWidth || tex->height > limits.maxHeight)
        std::abort();
    const auto expected = static_cast<std::size_t>(tex->width) * static_cast<std::size_t>(tex->height) *
                          static_cast<std::size_t>(tex->channels());
    if (tex->pixels.size() != expected) std::abort();
    return 0;
}
