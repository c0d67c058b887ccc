#pragma once
// Names the screen it sits on whenever that screen is enabled.
#include "engine/engine.h"

#include <string>

namespace rewards {

class SendScreenEvent : public engine::Component {
public:
    std::string ScreenName;

    void onEnable() override;
};

} // namespace rewards
