-- The main script of the demo: "top" greets the player with the title picture fading in and fireflies drifting
-- over it; a click leads into the story's first two pages, whose room wipes in over the title (the fireflies
-- leave with it), and the story comes back to "top".
-- Music 1 plays from the title on; Mirelle speaks the first page and a chime rings on the second.
define_labels("trial", {
    top = function()
        _DispDebugMsg("[demo] top")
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

    story = function()
        _DispDebugMsg("[demo] page 1")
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
        _name("Ilsa")
        _text("Stay close. The old road is not what it was.")
        page()
        return "j", "", "top"
    end,
})
