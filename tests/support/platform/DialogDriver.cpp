#include "tests/support/platform/DialogDriver.h"

namespace testsupport {

DialogDriver::DialogDriver(bool showWindows) {
    SetDialogAutomation(this, showWindows);
}

DialogDriver::~DialogDriver() {
    SetDialogAutomation(nullptr);
}

void DialogDriver::Opened(HWND dialog, const char* name, int) {
    opened.push_back(name ? name : "");
    if (onOpen)
        onOpen(dialog, name ? name : "");
}

void DialogDriver::Idle(HWND dialog) {
    int* turn = nullptr;
    for (auto& [h, n] : turns_)
        if (h == dialog)
            turn = &n;
    if (!turn) {
        turns_.emplace_back(dialog, 0);
        turn = &turns_.back().second;
    }
    const int now = (*turn)++;
    if (turnLimit > 0 && now >= turnLimit) {
        DialogCloseBox(dialog);
        return;
    }
    if (onIdle)
        onIdle(dialog, now);
}

void DialogDriver::Closed(HWND dialog, INT_PTR result) {
    results.push_back(result);
    for (auto it = turns_.begin(); it != turns_.end(); ++it)
        if (it->first == dialog) {
            turns_.erase(it);
            break;
        }
}

std::u16string WindowText(HWND hwnd) {
    std::u16string text((size_t)GetWindowTextLengthW(hwnd) + 1, u'\0');
    int n = GetWindowTextW(hwnd, text.data(), (int)text.size());
    text.resize((size_t)std::max(n, 0));
    return text;
}

std::u16string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? WindowText(item) : std::u16string();
}

} // namespace testsupport
