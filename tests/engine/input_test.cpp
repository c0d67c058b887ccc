#include "engine/input.h"

#include "engine_fixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Notes, each frame, what game code reads of one button through the static accessors: "D" down this frame,
// "H" held, "U" up this frame.
class Reader : public Component {
public:
    std::string button = "Jump";
    std::vector<std::string> frames;
    void update() override { frames.push_back(read()); }
    std::string read() const {
        std::string s;
        if (Input::getButtonDown(button)) s += "D";
        if (Input::getButton(button)) s += "H";
        if (Input::getButtonUp(button)) s += "U";
        return s.empty() ? "-" : s;
    }
};

// Presses a button from its own update, as the bot does, on one chosen frame.
class Presser : public Component {
public:
    long onFrame = 2;
    void update() override {
        if (engine().time().frameCount() == onFrame) engine().service<Input>().pressButton("Jump");
    }
};

class InputTest : public testing_support::EngineTest {
protected:
    Input& input() { return engine().service<Input>(); }
    using Frames = std::vector<std::string>;
};

TEST_F(InputTest, APressIsDownForExactlyTheNextFrameThenUp) {
    auto& reader = engine().createObject("reader").addComponent<Reader>();
    input().pressButton("Jump");
    stepFrames(4);
    EXPECT_EQ(reader.frames, (Frames{"DH", "U", "-", "-"}));

    // Held through setButton: down once, held while it stays, up once on release.
    reader.frames.clear();
    input().setButton("Jump", true);
    stepFrames(3);
    input().setButton("Jump", false);
    stepFrames(2);
    EXPECT_EQ(reader.frames, (Frames{"DH", "H", "H", "U", "-"}));

    // Down and up before one frame: that frame sees the tap without the hold.
    reader.frames.clear();
    input().setButton("Jump", true);
    input().setButton("Jump", false);
    stepFrames(2);
    EXPECT_EQ(reader.frames, (Frames{"DU", "-"}));
}

TEST_F(InputTest, APressMadeDuringAFrameReachesEveryComponentOnTheNext) {
    // The early reader updates before the presser, the late one after; both must see the same frame.
    auto& early = engine().createObject("early").addComponent<Reader>();
    engine().createObject("bot").addComponent<Presser>();
    auto& late = engine().createObject("late").addComponent<Reader>();
    stepFrames(4);
    EXPECT_EQ(early.frames, (Frames{"-", "-", "DH", "U"}));
    EXPECT_EQ(late.frames, early.frames);
}

TEST_F(InputTest, AxesHoldTheirValueAndKeysIgnoreCase) {
    input().setAxis("Horizontal", -0.5f);
    EXPECT_EQ(input().axis("Horizontal"), 0.0f) << "changes wait for the next frame";
    stepFrames(1);
    EXPECT_EQ(Input::getAxis("Horizontal"), -0.5f);
    stepFrames(10);
    EXPECT_EQ(Input::getAxis("Horizontal"), -0.5f) << "held until changed";
    input().setAxis("Horizontal", std::nanf(""));
    input().setAxis("Mouse X", 12.0f);
    stepFrames(1);
    EXPECT_EQ(Input::getAxis("Horizontal"), -0.5f);
    EXPECT_EQ(Input::getAxis("Mouse X"), 12.0f) << "axes are not clamped: mouse deltas exceed 1";
    EXPECT_TRUE(engine().log().contains("axis 'Horizontal' refused a non-finite value", LogLevel::Warning));
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);

    input().pressKey("Space");
    input().setKey("w", true);
    stepFrames(1);
    EXPECT_TRUE(Input::getKeyDown("space"));
    EXPECT_TRUE(Input::getKey("SPACE"));
    EXPECT_TRUE(Input::getKey("W"));
    EXPECT_FALSE(Input::getKey("escape"));
    stepFrames(1);
    EXPECT_FALSE(Input::getKey("space"));
    EXPECT_TRUE(input().keyUp("space"));
    EXPECT_FALSE(Input::getKeyDown("w"));
    EXPECT_TRUE(Input::getKey("w"));
    EXPECT_TRUE(input().anyKey());

    input().setButton("Fire", true);
    stepFrames(1);
    input().pressButton("Jump");
    input().releaseAll(); // focus lost: what is held goes up and what was about to be pressed is dropped
    stepFrames(1);
    EXPECT_TRUE(input().buttonUp("Fire"));
    EXPECT_TRUE(input().keyUp("w"));
    EXPECT_FALSE(input().anyKey());
    EXPECT_FALSE(input().buttonDown("Jump"));
}

} // namespace
