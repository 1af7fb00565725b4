// The launcher's notice tab: a page with a short text and a button that opens the maker's news page (or,
// without network consent, the local "index.html") in the player's browser.
#pragma once

#include "platform/dialog/dialog.h"

#include <string>

namespace launcher {

INT_PTR CALLBACK InformationPage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The page's address: with consent the information server's base and the query (without the account, which
// would stay in the browser's history); without it the local "index.html" as a file URL with the query and
// the program's title.
std::u16string InformationAddress();

} // namespace launcher
