// The query every request to the maker's servers carries (product, edition, version, locale, encoding and,
// where allowed, the stored account), the page request of the information server and the upload post.
#pragma once

#include "launcher/online/HttpClient.h"

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// What the query is made of.
struct QueryFacts {
    int major = 0, minor = 0, revision = 0;
    std::string locale;           // narrow, may be empty
    std::vector<uint8_t> account; // the stored account blob, empty when none
};
// The facts of this run: the executable's version, the localisation's locale, the stored account.
QueryFacts CurrentQueryFacts();

// "product=velmorra_2&type=trial&major=..&minor=..&revision=.." then "&locale=", "&encoding=" (a non-empty
// encoding) and, with includeAccount and a stored account, "&account=" with the blob's compressed bytes in
// Base64 ("+" and "/" escaped). No leading "?".
std::string BuildInfoQuery(const QueryFacts& facts, bool includeAccount, const char* encoding);
std::string BuildInfoQuery(bool includeAccount, const char* encoding);

// The server bases, settings of section "main" ("InfoServerBase", "UpdateServerBase"), each ending with "/".
std::string InfoServerBase();
std::string UpdateServerBase();

// Size of the answer buffers of the requests below, the terminating zero included.
constexpr size_t kAnswerSize = 4096;

// GET of a page of the product's folder on the information server (or of the base without a page) with the
// query, the account included, and an extra query. Fails at once without network consent or a stored account;
// an answer of kAnswerSize bytes or more fails. The answer is zero-terminated.
bool RequestServerPage(const char* page, const char* extraQuery, char (&answer)[kAnswerSize],
                       const char* encoding);
// RequestServerPage in two steps, so a worker thread reads no settings: the page's address (empty when the
// request is not allowed), then its GET.
std::string ServerPageAddress(const char* page, const char* extraQuery, const char* encoding);
bool FetchServerPage(const std::string& address, char (&answer)[kAnswerSize]);
// The form posted to "../ss_upload.php" of the product's folder, with the query; the same rules.
bool UploadToServer(const PostForm& form, char (&answer)[kAnswerSize], const char* encoding);

} // namespace launcher
