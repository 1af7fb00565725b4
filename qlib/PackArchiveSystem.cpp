// The program-wide pack-archive system: the archive list, the merged name tree and member reads.
#include "qlib/PackArchive.h"

#include "platform/win32/files.h"
#include "platform/win32/startupmarks.h"
#include "platform/win32/wstring.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>

using namespace quillon::pak;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// One file or folder of the merged tree, with what a look-up needs in one cache line: its children are the
// nodes whose parent_scope is its scope (a node whose children are dropped, when a file replaces it, gets a
// new scope, which leaves the old children unreachable); a key of up to kInlineKey units is held here, a
// longer one in the tree's key array. The entry lives in a parallel array.
constexpr size_t kInlineKey = 14;
struct alignas(64) Node {
    uint32_t hash = 0;
    uint32_t parent_scope = 0;
    uint32_t scope = 0;
    uint32_t first_child = kNone; // children in the order they were first merged
    uint32_t last_child = kNone;
    uint32_t next_sibling = kNone;
    uint32_t key_at = 0; // into the key array, for long keys
    uint16_t key_length = 0;
    WORD archive = 0;
    SHORT rank = 0; // -1 current language, 0 neutral, 1 English
    char16_t inline_key[kInlineKey] = {};
};
static_assert(sizeof(Node) == 64);

// The name tree as one flat node table and one open-addressed hash from (parent scope, key) to a node.
// Keys are the names converted to UTF-16 and upper-cased.
class NameTree {
  public:
    NameTree() { clear(); }

    void clear() {
        nodes_.assign(1, Node{});
        entries_.assign(1, PakEntry{});
        keys_.clear();
        slots_.clear();
        next_scope_ = 1;
    }

    static uint32_t hash_of(uint32_t scope, std::u16string_view key) {
        uint32_t h = 2166136261u ^ (scope * 0x9E3779B1u);
        for (char16_t c : key) {
            h ^= c;
            h *= 16777619u;
        }
        return h ^ (h >> 15);
    }

    const Node& node(uint32_t i) const { return nodes_[i]; }
    Node& node(uint32_t i) { return nodes_[i]; }
    const PakEntry& entry(uint32_t i) const { return entries_[i]; }
    PakEntry& entry(uint32_t i) { return entries_[i]; }
    std::u16string_view key(const Node& n) const {
        return std::u16string_view(n.key_length <= kInlineKey ? n.inline_key : keys_.data() + n.key_at,
                                   n.key_length);
    }

    uint32_t find(uint32_t scope, std::u16string_view key) const {
        return find(scope, key, hash_of(scope, key));
    }
    // `free_slot` (optional) receives the free slot that ended a failed search: where an insert of that key
    // goes while the table does not grow.
    uint32_t find(uint32_t scope, std::u16string_view key, uint32_t hash, size_t* free_slot = nullptr) const {
        if (slots_.empty())
            return kNone;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t slot = slots_[i];
            if (slot == 0) {
                if (free_slot)
                    *free_slot = i;
                return kNone;
            }
            const Node& n = nodes_[slot - 1];
            if (n.hash == hash && n.parent_scope == scope && this->key(n) == key)
                return slot - 1;
        }
    }

    // Appends a child to the parent's children; the key must not be there yet. Keys longer than 65,535
    // units cannot come from an index (names are read into 32,768 units at most).
    // `free_slot`: what a failed find of the key just gave, or kNoSlot.
    static constexpr size_t kNoSlot = ~size_t(0);
    uint32_t insert(uint32_t parent, std::u16string_view key, uint32_t hash, const PakEntry& e, WORD archive,
                    SHORT rank, size_t free_slot = kNoSlot) {
        if ((nodes_.size() + 1) * 2 > slots_.size()) {
            grow();
            free_slot = kNoSlot;
        }
        const uint32_t index = (uint32_t)nodes_.size();
        Node n;
        n.key_length = (uint16_t)std::min<size_t>(key.size(), 0xFFFF);
        if (n.key_length <= kInlineKey) {
            std::copy(key.begin(), key.begin() + n.key_length, n.inline_key);
        } else {
            n.key_at = (uint32_t)keys_.size();
            keys_.insert(keys_.end(), key.begin(), key.begin() + n.key_length);
        }
        n.parent_scope = nodes_[parent].scope;
        n.scope = next_scope_++;
        n.hash = hash;
        n.archive = archive;
        n.rank = rank;
        nodes_.push_back(n);
        entries_.push_back(e);
        Node& p = nodes_[parent];
        if (p.last_child == kNone)
            p.first_child = index;
        else
            nodes_[p.last_child].next_sibling = index;
        p.last_child = index;
        if (free_slot != kNoSlot && free_slot < slots_.size() && slots_[free_slot] == 0)
            slots_[free_slot] = index + 1;
        else
            place(index);
        return index;
    }

    // Room for this many more nodes without growing on the way.
    void reserve(size_t more) {
        nodes_.reserve(nodes_.size() + more);
        entries_.reserve(entries_.size() + more);
        size_t slots = slots_.size();
        while ((nodes_.size() + more) * 2 > slots)
            slots = std::max<size_t>(1024, slots * 2);
        if (slots != slots_.size()) {
            slots_.assign(slots, 0);
            for (uint32_t i = 1; i < nodes_.size(); ++i)
                place(i);
        }
    }

    void drop_children(uint32_t i) {
        nodes_[i].scope = next_scope_++;
        nodes_[i].first_child = nodes_[i].last_child = kNone;
    }

  private:
    void place(uint32_t index) {
        const size_t mask = slots_.size() - 1;
        size_t i = nodes_[index].hash & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = index + 1;
    }
    void grow() {
        slots_.assign(std::max<size_t>(1024, slots_.size() * 2), 0);
        for (uint32_t i = 1; i < nodes_.size(); ++i)
            place(i);
    }

    std::vector<Node> nodes_; // [0] is the root (scope 0)
    std::vector<PakEntry> entries_;
    std::vector<char16_t> keys_;
    std::vector<uint32_t> slots_; // node index + 1; 0 is free
    uint32_t next_scope_ = 1;
};

struct System {
    std::shared_mutex tree_mutex; // loaders merge under it exclusively, look-ups share it
    NameTree tree;
    // The archive list: appended under it exclusively; member reads hold it shared, so closing waits for
    // them.
    std::shared_mutex list_mutex;
    std::vector<std::unique_ptr<PackArchiveFile>> archives;
    std::mutex threads_mutex;
    std::vector<std::thread> loaders;
    std::mutex ready_mutex;
    std::condition_variable ready_cv;
    size_t pending = 0;
    // Told on the loader thread when the last pending loader finishes; changed and called under its lock.
    std::mutex listener_mutex;
    void (*ready_listener)(void*) = nullptr;
    void* ready_listener_user = nullptr;
    std::atomic<DWORD> last_error{0};
    // Changes with every change of the tree (under its lock), so look-ups can trust what they remembered.
    uint64_t tree_version = 1;
    // Changes whenever the archives are closed, so threads drop their readers of closed archives.
    std::atomic<uint64_t> generation{1};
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
        std::unique_lock<std::shared_mutex> tree_lock(tree_mutex);
        std::unique_lock<std::shared_mutex> list(list_mutex);
        tree.clear();
        ++tree_version;
        for (auto& a : archives)
            if (a)
                a->close();
        archives.clear();
        program_key.clear();
        ++generation;
        std::lock_guard<std::mutex> ready(ready_mutex);
        pending = 0;
    }
};

System& sys() {
    static System s;
    return s;
}

// Each thread's member readers, one per archive it has read from.
struct ThreadReaders {
    uint64_t generation = 0;
    std::vector<std::unique_ptr<PackMemberReader>> by_archive;

    PackMemberReader& get(WORD archive, uint64_t current) {
        if (generation != current) {
            by_archive.clear();
            generation = current;
        }
        if (archive >= by_archive.size())
            by_archive.resize((size_t)archive + 1);
        if (!by_archive[archive])
            by_archive[archive] = std::make_unique<PackMemberReader>();
        return *by_archive[archive];
    }
};

thread_local ThreadReaders t_readers;

void fold_in_place(std::u16string& s) {
    for (auto& c : s)
        c = c == u'/' ? u'\\' : Utf16ToUpperAscii(c);
}

int compare_time(const FILETIME& a, const FILETIME& b) {
    const ULONGLONG x = ((ULONGLONG)a.dwHighDateTime << 32) | a.dwLowDateTime;
    const ULONGLONG y = ((ULONGLONG)b.dwHighDateTime << 32) | b.dwLowDateTime;
    return x < y ? -1 : x > y ? 1 : 0;
}

struct MergeContext {
    NameTree& tree;
    const PackArchiveFile* file;
    WORD archive;
    UINT code_page;              // of the names
    std::u16string language_key; // upper-cased current language tag
    size_t cursor = 0;           // next record
    std::u16string key;          // the current record's key

    // The record's name as a key: converted and upper-cased in one pass for plain ASCII names.
    void make_key(const IndexRecord& r) {
        const char* name = (const char*)file->index().data() + r.name_offset;
        const size_t n = r.name_length;
        key.resize(n);
        size_t i = 0;
        for (; i < n; ++i) {
            const unsigned char c = (unsigned char)name[i];
            if (c >= 0x80)
                break;
            key[i] = (char16_t)(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
        }
        if (i == n)
            return;
        key.clear();
        const int units = MultiByteToWideChar(code_page, 0, name, (int)n, nullptr, 0);
        if (units <= 0)
            return;
        key.resize((size_t)units);
        MultiByteToWideChar(code_page, 0, name, (int)n, key.data(), units);
        for (auto& c : key)
            c = Utf16ToUpperAscii(c);
    }
};

// The index was walked and checked on open, so counts and cursors stay inside the records.
void merge_level(MergeContext& m, size_t count, uint32_t target, SHORT rank, int depth) {
    const auto& recs = m.file->records();
    NameTree& tree = m.tree;
    for (size_t i = 0; i < count && m.cursor < recs.size(); ++i) {
        const IndexRecord& r = recs[m.cursor++];
        if (!r.readable)
            continue;
        m.make_key(r);
        const std::u16string_view key = m.key;
        if (r.entry.is_folder()) {
            if (depth == 0 && key.find(u'-') != std::u16string_view::npos) {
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
            const uint32_t scope = tree.node(target).scope;
            const uint32_t hash = NameTree::hash_of(scope, key);
            size_t free_slot = NameTree::kNoSlot;
            uint32_t folder = tree.find(scope, key, hash, &free_slot);
            if (folder == kNone)
                folder = tree.insert(target, key, hash, r.entry, m.archive, rank, free_slot);
            merge_level(m, r.child_count, folder, rank, depth + 1);
        } else {
            const uint32_t scope = tree.node(target).scope;
            const uint32_t hash = NameTree::hash_of(scope, key);
            size_t free_slot = NameTree::kNoSlot;
            const uint32_t found = tree.find(scope, key, hash, &free_slot);
            if (found == kNone) {
                tree.insert(target, key, hash, r.entry, m.archive, rank, free_slot);
                continue;
            }
            Node& old = tree.node(found);
            const bool replace =
                rank < old.rank ||
                (rank == old.rank && compare_time(tree.entry(found).write_time, r.entry.write_time) < 0);
            if (replace) {
                tree.entry(found) = r.entry;
                old.archive = m.archive;
                old.rank = rank;
                tree.drop_children(found);
            }
        }
    }
}

void loader(WORD archive_index, PackArchiveFile* file, UINT code_page, std::u16string language) {
    System& s = sys();
    {
        std::unique_lock<std::shared_mutex> lock(s.tree_mutex);
        fold_in_place(language);
        s.tree.reserve(file->records().size());
        MergeContext m{s.tree, file, archive_index, code_page, std::move(language), 0, {}};
        merge_level(m, file->info().root_count, 0, 0, 0);
        ++s.tree_version;
    }
    file->release_index();
    bool all_done;
    {
        std::lock_guard<std::mutex> lock(s.ready_mutex);
        all_done = --s.pending == 0;
    }
    s.ready_cv.notify_all();
    if (all_done) {
        platform::StartupMark("archives-indexed");
        std::lock_guard<std::mutex> lock(s.listener_mutex);
        if (s.ready_listener)
            s.ready_listener(s.ready_listener_user);
    }
}

// The folder of a thread's last look-up, since files are mostly asked for folder by folder.
struct LastFolder {
    uint64_t tree_version = 0;
    std::u16string path; // folded, with its trailing backslash
    uint32_t node = kNone;
};

// Finds a node; the caller holds the tree lock (shared).
uint32_t find_node(LPCWSTR path) {
    System& s = sys();
    const NameTree& tree = s.tree;
    thread_local std::u16string folded;
    thread_local LastFolder last;
    folded.assign(path ? path : u"");
    fold_in_place(folded);
    std::u16string_view rest = folded;
    if (!s.program_key.empty() && rest.substr(0, s.program_key.size()) == s.program_key)
        rest.remove_prefix(s.program_key.size());
    const size_t first = rest.find_first_not_of(u'\\');
    if (first == std::u16string_view::npos)
        return kNone;
    rest.remove_prefix(first);
    uint32_t cur = 0;
    const size_t folder_end = rest.rfind(u'\\') + 1; // 0 when the name has no folder
    if (folder_end != 0 && last.tree_version == s.tree_version && rest.substr(0, folder_end) == last.path) {
        cur = last.node;
        rest.remove_prefix(folder_end);
    } else if (folder_end != 0) {
        const std::u16string_view folder = rest.substr(0, folder_end);
        for (size_t slash; (slash = rest.find(u'\\')) != std::u16string_view::npos;
             rest.remove_prefix(slash + 1)) {
            cur = tree.find(tree.node(cur).scope, rest.substr(0, slash));
            if (cur == kNone)
                return kNone;
        }
        last.path.assign(folder.data(), folder.size());
        last.node = cur;
        last.tree_version = s.tree_version;
    }
    if (rest.find_first_of(u"*?") == std::u16string_view::npos)
        return tree.find(tree.node(cur).scope, rest);
    const std::u16string pattern(rest);
    for (uint32_t i = tree.node(cur).first_child; i != kNone; i = tree.node(i).next_sibling)
        if (MatchFileWildcard(pattern, std::u16string(tree.key(tree.node(i)))))
            return i;
    return kNone;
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
    // Members that could not be read are left out of the tree, so a sound copy elsewhere can stand in.
    size_t unreadable = 0;
    const IndexRecord* first_unreadable = nullptr;
    for (const IndexRecord& r : file->records())
        if (!r.readable && unreadable++ == 0)
            first_unreadable = &r;
    if (unreadable) {
        const char* why = "";
        file->member_readable(first_unreadable->entry, &why);
        const std::string text = std::to_string(unreadable) + " member(s) left out, first \"" +
                                 file->name_of(*first_unreadable) + "\": " + why;
        quillon::log_print_w(u"%s: %S \"%s\"", u"OpenPackArchive", text.c_str(), path);
    }
    PackArchiveFile* raw = file.get();
    {
        std::unique_lock<std::shared_mutex> lock(s.tree_mutex);
        if (s.program_key.empty()) {
            s.program_key = FilesProgramFolder();
            fold_in_place(s.program_key);
            if (!s.program_key.empty() && s.program_key.back() != u'\\')
                s.program_key += u'\\';
        }
    }
    WORD index;
    {
        std::unique_lock<std::shared_mutex> lock(s.list_mutex);
        if (s.archives.size() >= 0xFFFF) {
            s.last_error = ERROR_TOO_MANY_OPEN_FILES;
            return FALSE;
        }
        index = (WORD)s.archives.size();
        s.archives.push_back(std::move(file));
    }
    {
        std::lock_guard<std::mutex> lock(s.ready_mutex);
        ++s.pending;
    }
    // Names are UTF-8 unless both version fields are 0; then they are in the opening thread's code page.
    const UINT code_page =
        raw->header().utf8_names() ? CP_UTF8 : TRANS_CODE::resolve_code_page(CP_THREAD_ACP);
    if (wait_for_loader) {
        // Waiting for a loader thread is the same as doing its work here, without starting one.
        loader(index, raw, code_page, GetFileLanguageFolder());
    } else {
        std::thread t(loader, index, raw, code_page, GetFileLanguageFolder());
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

void SetPackArchivesReadyListener(void (*listener)(void* user), void* user) {
    System& s = sys();
    std::lock_guard<std::mutex> lock(s.listener_mutex);
    s.ready_listener = listener;
    s.ready_listener_user = user;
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
    const uint32_t i = find_node(path);
    if (i == kNone) {
        s.last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (find) {
        const PakEntry& e = s.tree.entry(i);
        find->name = s.tree.key(s.tree.node(i));
        find->size = e.is_folder() ? 0 : e.size;
        find->write_time = e.write_time;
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
        const uint32_t i = find_node(path);
        if (i == kNone || s.tree.entry(i).is_folder()) {
            s.last_error = ERROR_FILE_NOT_FOUND;
            return FALSE;
        }
        entry = s.tree.entry(i);
        archive = s.tree.node(i).archive;
    }
    // Only members whose sizes were found plausible are in the tree, so the size fits 32 bits.
    if (!dst) {
        if (size_out)
            *size_out = (DWORD)entry.size;
        return TRUE;
    }
    std::shared_lock<std::shared_mutex> lock(s.list_mutex);
    if (archive >= s.archives.size() || !s.archives[archive]) {
        s.last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    const PackArchiveFile& f = *s.archives[archive];
    PackMemberReader& reader = t_readers.get(archive, s.generation.load());
    std::string reason;
    DWORD written = 0;
    if (!f.read_member(entry, (BYTE*)dst, capacity, &written, reader, &reason)) {
        s.last_error = reader.error;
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
