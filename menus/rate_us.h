#pragma once
// The rate-us flow: the five-star panel, the store's in-app review it starts for a good rating, and the
// prompt that opens the panel after the first level of each set.
#include "engine/engine.h"
#include "platform/store/store_review.h"

#include <optional>
#include <vector>

namespace menus {

// On the star-rating panel.
class RateUsHandler : public engine::Component {
public:
    engine::Ref<engine::GameObject> Hand;         // pointer hint
    engine::Ref<engine::GameObject> RatePannel;
    engine::Ref<engine::GameObject> ReviewObject; // its activation starts the store review request
    engine::Ref<engine::GameObject> star;         // the rate button that reopens the panel
    std::vector<engine::Ref<engine::GameObject>> AllStars; // in order

    static constexpr int kStars = 5;
    static constexpr int kReviewStars = 4; // from this rating the store review is asked for

    // The chosen rating as a fraction of five stars (one star is 0.2); clamped to 0-1.
    void FillImage(float fillAmount);
    void RateUs();
    void LetterClick();
};

// On ReviewObject: asks the store for a review flow when it starts and launches it.
class ReviewManger : public engine::Component {
public:
    void start() override;

    // The request or the launch is being waited for.
    bool busy() const { return busy_; }

private:
    void onRequest(platform::store::ReviewErrorCode code, std::optional<platform::store::PlayReviewInfo> info);
    void onLaunch(platform::store::ReviewErrorCode code);

    std::optional<platform::store::PlayReviewInfo> reviewInfo_; // between the two steps only
    bool busy_ = false;
};

// Placed in the scenes; on enable decides whether to prompt for a rating.
class RateUsPrompt : public engine::Component {
public:
    bool isRateUs = false;
    engine::Ref<engine::GameObject> RateUsPanel;
    engine::Ref<engine::GameObject> RateUs;
    engine::Ref<engine::GameObject> star;

    void onEnable() override;
};

} // namespace menus
