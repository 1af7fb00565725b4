#include "tools/pak/PakReader.h"

#include "qlib/PackArchive.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace paktool {

namespace fs = std::filesystem;
using quillon::pak::IndexRecord;

namespace {

bool open_archive(const std::string& archive, PackArchiveFile& file, std::string* error) {
    std::string reason;
    if (!file.open(GamePathFromHostPath(archive).c_str(), &reason)) {
        if (error)
            *error = archive + ": " + reason + " (error " + std::to_string(file.error()) + ")";
        return false;
    }
    return true;
}

// Names in version-0 archives are in the ANSI code page; the tool treats them as bytes.
std::string record_name(const PackArchiveFile& f, const IndexRecord& r) {
    return f.name_of(r);
}

bool safe_component(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Calls visit(record, path) for every record, with the path of its folders joined by '\'.
template <class Visit> void walk(const PackArchiveFile& f, Visit visit) {
    std::vector<std::pair<std::string, size_t>> stack; // folder path, records left in it
    for (const IndexRecord& r : f.records()) {
        while (!stack.empty() && stack.back().second == 0)
            stack.pop_back();
        std::string path = stack.empty() ? "" : stack.back().first + "\\";
        if (!stack.empty())
            --stack.back().second;
        path += record_name(f, r);
        visit(r, path);
        if (r.entry.is_folder())
            stack.emplace_back(path, r.child_count);
    }
}

} // namespace

bool list_archive(const std::string& archive, std::ostream& out, std::string* error) {
    PackArchiveFile f;
    if (!open_archive(archive, f, error))
        return false;
    walk(f, [&](const IndexRecord& r, const std::string& path) {
        if (r.entry.is_folder())
            out << path << "\\\t0\t0\n";
        else
            out << path << '\t' << (DWORD)r.entry.size << '\t' << (DWORD)r.entry.packed_size << '\n';
    });
    return true;
}

bool extract_archive(const std::string& archive, const std::string& dir, std::string* error) {
    PackArchiveFile f;
    if (!open_archive(archive, f, error))
        return false;
    PackMemberReader reader;
    bool ok = true;
    std::string problem;
    // Host paths of the folders on the way, built from checked components only.
    std::vector<std::pair<fs::path, size_t>> stack;
    for (const IndexRecord& r : f.records()) {
        while (!stack.empty() && stack.back().second == 0)
            stack.pop_back();
        const fs::path parent = stack.empty() ? fs::path(dir) : stack.back().first;
        if (!stack.empty())
            --stack.back().second;
        const std::string name = record_name(f, r);
        if (!safe_component(name)) {
            problem = "refused entry name \"" + name + "\"";
            ok = false;
            break;
        }
        const fs::path target = parent / name;
        std::error_code ec;
        if (r.entry.is_folder()) {
            fs::create_directories(target, ec);
            stack.emplace_back(target, r.child_count);
            continue;
        }
        // The stated size is allocated only once it is known to be one the packed data can have.
        const char* why = nullptr;
        if (!f.member_readable(r.entry, &why)) {
            problem = target.string() + ": " + why;
            ok = false;
            break;
        }
        fs::create_directories(parent, ec);
        std::vector<BYTE> data((size_t)r.entry.size);
        DWORD got = 0;
        std::string reason;
        if (!f.read_member(r.entry, data.data(), (DWORD)data.size(), &got, reader, &reason)) {
            problem = target.string() + ": " + reason;
            ok = false;
            break;
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write((const char*)data.data(), (std::streamsize)got);
        out.close();
        if (!out) {
            problem = "cannot write " + target.string();
            ok = false;
            break;
        }
        const ULONGLONG t =
            ((ULONGLONG)r.entry.write_time.dwHighDateTime << 32) | r.entry.write_time.dwLowDateTime;
        if (t >= 116444736000000000ull) {
            const auto since_epoch =
                std::chrono::seconds((long long)((t - 116444736000000000ull) / 10000000ull));
            fs::last_write_time(
                target, std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(since_epoch)),
                ec);
        }
    }
    if (!ok && error)
        *error = archive + ": " + problem;
    return ok;
}

} // namespace paktool
