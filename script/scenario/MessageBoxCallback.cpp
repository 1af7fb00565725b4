#include "script/scenario/MessageBoxCallback.h"

#include "script/scenario/FrameInput.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"

namespace scenario {

double messageBoxCloseDelay = 0;

int MessageBoxCallback(CMenu* menu, int code, intptr_t argument, void* next) {
    const bool backlogOpen = BacklogOpen();
    // Page up and up on the first row, or the wheel toward the text, open the backlog.
    if (((code == 5 || code == 9) && argument == 0) || (code == 13 && argument < 0)) {
        if (!backlogOpen)
            ToggleBacklogByKey();
        return 0;
    }
    if (code == 20) {
        // The wheel movement that closed the box must not also reach the text.
        wheelAccum = Input().wheelRest;
        return 0;
    }
    const bool closing = code == 1 || code == 2 || (code == 13 && argument > 0) ||
                         (code == 10 && argument >= (intptr_t)menu->items.size() - 1);
    if (!closing || backlogOpen || messageBoxCloseDelay > 0)
        return 0;
    // Deleting the box inside its own callback is safe: the frame menus free it once the callback returns.
    if (CMenu::IsRegistered(menu))
        delete menu;
    auto* following = static_cast<CMenu*>(next);
    if (CMenu::IsRegistered(following))
        following->SetActive();
    return 1;
}

} // namespace scenario
