/*
 * Keeps each toast in the ring, stamped with its frame and real time, and writes a debug line; the
 * activity reaches only the log.
 */
#include "platform/device/toast.h"

#include "engine/engine.h"

namespace platform::device {

void ToastPlugin::showToast(const std::string& message, const std::string& activity, bool isLong) {
    shown_.push({message, isLong, engine_.time().frameCount(), engine_.time().realtimeSinceStartup()});
    engine_.log().debug(std::string(kClassName) + "." + kMethod + " (" + activity + ", " + (isLong ? "long" : "short") +
                        "): " + message);
}

} // namespace platform::device
