// The menu's sound settings as a player uses them in the window: the volume slider dragged and the sound
// toggle pressed through the drawn UI, heard in what the sound device is handed.
#include "render/audio_output.h"
#include "render/ui_layer.h"

#include "../app/driver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using render::UiItem;

class SoundSettingsTest : public testing_support::DriverFixture {
protected:
    SoundSettingsTest() {
        driver.boot();
        ok(R"({"cmd":"device","reachable":true})");
        ok(R"({"cmd":"load","scene":"MenuScene"})");
        ok(R"({"cmd":"step","frames":2})");
        ok(R"({"cmd":"click","name":"AcceptPolicy"})");
    }
    void frame() {
        ok(R"({"cmd":"step"})");
        ui.draw(1280, 720); // headless: lays out and keeps what a press is tested against
        audio.sync();
    }
    // The peak of what the device gets over a tenth of a second, once the gain has settled.
    float loudness() {
        std::vector<float> buffer(2 * 4800);
        audio.render(buffer.data(), 4800);
        audio.render(buffer.data(), 4800);
        float peak = 0.0f;
        for (float s : buffer) peak = std::max(peak, std::fabs(s));
        return peak;
    }
    std::optional<UiItem> drawn(const std::string& name) {
        for (const auto& item : ui.items())
            if (item.object && item.object->name() == name) return item;
        return std::nullopt;
    }
    bool click(const std::string& name) {
        const auto item = drawn(name);
        return item && ui.clickAt((item->box.min + item->box.max) * 0.5f);
    }

    render::UiLayer ui{engine()};
    render::AudioOutput audio{engine(), 8000};
};

TEST_F(SoundSettingsTest, TheVolumeSliderAndSoundOffApplyToWhatIsHeard) {
    frame();
    const float full = loudness();
    ASSERT_GT(full, 0.05f) << "the menu's music plays";
    // The ad overlay covers the menu for its first moments, taking every press.
    for (int i = 0; i < 120 && engine().find("AdsLoadPannel"); ++i) frame();
    ASSERT_TRUE(click("ShowSettingsPanel"));
    frame();

    const auto slider = drawn("volume_value");
    ASSERT_TRUE(slider);
    ASSERT_EQ(slider->kind, UiItem::Kind::Slider);
    const engine::Vec2 quarter{slider->box.min.x + slider->box.size().x * 0.25f, (slider->box.min.y + slider->box.max.y) / 2};
    ui.clickAt(quarter);
    frame();
    EXPECT_NEAR(loudness(), full * 0.25f, full * 0.12f) << "a quarter of the way along is a quarter of the volume";

    ASSERT_TRUE(click("MuteEvent"));
    frame();
    EXPECT_EQ(loudness(), 0.0f) << "sound off";
}

} // namespace
