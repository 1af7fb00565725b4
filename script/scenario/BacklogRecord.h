// The steps of recording a whole text into the backlog: its display text, blank lines, and the joining and
// trimming of lines when a long text is folded into three. Window thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace scenario {

// The whitespace set (text 13 of the group "system"; ideographic space, space, tab, CR and LF by default).
std::u16string LogWhitespace();
// The line's display text (markup removed) is empty or only whitespace.
bool IsBlankLogLine(const std::u16string& line);
// The number of characters of the line's display text.
int LogLineDisplayLength(const std::u16string& line);
// The lines [first, last) normalised and joined by " []" (the tag closes a colour left open).
std::u16string JoinLogLines(std::vector<std::u16string>::const_iterator first,
                            std::vector<std::u16string>::const_iterator last);
// Leading whitespace and tags and trailing whitespace and tags removed; the last leading colour tag kept.
std::u16string NormalizeLogLine(const std::u16string& line);
// Skips whitespace and open...close tags from the start: (the rest, the last tag's content).
std::pair<std::u16string, std::u16string> SplitLeadingTags(const std::u16string& text, char16_t open,
                                                           char16_t close);
// Removes brace tags ("{" hexadecimal digits "}").
std::u16string RemoveBraceTags(const std::u16string& text);
// Removes the inline command marks: a leading "&", "-"? and one word character, and every "*", "@", "+"
// and "!"; repeated while the line gets shorter.
std::u16string RemoveCommandMarks(const std::u16string& line);
// Lines between line breaks ("\r\n", "\r", "\n"); empty ones dropped.
std::vector<std::u16string> SplitLogLines(const std::u16string& text);
// Folds more than three lines into at most three (blank lines are dropped first).
std::vector<std::u16string> FoldLogLines(std::vector<std::u16string> lines);

} // namespace scenario
