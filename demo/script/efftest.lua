-- The script of the efftest program: "top" opens the effect test bench on the demo field with the test
-- character and lifts it above the scenario; the label goes on once the tester ends the test (Escape or a
-- right click), releases the bench and offers to start it again.
define_labels("efftest", {
    top = function()
        local ready = EFFTEST_Create("map\\demo01", "efftest")
        _DispDebugMsg("[efftest] bench " .. (ready and "ready" or "without its character"))
        EFFTEST_Begin()
        -- The scenario runs again only when the bench hands the top back.
        wait_frame()
        _DispDebugMsg("[efftest] ended " .. GetVar("Result"))
        EFFTEST_Release()
        _frame()
        _name("Effect test")
        _text("The test has ended. Click to start it again.")
        page()
        return "j", "", "top"
    end,
})
