#include "level/counter_up.h"

#include <cmath>
#include <fmt/format.h>

namespace level {

void CounterUp::update() {
    if (!stopTimer) secondsCount += engine().time().deltaTime();
}

std::string CounterUp::GetTimeForEvent() {
    // Minutes are added up rather than recomputed, so a read after further minutes still counts the ones
    // folded out at an earlier read.
    if (secondsCount >= 60.0) {
        minuteCount += static_cast<int>(secondsCount) / 60;
        secondsCount = std::fmod(secondsCount, 60.0);
    }
    timer = fmt::format("{:02}:{:02}", minuteCount, static_cast<int>(secondsCount));
    return timer;
}

} // namespace level
