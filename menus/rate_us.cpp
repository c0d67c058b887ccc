/*
 * Carries a rating from the star panel to the store's review dialog. FillImage turns the chosen
 * fraction into lit stars. From four stars it activates ReviewObject, whose ReviewManger requests
 * a review flow and then launches it, while fewer stars end in LetterClick. Both ways set the
 * stored rate-us flag, which RateUsPrompt reads before opening its panel.
 */
#include "menus/rate_us.h"

#include "menus/main_menu_manager.h"
#include "profile/prefs_manager.h"
#include "rewards/analytics.h"

#include <cmath>
#include <string>

namespace menus {

using platform::store::ReviewErrorCode;

// --- RateUsHandler -------------------------------------------------------------------------------------------

void RateUsHandler::FillImage(float fillAmount) {
    // NaN would slip through the clamp below, because its comparisons are false, and lround has no
    // defined result for it. Infinities also become zero stars, not five.
    if (!std::isfinite(fillAmount)) fillAmount = 0.0f;
    fillAmount = fillAmount < 0.0f ? 0.0f : (fillAmount > 1.0f ? 1.0f : fillAmount);
    // Rounded, so that a slider's 0.8 counts as the four stars it shows.
    const int stars = static_cast<int>(std::lround(fillAmount * kStars));
    // Stars above the rating go off again, so a reopened panel shows the last choice only.
    for (std::size_t i = 0; i < AllStars.size(); ++i)
        if (AllStars[i]) AllStars[i]->setActive(static_cast<int>(i) < stars);
    rewards::sendEvent(rewards::rateUsStarsName(stars));
    if (stars >= kReviewStars) {
        if (ReviewObject) ReviewObject->setActive(true);
        profile::PrefsManager::SetRateUs(1);
        rewards::sendEvent("RateUs_Pannel_Opened");
    } else {
        // Three stars or fewer, for example 0.5 * 5 = 2.5 rounded to 3, come here; LetterClick
        // still sets the flag, so a low rating also stops the prompt.
        LetterClick();
    }
    if (RatePannel) RatePannel->setActive(false);
    if (Hand) Hand->setActive(false);
    if (star) star->setActive(true);
}

void RateUsHandler::RateUs() {
    MainMenuManager::ClickSound();
    profile::PrefsManager::SetRateUs(1);
}

void RateUsHandler::LetterClick() {
    MainMenuManager::ClickSound();
    profile::PrefsManager::SetRateUs(1);
}

// --- ReviewManger --------------------------------------------------------------------------------------------

void ReviewManger::start() {
    busy_ = true;
    // The store answers later, perhaps after this component is gone, so the callback holds a Ref
    // and tests it before use.
    engine::Ref<ReviewManger> self(this);
    engine().service<platform::store::ReviewService>().requestReviewFlow(
        [self](ReviewErrorCode code, std::optional<platform::store::PlayReviewInfo> info) {
            if (self) self->onRequest(code, info);
        });
}

void ReviewManger::onRequest(ReviewErrorCode code, std::optional<platform::store::PlayReviewInfo> info) {
    if (code != ReviewErrorCode::NoError || !info) {
        // A success without information cannot be launched: reported as the request's failure.
        const ReviewErrorCode reported = code == ReviewErrorCode::NoError ? ReviewErrorCode::ErrorRequestingFlow : code;
        rewards::sendEvent(std::string("RateUs_Error_") + platform::store::toString(reported));
        // No launch follows a failed request, so onLaunch will not clear the flag on this path.
        busy_ = false;
        return;
    }
    reviewInfo_ = info;
    engine::Ref<ReviewManger> self(this);
    engine().service<platform::store::ReviewService>().launchReviewFlow(*reviewInfo_, [self](ReviewErrorCode c) {
        if (self) self->onLaunch(c);
    });
}

void ReviewManger::onLaunch(ReviewErrorCode code) {
    // Success and failure both end the wait and drop the review information; only a failure sends
    // an event.
    reviewInfo_.reset();
    busy_ = false;
    if (code != ReviewErrorCode::NoError)
        rewards::sendEvent(std::string("RateUs_Error_Lunch_") + platform::store::toString(code));
}

// --- RateUsPrompt --------------------------------------------------------------------------------------------

void RateUsPrompt::onEnable() {
    if (!isRateUs) return;
    const int level = profile::PrefsManager::GetCurrentLevel();
    if ((level == 1 || level == 21) && profile::PrefsManager::GetRateUs() == 0) {
        if (RateUsPanel) RateUsPanel->setActive(true);
        if (star) star->setActive(false);
    }
    // This does not look at the stored flag: level 22 shows RateUs even after a rating, while
    // level 21 opens the panel only when the flag is 0.
    if ((level == 2 || level == 22) && RateUs) RateUs->setActive(true);
}

} // namespace menus
