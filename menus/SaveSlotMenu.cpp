#include "menus/SaveSlotMenu.h"

#include "app/ScriptHost.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "menus/SystemMenu.h"
#include "platform/user/Menu.h"
#include "platform/win32/datefmt.h"
#include "platform/win32/time.h"
#include "qlib/LocalText.h"
#include "qlib/log.h"

namespace menus {

namespace {

HMENU g_fileMenu = nullptr;

using namespace quillon::data;

bool holds_command(HMENU menu, UINT id) {
    return menu && GetMenuState(menu, id, MF_BYCOMMAND) != UINT(-1);
}

// The File popup: the popup whose first sub-menu holds the first load command.
HMENU file_popup_of(HMENU whole) {
    for (int i = 0; whole && i < GetMenuItemCount(whole); ++i) {
        HMENU popup = GetSubMenu(whole, i);
        if (popup && holds_command(GetSubMenu(popup, 0), load_command_base))
            return popup;
    }
    return nullptr;
}

void set_item(HMENU menu, UINT id, const std::u16string& text, UINT state) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_STRING;
    info.fState = state;
    std::u16string copy = text;
    info.dwTypeData = copy.data();
    info.cch = UINT(copy.size());
    SetMenuItemInfoW(menu, id, FALSE, &info);
}

} // namespace

std::u16string SlotMenuText(int slot) {
    const SlotCacheEntry& entry = slot_cache_entry(slot);
    if (!entry.valid)
        return SaveLoadText(INTERNATIONAL::SAVELOAD_EMPTY_SLOT);
    FILETIME utc{DWORD(entry.time), DWORD(entry.time >> 32)}, local{};
    SYSTEMTIME t{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    WCHAR date[128] = {}, time[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, 128);
    std::u16string text = std::u16string(date) + u" " + time + u" " + entry.header.name();
    if (text.size() > 1023)
        text.resize(1023);
    return text;
}

void ClearDefaultMenuItems(HMENU menu) {
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        HMENU sub = GetSubMenu(menu, i);
        for (int k = 0; sub && k < GetMenuItemCount(sub); ++k) {
            UINT id = GetMenuItemID(sub, k);
            if (id == UINT(-1) || id == 0 || !(GetMenuState(sub, UINT(k), MF_BYPOSITION) & MF_DEFAULT))
                continue;
            RemoveMenu(sub, UINT(k), MF_BYPOSITION);
            InsertMenuA(sub, UINT(k), MF_BYPOSITION | MF_STRING, id, "");
        }
    }
}

void UpdateSlotMenuItems(HMENU menu, int slot, bool isNewest) {
    const std::u16string text = SlotMenuText(slot);
    const bool occupied = slot_cache_entry(slot).valid != 0;
    const UINT mark = isNewest ? MFS_DEFAULT : 0;
    HMENU load = GetSubMenu(menu, 0), save = GetSubMenu(menu, 1);
    if (save && holds_command(save, UINT(save_command_base + slot)))
        set_item(save, UINT(save_command_base + slot), text,
                 mark | (slot >= first_auto_slot ? MFS_GRAYED : 0));
    if (load && holds_command(load, UINT(load_command_base + slot)))
        set_item(load, UINT(load_command_base + slot), text, mark | (occupied ? 0 : MFS_GRAYED));
}

void ScanSaveSlots(HMENU fileMenu) {
    if (fileMenu)
        g_fileMenu = fileMenu;
    if (!g_fileMenu)
        return;
    LoadSlotCache(false);
    const int newestNormal = FindNewestSlot(0, first_auto_slot);
    const int newestAuto = FindNewestSlot(first_auto_slot, interrupt_slot);
    ClearDefaultMenuItems(g_fileMenu);
    for (int slot = 0; slot < save_slot_count; ++slot)
        UpdateSlotMenuItems(g_fileMenu, slot, slot == (slot < first_auto_slot ? newestNormal : newestAuto));
    MENUITEMINFOA exit{};
    exit.cbSize = sizeof exit;
    exit.fMask = MIIM_BITMAP;
    exit.hbmpItem = HBMMENU_POPUP_CLOSE;
    SetMenuItemInfoA(g_fileMenu, 41003, FALSE, &exit);
}

void OnMenuPopup(HMENU whole, HMENU popup) {
    HMENU file = file_popup_of(whole);
    if (!file)
        return;
    if (popup == file || popup == GetSubMenu(file, 0) || popup == GetSubMenu(file, 1))
        ScanSaveSlots(file);
}

void RequestSlotSaveLoad(int command) {
    if (std::optional<int> slot = save_command_slot(command)) {
        // A menu save writes the image as it stands; a game that never built one gets a fresh one.
        if (main_save_image().data.empty() && WriteSaveImage(u"", nullptr, false, false, 0) != 0) {
            quillon::log_print("saveload: the game data could not be written\n");
            return;
        }
        auto write = [command](bool force) {
            int result = SaveGameData(command, force);
            if (result != 0)
                quillon::log_print("saveload: save %d answered %d\n", command, result);
            ScanSaveSlots(nullptr);
        };
        if (*slot < first_auto_slot && slot_cache_entry(*slot).valid) {
            toplevel_t::open(std::make_shared<messagebox_t>(
                SaveLoadText(INTERNATIONAL::SAVELOAD_OVERWRITE_QUESTION), [write](int answer) {
                    if (answer == IDYES)
                        write(true);
                }));
            return;
        }
        write(false);
        return;
    }
    if (load_command_slot(command)) {
        // A load takes the running scripts down: asked for from inside them, it waits for the frame's end.
        if (ScriptHost().DeferLoad(command))
            return;
        int result = LoadGameData(command);
        if (result != 0)
            quillon::log_print("saveload: load %d refused (%d)\n", command, result);
        ScanSaveSlots(nullptr);
    }
}

} // namespace menus
