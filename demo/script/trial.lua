-- The main script of the demo: "top" greets the player.
define_labels("trial", {
    top = function()
        _DispDebugMsg("[demo] top")
        while true do
            wait_frame()
        end
    end,
})
