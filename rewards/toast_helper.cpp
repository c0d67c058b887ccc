/*
 * Forwards each toast to the native plug-in, adding the fixed activity name that callers need not
 * know.
 */
#include "rewards/toast_helper.h"

#include "engine/engine.h"
#include "platform/device/toast.h"

namespace rewards {

namespace {
constexpr const char* kActivity = "pounce";
}

void ToastHelper::ShowToast(const std::string& toastMsg, bool isLong) {
    engine::Engine::current().service<platform::device::ToastPlugin>().showToast(toastMsg, kActivity, isLong);
}

} // namespace rewards
