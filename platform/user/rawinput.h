// Raw keyboard and mouse input and keyboard queries in the shape of the Windows user API.
#pragma once

#include "platform/win32/windef.h"

// --- Raw input
// -----------------------------------------------------------------------------------------------
#define RIM_TYPEMOUSE 0
#define RIM_TYPEKEYBOARD 1
#define RID_INPUT 0x10000003
#define RIDEV_REMOVE 0x00000001
#define RI_KEY_MAKE 0
#define RI_KEY_BREAK 1
#define RI_KEY_E0 2
#define RI_KEY_E1 4
#define RI_MOUSE_LEFT_BUTTON_DOWN 0x0001
#define RI_MOUSE_LEFT_BUTTON_UP 0x0002
#define RI_MOUSE_RIGHT_BUTTON_DOWN 0x0004
#define RI_MOUSE_RIGHT_BUTTON_UP 0x0008
#define RI_MOUSE_MIDDLE_BUTTON_DOWN 0x0010
#define RI_MOUSE_MIDDLE_BUTTON_UP 0x0020
#define RI_MOUSE_BUTTON_4_DOWN 0x0040
#define RI_MOUSE_BUTTON_4_UP 0x0080
#define RI_MOUSE_BUTTON_5_DOWN 0x0100
#define RI_MOUSE_BUTTON_5_UP 0x0200
#define RI_MOUSE_WHEEL 0x0400

typedef struct HRAWINPUT__* HRAWINPUT;

struct RAWINPUTDEVICE {
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};

struct RAWINPUTHEADER {
    DWORD dwType;
    DWORD dwSize;
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE {
    USHORT usFlags;
    USHORT usButtonFlags;
    USHORT usButtonData;
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWKEYBOARD {
    USHORT MakeCode;
    USHORT Flags;
    USHORT Reserved;
    USHORT VKey;
    UINT Message;
    ULONG ExtraInformation;
};

struct RAWINPUT {
    RAWINPUTHEADER header;
    union {
        RAWMOUSE mouse;
        RAWKEYBOARD keyboard;
    } data;
};

// Registers (or with RIDEV_REMOVE unregisters) raw input: while registered, every key and mouse event also
// arrives as WM_INPUT, whose lParam names the packet for GetRawInputData.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// Copies the packet of a WM_INPUT message. With data null, writes the packet's size to *size and returns 0.
UINT GetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize);

// Keyboard settings: delay 0-3 (quarters of a second minus one) and speed 0-31.
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_GETKEYBOARDDELAY 0x0016
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni);
UINT MapVirtualKeyA(UINT code, UINT mapType);
int GetKeyNameTextW(LONG lParam, WCHAR* buffer, int size);
