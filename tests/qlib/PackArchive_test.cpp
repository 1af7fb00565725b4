// The pack-archive system on archives written by the pak tool's library in temporary program folders.
#include "qlib/PackArchive.h"

#include "platform/win32/codepage.h"
#include "qlib/TextEncoding.h"

#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace PackArchive_test {

namespace {

namespace fs = std::filesystem;
using testsupport::PakWriter;

FILETIME at_time(long long seconds) {
    return paktool::filetime_from_unix(seconds);
}

class PackArchiveTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    void SetUp() override {
        ClosePackArchives();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetFileLanguageFolder(u"ja-JP");
    }
    void TearDown() override {
        ClosePackArchives();
        unsetenv("VELMORRA_PROGRAM_DIR");
        SetFileLanguageFolder(u"en-US");
    }

    std::u16string game(const std::string& rel) const {
        return GamePathFromHostPath((dir.path() / rel).string());
    }
    std::u16string save(const std::string& name, const PakWriter& w) const {
        const std::string bytes = w.build();
        dir.write(name, bytes);
        return game(name);
    }
    std::u16string save_bytes(const std::string& name, const std::string& bytes) const {
        dir.write(name, bytes);
        return game(name);
    }

    static std::string read(const std::u16string& path) {
        DWORD size = 0;
        if (!ReadFromPackArchive(path.c_str(), nullptr, 0, &size))
            return "<missing>";
        std::string out(size, '\0');
        DWORD got = 0;
        if (!ReadFromPackArchive(path.c_str(), out.data(), size, &got))
            return "<failed>";
        out.resize(got);
        return out;
    }
};

TEST_F(PackArchiveTest, LaterWriteTimeWinsWhicheverArchiveMergesFirst) {
    PakWriter older, newer;
    older.add_file("data\\a.dat", "old", at_time(1000));
    newer.add_file("data\\a.dat", "new", at_time(2000));
    const auto o = save("older.pak", older), n = save("newer.pak", newer);
    for (int order = 0; order < 2; ++order) {
        ClosePackArchives();
        ASSERT_TRUE(OpenPackArchive((order ? n : o).c_str()));
        ASSERT_TRUE(OpenPackArchive((order ? o : n).c_str()));
        EXPECT_EQ(read(u"data\\a.dat"), "new") << "order " << order;
    }
}

TEST_F(PackArchiveTest, EqualTimesKeepTheEntryMergedFirst) {
    PakWriter a, b;
    a.add_file("data\\a.dat", "first", at_time(1000));
    b.add_file("data\\a.dat", "second", at_time(1000));
    ASSERT_TRUE(OpenPackArchive(save("a.pak", a).c_str()));
    ASSERT_TRUE(OpenPackArchive(save("b.pak", b).c_str()));
    EXPECT_EQ(read(u"data\\a.dat"), "first");
}

TEST_F(PackArchiveTest, LanguageFoldersRankBeforeNeutralAndEnglish) {
    PakWriter lang, neutral;
    lang.add_file("ja-JP\\bmp\\x.png", "japanese");
    neutral.add_file("bmp\\x.png", "neutral");
    const auto l = save("lang.pak", lang), n = save("neutral.pak", neutral);

    SetFileLanguageFolder(u"ja-JP");
    ASSERT_TRUE(OpenPackArchive(n.c_str()));
    ASSERT_TRUE(OpenPackArchive(l.c_str()));
    EXPECT_EQ(read(u"bmp\\x.png"), "japanese");
    EXPECT_EQ(read(u"ja-JP\\bmp\\x.png"), "<missing>") << "a language folder gets no node of its own";

    ClosePackArchives();
    SetFileLanguageFolder(u"zh-CN");
    ASSERT_TRUE(OpenPackArchive(l.c_str()));
    ASSERT_TRUE(OpenPackArchive(n.c_str()));
    EXPECT_EQ(read(u"bmp\\x.png"), "neutral");
    EXPECT_EQ(read(u"ja-JP\\bmp\\x.png"), "japanese") << "another language's folder is an ordinary folder";
}

TEST_F(PackArchiveTest, EnglishFolderIsTheLastResort) {
    PakWriter english, neutral;
    english.add_file("en-US\\bmp\\x.png", "english");
    neutral.add_file("bmp\\x.png", "neutral");
    const auto e = save("english.pak", english), n = save("neutral.pak", neutral);
    for (const char16_t* language : {u"ja-JP", u"zh-CN"}) {
        ClosePackArchives();
        SetFileLanguageFolder(language);
        ASSERT_TRUE(OpenPackArchive(e.c_str()));
        EXPECT_EQ(read(u"bmp\\x.png"), "english");
        ASSERT_TRUE(OpenPackArchive(n.c_str()));
        EXPECT_EQ(read(u"bmp\\x.png"), "neutral");
    }
}

TEST_F(PackArchiveTest, FoldersOfSeveralArchivesMerge) {
    PakWriter a, b;
    a.add_file("bmp\\one.png", "1");
    b.add_file("bmp\\two.png", "2");
    ASSERT_TRUE(OpenPackArchive(save("a.pak", a).c_str()));
    ASSERT_TRUE(OpenPackArchive(save("b.pak", b).c_str()));
    EXPECT_EQ(read(u"bmp\\one.png"), "1");
    EXPECT_EQ(read(u"bmp\\two.png"), "2");
}

TEST_F(PackArchiveTest, NamesOfVersionZeroArchivesAreInTheThreadCodePage) {
    PakWriter w;
    w.set_version(0, 0);
    w.add_file("\x83\x65\x83\x58\x83\x67.txt", "shift-jis name"); // "テスト.txt" in code page 932
    PakWriter u;
    u.add_file("\xE3\x83\x86.txt", "utf-8 name"); // "テ.txt"
    ASSERT_TRUE(platform::SetThreadAnsiCodePage(932));
    TRANS_CODE::clear_thread_code_page();
    ASSERT_TRUE(OpenPackArchive(save("sjis.pak", w).c_str()));
    ASSERT_TRUE(OpenPackArchive(save("utf8.pak", u).c_str()));
    platform::SetThreadAnsiCodePage(0);
    TRANS_CODE::clear_thread_code_page();
    EXPECT_EQ(read(u"\u30C6\u30B9\u30C8.txt"), "shift-jis name");
    EXPECT_EQ(read(u"\u30C6.TXT"), "utf-8 name");
}

TEST_F(PackArchiveTest, AbsoluteRelativeAndLeadingBackslashPathsFindTheSameNode) {
    PakWriter a;
    a.add_file("bmp\\x.png", "picture", at_time(5000));
    ASSERT_TRUE(OpenPackArchive(save("a.pak", a).c_str()));
    const std::u16string program = GamePathFromHostPath(dir.path().string()) + u"\\";
    for (const std::u16string& path : {program + u"BMP\\X.PNG", std::u16string(u"bmp\\x.png"),
                                       std::u16string(u"\\\\bmp\\x.png"), std::u16string(u"Bmp/X.png")}) {
        FileFindData found;
        ASSERT_TRUE(FindInPackArchives(&found, path.c_str())) << Utf16ToUtf8(path);
        EXPECT_EQ(found.name, u"X.PNG");
        EXPECT_EQ(found.size, 7u);
        EXPECT_EQ(found.write_time.dwLowDateTime, at_time(5000).dwLowDateTime);
    }
    FileFindData found;
    EXPECT_TRUE(FindInPackArchives(&found, u"bmp")) << "folders are found too";
    EXPECT_FALSE(FindInPackArchives(&found, u"bmp\\y.png"));
    EXPECT_EQ(GetPackArchiveLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FindInPackArchives(&found, u"none\\x.png"));
    EXPECT_FALSE(ReadFromPackArchive(u"bmp", nullptr, 0, nullptr)) << "a folder has no data";
}

TEST_F(PackArchiveTest, WildcardsFindTheFirstMatchInMergeOrder) {
    PakWriter a;
    a.add_file("bmp\\b.jpg", "jpg");
    a.add_file("bmp\\c.png", "c");
    a.add_file("bmp\\a.png", "a");
    a.add_file("readme", "text");
    ASSERT_TRUE(OpenPackArchive(save("a.pak", a).c_str()));
    FileFindData found;
    ASSERT_TRUE(FindInPackArchives(&found, u"bmp\\*.png"));
    EXPECT_EQ(found.name, u"C.PNG");
    ASSERT_TRUE(FindInPackArchives(&found, u"bmp\\?.JPG"));
    EXPECT_EQ(found.name, u"B.JPG");
    ASSERT_TRUE(FindInPackArchives(&found, u"*.*"));
    EXPECT_EQ(found.name, u"BMP");
    ASSERT_TRUE(FindInPackArchives(&found, u"read*."));
    EXPECT_EQ(found.name, u"README") << "a name without a dot matches as if it ended with '.'";
    EXPECT_FALSE(FindInPackArchives(&found, u"bmp\\*.gif"));
}

TEST_F(PackArchiveTest, ReadsWholeMembersSizesAndCapacityLimitedPrefixes) {
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += (char)('0' + i % 10);
    std::string large(300000, '\0');
    uint32_t x = 12345;
    for (auto& c : large) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = (char)x;
    }
    PakWriter a;
    a.add_file("m100", hundred);
    a.add_file("large.bin", large);
    a.add_file("empty", "");
    ASSERT_TRUE(OpenPackArchive(save("a.pak", a).c_str()));
    DWORD size = 0;
    ASSERT_TRUE(ReadFromPackArchive(u"m100", nullptr, 0, &size));
    EXPECT_EQ(size, 100u);
    char buf[100];
    DWORD got = 0;
    ASSERT_TRUE(ReadFromPackArchive(u"m100", buf, 10, &got));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(read(u"large.bin"), large) << "members larger than the read buffer stream through it";
    EXPECT_EQ(read(u"empty"), "");
}

TEST_F(PackArchiveTest, ArchivesWithABadMagicOrVersionAreRefused) {
    PakWriter w;
    w.add_file("a", "x");
    std::string bytes = w.build();
    struct Case {
        size_t offset;
        char value;
    } cases[] = {{3, 'X'}, {10, 1}, {0, 'Q'}};
    for (const auto& c : cases) {
        std::string bad = bytes;
        bad[c.offset] = c.value;
        EXPECT_FALSE(OpenPackArchive(save_bytes("bad.pak", bad).c_str())) << c.offset;
        EXPECT_EQ(GetPackArchiveLastError(), (DWORD)ERROR_BAD_FORMAT);
    }
    EXPECT_FALSE(OpenPackArchive(save_bytes("empty.pak", "").c_str())) << "an empty file is not an archive";
    EXPECT_EQ(GetPackArchiveLastError(), (DWORD)ERROR_BAD_FORMAT);
    EXPECT_FALSE(OpenPackArchive(game("none.pak").c_str()));
    EXPECT_EQ(GetPackArchiveLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(log.contains("OpenPackArchive"));
}

// Cuts an archive at every length: opening refuses every cut before the data area; after it, each member
// either reads back exactly or fails.
TEST_F(PackArchiveTest, TruncatedArchivesAreRefusedAtEveryLength) {
    PakWriter w;
    w.add_file("data\\a.dat", std::string(3000, 'a') + "tail");
    w.add_file("data\\b.dat", "bee");
    w.add_file("readme", "text");
    const std::string bytes = w.build();
    quillon::pak::PakHeader h;
    quillon::pak::PakInfo info;
    quillon::pak::read_header((const BYTE*)bytes.data(), h);
    quillon::pak::read_info((const BYTE*)bytes.data() + 16, info);
    const size_t data_start = (size_t)quillon::pak::data_area_start(h, info);
    PackMemberReader reader;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const auto path = save_bytes("cut.pak", bytes.substr(0, cut));
        PackArchiveFile f;
        const bool opened = f.open(path.c_str(), nullptr);
        if (cut < data_start) {
            EXPECT_FALSE(opened) << cut;
            EXPECT_EQ(f.error(), (DWORD)ERROR_BAD_FORMAT) << cut;
            continue;
        }
        ASSERT_TRUE(opened) << cut;
        int failed = 0;
        for (const auto& r : f.records()) {
            if (r.entry.is_folder())
                continue;
            std::string out((size_t)r.entry.size, '\0');
            DWORD got = 0;
            if (f.read_member(r.entry, (BYTE*)out.data(), (DWORD)out.size(), &got, reader, nullptr)) {
                EXPECT_EQ(got, r.entry.size);
                const std::string name = f.name_of(r);
                EXPECT_EQ(out, name == "a.dat"   ? std::string(3000, 'a') + "tail"
                               : name == "b.dat" ? "bee"
                                                 : "text");
            } else {
                ++failed;
            }
        }
        EXPECT_GT(failed, 0) << "a cut inside the data area damages at least one member: " << cut;
    }
}

// Flips bytes in every part of the archive: nothing crashes, and whatever reads succeed give the stated size.
TEST_F(PackArchiveTest, CorruptedArchivesNeverHandOutMoreOrLessThanStated) {
    PakWriter w;
    for (int i = 0; i < 6; ++i)
        w.add_file("dir" + std::to_string(i % 2) + "\\file" + std::to_string(i),
                   std::string(200 + i * 50, 'a' + i));
    const std::string bytes = w.build();
    PackMemberReader reader;
    int refused = 0, damaged_reads = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string bad = bytes;
            bad[at] = (char)(bad[at] ^ flip);
            const auto path = save_bytes("bad.pak", bad);
            PackArchiveFile f;
            if (!f.open(path.c_str(), nullptr)) {
                ++refused;
                continue;
            }
            for (const auto& r : f.records()) {
                if (r.entry.is_folder() || r.entry.size > (1u << 20))
                    continue;
                std::string out((size_t)r.entry.size, '\0');
                DWORD got = 0;
                if (f.read_member(r.entry, (BYTE*)out.data(), (DWORD)out.size(), &got, reader, nullptr))
                    EXPECT_EQ(got, (DWORD)r.entry.size) << at;
                else
                    ++damaged_reads;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(damaged_reads, 0);
}

// A member whose data inflates to more or less than its stated size is refused the same way whatever room the
// destination has past that size, and a sound member read into a larger destination leaves the bytes after it
// as they were.
TEST_F(PackArchiveTest, AMemberIsCheckedAgainstItsStatedSizeWhateverRoomTheDestinationHas) {
    using testsupport::pak_file_entry;
    std::string text;
    for (int i = 0; text.size() < 900; ++i)
        text += "line " + std::to_string(i * 37 % 101) + " of the camp's notes\n";
    text.resize(900);
    const std::string data = testsupport::raw_deflate(text);
    const struct {
        const char* what;
        ULONGLONG stated;
        const char* reason;
    } cases[] = {
        {"inflates past its size", 600, "member inflates past its stated size"},
        {"inflates one byte past its size", 899, "member inflates past its stated size"},
        {"ends short of its size", 1000, "member does not inflate to its stated size"},
        {"sound", 900, nullptr},
    };
    for (const auto& c : cases) {
        const auto path = save_bytes(
            "sized.pak",
            testsupport::pak_from_records({{pak_file_entry(0, c.stated, data.size()), "m.txt"}}, 1, data));
        PackArchiveFile f;
        ASSERT_TRUE(f.open(path.c_str(), nullptr)) << c.what;
        ASSERT_TRUE(f.member_readable(f.records()[0].entry)) << c.what;
        for (const DWORD room : {0u, 1u, 2u, 257u, 258u, 259u, 4096u}) {
            SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
            std::string out((size_t)c.stated + room, '\xCD');
            PackMemberReader reader;
            std::string why;
            DWORD got = 1;
            const bool ok =
                f.read_member(f.records()[0].entry, (BYTE*)out.data(), (DWORD)out.size(), &got, reader, &why);
            if (!c.reason) {
                ASSERT_TRUE(ok) << why;
                EXPECT_EQ(got, 900u);
                EXPECT_EQ(out.substr(0, 900), text);
                EXPECT_EQ(out.substr(900), std::string(room, '\xCD')) << "nothing written past the member";
                continue;
            }
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, c.reason);
            EXPECT_EQ(reader.error, (DWORD)ERROR_BAD_FORMAT);
            EXPECT_EQ(got, 0u);
        }
    }
}

// Members whose stated sizes their data cannot have are refused before anything is allocated for them: they
// stay out of the name tree (a sound copy in another archive stands in) and the archive's reader refuses
// them.
TEST_F(PackArchiveTest, MembersWithImpossibleSizesAreLeftOutBeforeAnyAllocation) {
    using testsupport::pak_file_entry;
    const std::string data = testsupport::raw_deflate("hello");
    const ULONGLONG packed = data.size();
    const struct {
        const char* what;
        quillon::pak::PakEntry entry;
        const char* reason;
    } cases[] = {
        {"4 GiB from a few bytes", pak_file_entry(0, 0xFFFFFFFFull, packed),
         "member states more than its packed data can inflate to"},
        {"a 64-bit size whose low word is right", pak_file_entry(0, 0x100000005ull, packed),
         "member size beyond 32 bits"},
        {"a 64-bit packed size", pak_file_entry(0, 5, 0x100000000ull + packed), "member size beyond 32 bits"},
        {"packed data past the end", pak_file_entry(1, 5, packed), "member data outside the archive"},
    };
    PakWriter good;
    good.add_file("big.bin", "sound copy");
    const auto sound = save("sound.pak", good);
    for (const auto& c : cases) {
        const std::string bytes = testsupport::pak_from_records({{c.entry, "big.bin"}}, 1, data);
        const auto path = save_bytes("lying.pak", bytes);
        PackArchiveFile f;
        ASSERT_TRUE(f.open(path.c_str(), nullptr)) << c.what;
        ASSERT_EQ(f.records().size(), 1u);
        const char* why = nullptr;
        EXPECT_FALSE(f.member_readable(f.records()[0].entry, &why)) << c.what;
        EXPECT_STREQ(why, c.reason) << c.what;
        PackMemberReader reader;
        BYTE small[16];
        DWORD got = 1;
        EXPECT_FALSE(f.read_member(f.records()[0].entry, small, sizeof small, &got, reader, nullptr))
            << c.what;
        EXPECT_EQ(reader.error, (DWORD)ERROR_BAD_FORMAT);
        EXPECT_EQ(got, 0u);

        ClosePackArchives();
        log.clear();
        ASSERT_TRUE(OpenPackArchive(path.c_str())) << "the rest of the archive is usable";
        EXPECT_TRUE(log.contains("1 member(s) left out, first \"big.bin\": " + std::string(c.reason)))
            << log.text();
        // The size a loader would allocate is never handed out.
        DWORD size = 12345;
        EXPECT_FALSE(ReadFromPackArchive(u"big.bin", nullptr, 0, &size)) << c.what;
        EXPECT_EQ(size, 0u);
        FileFindData found;
        EXPECT_FALSE(FindInPackArchives(&found, u"big.bin"));
        ASSERT_TRUE(OpenPackArchive(sound.c_str()));
        EXPECT_EQ(read(u"big.bin"), "sound copy") << c.what;
    }
    // The lying archive is small: the whole case is a few dozen bytes.
    EXPECT_LT(testsupport::pak_from_records({{cases[0].entry, "big.bin"}}, 1, data).size(), 100u);
}

// A reader reads ahead and keeps what it read: members side by side come from that, and it is never taken for
// the bytes of another archive, even one opened in the same place with the same layout.
TEST_F(PackArchiveTest, AReaderReusedAcrossMembersAndArchivesGivesEachItsOwnBytes) {
    PackMemberReader reader;
    for (char fill : {'a', 'b', 'c'}) {
        PakWriter w;
        for (int i = 0; i < 20; ++i)
            w.add_file("m" + std::to_string(i), std::string(100 + i, (char)(fill + i % 3)));
        w.add_file("large", std::string(200000, fill)); // streams past the read-ahead
        w.add_file("after", std::string(50, fill));
        PackArchiveFile f;
        ASSERT_TRUE(f.open(save("same.pak", w).c_str(), nullptr));
        // Every member, then the small ones again: the next archive starts where this one's bytes are held.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& r : f.records()) {
                if (pass == 1 && f.name_of(r)[0] != 'm')
                    continue;
                std::string out((size_t)r.entry.size, '\0');
                DWORD got = 0;
                ASSERT_TRUE(
                    f.read_member(r.entry, (BYTE*)out.data(), (DWORD)out.size(), &got, reader, nullptr));
                const std::string name = f.name_of(r);
                const std::string expected = name == "large" ? std::string(200000, fill)
                                             : name == "after"
                                                 ? std::string(50, fill)
                                                 : std::string(100 + std::stoi(name.substr(1)),
                                                               (char)(fill + std::stoi(name.substr(1)) % 3));
                EXPECT_EQ(out, expected) << fill << " " << name;
            }
    }
}

TEST_F(PackArchiveTest, IndexThatInflatesToAnotherSizeIsRefused) {
    PakWriter w;
    w.add_file("a", "x");
    std::string bytes = w.build();
    for (int delta : {-1, 1}) {
        std::string bad = bytes;
        bad[16 + 12] = (char)(bad[16 + 12] + delta); // inflated index size
        PackArchiveFile f;
        EXPECT_FALSE(f.open(save_bytes("bad.pak", bad).c_str(), nullptr)) << delta;
    }
}

TEST_F(PackArchiveTest, OpenAllStopsAtTheFirstArchiveThatFails) {
    PakWriter a, c;
    a.add_file("a.txt", "a");
    c.add_file("c.txt", "c");
    save("a.pak", a);
    save_bytes("b.pak", "PAK");
    save("c.pak", c);
    EXPECT_FALSE(OpenPackArchives((game("") + u"\\*.pak").c_str()));
    EXPECT_TRUE(WaitForPackArchives(INFINITE));
    EXPECT_TRUE(PackArchivesReady());
    EXPECT_EQ(read(u"a.txt"), "a");
    EXPECT_EQ(read(u"c.txt"), "<missing>");

    ClosePackArchives();
    fs::remove(dir.path() / "b.pak");
    EXPECT_TRUE(OpenPackArchives((game("") + u"\\*.pak").c_str()));
    EXPECT_TRUE(WaitForPackArchives(INFINITE));
    EXPECT_EQ(read(u"c.txt"), "c");

    ClosePackArchives();
    EXPECT_FALSE(OpenPackArchives((game("") + u"\\*.none").c_str()));
    EXPECT_TRUE(PackArchivesReady()) << "no archives: ready at once";
}

// A window waiting for the indexes hears from the loader thread when the last one is merged, instead of
// asking again and again; after the listener is taken away it hears nothing.
TEST_F(PackArchiveTest, TheReadyListenerHearsWhenTheLastLoaderFinishes) {
    PakWriter w;
    for (int i = 0; i < 50; ++i)
        w.add_file("f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    save("one.pak", w);
    struct Heard {
        std::mutex mutex;
        std::condition_variable cv;
        int calls = 0;
        bool ready_when_called = false;
    } heard;
    SetPackArchivesReadyListener(
        [](void* user) {
            auto* h = static_cast<Heard*>(user);
            std::lock_guard<std::mutex> lock(h->mutex);
            ++h->calls;
            h->ready_when_called = PackArchivesReady();
            h->cv.notify_all();
        },
        &heard);
    struct Unset {
        ~Unset() { SetPackArchivesReadyListener(nullptr, nullptr); }
    } unset;
    ASSERT_TRUE(OpenPackArchives((game("") + u"\\*.pak").c_str()));
    {
        std::unique_lock<std::mutex> lock(heard.mutex);
        heard.cv.wait(lock, [&] { return heard.calls > 0; });
        EXPECT_EQ(heard.calls, 1);
        EXPECT_TRUE(heard.ready_when_called);
    }
    EXPECT_EQ(read(u"f7.txt"), "file 7");

    SetPackArchivesReadyListener(nullptr, nullptr);
    ClosePackArchives();
    ASSERT_TRUE(OpenPackArchives((game("") + u"\\*.pak").c_str()));
    EXPECT_TRUE(WaitForPackArchives(INFINITE));
    ClosePackArchives(); // joins the loader, which has made any call it would make
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.calls, 1);
}

TEST_F(PackArchiveTest, SeveralArchivesLoadAtOnceWhileReadersWait) {
    constexpr int kArchives = 8, kFiles = 200;
    for (int a = 0; a < kArchives; ++a) {
        PakWriter w;
        for (int i = 0; i < kFiles; ++i)
            w.add_file("arc" + std::to_string(a) + "\\f" + std::to_string(i) + ".txt",
                       "archive " + std::to_string(a) + " file " + std::to_string(i), at_time(1000 + a));
        w.add_file("shared\\same.txt", "from " + std::to_string(a), at_time(1000 + a));
        save("p" + std::to_string(a) + ".pak", w);
    }
    ASSERT_TRUE(OpenPackArchives((game("") + u"\\*.pak").c_str()));
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            (void)PackArchivesReady();
            if (!WaitForPackArchives(INFINITE))
                ++bad;
            for (int i = t; i < kFiles; i += 4)
                for (int a = 0; a < kArchives; ++a) {
                    const std::string name = "arc" + std::to_string(a) + "\\f" + std::to_string(i) + ".txt";
                    if (read(Utf8ToUtf16(name)) !=
                        "archive " + std::to_string(a) + " file " + std::to_string(i))
                        ++bad;
                }
        });
    }
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(read(u"shared\\same.txt"), "from 7") << "the latest write time wins";
}

} // namespace

} // namespace PackArchive_test
