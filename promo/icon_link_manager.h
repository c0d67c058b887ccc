#pragma once
// A fixed icon link: one of the games set in the scene as an icon button to its store page, with no
// download. With `randomize` clear the first draw sticks; set, every refresh draws anew.
//
// Scene: iconImg, iconBtn, appElement.
#include "engine/engine.h"
#include "engine/images.h"
#include "engine/ui.h"
#include "promo/promo_settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace promo {

struct AppElement {
    std::string appName;
    std::shared_ptr<engine::Sprite> appSprite;
    std::string appId; // store application id
};

class IconLinkManager : public engine::Component {
public:
    engine::Ref<engine::Image> iconImg;
    engine::Ref<engine::Button> iconBtn;
    std::vector<AppElement> appElement;
    bool randomize = false;
    std::string storeDetailsUrl = settings::kStoreDetailsUrl;

    AppElement currentElement;
    int rand = 0;      // index of the element shown
    bool Once = false; // rand is fixed

    void start() override { manageUI(); }
    // Shows an element (drawn again unless Once) and points the button at its store page.
    void manageUI();
    std::function<void()> getBtnAction(const std::string& id);
};

} // namespace promo
