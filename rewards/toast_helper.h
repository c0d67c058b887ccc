#pragma once
// The confirmation toasts of the rewards, through the native toast plug-in.
#include <string>

namespace rewards {

class ToastHelper {
public:
    // A short (isLong false) or long (true) toast with `toastMsg`, for the game's own activity.
    static void ShowToast(const std::string& toastMsg, bool isLong);
};

} // namespace rewards
