// The account group of the launcher's settings page: network use, the update check, and the player's account
// on the maker's server.
#pragma once

#include "platform/dialog/dialog.h"

namespace launcher {

// Sets the network and update boxes from the settings, enables the account controls by network consent, and
// shows the stored account's user name and password.
void FillAccountControls(HWND page);

} // namespace launcher
