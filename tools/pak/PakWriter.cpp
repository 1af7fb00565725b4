#include "tools/pak/PakWriter.h"

#include "qlib/PackArchiveFormat.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <zlib.h>

namespace paktool {

namespace fs = std::filesystem;
using namespace quillon::pak;

FILETIME filetime_from_unix(long long seconds) {
    const ULONGLONG t = (ULONGLONG)(seconds * 10000000LL + 116444736000000000LL);
    return FILETIME{(DWORD)t, (DWORD)(t >> 32)};
}

struct PakWriter::Node {
    std::string name;
    bool folder = false;
    std::string data;
    FILETIME write_time{};
    std::vector<std::unique_ptr<Node>> children;

    Node* child(const std::string& n) {
        for (auto& c : children)
            if (c->name == n)
                return c.get();
        return nullptr;
    }
};

PakWriter::PakWriter() : root_(std::make_unique<Node>()) {
    root_->folder = true;
}
PakWriter::~PakWriter() = default;

static std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

PakWriter::Node* PakWriter::find_or_add(const std::string& path, bool folder, FILETIME t) {
    auto parts = split_path(path);
    if (parts.empty())
        return nullptr;
    Node* at = root_.get();
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        Node* next = at->child(parts[i]);
        if (!next || (last && next->folder != folder) || (!last && !next->folder)) {
            if (next) {
                // A file and a folder of the same name: the later one replaces the earlier.
                auto& v = at->children;
                v.erase(std::remove_if(v.begin(), v.end(), [&](auto& c) { return c.get() == next; }),
                        v.end());
            }
            auto n = std::make_unique<Node>();
            n->name = parts[i];
            n->folder = !last || folder;
            next = n.get();
            at->children.push_back(std::move(n));
        }
        if (last)
            next->write_time = t;
        at = next;
    }
    return at;
}

void PakWriter::add_file(const std::string& path, const std::string& data, FILETIME write_time) {
    if (Node* n = find_or_add(path, false, write_time))
        n->data = data;
}

void PakWriter::add_folder(const std::string& path, FILETIME write_time) {
    find_or_add(path, true, write_time);
}

static FILETIME filetime_of(const fs::path& p) {
    std::error_code ec;
    auto ft = fs::last_write_time(p, ec);
    if (ec)
        return FILETIME{};
    auto sys = std::chrono::file_clock::to_sys(ft);
    long long secs = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
    return filetime_from_unix(secs);
}

bool PakWriter::add_directory(const std::string& dir, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (error)
            *error = "not a folder: " + dir;
        return false;
    }
    std::vector<fs::path> items;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        items.push_back(it->path());
    if (ec) {
        if (error)
            *error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    std::sort(items.begin(), items.end());
    for (const auto& p : items) {
        const std::string rel = fs::relative(p, dir).generic_string();
        if (fs::is_directory(p, ec)) {
            add_folder(rel, filetime_of(p));
        } else if (fs::is_regular_file(p, ec)) {
            std::ifstream in(p, std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                if (error)
                    *error = "cannot read " + p.string();
                return false;
            }
            add_file(rel, data, filetime_of(p));
        }
    }
    return true;
}

std::string raw_deflate(const std::string& in, int level) {
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, (uLong)in.size()) + 16, '\0');
    s.next_in = (Bytef*)in.data();
    s.avail_in = (uInt)in.size();
    s.next_out = (Bytef*)out.data();
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string PakWriter::build() const {
    std::string index, data;
    // Depth-first: a folder's record is followed at once by the records of its contents.
    auto emit = [&](auto& self, const Node& n) -> void {
        PakEntry e;
        e.write_time = e.creation_time = e.access_time = n.write_time;
        if (n.folder) {
            e.attributes = kFolderAttribute;
            e.size = n.children.size();
        } else {
            e.attributes = 0x20; // archive
            std::string packed = raw_deflate(n.data, level_);
            e.data_offset = data.size();
            e.size = n.data.size();
            e.packed_size = packed.size();
            data += packed;
        }
        BYTE rec[kEntrySize];
        write_entry(e, rec);
        index.append((const char*)rec, kEntrySize);
        index += n.name;
        index += '\0';
        if (n.folder)
            for (const auto& c : n.children)
                self(self, *c);
    };
    for (const auto& c : root_->children)
        emit(emit, *c);

    const std::string packed_index = raw_deflate(index, level_);
    PakHeader h;
    h.version_low = version_low_;
    h.version_high = version_high_;
    PakInfo info;
    info.root_count = (DWORD)root_->children.size();
    info.index_size = (DWORD)index.size();
    info.packed_index_size = (DWORD)packed_index.size();
    BYTE head[kHeaderSize + kInfoSize];
    write_header(h, head);
    write_info(info, head + kHeaderSize);
    std::string out((const char*)head, sizeof head);
    out += packed_index;
    out += data;
    return out;
}

bool PakWriter::save(const std::string& out_path, std::string* error) const {
    const std::string bytes = build();
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + out_path;
        return false;
    }
    return true;
}

} // namespace paktool
