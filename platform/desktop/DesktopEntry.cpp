// The desktop module's entry (velmorra_desktop_open) and the program's functions its sources call, each
// passed on to the table the program hands over. Built into the module only.
#include "platform/dialog/DesktopModule.h"
#include "platform/dialog/DialogGtkWidgets.h"
#include "platform/secret/SecretService.h"

namespace {

const platform::dialog::DesktopHost* g_host = nullptr;

const platform::dialog::DesktopHost& Host() {
    return *g_host;
}

} // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return Host().peekMessageW(msg, hwnd, filterMin, filterMax, removeMsg);
}
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Host().postMessageW(hwnd, msg, wParam, lParam);
}
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Host().sendMessageW(hwnd, msg, wParam, lParam);
}
void PostQuitMessage(int exitCode) {
    Host().postQuitMessage(exitCode);
}
BOOL TranslateMessage(const MSG* msg) {
    return Host().translateMessage(msg);
}
LRESULT DispatchMessageW(const MSG* msg) {
    return Host().dispatchMessageW(msg);
}
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int capacity) {
    return Host().multiByteToWideChar(codePage, flags, text, bytes, wide, capacity);
}
HDC GetDC(HWND hwnd) {
    return Host().getDC(hwnd);
}
int ReleaseDC(HWND hwnd, HDC hdc) {
    return Host().releaseDC(hwnd, hdc);
}
int GetObjectW(HGDIOBJ object, int size, void* out) {
    return Host().getObjectW(object, size, out);
}
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    return Host().getCurrentObject(hdc, type);
}
COLORREF GetTextColor(HDC hdc) {
    return Host().getTextColor(hdc);
}
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    return Host().loadMenuW(instance, name);
}
BOOL DestroyMenu(HMENU menu) {
    return Host().destroyMenu(menu);
}
bool GetMenuItemView(HMENU menu, int position, MenuItemView* view) {
    return Host().getMenuItemView(menu, position, view);
}

namespace platform::user {

void AddEventPoller(EventPoller poller) {
    Host().addEventPoller(poller);
}
void RemoveEventPoller(EventPoller poller) {
    Host().removeEventPoller(poller);
}
bool DrawIconPixels(int id, int size, uint32_t* argb) {
    return Host().drawIconPixels(id, size, argb);
}
void PresetMenuChoice(UINT command) {
    Host().presetMenuChoice(command);
}

} // namespace platform::user

namespace platform::dialog {

Win* Find(HWND hwnd) {
    return Host().find(hwnd);
}
Win* RootDialog(Win* w) {
    return Host().rootDialog(w);
}
POINT ClientOrigin(Win* w) {
    return Host().clientOrigin(w);
}
void Changed(Win* w, Change change) {
    Host().changed(w, change);
}
const BitmapResource* FindBitmap(HANDLE bitmap) {
    return Host().findBitmap(bitmap);
}
const char16_t* DialogFace(int language) {
    return Host().dialogFace(language);
}
std::u16string StripMnemonics(const std::u16string& text, bool keepUnderline) {
    return Host().stripMnemonics(text, keepUnderline);
}
DialogAutomation* Automation() {
    return Host().automation();
}
bool AutomationShowsWindows() {
    return Host().automationShowsWindows();
}
void UserClick(Win* w) {
    Host().userClick(w);
}
bool UserSelect(Win* w, int index) {
    return Host().userSelect(w, index);
}
void UserSetText(Win* w, const std::u16string& text) {
    Host().userSetText(w, text);
}
void UserLeave(Win* w) {
    Host().userLeave(w);
}
void UserSlide(Win* w, int position, bool released) {
    Host().userSlide(w, position, released);
}
void UserDropDown(Win* w) {
    Host().userDropDown(w);
}
void UserKey(Win* dialog, int vk) {
    Host().userKey(dialog, vk);
}
void UserClose(Win* dialog) {
    Host().userClose(dialog);
}

} // namespace platform::dialog

bool FontFamilyScalable(const char* family) {
    return Host().fontFamilyScalable(family);
}

namespace {

bool SecretReachable() {
    return platform::SecretServiceStore().Reachable();
}
bool SecretStore(const std::string& product, const std::string& user, const std::string& secret) {
    return platform::SecretServiceStore().Store(product, user, secret);
}
bool SecretLookup(const std::string& product, const std::string& user, std::string* secret) {
    return platform::SecretServiceStore().Lookup(product, user, secret);
}
bool SecretErase(const std::string& product, const std::string& user) {
    return platform::SecretServiceStore().Erase(product, user);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::dialog::DesktopApi*
velmorra_desktop_open(const platform::dialog::DesktopHost* host) {
    using namespace platform::dialog;
    if (!host || host->size != sizeof(DesktopHost))
        return nullptr;
    g_host = host;
    static const DesktopApi api = [] {
        DesktopApi a;
        a.view = &StartGtkView;
        a.measureText = &PangoMeasureText;
        a.chooseFont = &GtkChooseFont;
        a.notifyIcon = &IndicatorNotifyIcon;
        a.setNotifyIconMenu = &IndicatorMenu;
        a.notifyIconHostPresent = &IndicatorHostPresent;
        a.secretReachable = &SecretReachable;
        a.secretStore = &SecretStore;
        a.secretLookup = &SecretLookup;
        a.secretErase = &SecretErase;
        return a;
    }();
    return &api;
}
