/*
 * Both steps park their answer as a closure in pending_, and frameEnd runs the batch; issued_
 * carries the ids from a successful request to the launch that uses them up.
 */
#include "platform/store/store_review.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

namespace platform::store {

const char* toString(ReviewErrorCode code) {
    // A negative code becomes huge as size_t, so one test covers both ends of the range.
    if (static_cast<std::size_t>(code) >= kReviewErrorCodeNames.size()) return "NoError";
    // The table's names are literals, so their data ends in a NUL.
    return kReviewErrorCodeNames.name(code).data();
}

ReviewService::ReviewService(engine::Engine& engine) : engine_(engine) {}

void ReviewService::requestReviewFlow(RequestDone done) {
    ++requests_;
    pending_.push_back([this, done = std::move(done)] {
        // Read when the answer runs, so failWith called after the request but before the frame end
        // still counts.
        if (failure_ == ReviewErrorCode::ErrorRequestingFlow) {
            done(failure_, std::nullopt);
            return;
        }
        PlayReviewInfo info{nextId_++};
        issued_.push_back(info.id);
        done(ReviewErrorCode::NoError, info);
    });
}

void ReviewService::launchReviewFlow(const PlayReviewInfo& info, LaunchDone done) {
    pending_.push_back([this, id = info.id, done = std::move(done)] {
        auto it = std::find(issued_.begin(), issued_.end(), id);
        // A launch failed by the setting leaves its id in issued_, so the same info can be
        // launched again later.
        if (it == issued_.end() || failure_ == ReviewErrorCode::ErrorLaunchingFlow) {
            done(ReviewErrorCode::ErrorLaunchingFlow);
            return;
        }
        issued_.erase(it);
        ++launches_;
        done(ReviewErrorCode::NoError);
    });
}

void ReviewService::frameEnd() {
    // Answers asked for while answering wait for the next frame end.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& answer : due) {
        // Caught per answer, so one listener's exception does not lose the rest of the batch.
        try {
            answer();
        } catch (const std::exception& e) {
            engine_.log().error(std::string("ReviewService: a listener failed: ") + e.what());
        }
    }
}

} // namespace platform::store
