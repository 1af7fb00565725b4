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

// Temporary files of saves are "<folder>\ZQV<hex>.TMP": the system's 16-bit numbered names first and, once
// every one of those is taken (interrupted saves leave theirs behind), wider numbers, so that making one
// fails only when the folder takes no new file at all.
struct SaveTempFileOps {
    // The system's search over the 16-bit names: the number of the file it made, or 0 with the last error.
    std::function<UINT(LPCWSTR folder, LPCWSTR prefix, LPWSTR out)> make_numbered;
    // Makes the file only when the name is free: ERROR_SUCCESS, ERROR_FILE_EXISTS (try another name) or the
    // failure that ends the search.
    std::function<DWORD(LPCWSTR path)> make_new;
};
// Makes a save's temporary file in the folder; out holds MAX_PATH units. Non-zero on success, else 0 with the
// last error set. Null ops use the file system.
UINT MakeSaveTempFile(LPCWSTR folder, LPWSTR out, const SaveTempFileOps* ops = nullptr);
// Test seam: the ops every save uses from now on (null: the file system again).
void SetSaveTempFileOpsForTesting(const SaveTempFileOps* ops);

// Removes the temporary files that interrupted saves left in the folder ("ZQV*.TMP", also in its subfolders
// down to `depth` levels). Only safe while no other copy of the program can be saving there (start-up calls
// it once it holds the single-instance lock). Returns how many were removed.
int RemoveLeftOverSaveFiles(LPCWSTR folder, int depth);
