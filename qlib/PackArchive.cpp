#include "qlib/PackArchive.h"

#include "platform/win32/files.h"
#include "qlib/TextEncoding.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

using namespace quillon::pak;

namespace {

// An inflated index may not claim more than deflate can produce from its packed size (about 1:1032).
constexpr ULONGLONG kMaxInflateRatio = 1032;
constexpr ULONGLONG kMaxIndexSize = 1ull << 30;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// One archive

bool PackArchiveFile::refuse(DWORD code, const char* why, std::string* reason) {
    error_ = code;
    if (reason)
        *reason = why;
    file_.close(false);
    index_.clear();
    records_.clear();
    return false;
}

bool PackArchiveFile::open(LPCWSTR path, std::string* reason) {
    error_ = 0;
    if (!file_.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS))
        return refuse(file_.error, "cannot open the archive", reason);
    if (!file_.size(&file_size_))
        return refuse(file_.error, "cannot read the archive's size", reason);

    BYTE head[kHeaderSize];
    if (!file_.read_exact(head, kHeaderSize))
        return refuse(ERROR_BAD_FORMAT, "header cut short", reason);
    read_header(head, header_);
    if (!header_.magic_ok() || header_.version_high != 0)
        return refuse(ERROR_BAD_FORMAT, "not an archive (magic or version)", reason);
    if ((ULONGLONG)header_.header_size + kInfoSize > file_size_)
        return refuse(ERROR_BAD_FORMAT, "info block outside the file", reason);
    BYTE info[kInfoSize];
    if (!file_.seek(header_.header_size) || !file_.read_exact(info, kInfoSize))
        return refuse(ERROR_BAD_FORMAT, "info block cut short", reason);
    read_info(info, info_);

    const ULONGLONG packed_at = packed_index_start(header_, info_);
    if (packed_at > file_size_ || info_.packed_index_size > file_size_ - packed_at)
        return refuse(ERROR_BAD_FORMAT, "packed index outside the file", reason);
    if (info_.index_size > kMaxIndexSize ||
        (ULONGLONG)info_.index_size > (ULONGLONG)info_.packed_index_size * kMaxInflateRatio + 64)
        return refuse(ERROR_BAD_FORMAT, "index size out of proportion", reason);
    std::vector<BYTE> packed(info_.packed_index_size);
    if (!file_.seek(packed_at) || !file_.read_exact(packed.data(), (DWORD)packed.size()))
        return refuse(ERROR_BAD_FORMAT, "packed index cut short", reason);

    // One inflate call; one spare byte shows an index that inflates to more than it says.
    index_.assign((size_t)info_.index_size + 1, 0);
    _CZip z(0);
    if (z.begin_inflate() != Z_OK)
        return refuse(ERROR_NOT_ENOUGH_MEMORY, "inflater not available", reason);
    z.set_input(packed.data(), packed.size());
    z.set_output(index_.data(), index_.size());
    const int r = z.flush(Z_FINISH);
    if (r != Z_STREAM_END || z.produced() != info_.index_size)
        return refuse(ERROR_BAD_FORMAT, "index does not inflate to its stated size", reason);
    index_.resize(info_.index_size);

    std::string why;
    if (!walk_index(index_.data(), index_.size(), info_.root_count, records_, &why)) {
        static thread_local std::string text;
        text = "damaged index: " + why;
        return refuse(ERROR_BAD_FORMAT, text.c_str(), reason);
    }
    return true;
}

std::string PackArchiveFile::name_of(const IndexRecord& r) const {
    return std::string((const char*)index_.data() + r.name_offset, r.name_length);
}

void PackArchiveFile::release_index() {
    std::vector<BYTE>().swap(index_);
    std::vector<IndexRecord>().swap(records_);
}

bool PackArchiveFile::read_member(const PakEntry& e, BYTE* dst, DWORD capacity, DWORD* written,
                                  BYTE* read_buffer, std::string* reason) {
    auto fail = [&](DWORD code, const char* why) {
        error_ = code;
        if (reason)
            *reason = why;
        return false;
    };
    if (written)
        *written = 0;
    if (e.is_folder())
        return fail(ERROR_ACCESS_DENIED, "a folder has no data");
    const DWORD size = (DWORD)e.size;
    DWORD remaining_packed = (DWORD)e.packed_size;
    if (!member_in_bounds(header_, info_, e, file_size_))
        return fail(ERROR_BAD_FORMAT, "member data outside the archive");
    if (!file_.seek(data_area_start(header_, info_) + e.data_offset))
        return fail(file_.error, "seek failed");

    const DWORD want = std::min(capacity, size);
    _CZip z(65536);
    if (!z.work() || z.begin_inflate() != Z_OK)
        return fail(ERROR_NOT_ENOUGH_MEMORY, "inflater not available");
    DWORD copied = 0;
    ULONGLONG produced = 0;
    bool ended = false;
    while (!ended) {
        if (capacity < size && copied >= want)
            break; // a capacity-limited read stops early by design
        if (z.input_left() == 0) {
            if (remaining_packed == 0)
                return fail(ERROR_BAD_FORMAT, "member data cut short");
            const DWORD n = std::min<DWORD>(remaining_packed, (DWORD)kReadBufferSize);
            if (!file_.read_exact(read_buffer, n))
                return fail(file_.error, "member read failed");
            remaining_packed -= n;
            z.set_input(read_buffer, n);
        }
        z.use_work_output();
        uint64_t made = 0;
        const int r = z.flush(remaining_packed == 0 ? Z_FINISH : Z_NO_FLUSH, &made);
        if (r < 0 && r != Z_BUF_ERROR)
            return fail(ERROR_BAD_FORMAT, "member data does not inflate");
        if (r == Z_BUF_ERROR && made == 0 && z.input_left() != 0)
            return fail(ERROR_BAD_FORMAT, "member data does not inflate");
        produced += made;
        if (produced > size)
            return fail(ERROR_BAD_FORMAT, "member inflates past its stated size");
        const DWORD take = (DWORD)std::min<uint64_t>(made, want - copied);
        if (take) {
            std::memcpy(dst + copied, z.work(), take);
            copied += take;
        }
        ended = r == Z_STREAM_END;
    }
    if (capacity >= size && (!ended || produced != size))
        return fail(ERROR_BAD_FORMAT, "member does not inflate to its stated size");
    if (written)
        *written = copied;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The program-wide system

namespace {

struct Node {
    PakEntry entry;
    WORD archive = 0;
    SHORT rank = 0; // -1 current language, 0 neutral, 1 English
    std::u16string key;
    std::unordered_map<std::u16string, std::unique_ptr<Node>> children;
    std::vector<Node*> order; // children in the order they were first merged
};

struct ArchiveSlot {
    std::unique_ptr<PackArchiveFile> file;
};

struct System {
    std::shared_mutex tree_mutex; // loaders merge under it exclusively, look-ups share it
    Node root;
    std::mutex list_mutex; // archive list and every member read
    std::vector<ArchiveSlot> archives;
    std::vector<BYTE> read_buffer = std::vector<BYTE>(PackArchiveFile::kReadBufferSize);
    std::mutex threads_mutex;
    std::vector<std::thread> loaders;
    std::mutex ready_mutex;
    std::condition_variable ready_cv;
    size_t pending = 0;
    std::atomic<DWORD> last_error{0};
    // The program folder, upper-cased with its trailing backslash, taken when the first archive opens.
    std::u16string program_key;

    ~System() { close_all(); }

    void close_all() {
        std::vector<std::thread> joining;
        {
            std::lock_guard<std::mutex> lock(threads_mutex);
            joining.swap(loaders);
        }
        for (auto& t : joining)
            if (t.joinable())
                t.join();
        std::unique_lock<std::shared_mutex> tree(tree_mutex);
        std::lock_guard<std::mutex> list(list_mutex);
        root.children.clear();
        root.order.clear();
        for (auto& a : archives)
            if (a.file)
                a.file->close();
        archives.clear();
        program_key.clear();
        std::lock_guard<std::mutex> ready(ready_mutex);
        pending = 0;
    }
};

System& sys() {
    static System s;
    return s;
}

std::u16string upper_key(std::u16string s) {
    for (auto& c : s)
        c = Utf16ToUpperAscii(c);
    return s;
}

std::u16string name_to_wide(const char* p, size_t n, UINT code_page) {
    if (n == 0)
        return {};
    const int units = MultiByteToWideChar(code_page, 0, p, (int)n, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string out((size_t)units, u'\0');
    MultiByteToWideChar(code_page, 0, p, (int)n, out.data(), units);
    return out;
}

int compare_time(const FILETIME& a, const FILETIME& b) {
    const ULONGLONG x = ((ULONGLONG)a.dwHighDateTime << 32) | a.dwLowDateTime;
    const ULONGLONG y = ((ULONGLONG)b.dwHighDateTime << 32) | b.dwLowDateTime;
    return x < y ? -1 : x > y ? 1 : 0;
}

struct MergeContext {
    const PackArchiveFile* file;
    WORD archive;
    UINT code_page;              // of the names
    std::u16string language_key; // upper-cased current language tag
    size_t cursor = 0;           // next record
};

Node* insert(Node& parent, const std::u16string& key, const PakEntry& e, WORD archive, SHORT rank) {
    auto n = std::make_unique<Node>();
    n->entry = e;
    n->archive = archive;
    n->rank = rank;
    n->key = key;
    Node* raw = n.get();
    parent.children.emplace(key, std::move(n));
    parent.order.push_back(raw);
    return raw;
}

// The index was walked and checked on open, so counts and cursors stay inside the records.
void merge_level(MergeContext& m, size_t count, Node& target, SHORT rank, int depth) {
    const auto& recs = m.file->records();
    for (size_t i = 0; i < count && m.cursor < recs.size(); ++i) {
        const IndexRecord& r = recs[m.cursor++];
        const char* name = (const char*)m.file->index().data() + r.name_offset;
        const std::u16string key = upper_key(name_to_wide(name, r.name_length, m.code_page));
        if (r.entry.is_folder()) {
            if (depth == 0 && key.find(u'-') != std::u16string::npos) {
                SHORT lang_rank = 0;
                if (!m.language_key.empty() && key == m.language_key)
                    lang_rank = -1;
                else if (key == u"EN-US")
                    lang_rank = 1;
                if (lang_rank != 0) {
                    merge_level(m, r.child_count, target, lang_rank, 1);
                    continue;
                }
            }
            auto it = target.children.find(key);
            Node* folder = it != target.children.end() ? it->second.get() : nullptr;
            if (!folder)
                folder = insert(target, key, r.entry, m.archive, rank);
            merge_level(m, r.child_count, *folder, rank, depth + 1);
        } else {
            auto it = target.children.find(key);
            if (it == target.children.end()) {
                insert(target, key, r.entry, m.archive, rank);
                continue;
            }
            Node& old = *it->second;
            const bool replace =
                rank < old.rank ||
                (rank == old.rank && compare_time(old.entry.write_time, r.entry.write_time) < 0);
            if (replace) {
                old.entry = r.entry;
                old.archive = m.archive;
                old.rank = rank;
                old.children.clear();
                old.order.clear();
            }
        }
    }
}

void loader(WORD archive_index, PackArchiveFile* file, UINT code_page, std::u16string language) {
    System& s = sys();
    {
        std::unique_lock<std::shared_mutex> lock(s.tree_mutex);
        MergeContext m{file, archive_index, code_page, upper_key(language)};
        merge_level(m, file->info().root_count, s.root, 0, 0);
    }
    file->release_index();
    {
        std::lock_guard<std::mutex> lock(s.ready_mutex);
        --s.pending;
    }
    s.ready_cv.notify_all();
}

bool wildcard_match(const std::u16string& pattern, const std::u16string& name) {
    return MatchFileWildcard(pattern, name);
}

std::u16string normalise(LPCWSTR path) {
    std::u16string s = upper_key(path ? path : u"");
    std::replace(s.begin(), s.end(), u'/', u'\\');
    return s;
}

// Finds a node; the caller holds the tree lock (shared).
const Node* find_node(LPCWSTR path) {
    const std::u16string& program = sys().program_key;
    std::u16string s = normalise(path);
    if (!program.empty() && s.compare(0, program.size(), program) == 0)
        s.erase(0, program.size());
    size_t at = s.find_first_not_of(u'\\');
    if (at == std::u16string::npos)
        return nullptr;
    const Node* cur = &sys().root;
    for (;;) {
        const size_t slash = s.find(u'\\', at);
        if (slash == std::u16string::npos)
            break;
        auto it = cur->children.find(s.substr(at, slash - at));
        if (it == cur->children.end())
            return nullptr;
        cur = it->second.get();
        at = slash + 1;
    }
    const std::u16string last = s.substr(at);
    if (last.find_first_of(u"*?") == std::u16string::npos) {
        auto it = cur->children.find(last);
        return it == cur->children.end() ? nullptr : it->second.get();
    }
    for (const Node* n : cur->order)
        if (wildcard_match(last, n->key))
            return n;
    return nullptr;
}

} // namespace

BOOL OpenPackArchive(LPCWSTR path, bool wait_for_loader) {
    System& s = sys();
    auto file = std::make_unique<PackArchiveFile>();
    std::string reason;
    if (!file->open(path, &reason)) {
        s.last_error = file->error();
        quillon::log_print_w(u"%s: %S \"%s\"", u"OpenPackArchive", reason.c_str(), path ? path : u"(NULL)");
        return FALSE;
    }
    PackArchiveFile* raw = file.get();
    {
        std::unique_lock<std::shared_mutex> lock(s.tree_mutex);
        if (s.program_key.empty()) {
            s.program_key = normalise(FilesProgramFolder().c_str());
            if (!s.program_key.empty() && s.program_key.back() != u'\\')
                s.program_key += u'\\';
        }
    }
    WORD index;
    {
        std::lock_guard<std::mutex> lock(s.list_mutex);
        if (s.archives.size() >= 0xFFFF) {
            s.last_error = ERROR_TOO_MANY_OPEN_FILES;
            return FALSE;
        }
        index = (WORD)s.archives.size();
        s.archives.push_back(ArchiveSlot{std::move(file)});
    }
    {
        std::lock_guard<std::mutex> lock(s.ready_mutex);
        ++s.pending;
    }
    // Names are UTF-8 unless both version fields are 0; then they are in the opening thread's code page.
    const UINT code_page =
        raw->header().utf8_names() ? CP_UTF8 : TRANS_CODE::resolve_code_page(CP_THREAD_ACP);
    std::thread t(loader, index, raw, code_page, GetFileLanguageFolder());
    if (wait_for_loader) {
        t.join();
    } else {
        std::lock_guard<std::mutex> lock(s.threads_mutex);
        s.loaders.push_back(std::move(t));
    }
    s.last_error = 0;
    return TRUE;
}

BOOL OpenPackArchives(LPCWSTR pattern) {
    if (!pattern || !*pattern)
        return FALSE;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) {
        sys().last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    const std::u16string pat = pattern;
    const size_t cut = pat.find_last_of(u"\\/");
    const std::u16string folder = cut == std::u16string::npos ? u"" : pat.substr(0, cut + 1);
    BOOL result = FALSE;
    do {
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::u16string path = folder + d.cFileName;
        result = OpenPackArchive(path.c_str(), false);
        if (!result)
            break;
    } while (FindNextFileW(h, &d));
    FindClose(h);
    return result;
}

bool PackArchivesReady() {
    System& s = sys();
    std::lock_guard<std::mutex> lock(s.ready_mutex);
    return s.pending == 0;
}

bool WaitForPackArchives(DWORD timeout_ms) {
    System& s = sys();
    std::unique_lock<std::mutex> lock(s.ready_mutex);
    if (timeout_ms == INFINITE) {
        s.ready_cv.wait(lock, [&] { return s.pending == 0; });
        return true;
    }
    return s.ready_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return s.pending == 0; });
}

BOOL FindInPackArchives(FileFindData* find, LPCWSTR path) {
    System& s = sys();
    std::shared_lock<std::shared_mutex> lock(s.tree_mutex);
    const Node* n = find_node(path);
    if (!n) {
        s.last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (find) {
        find->name = n->key;
        find->size = n->entry.is_folder() ? 0 : n->entry.size;
        find->write_time = n->entry.write_time;
    }
    return TRUE;
}

BOOL ReadFromPackArchive(LPCWSTR path, void* dst, DWORD capacity, DWORD* size_out) {
    System& s = sys();
    if (size_out)
        *size_out = 0;
    PakEntry entry;
    WORD archive;
    {
        std::shared_lock<std::shared_mutex> lock(s.tree_mutex);
        const Node* n = find_node(path);
        if (!n || n->entry.is_folder()) {
            s.last_error = ERROR_FILE_NOT_FOUND;
            return FALSE;
        }
        entry = n->entry;
        archive = n->archive;
    }
    if (!dst) {
        if (size_out)
            *size_out = (DWORD)entry.size;
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(s.list_mutex);
    if (archive >= s.archives.size() || !s.archives[archive].file) {
        s.last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    PackArchiveFile& f = *s.archives[archive].file;
    std::string reason;
    DWORD written = 0;
    if (!f.read_member(entry, (BYTE*)dst, capacity, &written, s.read_buffer.data(), &reason)) {
        s.last_error = f.error();
        quillon::log_print_w(u"%s: %S \"%s\"", u"ReadFromPackArchive", reason.c_str(), path);
        return FALSE;
    }
    if (size_out)
        *size_out = written;
    s.last_error = 0;
    return TRUE;
}

DWORD GetPackArchiveLastError() {
    return sys().last_error.load();
}

void ClosePackArchives() {
    sys().close_all();
}
