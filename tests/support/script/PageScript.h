// A scripted game without drawing: the label protocol the demo scripts use (define_labels, page, wait_frame)
// as Lua text, and stand-ins for _text and _page that leave the scenario state as a drawn page does (the page
// counted, its text recorded in the entry being composed, the window shown and waiting).
#pragma once

struct lua_State;

namespace scripttest {

// The "_global" script: reload, initialized, define_labels, page and wait_frame.
extern const char* const kLabelProtocol;
// Registers _text (queues a line in the current window) and _page.
void RegisterPageStandIns(lua_State* L);

} // namespace scripttest
