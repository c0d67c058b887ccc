// What plays on a headless run: positions on real time, loops wrapping, and frames of any length.
#include "engine/audio.h"

#include "engine_fixture.h"

#include <cmath>

namespace {

class AudioTest : public testing_support::EngineTest {
protected:
    engine::AudioSource& source(float length, bool loop) {
        auto& s = engine().createObject("speaker").addComponent<engine::AudioSource>();
        s.setClip(engine::makeClip("theme", length));
        s.loop = loop;
        s.play();
        return s;
    }
};

TEST_F(AudioTest, ALoopWrapsAndAClipEndsOnRealTimeEvenWhenTheGameIsStopped) {
    auto& loop = source(1.5f, true);
    auto& once = source(1.5f, false);
    engine().time().setTimeScale(0.0f);
    stepFrames(3, 0.3);
    EXPECT_NEAR(loop.time(), 0.9, 1e-6);
    stepFrames(3, 0.3);
    EXPECT_NEAR(loop.time(), 0.3, 1e-5) << "1.8 s into a 1.5 s loop";
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_FALSE(once.isPlaying());
    EXPECT_EQ(once.time(), 0.0f);
}

// A frame of 1e10 s once left a float position that never grew, and the loop that took whole periods off it
// never ended; 1e308 does not fit the float frame length at all.
TEST_F(AudioTest, AnyFrameLengthMovesALoopOnInConstantTime) {
    auto& loop = source(1.5f, true);
    stepFrames(1, 1e10);
    EXPECT_NEAR(loop.time(), std::fmod(static_cast<double>(static_cast<float>(1e10)), 1.5), 1e-3);
    const float before = loop.time();
    stepFrames(1, 0.25);
    EXPECT_NEAR(loop.time(), std::fmod(before + 0.25, 1.5), 1e-5) << "and it plays on from there";
    stepFrames(1, 1e308);
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_TRUE(std::isfinite(loop.time()));
    EXPECT_GE(loop.time(), 0.0f);
    EXPECT_LT(loop.time(), 1.5f);
}

} // namespace
