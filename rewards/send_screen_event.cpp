/*
 * Passes ScreenName on to Data_GF each time the component is enabled.
 */
#include "rewards/send_screen_event.h"

#include "rewards/data_gf.h"

namespace rewards {

void SendScreenEvent::onEnable() { Data_GF::SendScreenName(ScreenName); }

} // namespace rewards
