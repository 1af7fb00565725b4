-- Shared helpers of the demo scripts, loaded once per script state.
--
-- A script names its labels in a table of functions. Each label runs as a coroutine: it may wait for the
-- player with wait_page() and ends by returning a hand-over (code, script, label):
--   "j", "", "next"        jump to another label of the same script
--   "e", "other", "label"  replace this script by a label of another one
--   "c", "other", "label"  call a label of another script and come back here afterwards
--   "r"                    return to the caller

function reload()
end

function init()
end

-- Called when the script state is set up for a new game (true) or a restored one (false). A new game starts
-- with Mirelle leading the party, a blade, a shield, three healing tonics and a ring nobody has looked at yet;
-- a flask and an axe wait in the delivery box; two valets, youriki for the first, a youkon pool and the tonic
-- on shortcut key 1.
function initialized(new_game)
    if new_game then
        -- Mirelle (unit 10) is the party from the start: the camp's status, equipment and shortcut screens
        -- describe the party's leader, the first game variable, as the battles do.
        BTL_EnterPlayer(10)
        _BTL_SetActivePlayer(10)
        give_item(0x02000011, 0x10)
        give_item(0x02000021, 0x10)
        give_item(0x02000001, 0x10, 3)
        give_item(0x02000031, 0x08)
        deliver_item(0x02000002, 0x10, 1)
        deliver_item(0x02000013, 0x10)
        -- Two valets travel along; the first has youriki to spend, and the youkon pool holds 40.
        BTL_AddValet(0x20000001)
        BTL_AddValet(0x20000002)
        BTL_SetValetYouriki(0x20000001, 30)
        BTL_SetYoukon(40)
        -- The healing tonic waits on shortcut key 1.
        _BTL_SetShortcut(0, 0x02000001, 0)
    end
end

-- Makes an item (flags 0x10 known, 0x08 not yet identified) and puts it into the belongings.
function give_item(id, flags, count)
    if _DAT_MakeItem(id, flags, count or 0) then
        DAT_AddItem()
    end
end

-- Makes an item and puts it into the delivery box.
function deliver_item(id, flags, count)
    if _DAT_MakeItem(id, flags, count or 0) then
        DAT_AddDelivery()
    end
end

-- The storage: 10 places at first, at most 30, 5 more with each expansion.
function DAT_GetStorageSettings()
    return 10, 30, 5
end

-- Called after a save has been loaded and its script restarted.
function load_init()
end

-- Defines the label protocol of the script `name` over the label functions in `labels`.
function define_labels(name, labels)
    local running = {}
    _G["_" .. name .. "_exist_"] = function(label)
        return labels[label] ~= nil
    end
    _G["_" .. name .. "_jump_"] = function(label)
        local body = labels[label]
        if body then
            running[label] = coroutine.create(body)
        end
    end
    _G["_" .. name .. "_loop_"] = function(label)
        local co = running[label]
        if not co then
            return "r", nil, nil
        end
        local result = { coroutine_resume(co) }
        if not result[1] then
            error(result[2], 0)
        end
        if coroutine.status(co) ~= "dead" then
            return nil, nil, nil
        end
        running[label] = nil
        return result[2] or "r", result[3], result[4]
    end
end

-- Gives the frame back to the game; the label goes on in a later frame.
function wait_frame()
    coroutine.yield()
end

-- Shows the queued text as one page and waits until the player has read it (the label runs again only once
-- the page is dismissed).
function page()
    _page()
    coroutine.yield()
end
