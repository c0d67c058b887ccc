#pragma once
// The loads a simulated network made, oldest first: what the driver's `ads` command lists. Not thread-safe;
// callers hold their network's lock.
#include "engine/engine.h"

#include <cstddef>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace platform::ads {

// `Record` has the fields gameTime and realTime.
template <class Record>
class LoadLog {
public:
    // Made on the main thread.
    explicit LoadLog(engine::Engine& engine) : engine_(engine), mainThread_(std::this_thread::get_id()) {}

    // Keeps `record`, and only the newest kMaxRecords. Added on the main thread it is stamped with the
    // engine's clocks; off it, the engine's clocks are the main thread's, so it keeps the times it came with.
    void add(Record record) {
        if (std::this_thread::get_id() == mainThread_) {
            record.gameTime = engine_.time().time();
            record.realTime = engine_.time().realtimeSinceStartup();
        }
        records_.push_back(std::move(record));
        if (records_.size() > kMaxRecords) records_.pop_front();
    }
    std::vector<Record> all() const { return {records_.begin(), records_.end()}; }

    static constexpr std::size_t kMaxRecords = 10'000;

private:
    engine::Engine& engine_;
    std::thread::id mainThread_;
    std::deque<Record> records_;
};

} // namespace platform::ads
