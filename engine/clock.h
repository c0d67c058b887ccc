#pragma once
// The engine's clocks, sampled once per frame so that everything in a frame sees the same instant.

namespace engine {

class Clock {
public:
    // Scaled game time and the scaled length of this frame (the fixed step inside fixedUpdate).
    double time() const { return time_; }
    float deltaTime() const { return static_cast<float>(inFixedStep_ ? fixedDeltaTime_ : deltaTime_); }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
    double realtimeSinceStartup() const { return realtime_; }
    double fixedTime() const { return fixedTime_; }
    long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    float timeScale() const { return static_cast<float>(timeScale_); }
    // Negative scales are taken as 0.
    void setTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }
    float fixedDeltaTime() const { return static_cast<float>(fixedDeltaTime_); }
    // Non-positive steps are ignored: the physics step must move forward.
    void setFixedDeltaTime(float step) {
        if (step > 0.0f) fixedDeltaTime_ = step;
    }
    float maximumDeltaTime() const { return static_cast<float>(maximumDeltaTime_); }
    void setMaximumDeltaTime(float m) {
        if (m > 0.0f) maximumDeltaTime_ = m;
    }

private:
    friend class Engine;
    double time_ = 0.0;
    double deltaTime_ = 0.0;
    double unscaledDeltaTime_ = 0.0;
    double realtime_ = 0.0;
    double fixedTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    double timeScale_ = 1.0;
    double fixedDeltaTime_ = 0.02;
    double maximumDeltaTime_ = 1.0 / 3.0;
    long frameCount_ = 0;
    bool inFixedStep_ = false;
};

} // namespace engine
