#include "platform/user/winuser.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct MenuItem {
    UINT id = 0;
    UINT type = MFT_STRING; // MFT_STRING, MFT_SEPARATOR, MFT_BITMAP
    UINT state = 0;         // MFS_GRAYED bits, MFS_CHECKED, MFS_DEFAULT
    std::u16string text;
    HMENU sub = nullptr;
    HBITMAP bitmap = nullptr;
};

struct MenuData {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Menus are used on the window thread; the lock only keeps handle checks sound from others.
std::recursive_mutex g_menu_lock;
std::set<MenuData*> g_menus;
std::map<UINT, MenuResourceBuilder> g_resources;
MenuChooser g_chooser;

MenuData* MenuFromHandle(HMENU h) {
    auto* m = reinterpret_cast<MenuData*>(h);
    return g_menus.count(m) ? m : nullptr;
}

HMENU NewMenu(bool popup) {
    auto* m = new MenuData;
    m->popup = popup;
    g_menus.insert(m);
    return reinterpret_cast<HMENU>(m);
}

// The item named by position or command id (searched depth first through sub-menus, as the system does).
struct Found {
    MenuData* menu = nullptr;
    size_t index = 0;
};

Found FindItem(MenuData* m, UINT item, bool byPosition, int depth = 0) {
    if (!m || depth > 16)
        return {};
    if (byPosition)
        return item < m->items.size() ? Found{m, item} : Found{};
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.sub) {
            Found f = FindItem(MenuFromHandle(it.sub), item, false, depth + 1);
            if (f.menu)
                return f;
        } else if (it.type != MFT_SEPARATOR && it.id == item) {
            return {m, i};
        }
    }
    return {};
}

void Destroy(MenuData* m, int depth = 0) {
    if (!m || depth > 16)
        return;
    for (MenuItem& it : m->items)
        if (MenuData* sub = MenuFromHandle(it.sub))
            Destroy(sub, depth + 1);
    g_menus.erase(m);
    delete m;
}

// Builds an item from the flags of AppendMenu/InsertMenu/ModifyMenu; false when the sub-menu is not a menu.
bool MakeItem(UINT flags, UINT_PTR idOrSubMenu, const char16_t* text, MenuItem* out) {
    MenuItem it;
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(idOrSubMenu);
        if (!MenuFromHandle(it.sub))
            return false;
        MenuFromHandle(it.sub)->popup = true;
        it.id = (UINT)idOrSubMenu;
    } else {
        it.id = (UINT)idOrSubMenu;
    }
    if (flags & MF_SEPARATOR) {
        it.type = MFT_SEPARATOR;
    } else if (flags & MF_BITMAP) {
        it.type = MFT_BITMAP;
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char16_t*>(text));
    } else if (text) {
        it.text = text;
    }
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    *out = std::move(it);
    return true;
}

BOOL Insert(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text, bool append) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    MenuItem it;
    if (!m || !MakeItem(flags, idOrSubMenu, text, &it))
        return FALSE;
    if (append || (flags & MF_BYPOSITION && position >= m->items.size())) {
        m->items.push_back(std::move(it));
        return TRUE;
    }
    Found f = FindItem(m, position, (flags & MF_BYPOSITION) != 0);
    if (!f.menu) {
        if (flags & MF_BYPOSITION)
            return FALSE;
        m->items.push_back(std::move(it)); // an unknown command id appends, as the system does
        return TRUE;
    }
    f.menu->items.insert(f.menu->items.begin() + (std::ptrdiff_t)f.index, std::move(it));
    return TRUE;
}

std::u16string Wide(LPCSTR text) {
    return text ? Utf8ToUtf16(text) : std::u16string();
}

UINT StateFlags(const MenuItem& it) {
    UINT flags = it.state | it.type;
    if (it.sub) {
        flags |= MF_POPUP;
        if (MenuData* sub = MenuFromHandle(it.sub))
            flags |= (UINT)std::min<size_t>(sub->items.size(), 255) << 8;
    }
    return flags;
}

} // namespace

HMENU CreateMenu() {
    std::lock_guard lock(g_menu_lock);
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    std::lock_guard lock(g_menu_lock);
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    if (!m)
        return FALSE;
    // Detach it from any menu that still lists it, so no item keeps a dead handle.
    for (MenuData* other : g_menus)
        for (MenuItem& it : other->items)
            if (it.sub == menu)
                it.sub = nullptr;
    Destroy(m);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard lock(g_menu_lock);
    return MenuFromHandle(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    return Insert(menu, 0, flags, idOrSubMenu, text, true);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
    if (flags & MF_BITMAP)
        return Insert(menu, 0, flags, idOrSubMenu, reinterpret_cast<const char16_t*>(text), true);
    std::u16string w = Wide(text);
    return Insert(menu, 0, flags, idOrSubMenu, text ? w.c_str() : nullptr, true);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    return Insert(menu, position, flags, idOrSubMenu, text, false);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
    if (flags & MF_BITMAP)
        return Insert(menu, position, flags, idOrSubMenu, reinterpret_cast<const char16_t*>(text), false);
    std::u16string w = Wide(text);
    return Insert(menu, position, flags, idOrSubMenu, text ? w.c_str() : nullptr, false);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    std::lock_guard lock(g_menu_lock);
    Found f = FindItem(MenuFromHandle(menu), position, (flags & MF_BYPOSITION) != 0);
    MenuItem it;
    if (!f.menu || !MakeItem(flags, idOrSubMenu, text, &it))
        return FALSE;
    MenuItem& old = f.menu->items[f.index];
    if (old.sub && old.sub != it.sub) {
        // The replaced sub-menu goes with its item.
        if (MenuData* sub = MenuFromHandle(old.sub))
            Destroy(sub);
    }
    old = std::move(it);
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
    if (flags & MF_BITMAP)
        return ModifyMenuW(menu, position, flags, idOrSubMenu, reinterpret_cast<const char16_t*>(text));
    std::u16string w = Wide(text);
    return ModifyMenuW(menu, position, flags, idOrSubMenu, text ? w.c_str() : nullptr);
}

static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroySub) {
    std::lock_guard lock(g_menu_lock);
    Found f = FindItem(MenuFromHandle(menu), position, (flags & MF_BYPOSITION) != 0);
    if (!f.menu)
        return FALSE;
    HMENU sub = f.menu->items[f.index].sub;
    f.menu->items.erase(f.menu->items.begin() + (std::ptrdiff_t)f.index);
    if (destroySub)
        if (MenuData* s = MenuFromHandle(sub))
            Destroy(s);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, false);
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    std::lock_guard lock(g_menu_lock);
    if (!info)
        return FALSE;
    Found f = FindItem(MenuFromHandle(menu), item, byPosition != 0);
    if (!f.menu)
        return FALSE;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !MenuFromHandle(info->hSubMenu))
        return FALSE;
    MenuItem& it = f.menu->items[f.index];
    if (info->fMask & MIIM_STATE)
        it.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT | MFS_HILITE);
    if (info->fMask & MIIM_ID)
        it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        it.sub = info->hSubMenu;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        it.type = info->fType & (MFT_SEPARATOR | MFT_BITMAP);
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (!(it.type & (MFT_SEPARATOR | MFT_BITMAP)))
            it.text = info->dwTypeData ? info->dwTypeData : u"";
    }
    if (info->fMask & MIIM_BITMAP)
        it.bitmap = info->hbmpItem;
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info)
        return FALSE;
    MENUITEMINFOW w{info->cbSize,     info->fMask,    info->fType,       info->fState,
                    info->wID,        info->hSubMenu, info->hbmpChecked, info->hbmpUnchecked,
                    info->dwItemData, nullptr,        info->cch,         info->hbmpItem};
    std::u16string text = Wide(info->dwTypeData);
    w.dwTypeData = info->dwTypeData ? text.data() : nullptr;
    return SetMenuItemInfoW(menu, item, byPosition, &w);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    std::lock_guard lock(g_menu_lock);
    if (!info)
        return FALSE;
    Found f = FindItem(MenuFromHandle(menu), item, byPosition != 0);
    if (!f.menu)
        return FALSE;
    const MenuItem& it = f.menu->items[f.index];
    if (info->fMask & MIIM_STATE)
        info->fState = it.state;
    if (info->fMask & MIIM_ID)
        info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it.sub;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = it.type;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = it.bitmap;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
            std::copy_n(it.text.data(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
            info->cch = (UINT)n;
        } else {
            info->cch = (UINT)it.text.size();
        }
    }
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    if (!m || position < 0 || (size_t)position >= m->items.size())
        return nullptr;
    return m->items[(size_t)position].sub;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    if (!m || position < 0 || (size_t)position >= m->items.size() || m->items[(size_t)position].sub)
        return (UINT)-1;
    return m->items[(size_t)position].id;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(g_menu_lock);
    Found f = FindItem(MenuFromHandle(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!f.menu)
        return (DWORD)-1;
    MenuItem& it = f.menu->items[f.index];
    DWORD previous = it.state & MF_CHECKED;
    it.state = (it.state & ~(UINT)MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    Found f;
    if (m && !(flags & MF_BYPOSITION)) {
        // A sub-menu item is named by its handle as command id as well.
        for (size_t i = 0; i < m->items.size() && !f.menu; ++i)
            if (m->items[i].sub && (UINT)(UINT_PTR)m->items[i].sub == item)
                f = {m, i};
    }
    if (!f.menu)
        f = FindItem(m, item, (flags & MF_BYPOSITION) != 0);
    if (!f.menu)
        return -1;
    MenuItem& it = f.menu->items[f.index];
    BOOL previous = (BOOL)(it.state & (MF_GRAYED | MF_DISABLED));
    it.state = (it.state & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(g_menu_lock);
    Found f = FindItem(MenuFromHandle(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!f.menu)
        return (UINT)-1;
    return StateFlags(f.menu->items[f.index]);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
    std::lock_guard lock(g_menu_lock);
    Found f = FindItem(MenuFromHandle(menu), item, (flags & MF_BYPOSITION) != 0);
    if (!f.menu)
        return 0;
    const std::u16string& s = f.menu->items[f.index].text;
    if (!text || maxCount <= 0)
        return (int)s.size();
    size_t n = std::min<size_t>(s.size(), (size_t)maxCount - 1);
    std::copy_n(s.data(), n, text);
    text[n] = 0;
    return (int)n;
}

BOOL DrawMenuBar(HWND) {
    return TRUE;
}

HMENU GetSystemMenu(HWND, BOOL) {
    return nullptr;
}

void RegisterMenuResource(UINT resourceId, MenuResourceBuilder builder) {
    std::lock_guard lock(g_menu_lock);
    g_resources[resourceId] = std::move(builder);
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    MenuResourceBuilder builder;
    {
        std::lock_guard lock(g_menu_lock);
        auto it = g_resources.find((UINT)(ULONG_PTR)name);
        if (it == g_resources.end() || !it->second)
            return nullptr;
        builder = it->second;
    }
    return builder();
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    return LoadMenuA(instance, (LPCSTR)name);
}

void SetMenuChooser(MenuChooser chooser) {
    std::lock_guard lock(g_menu_lock);
    g_chooser = std::move(chooser);
}

namespace platform::user {

namespace {
bool g_presetPending = false;
UINT g_presetChoice = 0;
} // namespace

void PresetMenuChoice(UINT command) {
    g_presetPending = true;
    g_presetChoice = command;
}

bool TakePresetMenuChoice(UINT* command) {
    if (!g_presetPending)
        return false;
    g_presetPending = false;
    *command = g_presetChoice;
    return true;
}

} // namespace platform::user

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!IsMenu(menu))
        return FALSE;
    // The owner hears of the menu's own loop around it: it pauses, and afterwards it forgets the keys and
    // clicks the menu used, which its input may still hold (a Return that chose an item must not also act in
    // the game).
    const bool notify = owner && !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(owner, WM_INITMENUPOPUP, (WPARAM)menu, 0);
    }
    MenuChooser chooser;
    {
        std::lock_guard lock(g_menu_lock);
        chooser = g_chooser;
    }
    // A choice made already (on the notification icon's own menu) answers without showing anything; a
    // dialog's menu is shown by the dialogs' own toolkit.
    UINT chosen = 0;
    if (platform::user::TakePresetMenuChoice(&chosen)) {
    } else if (platform::user::ForeignWindows* foreign = platform::user::ForeignKeeper(owner)) {
        chosen = foreign->TrackMenu(menu, x, y, owner);
    } else if (chooser) {
        chosen = chooser(menu, x, y, owner);
    }
    if (notify)
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    if (flags & TPM_RETURNCMD)
        return (BOOL)chosen;
    if (chosen && owner)
        PostMessageW(owner, WM_COMMAND, chosen, 0);
    return chosen ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

bool GetMenuItemView(HMENU menu, int position, MenuItemView* view) {
    std::lock_guard lock(g_menu_lock);
    MenuData* m = MenuFromHandle(menu);
    if (!m || !view || position < 0 || (size_t)position >= m->items.size())
        return false;
    const MenuItem& it = m->items[(size_t)position];
    view->id = it.sub ? 0 : it.id;
    view->flags = it.state | it.type | (it.sub ? (UINT)MF_POPUP : 0u);
    view->text = it.text;
    view->subMenu = it.sub;
    return true;
}
