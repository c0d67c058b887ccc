// The tutorial overlays of the levels whose data has pages: level 1's and level 2's own components, and one
// shown in a chosen level for any other. Each component's first child is its overlay, holding the pages side
// by side and the close button, which is named after the operation it calls.
#include "content/gameplay_parts.h"

#include "engine/audio.h"
#include "engine/ui.h"
#include "level/scene_components.h"
#include "level/tutorials.h"
#include "level/ui_manager_object.h"
#include "profile/prefs_manager.h"

namespace content::gameplay {

namespace {

using engine::GameObject;

// The overlay under `holder`, its pages, and its close button bound to `closer`.
void buildOverlay(Builder& b, GameObject& holder, const LevelDef& def, engine::Component& closer) {
    auto& overlay = b.object("TutorialOverlay", &holder, false);
    rect(overlay, {0.05f, 0.15f}, {0.95f, 0.85f});
    auto& shade = overlay.addComponent<engine::Image>();
    shade.color = engine::Color{0.0f, 0.0f, 0.0f, 0.6f};
    const float width = 1.0f / static_cast<float>(def.tutorial.size());
    for (std::size_t i = 0; i < def.tutorial.size(); ++i) {
        auto& page = b.object("TutorialPage" + std::to_string(i + 1), &overlay);
        const float left = width * static_cast<float>(i);
        rect(page, {left + 0.01f, 0.2f}, {left + width - 0.01f, 0.95f});
        auto& title = b.text("TutorialTitle", &page, def.tutorial[i].title);
        rect(title.gameObject(), {0.0f, 0.8f}, {1.0f, 1.0f});
        auto& text = b.text("TutorialText", &page, def.tutorial[i].text);
        rect(text.gameObject(), {0.0f, 0.0f}, {1.0f, 0.78f});
    }
    auto& close = b.button("ButtonClicked", &overlay, closer, "ButtonClicked");
    rect(close.gameObject(), {0.4f, 0.02f}, {0.6f, 0.15f});
    b.text("ButtonClickedText", &close.gameObject(), "Got it");
}

constexpr float kFirstGameTextSeconds = 12.0f; // of play, after which the story panel gives the view back
constexpr const char* kFirstGameText =
    "The valley has no ruler. Hunt what each day asks of you, and every herd will learn your name.";

// The story typed for a player who has never finished a game: in every level until the first one is won,
// typed as the panel starts (as its opening animation would ask).
void buildFirstGameText(Builder& b, GameObject& canvas) {
    auto& panel = b.object("FirstTimeGame", &canvas);
    rect(panel, {0.2f, 0.75f}, {0.8f, 0.85f});
    panel.addComponent<engine::Image>(); // the typing panel's backdrop, off while it types
    panel.addComponent<engine::AudioSource>();
    b.object("FirstTimeGameArrow", &panel); // its first child: the pointer of a later page, hidden here
    auto& text = b.text("FirstTimeGameText", &panel, kFirstGameText);
    rect(text.gameObject(), {0.0f, 0.0f}, {1.0f, 1.0f});
    auto& story = panel.addComponent<level::FirstTimeGame>();
    story.objectiveText = text;
    story.ticksound = engine::makeClip("ticksound", 0.03f);
    auto& typing = panel.addComponent<CallOnStart>();
    typing.target = story;
    typing.op = "StartText";
    panel.addComponent<level::DisableAfter>().time = kFirstGameTextSeconds;
}

} // namespace

void buildTutorials(Builder& b, GameObject& canvas, const GameData& data) {
    if (profile::PrefsManager::GetFirstTimeGame() == 0) buildFirstGameText(b, canvas);
    auto* hud = canvas.getComponent<level::UIManagerObject>();
    for (const auto& def : data.levels) {
        if (def.tutorial.empty()) continue;
        auto& holder = b.object("Tutorial" + std::to_string(def.number), &canvas);
        rect(holder, {0.0f, 0.0f}, {1.0f, 1.0f});
        if (def.number == level::TutorialLevel::kLevel) {
            buildOverlay(b, holder, def, holder.addComponent<level::TutorialLevel>());
        } else if (def.number == level::TutorialLevel1::kLevel) {
            // Level 2 keeps what it hides hidden after the overlay, so it hides nothing the level needs.
            buildOverlay(b, holder, def, holder.addComponent<level::TutorialLevel1>());
        } else {
            auto& wise = holder.addComponent<level::TutorialLevelWise>();
            wise.CurrentLevel = def.number;
            // The minimap would show through the pages; it comes back when the overlay closes.
            if (hud) wise.ObjectDiable.emplace_back(hud->map);
            buildOverlay(b, holder, def, wise);
        }
    }
}

} // namespace content::gameplay
