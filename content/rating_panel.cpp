// The five-star rating panel both scenes show: the menu behind its rate button, the level-complete screen
// after the first levels of a set.
#include "content/gameplay_parts.h"

#include "menus/rate_us.h"

#include <fmt/format.h>

namespace content::gameplay {

engine::GameObject& buildRatePanel(Builder& b, engine::GameObject& holder,
                                   const std::function<void(engine::GameObject&)>& addClose) {
    auto& rate = b.object("RatePannel", &holder, false);
    rect(rate, {0.2f, 0.2f}, {0.8f, 0.8f});
    rate.addComponent<engine::Image>().color = engine::Color{0.05f, 0.08f, 0.12f, 0.92f};
    auto& handler = rate.addComponent<menus::RateUsHandler>();
    handler.RatePannel = rate;
    b.text("Message", &rate, "Enjoying the hunt? Rate us!");
    for (int stars = 1; stars <= menus::RateUsHandler::kStars; ++stars) {
        const float fraction = static_cast<float>(stars) / menus::RateUsHandler::kStars;
        auto& button = b.button(fmt::format("FillImage{}", fraction), &rate, handler, "FillImage", {fraction});
        const float left = 0.1f + 0.16f * static_cast<float>(stars - 1);
        rect(button.gameObject(), {left, 0.4f}, {left + 0.14f, 0.6f});
        handler.AllStars.emplace_back(b.image("StarFill", &button.gameObject(), false).gameObject());
        b.text("Label", &button.gameObject(), stars == 1 ? "1 star" : fmt::format("{} stars", stars));
    }
    handler.Hand = b.image("Hand", &rate).gameObject();
    addClose(rate);
    // Beside the panel, not in it: the rating hides the panel as it shows this, and the review must start.
    auto& review = b.object("ReviewObject", &holder, false);
    review.addComponent<menus::ReviewManger>();
    handler.ReviewObject = review;
    return rate;
}

} // namespace content::gameplay
