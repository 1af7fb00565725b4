-- The main script of the demo: "top" greets the player with the title picture fading in and fireflies drifting
-- over it; a click leads into the story's first two pages, whose room wipes in over the title (the fireflies
-- leave with it); page 3 asks a question in the choice menu, page 4 is a save point, and after page 5 the story
-- comes back to "top".
-- Music 1 plays from the title on; Mirelle speaks the first page (her face beside the text) and a chime rings
-- on the second, where Ilsa and Mirelle stand.

-- The cave's floors are the demo stage's rows of the floor table (serials 21 to 23), each laid out from
-- its seed: the party, the floor's stops, traps and items, then its residents, the stair down (on every
-- floor but the last) and the cave's mouth. `gifts`, when given, runs once the floor's items lie. The first
-- floor keeps one enemy, the Cave Hound, three levels below the floor's own so that a new player outlasts
-- its bite; the deeper floors take the races their row names, at the level their rows of the floor table
-- give (the Hound's, so that the party a new game starts with can fight its way down), and the last one
-- holds the Deepwarden, the cave's boss, whose defeat wins the battle.
cave_first_floor = 21
cave_last_floor = 23
cave_boss = 536875328
-- The exits' codes, which the battle's result hands back: the stair leads down, the mouth out of the cave.
cave_stair_code = -2147483647
cave_mouth_code = -2147483645
cave_stair_row = 16777233
cave_mouth_row = 16777232
-- Brannoc, the first valet of the roster, goes into the cave beside Mirelle.
cave_valet = 0x20000001

function cave_floor(serial, gifts)
    cave_serial = serial
    SetVar("CaveFloor", serial)
    _BTL_InitFloor(serial)
    _BTL_Initialize(true)
    _BTL_LoadStratum(false)
    _BTL_SetPlayer(-2147483648, -2147483648, -1)
    BTL_AddInitialStop()
    local traps = _BTL_AddInitialTrap(false, false)
    local items = BTL_AddInitialItem()
    if gifts then
        gifts()
    end
    -- The cave's mouth lies in a room away from the party's: stepping on it asks whether to leave the cave.
    local mouth = _BTL_AddAnyUnit(cave_mouth_row, -2147483648, -2147483648, 4, cave_mouth_code, 0)
    local stair
    if serial < cave_last_floor then
        stair = _BTL_AddAnyUnit(cave_stair_row, -2147483648, -2147483648, 4, cave_stair_code, 0)
    end
    local enemy
    if serial == cave_first_floor then
        enemy = _BTL_AddAnyUnit(536875008, -2147483648, -2147483648, 4, -3, 1)
    else
        _BTL_AddInitialEnemy(0, -2147483648)
        if serial == cave_last_floor then
            enemy = _BTL_AddAnyUnit(cave_boss, -2147483648, -2147483648, 4, -3, 1)
        end
    end
    _DispDebugMsg("[demo] cave traps " .. tostring(traps) .. " items " .. tostring(items) .. " enemy " ..
        tostring(enemy) .. " mouth " .. tostring(mouth) .. " stair " .. tostring(stair) .. " floor " .. serial)
end

-- What the first floor hands out: three scrolls to try on the floor, on shortcut keys 2 to 4: the Blink
-- Scroll, the Dusk Scroll and the Seeker's Lens (when the belongings are there to hold them). Beside them the
-- Whetstone Scroll on key 5, which hones the worn blade, the Hush Scroll on key 6, which quiets the floor so
-- that the cave calls its reinforcements more slowly, the Stillness Scroll on key 8, which stops time on the
-- floor for three turns while the music falls silent, and a stack of Glass Tonics, which may shatter when
-- they fall from the player's hands.
function cave_gifts()
    if _DAT_MakeItem then
        give_item(0x02000008, 0x10)
        give_item(0x02000006, 0x10)
        give_item(0x02000007, 0x10)
        give_item(0x02000051, 0x10)
        give_item(0x02000052, 0x10)
        give_item(0x0200000B, 0x10)
        give_item(0x0200000C, 0x10)
        _BTL_SetShortcut(1, 0x02000008, 0)
        _BTL_SetShortcut(2, 0x02000006, 0)
        _BTL_SetShortcut(3, 0x02000007, 0)
        _BTL_SetShortcut(4, 0x02000051, 0)
        _BTL_SetShortcut(5, 0x0200000B, 0)
        _BTL_SetShortcut(7, 0x0200000C, 0)
    end
end

define_labels("trial", {
    top = function()
        _DispDebugMsg("[demo] top")
        -- Nothing to save on the title page; the story allows saving (system flag 1).
        _ResetSystemFlag(1)
        _clear()
        _layer("title", "BG")
        _effect(4, 0)
        _effect(4, 1, 0, 0, 0, 0, 0, 0, 0.5)
        _effect(0)
        _SceneSetInfo(1, 1, 1, 1)
        _SceneExec(true)
        _playmusic(1)
        _DispDebugMsg("[demo] music " .. GetVar("MusicNo"))
        _frame()
        _name("System")
        _text("VELMORRA 2 - trial demo")
        _text("Click to begin.")
        page()
        return "j", "", "story"
    end,

    -- File > Restart and File > Return to title start the game over here, at the title.
    restart = function()
        _DispDebugMsg("[demo] restart")
        return "j", "", "top"
    end,

    story = function()
        _DispDebugMsg("[demo] page 1")
        _SetSystemFlag(1)
        _SceneRelease()
        -- The room wipes in from the right over the title.
        _layer("room", "ROOM", 255, 0, 0, 0, 1)
        _trans("ROOM", "wipe", 0.25)
        _effect(4, 0)
        _effect(4, 1, 0, 0, 0, 0, 0, 0, 1.0)
        _effect(0)
        _name("Mirelle")
        local spoken = _playvoice("La0001")
        _DispDebugMsg("[demo] voice " .. (spoken and 1 or 0))
        _text("The lanterns of Marrowgate burn low tonight.")
        page()
        _trans("ROOM", "")
        _DispDebugMsg("[demo] page 2")
        _playsound("chime")
        -- Ilsa's picture stands on the left, Mirelle as a Live2D character on the right; a touch on Mirelle
        -- makes her answer and nod.
        _stand("ilsa", 4, 0.3, "Ilsa")
        _l2d_stand("mirelle", 5, 0.3, "Mirelle")
        local motion = _l2d_motion("Idle", "s_Mirelle", 2)
        if motion ~= 0 and motion ~= -1 then
            _DispDebugMsg("[demo] l2d ok")
        end
        _l2d_touch("Body", "Nod", "La0002", "s_Mirelle")
        _name("Ilsa")
        _text("Stay close. The old road is not what it was.")
        page()
        _stand("", 1, 0, "Ilsa")
        _l2d_stand("", 1, 0, "Mirelle")
        return "j", "", "question"
    end,

    -- Page 3: a question in the choice menu; the answer shows the garden (0) or keeps the room (1).
    question = function()
        _DispDebugMsg("[demo] page 3")
        _name("Ilsa")
        _text("Where shall we wait for the dawn?")
        _select(10, false, 0, "Look at the garden", "Stay in the room")
        -- The label goes on once the menu has closed.
        wait_frame()
        local answer = GetVar("Result")
        _DispDebugMsg("[demo] choice " .. answer)
        _name("Ilsa")
        if answer == 0 then
            _layer("garden", "ROOM", 255, 0, 0, 0, 1)
            _text("The garden is quiet under the clouds.")
        else
            _text("Then we keep the lantern lit and wait here.")
        end
        page()
        return "j", "", "after_question"
    end,

    -- What follows the question: from the garden the party may go out.
    after_question = function()
        if GetVar("Result") == 0 then
            return "j", "", "outing"
        end
        return "j", "", "after_choice"
    end,

    -- The battle hands a defeat over to the script: "BtlParam" names the beaten unit's row, "BtlResult" tells
    -- whether it was won (1) or not (0). A unit taken alive comes to "seize".
    kill = function()
        local row = GetVar("BtlParam")
        _DispDebugMsg("[demo] kill " .. row .. " " .. GetVar("BtlResult"))
        local cleared = BTL_GetEnemyCount() == 0
        if row == cave_boss or (cleared and cave_serial == cave_last_floor) then
            -- The boss's defeat (or the last floor cleared) wins the battle.
            BTL_FinishAsSoonAsPossible()
            _BTL_ReserveWinEvent()
        elseif cleared then
            -- A cleared floor opens the way down, as its stair does.
            BTL_SetLatestResult(4)
            BTL_SetLatestValue(cave_stair_code)
            _DispDebugMsg("[demo] floor cleared")
        end
    end,

    win_event = function()
        BTL_SetLatestResult(2)
        _DispDebugMsg("[demo] battle won")
    end,

    -- Souls and words the battle hands over: "BtlArg1" counts the souls, "BtlArg0"/"BtlArg1" name the word.
    youkon = function()
        _DispDebugMsg("[demo] youkon " .. GetVar("BtlArg1"))
    end,

    kotodama = function()
        _DispDebugMsg("[demo] kotodama " .. GetVar("BtlArg0") .. " " .. GetVar("BtlArg1"))
    end,

    capture = function()
        _DispDebugMsg("[demo] capture " .. GetVar("BtlArg0"))
    end,

    seize = function()
        _DispDebugMsg("[demo] seize " .. GetVar("BtlParam") .. " " .. GetVar("BtlResult"))
    end,

    -- At the garden gate: rest at the camp (and come back here), go on, or enter the cave.
    outing = function()
        _DispDebugMsg("[demo] outing")
        _name("Ilsa")
        _text("The path splits at the garden gate.")
        _select(10, false, 0, "Rest at the camp", "Go on", "Enter the cave")
        wait_frame()
        local answer = GetVar("Result")
        if answer == 0 then
            return "j", "", "camp"
        elseif answer == 2 then
            return "j", "", "cave"
        end
        return "j", "", "after_choice"
    end,

    -- The cave: the demo stage floor after floor, with Mirelle and Brannoc. The battle runs above this label;
    -- once the script is on top again the battle's result tells where the party went: down the stair (or
    -- past a cleared floor) to the next floor, or out (the mouth, a win or a defeat), which lets the battle go.
    cave = function()
        -- A game saved in the battle resumes here and finds the battle waiting in its save.
        _save("", "In the cave", 0)
        SetVar("Difficulty", 0)
        BTL_EnterPlayer(10)
        BTL_SetValetActive(cave_valet)
        local restored = BTL_HasRestore()
        if restored then
            -- A game saved inside the battle: the battle comes back as it was, on the floor it was saved on.
            cave_serial = GetVar("CaveFloor")
            BTL_RestoreData()
            _DispDebugMsg("[demo] battle restored")
        else
            cave_floor(cave_first_floor, cave_gifts)
            BTL_OnInitializedFloor()
        end
        while true do
            BTL_Initialized()
            BTL_SetVisible(true)
            _BTL_Run()
            _DispDebugMsg("[demo] battle start")
            if not restored then
                -- The camera swings over to the boss and rests on it. From its first wait on this label waits
                -- under the battle until the battle is over, so it cannot bring the camera back: the
                -- player's first move does.
                local nan = 0 / 0
                if _BTL_LookBoss(1, nan, 1, nan, nan, nan, nan, nan, nan, 1.0) then
                    _DispDebugMsg("[demo] boss framed")
                end
            end
            while BTL_IsActive() do
                wait_frame()
            end
            local code, value = BTL_GetLatestResult()
            _DispDebugMsg("[demo] battle end " .. code .. " " .. value)
            _BTL_Release()
            if code ~= 4 or value ~= cave_stair_code or not _BTL_NextFloor() then
                break
            end
            cave_floor(cave_serial + 1)
            BTL_OnInitializedFloor()
            restored = false
        end
        BTL_LeavePlayer(10)
        -- The cave is left: fresh seed words, so that the next visit finds new floors.
        BTL_ResetGameData()
        return "j", "", "after_choice"
    end,

    -- The camp runs above this label until it has written "Result" (how it was left).
    camp = function()
        _DispDebugMsg("[demo] camp open")
        EraseVar("Result")
        _DAT_Camp(1, 0)
        while not HasVar("Result") do
            wait_frame()
        end
        _DispDebugMsg("[demo] camp closed " .. GetVar("Result"))
        -- The camp's neighbours: the shop (2), the smithy (3) and the storehouse (4). They hold the story
        -- while they are open, so the label goes on once the one visited has closed.
        while true do
            _DispDebugMsg("[demo] facilities")
            _name("Ilsa")
            _text("The camp has neighbours. Where to?")
            _select(10, false, 0, "Visit the shop", "Visit the smithy", "Visit the storehouse", "Leave")
            wait_frame()
            local kind = GetVar("Result") + 2
            if kind > 4 then
                return "j", "", "outing"
            end
            _DAT_Camp(kind, 0)
            wait_frame()
            _DispDebugMsg("[demo] facility " .. kind .. " closed")
        end
    end,

    -- Page 4 is a save point: a game saved on this page or the next loads here and replays up to the page it
    -- was saved on. The save point names no label, so a load resumes this running label and counts its pages
    -- (a named label would start afresh at that label's first page). The label sets its own scene, so a
    -- loaded game shows the same picture. Page 5 leads back to "top".
    after_choice = function()
        _save("", "After the choice", 0)
        _clear()
        _layer("room", "ROOM", 255, 0, 0, 0, 1)
        _DispDebugMsg("[demo] page 4")
        _name("Mirelle")
        _text("Morning will come. Rest while you can.")
        page()
        _DispDebugMsg("[demo] page 5")
        -- Page 5 is the battle's operation guide on its own over the room: it holds no text, so no message
        -- window lies under the guide's rows, and the next click takes the guide away.
        _BTL_SetOperationGuide(true, 0.55, 0.25)
        _DispDebugMsg("[demo] guide")
        page()
        _BTL_SetOperationGuide(false, 0.55, 0.25)
        return "j", "", "top"
    end,
})
