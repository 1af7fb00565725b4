// The Windows-shaped platform interface the game code includes.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"
#include "platform/win32/wstring.h"
#include "platform/win32/printf.h"
#include "platform/win32/debug.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/win32/files.h"
#include "platform/user/winuser.h"
#include "platform/user/shellapi.h"
#include "platform/win32/handle.h"
#include "platform/win32/sync.h"
#include "platform/win32/codepage.h"
