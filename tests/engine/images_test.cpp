/*
 * Encodes small pictures in memory with stb_image_write and checks what Images makes of them:
 * exact pixels from PNG, close ones from JPEG, and a null result with an error in the log for
 * input it refuses. Helpers produce the encoded bytes, whole or as a bare header, and the tests
 * pass them to decode(), or to load() by way of a file in the data directory. Several refusal
 * tests start from a valid encoding and alter chosen bytes, relying on the chunk and segment
 * layouts of the two formats. The last test cuts sprites from a decoded texture.
 */
#include "engine/images.h"

#include "engine/files.h"
#include "engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

using namespace engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

// stb may call this several times for one picture, so each piece goes on the end of the Bytes that
// png() or jpeg() passed as context.
void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// Pixels that differ in every channel from one position to the next, so that a swap or shift shows.
Bytes pattern(int w, int h, int channels) {
    Bytes px(static_cast<std::size_t>(w * h * channels));
    // 37 is odd, so the values repeat only after 256 bytes: byte 0 is 11, byte 1 is 48, and byte 7
    // wraps from 270 to 14.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
    return px;
}

Bytes png(int w, int h, int channels, const Bytes& px) {
    Bytes out;
    // EXPECT rather than ASSERT, because an ASSERT returns void and cannot stand in a function
    // with a result. The last argument is the row stride in bytes, here without padding.
    EXPECT_TRUE(stbi_write_png_to_func(append, &out, w, h, channels, px.data(), w * channels));
    return out;
}

Bytes jpeg(int w, int h, const Bytes& rgb) {
    Bytes out;
    EXPECT_TRUE(stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95));
    return out;
}

// The 8-byte signature and an IHDR chunk claiming a size, and nothing else (stb does not check CRCs).
Bytes pngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG integers are big-endian, so 5000 (0x1388) goes out as 00 00 13 88.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    // Bit depth 8 and colour type 6 (RGBA), three zero method bytes that complete the 13 bytes of
    // IHDR data, then four bytes in the place of the CRC.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

class ImagesTest : public testing_support::EngineTest {
protected:
    Images& images() { return engine().service<Images>(); }
    bool loggedError(std::string_view fragment) { return engine().log().contains(fragment, LogLevel::Error); }
};

TEST_F(ImagesTest, PngDecodesToExactPixelsInItsOwnFormat) {
    struct Case {
        int channels;
        PixelFormat format;
    };
    for (const Case c : {Case{4, PixelFormat::RGBA8}, Case{3, PixelFormat::RGB8}}) {
        SCOPED_TRACE(c.channels);
        const int w = 5, h = 3;
        const Bytes px = pattern(w, h, c.channels);
        auto tex = images().decode(png(w, h, c.channels, px));
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->width, w);
        EXPECT_EQ(tex->height, h);
        EXPECT_EQ(tex->format, c.format);
        EXPECT_EQ(tex->pixels, px);
        // Row 2, column 4 is the last pixel: rows run from the top.
        const std::size_t last = static_cast<std::size_t>((2 * w + 4) * c.channels);
        // pixel() takes the column first. For RGBA the index is (2 * 5 + 4) * 4 = 56 of 60 bytes,
        // so reading the rows bottom-up would give another value.
        EXPECT_EQ(tex->pixel(4, 2)[0], px[last]);
        // RGB8 stores no alpha, and pixel() then reports 255.
        EXPECT_EQ(tex->pixel(4, 2)[3], c.channels == 4 ? px[last + 3] : 255);
    }
}

TEST_F(ImagesTest, GreyPngsWidenToRgbOrRgba) {
    const Bytes grey{0, 128, 255, 64};
    auto tex = images().decode(png(2, 2, 1, grey));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->format, PixelFormat::RGB8);
    EXPECT_EQ(tex->pixel(1, 0), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));

    // Two pixels of grey and alpha: the second is grey 30 with alpha 40, and the grey must spread
    // over three channels without touching the alpha.
    const Bytes greyAlpha{10, 20, 30, 40};
    auto withAlpha = images().decode(png(2, 1, 2, greyAlpha));
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(withAlpha->format, PixelFormat::RGBA8);
    EXPECT_EQ(withAlpha->pixel(1, 0), (std::array<std::uint8_t, 4>{30, 30, 30, 40}));
}

TEST_F(ImagesTest, JpegDecodesToNearlyTheSamePixels) {
    // Smooth colour areas: JPEG keeps those close, where a pixel-level pattern would smear.
    const int w = 24, h = 16;
    Bytes rgb(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            // JPEG codes blocks of 8 x 8. The change at y = 8 falls between blocks, but the one at
            // x = 12 cuts through columns 8 to 15, where errors may spread across the block.
            p[0] = x < 12 ? 200 : 30;
            p[1] = y < 8 ? 40 : 160;
            p[2] = 90;
        }
    auto tex = images().decode(jpeg(w, h, rgb));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, w);
    EXPECT_EQ(tex->height, h);
    EXPECT_EQ(tex->format, PixelFormat::RGB8);
    // One sample from each of the four colour areas, in columns 0 to 7 or 16 to 23, so that no
    // sampled block contains a colour edge.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{20, 3}, std::pair{3, 13}, std::pair{21, 14}}) {
        const auto got = tex->pixel(x, y);
        const auto* want = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(got[static_cast<std::size_t>(ch)], want[ch], 12) << x << "," << y << " channel " << ch;
    }
}

TEST_F(ImagesTest, BytesThatAreNoUsableImageGiveNothingAndSayWhy) {
    const Bytes good = png(8, 8, 4, pattern(8, 8, 4));
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"garbage", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3}},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"empty", Bytes{}},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = engine().log().lines().size();
        EXPECT_EQ(images().decode(c.bytes, c.name), nullptr);
        ASSERT_EQ(engine().log().lines().size(), before + 1);
        const auto& line = engine().log().lines().back();
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_NE(line.text.find(c.name), std::string::npos) << line.text;
        // For "garbage" the sum is 11 + 7 + 4 = 22, so a line with the prefix and the name but no
        // reason after them is too short to pass.
        EXPECT_GT(line.text.size(), std::string("cannot use ").size() + std::strlen(c.name) + 4) << "a reason follows";
    }
}

TEST_F(ImagesTest, OversizedImagesAreRefusedFromTheirHeader) {
    // 5000 x 5000 RGBA would need 100 MB, and the pixel data is not even there: the header alone settles it.
    EXPECT_EQ(images().decode(pngHeaderOnly(5000, 5000), "huge.png"), nullptr);
    EXPECT_TRUE(loggedError("huge.png: 5000 x 5000 is over the limit of 4096 x 4096"));
    // One column too many and only 4097 pixels in all: each side is held to the limit, not the
    // area.
    EXPECT_EQ(images().decode(pngHeaderOnly(4097, 1)), nullptr);
    EXPECT_TRUE(loggedError("4097 x 1 is over the limit"));

    images().setLimits({16, 16});
    EXPECT_EQ(images().decode(png(17, 4, 3, pattern(17, 4, 3))), nullptr);
    EXPECT_TRUE(loggedError("17 x 4 is over the limit of 16 x 16"));
    // The limit is inclusive, so a picture of exactly 16 x 16 still decodes.
    EXPECT_TRUE(images().decode(png(16, 16, 3, pattern(16, 16, 3))));
}

// Pictures that would make the decoder write past its tables, decode with tables never defined or allocate what
// the file never holds are refused before it runs; a chunk that only looks odd (an empty IDAT first) still decodes to its pixels.
TEST_F(ImagesTest, PicturesThatWouldMisleadTheDecoderAreRefusedBeforeItRuns) {
    const auto find = [](const Bytes& b, std::initializer_list<std::uint8_t> what) {
        const auto at = std::search(b.begin(), b.end(), what.begin(), what.end());
        EXPECT_NE(at, b.end());
        return static_cast<std::size_t>(at - b.begin());
    };
    // A Huffman table whose sixteen counts add up to 4080 codes, in room for 256.
    Bytes manyCodes = jpeg(8, 8, pattern(8, 8, 3));
    const std::size_t dht = find(manyCodes, {0xFF, 0xC4});
    // After the two marker bytes come two of length and one of table class and number, so the
    // sixteen counts start at offset 5.
    for (std::size_t i = 0; i < 16; ++i) manyCodes[dht + 5 + i] = 255;
    // The chroma's AC table defined as a second luma AC table instead, so the scan decodes with one never defined.
    Bytes undefinedTable = jpeg(8, 8, pattern(8, 8, 3));
    // Walks the four tables of the one segment instead of searching for 0x11, a value that can
    // also occur among a table's codes. Each table is a class-and-number byte, sixteen counts and
    // the codes themselves, so one with 12 codes takes 29 bytes.
    for (std::size_t p = find(undefinedTable, {0xFF, 0xC4}) + 4, table = 0; table < 4; ++table) {
        if (undefinedTable[p] == 0x11) undefinedTable[p] = 0x10;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += undefinedTable[p + i];
        p += 17 + codes;
    }
    // No quantisation tables at all: the decoder would dequantise with whatever its memory held.
    Bytes unquantised = jpeg(8, 8, pattern(8, 8, 3));
    const auto dqt = static_cast<std::ptrdiff_t>(find(unquantised, {0xFF, 0xDB}));
    // The big-endian length counts its own two bytes but not the marker, hence the added 2: a
    // length of 132 means 134 bytes to remove.
    const std::ptrdiff_t dqtLength = 2 + (unquantised[dqt + 2] << 8 | unquantised[dqt + 3]);
    unquantised.erase(unquantised.begin() + dqt, unquantised.begin() + dqt + dqtLength);
    // An IDAT chunk declaring two gigabytes in a file of a few hundred bytes.
    const Bytes good = png(8, 8, 4, pattern(8, 8, 4));
    Bytes hugeChunk = good;
    // A chunk's length stands in the four bytes before its type, so this is the offset where the
    // whole chunk begins.
    const std::size_t idat = find(hugeChunk, {'I', 'D', 'A', 'T'}) - 4;
    // 0x7FFFFFFF is the largest length PNG permits, so only the comparison with the file's real
    // size can refuse it.
    hugeChunk[idat] = 0x7F;
    for (std::size_t i = 1; i < 4; ++i) hugeChunk[idat + i] = 0xFF;
    const struct {
        const char* name;
        const Bytes& bytes;
        const char* error;
    } refused[] = {
        {"many-codes.jpg", manyCodes, "many-codes.jpg: corrupt JPEG: a Huffman table of 4080 codes, more than a JPEG's 256"},
        {"undefined-table.jpg", undefinedTable,
         "undefined-table.jpg: corrupt JPEG: a scan decodes with a Huffman table that no segment before it defines"},
        {"unquantised.jpg", unquantised,
         "unquantised.jpg: corrupt JPEG: a component is dequantised with a table that no segment before it defines"},
        {"huge-chunk.png", hugeChunk, "huge-chunk.png: corrupt PNG: an IDAT chunk of 2147483647 bytes where"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(images().decode(c.bytes, c.name), nullptr);
        EXPECT_TRUE(loggedError(c.error));
    }

    Bytes emptyFirst = good;
    const Bytes emptyIdat{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // The offset was found in a copy of the same bytes, so it holds here too and puts the empty
    // chunk directly before the real one.
    emptyFirst.insert(emptyFirst.begin() + static_cast<std::ptrdiff_t>(idat), emptyIdat.begin(), emptyIdat.end());
    const auto tex = images().decode(emptyFirst, "empty-idat.png");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->pixels, pattern(8, 8, 4));
}

TEST_F(ImagesTest, LoadsFromTheDataDirectory) {
    const Bytes px = pattern(4, 4, 4);
    ASSERT_TRUE(engine().service<Files>().writeBytes("cache/art.png", png(4, 4, 4, px)));
    auto tex = images().load("cache/art.png");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->pixels, px);

    EXPECT_EQ(images().load("cache/missing.png"), nullptr);
    EXPECT_TRUE(loggedError("missing.png"));
    // A path that climbs out is refused for that reason, with a different message from that of a
    // file that does not exist.
    EXPECT_EQ(images().load("../outside.png"), nullptr);
    EXPECT_TRUE(loggedError("leaves the data directory"));
}

TEST_F(ImagesTest, SpritesCutARectFromATexture) {
    auto tex = images().decode(png(64, 32, 4, pattern(64, 32, 4)));
    ASSERT_TRUE(tex);
    auto sprite = Sprite::create(tex, PixelRect{16, 0, 32, 32}, Vec2(0.5f, 0.0f), 16.0f);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), tex);
    EXPECT_EQ(sprite->rect(), (PixelRect{16, 0, 32, 32}));
    EXPECT_EQ(sprite->pivot(), Vec2(0.5f, 0.0f));
    // 32 pixels at 16 pixels per unit make 2 units on each side.
    EXPECT_EQ(sprite->size(), Vec2(2.0f, 2.0f));
    EXPECT_TRUE(Sprite::create(tex, PixelRect{0, 0, 64, 32})) << "the whole texture";

    // Comparisons with NaN are false, so a plain range check such as x < 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::shared_ptr<const Texture2D> texture;
        PixelRect rect;
        Vec2 pivot;
        float ppu;
    };
    // Each row breaks one rule and is otherwise valid: 40 + 32 = 72 passes the width of 64, and 1
    // + 32 = 33 passes the height of 32.
    const Case bad[] = {
        {"no texture", nullptr, {0, 0, 8, 8}, Vec2(0.5f), 100},
        {"past the right edge", tex, {40, 0, 32, 32}, Vec2(0.5f), 100},
        {"past the bottom", tex, {0, 1, 64, 32}, Vec2(0.5f), 100},
        {"negative origin", tex, {-1, 0, 8, 8}, Vec2(0.5f), 100},
        {"empty", tex, {0, 0, 0, 8}, Vec2(0.5f), 100},
        {"nan rect", tex, {nan, 0, 8, 8}, Vec2(0.5f), 100},
        {"nan pivot", tex, {0, 0, 8, 8}, Vec2(nan, 0), 100},
        {"zero ppu", tex, {0, 0, 8, 8}, Vec2(0.5f), 0},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const auto before = engine().log().lines().size();
        EXPECT_EQ(Sprite::create(c.texture, c.rect, c.pivot, c.ppu), nullptr);
        ASSERT_EQ(engine().log().lines().size(), before + 1);
        EXPECT_NE(engine().log().lines().back().text.find("cannot make a sprite"), std::string::npos);
    }
}

} // namespace
