#include "engine/images.h"

#include "engine/engine.h"
#include "engine/files.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

// stb_image itself is compiled in stb_image_impl.cpp.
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

// JPEG faults stb_image 2.27 does not catch, so a downloaded picture must never reach it with them: a
// Huffman table of as many codes as its sixteen counts add up to (up to 4080) is built into room for 256,
// overwriting the decoder's state; a scan that decodes with a Huffman table no segment defined reads the
// decoder's uninitialised memory as one, indexing far out of it; and a component whose quantisation table no
// segment defined is dequantised with uninitialised memory (the last decode's tables, say), so its pixels
// differ from run to run. This walks the segments the way stb's header and scan parsing does and sees every
// table and scan stb would; where stb would give up, so does the walk (the picture is then refused by stb
// itself). Walking on where stb might stop only finds more, never less. Empty when nothing is wrong, else the
// fault.
std::string jpegTableFault(std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    const auto byte = [&](std::size_t i) -> int { return i < b.size() ? b[i] : 0; }; // stb reads 0 past the end
    const auto u16 = [&](std::size_t i) { return byte(i) << 8 | byte(i + 1); };
    // stb's get_marker: one byte that must be 0xFF, fill bytes skipped; -1 for none.
    const auto marker = [&]() -> int {
        if (at >= b.size() || b[at] != 0xFF) return ++at, -1;
        while (at < b.size() && b[at] == 0xFF) ++at;
        return at < b.size() ? b[at++] : -1;
    };
    if (marker() != 0xD8) return {};
    bool header = true; // before the frame header, stb scans past padding between segments
    bool progressive = false;
    bool defined[2][4] = {}; // [DC, AC][table]
    bool quantised[4] = {};
    std::vector<std::pair<int, int>> frame; // each component's id and quantisation table
    const auto unquantised = "a component is dequantised with a table that no segment before it defines";
    for (int m = marker();; m = marker()) {
        while (m < 0 && header && at < b.size()) m = marker();
        if (m < 0 || m == 0xD9) {
            // A progressive picture is dequantised at its end, every component of the frame.
            if (progressive)
                for (const auto& [id, q] : frame)
                    if (!quantised[q]) return unquantised;
            return {};
        }
        const int length = u16(at);
        if (m == 0xC4) {
            std::size_t p = at + 2;
            int left = length - 2;
            while (left > 0) {
                const int q = byte(p++);
                if (q >> 4 > 1 || (q & 15) > 3) return {};
                int codes = 0;
                for (int i = 0; i < 16; ++i) codes += byte(p++);
                if (codes > 256)
                    return "a Huffman table of " + std::to_string(codes) + " codes, more than a JPEG's 256";
                defined[q >> 4][q & 15] = true;
                p += static_cast<std::size_t>(codes);
                left -= 17 + codes;
            }
            if (left != 0) return {};
        } else if (m == 0xDB) {
            std::size_t p = at + 2;
            int left = length - 2;
            while (left > 0) {
                const int q = byte(p);
                if (q >> 4 > 1 || (q & 15) > 3) return {};
                const int table = q >> 4 ? 129 : 65;
                quantised[q & 15] = true;
                p += static_cast<std::size_t>(table);
                left -= table;
            }
            if (left != 0) return {};
        } else if (m == 0xDD || m == 0xDC) {
            if (length != 4) return {};
        } else if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
            if (length < 2) return {};
        } else if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            if (!header || length < 11) return {};
            header = false;
            progressive = m == 0xC2;
            const int components = byte(at + 7);
            if (length != 8 + 3 * components) return {};
            for (int i = 0; i < components; ++i) {
                const std::size_t c = at + 8 + 3 * static_cast<std::size_t>(i);
                if (byte(c + 2) > 3) return {};
                frame.emplace_back(byte(c), byte(c + 2));
            }
        } else if (m == 0xDA) {
            if (header || length < 8 || (length - 6) % 2 != 0 || length > 14) return {};
            const int components = byte(at + 2);
            if (length != 6 + 2 * components) return {};
            const std::size_t tail = at + 3 + 2 * static_cast<std::size_t>(components);
            const bool firstDc = byte(tail) == 0 && byte(tail + 2) >> 4 == 0; // spectral start 0, no refinement
            for (int i = 0; i < components; ++i) {
                const int id = byte(at + 3 + 2 * static_cast<std::size_t>(i));
                const auto of = std::find_if(frame.begin(), frame.end(), [&](const auto& c) { return c.first == id; });
                if (of == frame.end()) return {};
                if (!progressive && !quantised[of->second]) return unquantised;
                const int q = byte(at + 4 + 2 * static_cast<std::size_t>(i));
                if (q >> 4 > 3 || (q & 15) > 3) return {};
                // Baseline scans decode with both tables; progressive ones with the DC table in a first DC
                // scan, with the AC table in AC scans.
                const bool dc = !progressive || firstDc, ac = !progressive || byte(tail) > 0;
                if ((dc && !defined[0][q >> 4]) || (ac && !defined[1][q & 15]))
                    return "a scan decodes with a Huffman table that no segment before it defines";
            }
            at += static_cast<std::size_t>(length);
            // The entropy-coded data runs to the first 0xFF that is neither a stuffed zero nor a restart.
            while (at < b.size()) {
                if (b[at++] != 0xFF) continue;
                while (at < b.size() && b[at] == 0xFF) ++at;
                if (at >= b.size()) return {};
                const int c = b[at];
                if (c == 0 || (c >= 0xD0 && c <= 0xD7)) {
                    ++at;
                    continue;
                }
                --at; // the marker's 0xFF, for the next marker() to read
                break;
            }
            continue;
        } else {
            return {};
        }
        at += static_cast<std::size_t>(length);
    }
}

// Sprite::create is given no engine, so its message goes to the current one; with none, the text
// is dropped and the null result is the sole sign.
void logError(std::string text) {
    if (Engine::hasCurrent()) Engine::current().log().error(std::move(text));
}

// What stb_image 2.27 must not be given of a PNG. It grows its buffer for an IDAT chunk to the chunk's declared
// length before reading it, so a few hundred bytes claiming two gigabytes would take them: such a chunk is a
// fault. And it copies each IDAT chunk into a buffer it allocates only once some chunk held bytes, so an empty
// IDAT first is a copy into a null pointer, undefined even for no bytes; empty IDAT chunks carry nothing, so the
// decoder gets the bytes without them. Returns that copy (empty when there is nothing to take out); `fault` set
// when the file is refused.
std::vector<std::uint8_t> pngForDecoder(std::span<const std::uint8_t> b, std::string& fault) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return {};
    const auto be32 = [&](std::size_t i) {
        return std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 | std::uint32_t{b[i + 2]} << 8 | b[i + 3];
    };
    std::vector<std::uint8_t> kept;
    std::size_t copied = 0; // bytes of `b` already in `kept`
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const std::uint32_t length = be32(at);
        const bool idat = std::memcmp(b.data() + at + 4, "IDAT", 4) == 0;
        const std::size_t room = b.size() - at - 8;
        if (idat && length > room) {
            fault = "an IDAT chunk of " + std::to_string(length) + " bytes where " + std::to_string(room) + " are left";
            return {};
        }
        if (idat && length == 0) {
            kept.insert(kept.end(), b.begin() + static_cast<std::ptrdiff_t>(copied), b.begin() + static_cast<std::ptrdiff_t>(at));
            copied = std::min(at + 12, b.size());
        }
        if (std::memcmp(b.data() + at + 4, "IEND", 4) == 0 || length > room) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    if (copied == 0) return {};
    kept.insert(kept.end(), b.begin() + static_cast<std::ptrdiff_t>(copied), b.end());
    return kept;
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
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("too many bytes for an image");
    if (const std::string fault = jpegTableFault(bytes); !fault.empty()) return fail("corrupt JPEG: " + fault);
    std::string pngFault;
    const std::vector<std::uint8_t> stripped = pngForDecoder(bytes, pngFault);
    if (!pngFault.empty()) return fail("corrupt PNG: " + pngFault);
    if (!stripped.empty()) bytes = stripped;
    const int len = static_cast<int>(bytes.size());

    // The header alone first: a small file can claim a huge picture, and decoding would allocate for it.
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) return fail("not a PNG or JPEG image: " + reason());
    if (w <= 0 || h <= 0) return fail("the image has no pixels");
    if (w > limits.maxWidth || h > limits.maxHeight)
        return fail(std::to_string(w) + " x " + std::to_string(h) + " is over the limit of " +
                    std::to_string(limits.maxWidth) + " x " + std::to_string(limits.maxHeight));

    const int wanted = (comp == 2 || comp == 4) ? 4 : 3;
    int dw = 0, dh = 0, dcomp = 0;
    std::unique_ptr<stbi_uc, StbFree> data(stbi_load_from_memory(bytes.data(), len, &dw, &dh, &dcomp, wanted));
    if (!data) return fail("cannot decode the image: " + reason());
    if (dw != w || dh != h) return fail("the image changed size while decoding");

    auto tex = std::make_shared<Texture2D>();
    tex->width = w;
    tex->height = h;
    tex->format = wanted == 4 ? PixelFormat::RGBA8 : PixelFormat::RGB8;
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
