#pragma once
// The store's in-app review interface, in two steps as on the phone: request a review flow, then launch it
// with the information the request gave. Each step answers on the frame end after it was asked, never at
// once, so callers wait for it as they would for the store. By default both succeed; `failWith` makes the
// step its code names fail (ErrorRequestingFlow the request, ErrorLaunchingFlow the launch).
#include "engine/engine.h"
#include "engine/json_reader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform::store {

enum class ReviewErrorCode { NoError, ErrorRequestingFlow, ErrorLaunchingFlow };
// The codes' names, as the game reports them and the driver sets them.
inline constexpr auto kReviewErrorCodeNames = engine::enumNames<ReviewErrorCode>({
    {ReviewErrorCode::NoError, "NoError"},
    {ReviewErrorCode::ErrorRequestingFlow, "ErrorRequestingFlow"},
    {ReviewErrorCode::ErrorLaunchingFlow, "ErrorLaunchingFlow"},
});
// The code's name: "NoError", "ErrorRequestingFlow", "ErrorLaunchingFlow".
const char* toString(ReviewErrorCode code);

// What a successful request hands to the launch; one use.
struct PlayReviewInfo {
    std::uint64_t id = 0;
};

// Engine service: engine.service<ReviewService>().
class ReviewService final : public engine::System {
public:
    using RequestDone = std::function<void(ReviewErrorCode, std::optional<PlayReviewInfo>)>;
    using LaunchDone = std::function<void(ReviewErrorCode)>;

    explicit ReviewService(engine::Engine& engine);

    void requestReviewFlow(RequestDone done);
    // Info that this service did not hand out, or that was used already, fails the launch.
    void launchReviewFlow(const PlayReviewInfo& info, LaunchDone done);

    // The setting: NoError lets both steps succeed.
    void failWith(ReviewErrorCode code) { failure_ = code; }
    ReviewErrorCode failure() const { return failure_; }
    int requests() const { return requests_; }
    // Review flows shown to the player.
    int launches() const { return launches_; }

    void frameEnd() override;
    void shutdown() override { pending_.clear(); }

private:
    engine::Engine& engine_;
    ReviewErrorCode failure_ = ReviewErrorCode::NoError;
    std::vector<std::function<void()>> pending_;
    std::vector<std::uint64_t> issued_;
    std::uint64_t nextId_ = 1;
    int requests_ = 0;
    int launches_ = 0;
};

} // namespace platform::store
