// Text files people edit: read whole through file loading and returned as UTF-16, whatever their encoding
// (byte-order marks, or a code page named in the first line, or the caller's default code page).
#pragma once

#include "platform/windows.h"
#include "qlib/File.h"

#include <optional>
#include <regex>
#include <string>

// The expression's first capture group names the code page of a file without a mark, read from the file's
// first line. A holder without an expression makes every unmarked file fail.
using CodePageExpression = std::optional<std::regex>;

// The text, or the empty string after one log line on any failure. expression may be nullptr: then an
// unmarked file is converted from default_code_page.
std::u16string LoadTextFile(const ResolvedFileName& name, UINT default_code_page,
                            const CodePageExpression* expression);
