-- The main script of the demo: "top" greets the player with the title page and fireflies drifting over it; a
-- click leads into the story's first two pages (the fireflies leave with the title), and the story comes back
-- to "top".
define_labels("trial", {
    top = function()
        _DispDebugMsg("[demo] top")
        _SceneSetInfo(1, 1, 1, 1)
        _SceneExec(true)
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
        _name("Ilsa")
        _text("The lanterns of Marrowgate burn low tonight.")
        page()
        _DispDebugMsg("[demo] page 2")
        _name("Ilsa")
        _text("Stay close. The old road is not what it was.")
        page()
        return "j", "", "top"
    end,
})
