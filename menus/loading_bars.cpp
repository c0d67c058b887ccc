/*
 * Moves percentage bars and image fills with frame time and takes finished loading objects off the
 * screen. The two fill animators share advance() and reset(): enabling looks up the image on the
 * first child, update grows it until stratpoint meets endpoint, and disabling empties it again.
 * The bar length is never computed from stratpoint but added step by step, so the two have to be
 * zeroed together.
 */
#include "menus/loading_bars.h"

#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace menus {

namespace {
constexpr float kFullPercent = 100.0f;
// Share of the bar per unit of stratpoint: filled grows 60/100 of the bar a second, FilledLoading 20/200.
constexpr float kFilledShare = 1.0f / 100.0f;
// Dividing by the unit rate gives a share per unit: 0.1 / 60 is about 0.00167, and 60 units a
// second bring it back to 0.1 of the bar.
constexpr float kFilledLoadingShare = (20.0f / 200.0f) / filled::kUnitsPerSecond;

engine::Image* firstChildImage(const engine::Component& c) {
    const engine::Transform& t = c.transform();
    if (t.childCount() == 0) {
        c.engine().log().warning("fill bar on '" + c.gameObject().name() + "' has no child to fill");
        return nullptr;
    }
    auto* image = t.child(0).gameObject().getComponent<engine::Image>();
    if (!image)
        c.engine().log().warning("fill bar on '" + c.gameObject().name() + "': its first child has no image");
    return image;
}

// One frame of a fill animator: the last step is cut at the end point, so the bar stops exactly there.
void advance(engine::Component& c, float& stratpoint, float endpoint, engine::Ref<engine::Image>& image, float share) {
    // The negated test also stops when endpoint is NaN, as any comparison with NaN is false.
    if (!(stratpoint < endpoint)) return;
    const float step = std::min(c.engine().time().deltaTime() * filled::kUnitsPerSecond, endpoint - stratpoint);
    // With 0.5 units left and a 0.016 s frame, the step is min(0.96, 0.5) = 0.5.
    stratpoint += step;
    if (auto* img = image.get()) img->setFillAmount(img->fillAmount() + step * share);
}

// Leaves endpoint alone, so enabling the object again replays the same fill from empty.
void reset(float& stratpoint, engine::Ref<engine::Image>& image) {
    if (auto* img = image.get()) img->setFillAmount(0.0f);
    stratpoint = 0.0f;
}
} // namespace

// --- LoadingProgress -----------------------------------------------------------------------------------------

void LoadingProgress::onEnable() {
    engine().time().setTimeScale(1.0f);
    if (slider) slider->setValue(0.0f);
    if (ShowLoadingAmount) ShowLoadingAmount->text = "0%";
    loadingProgress = 0.0f;
}

void LoadingProgress::update() {
    loadingProgress += engine().time().deltaTime() * static_cast<float>(multiplaxer);
    // Exactly 100 is still drawn as "100%"; only a value beyond it hides the object, and onEnable
    // starts the count over.
    if (loadingProgress > kFullPercent) {
        gameObject().setActive(false);
        return;
    }
    if (slider) slider->setValue(loadingProgress / kFullPercent);
    if (ShowLoadingAmount)
        ShowLoadingAmount->text = std::to_string(static_cast<long>(std::floor(loadingProgress))) + "%";
}

// --- filled --------------------------------------------------------------------------------------------------

void filled::onEnable() { image = firstChildImage(*this); }
void filled::onDisable() { reset(stratpoint, image); }
void filled::update() { advance(*this, stratpoint, endpoint, image, kFilledShare); }

// A NaN or infinite value becomes 0, which leaves the bar empty. Before the first enable there is
// no image yet unless one was assigned, and then only the numbers change.
void filled::SetEndpoint(float value) {
    stratpoint = 0.0f;
    endpoint = std::isfinite(value) ? value : 0.0f;
    if (auto* img = image.get()) img->setFillAmount(0.0f);
}

// --- FilledLoading -------------------------------------------------------------------------------------------

void FilledLoading::onEnable() { image = firstChildImage(*this); }
void FilledLoading::onDisable() { reset(stratpoint, image); }
void FilledLoading::start() { engine().time().setTimeScale(1.0f); }
void FilledLoading::update() { advance(*this, stratpoint, endpoint, image, kFilledLoadingShare); }

// --- LoadingScript -------------------------------------------------------------------------------------------

void LoadingScript::start() { invoke("HideLoading", time); }
// start() asks for this by the string "HideLoading", so a rename must change that string as well.
void LoadingScript::HideLoading() { gameObject().setActive(false); }

} // namespace menus
