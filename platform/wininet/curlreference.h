// A GET through one libcurl easy handle and nothing around it: the reference the HTTP client's benchmark
// measures itself against.
#pragma once

#include <string>

bool CurlReferenceGet(const char* url, std::string* body);
