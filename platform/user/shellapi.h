// Opening documents, folders and web addresses with the desktop's handler.
#pragma once

#include "platform/win32/windef.h"

// "open" of a folder, a file or an address through xdg-open, started with an argument vector (no shell). The
// result is above 32 on success, as on Windows; 2 (file not found) when the handler could not be started.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand);
// The program that ShellExecuteW starts (tests point it elsewhere); null restores "xdg-open".
void SetShellOpenProgram(const char* program);

// Starts the program again in place of this process (execv of the running executable, with the environment
// and working folder as they are). Returns only when that fails.
BOOL RestartProgram();
