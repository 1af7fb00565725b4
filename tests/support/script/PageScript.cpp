#include "tests/support/script/PageScript.h"

#include "script/LuaCall.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioState.h"

#include <lua.hpp>

namespace scripttest {

const char* const kLabelProtocol = R"(
function reload() end
function initialized(new_game) end
function define_labels(name, labels)
    local running = {}
    _G["_" .. name .. "_exist_"] = function(label) return labels[label] ~= nil end
    _G["_" .. name .. "_jump_"] = function(label)
        if labels[label] then running[label] = coroutine.create(labels[label]) end
    end
    _G["_" .. name .. "_loop_"] = function(label)
        local co = running[label]
        if not co then return "r", nil, nil end
        local result = { coroutine_resume(co) }
        if not result[1] then error(result[2], 0) end
        if coroutine.status(co) ~= "dead" then return nil, nil, nil end
        running[label] = nil
        return result[2] or "r", result[3], result[4]
    end
end
function page() _page() coroutine.yield() end
function wait_frame() coroutine.yield() end
)";

namespace {

int Text(lua_State* L) {
    const char* s = lua_tostring(L, 1);
    scenario::CurrentWindow().texts.push_back(s ? std::u16string(ToWideChar(s)) : std::u16string());
    return 0;
}

int Page(lua_State*) {
    ++scenario::pageCounter;
    MessageWindow& w = scenario::CurrentWindow();
    for (const std::u16string& t : w.texts)
        GetScenarioState().AppendLogText(t);
    w.texts.clear();
    w.lineCount = 1;
    w.state = 2;
    scenario::pageWaiting = 1;
    return 0;
}

} // namespace

void RegisterPageStandIns(lua_State* L) {
    lua_register(L, "_text", &Text);
    lua_register(L, "_page", &Page);
}

} // namespace scripttest
