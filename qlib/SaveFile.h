// Safe saving: a writer fills a new temporary file in the target's folder, which then replaces the target in
// one move, so a failed or interrupted save leaves the previous file as it was.
#pragma once

#include "platform/windows.h"
#include "qlib/File.h"

#include <functional>

// Receives the open file; non-zero for success. May throw, which counts as failure.
using FileWriter = std::function<int(_CFile&)>;

// Writes one memory block. A null pointer writes nothing and succeeds; a short write fails.
struct StandardWriter {
    const void* data = nullptr;
    DWORD size = 0;
    int operator()(_CFile& file) const;
};

// 1 when the target now holds what the writer wrote, else 0 with the target unchanged. A missing target
// folder is created first. With flush set the data reaches the disk before the call returns.
int SaveFile(LPCWSTR path, const FileWriter& writer, BYTE flush);
int SaveFile(LPCWSTR path, const void* data, DWORD size, BYTE flush);
// Writes the target in place (truncating it first); 1 when the writer succeeded.
int SaveFileNoTmp(LPCWSTR path, const FileWriter& writer, BYTE flush);
// Saves the block packed as a "ZF" blob.
int SaveZippedFile(LPCWSTR path, const void* data, DWORD size, BYTE flush);
