// The bodies of the operation-guide script functions: opening and closing the global guide page, and the
// text of a key binding or a guide cell.
#pragma once

// Closes every global guide page with the fade and, when `open`, opens a new one with its top at `fraction`
// of the free height.
void api_BTL_SetOperationGuide(bool open, float fraction, double fade);
// Below 1000 the key binding text of the action on a device (2 keyboard, 3 game pad); 1000 + n and 2000 + n
// (n 0 to 14) the guide cell of row 315 + n in the device's column, plain or with the movement controls;
// else the empty text. The two flags are not read.
const char* api_BTL_GetInputKeyText(int id, int device, bool first, bool second);
