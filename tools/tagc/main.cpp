// tagc: converts JSON into tagged-value documents and back.
//   tagc encode [--pool] IN.json OUT
//   tagc decode IN OUT.json
// Exit status 0 on success, 1 with a message on stderr otherwise (a damaged document is decoded as far as it
// reads, and still fails).
#include "tools/tagc/TagcJson.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static int usage() {
    std::fprintf(stderr, "usage: tagc encode [--pool] IN.json OUT\n       tagc decode IN OUT.json\n");
    return 1;
}

static bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

static bool write_file(const char* path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    return bool(out);
}

static int fail(const char* path, const std::string& message) {
    std::fprintf(stderr, "tagc: %s: %s\n", path, message.c_str());
    return 1;
}

static int run(int argc, char** argv);

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tagc: %s\n", e.what());
        return 1;
    }
}

static int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    bool pool = false;
    if (args[0] == "encode" && args.size() == 4 && args[1] == "--pool") {
        pool = true;
        args.erase(args.begin() + 1);
    }
    if (args.size() != 3 || (args[0] != "encode" && args[0] != "decode"))
        return usage();
    const char* in = args[1].c_str();
    const char* out = args[2].c_str();
    std::string input, error;
    if (!read_file(in, input))
        return fail(in, "cannot read");
    if (args[0] == "encode") {
        std::vector<uint8_t> doc;
        if (!tagctool::encode_json(input, doc, error, pool))
            return fail(in, error);
        if (!write_file(out, doc.data(), doc.size()))
            return fail(out, "cannot write");
    } else {
        std::string json;
        const bool whole = tagctool::decode_to_json(reinterpret_cast<const uint8_t*>(input.data()),
                                                    input.size(), json, error);
        // What could be read is still written, for a look at a damaged file; the status says it is partial.
        if (!json.empty()) {
            json += '\n';
            if (!write_file(out, json.data(), json.size()))
                return fail(out, "cannot write");
        }
        if (!whole)
            return fail(in, json.empty() ? error : error + "; " + out + " holds what could be read");
    }
    return 0;
}
