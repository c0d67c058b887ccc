#pragma once
// The level stopwatch: scaled seconds since it started, read as "MM:SS" for the complete event and screen.
#include "engine/engine.h"

#include <string>

namespace level {

class CounterUp : public engine::Component {
public:
    // Seconds since the start, less the whole minutes already folded into minuteCount. Double, so that a
    // long level adds up frame times without drifting.
    double secondsCount = 0.0;
    int minuteCount = 0;
    bool stopTimer = false;
    // The last text GetTimeForEvent returned.
    std::string timer;

    void update() override;

    // Elapsed time as "MM:SS" (minutes never fold into hours); also kept in `timer`.
    std::string GetTimeForEvent();
};

} // namespace level
