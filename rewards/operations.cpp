/*
 * Publishes the reward, advertising and analytics functions under text names so that callers can
 * invoke them by name. Component types are registered with member operations, which run on an
 * object, while static functions are entered under a full dotted name. Nothing here does the work
 * itself; apart from a small adapter for the wait time, the entries point at the functions of the
 * included classes.
 */
#include "rewards/operations.h"

#include "engine/engine.h"
#include "rewards/ab_test_controller.h"
#include "rewards/adjust_custom_event.h"
#include "rewards/data_gf.h"
#include "rewards/firebasecall.h"
#include "rewards/pref_listner.h"
#include "platform/locomotion/material_switcher.h"
#include "rewards/rewarded_ad_panel.h"
#include "rewards/rewarded_ads_controller.h"
#include "rewards/send_screen_event.h"
#include "rewards/store_script.h"
#include "rewards/toast_helper.h"

namespace rewards {

namespace {
// Callers by name pass 32-bit integers.
void updateWaitTimeByName(int waitTime) { PrefListner::UpdateWaitTime(waitTime); }
} // namespace

// The strings are the contract with callers by name. Renaming a C++ function does not change them,
// and odd spellings such as "SendExcaptionName" must stay as long as callers use them.
void registerOperations(engine::Operations& ops) {
    ops.type<firebasecall>("firebasecall").op("Event", &firebasecall::Event);
    // Registered without operations of its own, so only the type name is published here.
    ops.type<ABTestController>("ABTestController");
    // The operation name matches the 64-bit function but is bound to its 32-bit variant, because
    // callers by name pass 32-bit integers.
    ops.type<AdjustCustomEvent>("AdjustCustomEvent")
        .op("SendAdmobRevEvent", &AdjustCustomEvent::sendAdmobRevEventByName);
    ops.type<SendScreenEvent>("SendScreenEvent");
    ops.type<RewardedAdsController>("RewardedAdsController")
        .op("ShowRewardedAd", &RewardedAdsController::ShowRewardedAd);
    ops.type<Data_GF>("Data_GF");
    // The class name before the dot is simply part of the string. These functions are static, so
    // they are entered one by one and not chained to the type above.
    ops.staticOp("Data_GF.SendCompleteEvent", &Data_GF::SendCompleteEvent);
    ops.staticOp("Data_GF.SendFailEvent", &Data_GF::SendFailEvent);
    ops.staticOp("Data_GF.SendScreenName", &Data_GF::SendScreenName);
    ops.staticOp("Data_GF.SendImpressionName", &Data_GF::SendImpressionName);
    ops.staticOp("Data_GF.SendExcaptionName", &Data_GF::SendExcaptionName);
    // Grants whatever code is stored at that moment, so a caller by name has to set the reward
    // code first.
    ops.staticOp("Data_GF.RewardedAdWatched", &Data_GF::RewardedAdWatched);
    ops.type<RewardedAdPanel>("RewardedAdPanel").op("RewardedAd", &RewardedAdPanel::RewardedAd);
    ops.staticOp("ToastHelper.ShowToast", &ToastHelper::ShowToast);
    ops.type<StoreScript>("StoreScript")
        .op("ShowRewardedAd", &StoreScript::ShowRewardedAd)
        .op("WatchStatus", &StoreScript::WatchStatus);
    // The reward's operation on the locomotion package's switcher.
    ops.type<platform::locomotion::MaterialSwitcher>("MaterialSwitcher")
        .op("CallBackFromVideo", &platform::locomotion::MaterialSwitcher::CallBackFromVideo);

    ops.staticOp("PrefListner.StartListening", &PrefListner::StartListening);
    ops.staticOp("PrefListner.SetHandler", &PrefListner::SetHandler);
    // Bound to the adapter above, which takes an int and passes it on to
    // PrefListner::UpdateWaitTime.
    ops.staticOp("PrefListner.UpdateWaitTime", &updateWaitTimeByName);
    ops.staticOp("PrefListner.getLoadedLevel", &PrefListner::getLoadedLevel);
    ops.staticOp("PrefListner.getUnlockedLevels", &PrefListner::getUnlockedLevels);
    ops.staticOp("PrefListner.SaveStatistics", &PrefListner::SaveStatistics);
    ops.staticOp("AppPreferences.GetInt", &AppPreferences::GetInt);
    ops.staticOp("AppPreferences.SetInt", &AppPreferences::SetInt);
    ops.staticOp("AppPreferences.Save", &AppPreferences::Save);
    // Its "SetHandler" is separate from "PrefListner.SetHandler" above: this one is a member
    // operation of the type, the other a static entry.
    ops.type<UseOfPrefListner>("UseOfPrefListner")
        .op("SetHandler", &UseOfPrefListner::SetHandler)
        .op("SetWaitTimer", &UseOfPrefListner::SetWaitTimer);
}

} // namespace rewards
