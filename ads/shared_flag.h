#pragma once
// A flag that an ad network's callback sets on its own thread and a handler's update polls on the main
// thread. The callback holds the flag, not the handler, so a handler destroyed meanwhile is never touched.
#include <atomic>
#include <memory>

namespace ads {

class SharedFlag {
public:
    void set(bool value = true) const { flag_->store(value); }
    void clear() const { flag_->store(false); }
    bool get() const { return flag_->load(); }
    explicit operator bool() const { return get(); }
    // Clears the flag and says whether it was set.
    bool take() const { return flag_->exchange(false); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace ads
