/*
 * Shows tutorial overlays at scene start and types out a text letter by letter. The three overlay
 * components share the helpers below: a due check on stored preferences, then the first child
 * shown with its pages, then, for two of them, objects hidden and the camera moved. Their
 * ButtonClicked() closes the overlay again. FirstTimeGame stands apart: StartText() launches a
 * routine that refills the text field in real time.
 */
#include "level/tutorials.h"

#include "engine/operations.h"
#include "profile/game_rules.h"
#include "profile/prefs_manager.h"

#include <stdexcept>

namespace level {

using profile::PrefsManager;

namespace {

// The tutorial is due in `level`: it is the level played, outside free mode, and not yet seen.
bool tutorialDue(int level) {
    return PrefsManager::GetCurrentLevel() == level && PrefsManager::GetGameMode() != profile::rules::kFreeMode &&
           PrefsManager::GetTutorial() == 0;
}

engine::GameObject& overlayOf(const engine::Component& c) {
    const engine::Transform& t = c.transform();
    if (t.childCount() == 0)
        throw std::logic_error("'" + c.gameObject().name() + "' has no tutorial overlay (its first child)");
    return t.child(0).gameObject();
}

void showOverlay(const engine::Component& c) {
    engine::GameObject& overlay = overlayOf(c);
    overlay.setActive(true);
    const auto pages = overlay.transform().children(); // activation may reshape the hierarchy
    for (auto* page : pages) page->gameObject().setActive(true);
}

void hideAndPlace(const std::vector<engine::Ref<engine::GameObject>>& hide, const engine::Ref<engine::GameObject>& camera,
                  const engine::Ref<engine::GameObject>& position) {
    for (const auto& o : hide)
        if (o) o->setActive(false);
    // position is read only when a camera is set, so a scene that sets the camera must set both.
    if (camera) {
        camera->transform().setPosition(position->transform().position());
        camera->transform().setRotation(position->transform().rotation());
    }
}

// Bytes of the UTF-8 letter at `at`: a lead byte and the continuation bytes that really follow it, so a
// letter is never split and a stray byte is one step of its own.
std::size_t letterLength(const std::string& s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Starts at 1, so the typing loop moves on even at a stray byte. For the bytes C3 A9 two are
    // wanted and the result is 2; if the text ends after C3 it is 1.
    std::size_t n = 1;
    while (n < want && at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

} // namespace

void TutorialLevel::start() {
    if (tutorialDue(kLevel)) showOverlay(*this);
}

void TutorialLevel::ButtonClicked() {
    overlayOf(*this).setActive(false);
    if (PrefsManager::GetCurrentLevel() == kFlagLevel) PrefsManager::SetTutorial(1);
}

void TutorialLevel1::start() {
    if (!tutorialDue(kLevel)) return;
    showOverlay(*this);
    hideAndPlace(ObjectDiable, Camera, position);
}

void TutorialLevel1::ButtonClicked() { overlayOf(*this).setActive(false); }

void TutorialLevelWise::start() {
    if (!tutorialDue(CurrentLevel)) return;
    showOverlay(*this);
    hideAndPlace(ObjectDiable, Camera, position);
}

// The camera stays where start() put it; each set entry of the list is shown, even one that was
// inactive before the overlay opened.
void TutorialLevelWise::ButtonClicked() {
    overlayOf(*this).setActive(false);
    for (const auto& o : ObjectDiable)
        if (o) o->setActive(true);
}

void FirstTimeGame::onEnable() {
    if (auto* image = getComponent<engine::Image>()) image->setEnabled(false);
    if (transform().childCount() > 0) transform().child(0).gameObject().setActive(false);
    if (ChildObject) ChildObject->setActive(false);
}

void FirstTimeGame::StartText() {
    if (PrefsManager::GetFirstTimeGame() != 0 || !isTextAnimation) return;
    // Two typings at once would both append to objectiveText and mix their letters, so the earlier
    // one is stopped first.
    stopRoutine(typingRoutine_);
    typingRoutine_ = startRoutine(TextSteps(objectiveText->text));
}

// Takes the text by value because the field it came from is emptied at once and the copy must last
// across the waits.
engine::Routine FirstTimeGame::TextSteps(std::string ObjectiveStatments) {
    objectiveText->text.clear();
    co_await engine::realSeconds(kFirstWait);
    for (std::size_t at = 0; at < ObjectiveStatments.size();) {
        const std::size_t n = letterLength(ObjectiveStatments, at);
        objectiveText->text.append(ObjectiveStatments, at, n);
        at += n;
        // The wait comes before the tick, so a letter is seen about 0.05 s before it is heard; 20
        // letters take about 1 + 20 * 0.05 = 2 s in all.
        co_await engine::realSeconds(kLetterWait);
        if (auto* source = getComponent<engine::AudioSource>(); source && ticksound) {
            source->setClip(ticksound);
            source->play();
        }
    }
}

void bindTutorialOperations(engine::Operations& ops) {
    ops.type<TutorialLevel>("TutorialLevel").op("ButtonClicked", &TutorialLevel::ButtonClicked);
    ops.type<TutorialLevel1>("TutorialLevel1").op("ButtonClicked", &TutorialLevel1::ButtonClicked);
    ops.type<TutorialLevelWise>("TutorialLevelWise").op("ButtonClicked", &TutorialLevelWise::ButtonClicked);
    ops.type<FirstTimeGame>("FirstTimeGame").op("StartText", &FirstTimeGame::StartText);
}

} // namespace level
