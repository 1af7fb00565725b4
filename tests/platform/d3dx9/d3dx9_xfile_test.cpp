// The X-file reader: templates, data objects, references and their data in every encoding; refusal of broken
// and lying files.
#include "platform/d3dx9/d3dx9xof.h"
#include "platform/win32/comref.h"
#include "tests/support/platform/XFileFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

namespace d3dx9_xfile_test {

namespace {

const char* kSample = R"(xof 0303txt 0032
// Templates of the test, after the standard ones.
template Sample {
 <11111111-2222-3333-4444-555555555555>
 DWORD count;
 array FLOAT values[count];
 STRING label;
 WORD small;
 array Vector points[2];
 [...]
}
template Leaf {
 <11111111-2222-3333-4444-666666666666>
 SDWORD value;
}
Header { 1; 0; 1; }
Leaf shared { -5; }
Sample first {
 3; 1.5, -2.25, 4; "hello"; 7;
 1.0;2.0;3.0;, 4.0;5.0;6.0;;
 Leaf { 12; }
 { shared }
 Unknown { 1; 2; { 3; } }
}
Vector lone { 0.5; 0.25; 0.125; }
)";

template <class T> using Ref = ComRef<T>;

struct Reader {
    Ref<ID3DXFile> file;
    Reader() {
        EXPECT_EQ(D3DXFileCreate(file.out()), S_OK);
        EXPECT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
    }
    HRESULT Open(const std::string& bytes, Ref<ID3DXFileEnumObject>& out) {
        D3DXF_FILELOADMEMORY memory{bytes.data(), bytes.size()};
        return file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, out.out());
    }
};

std::string Hex(const void* data, size_t size) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += b;
    }
    return out;
}

// Everything the enumeration gives, as text.
std::string Describe(ID3DXFileData* data, int depth) {
    GUID type{};
    EXPECT_EQ(data->GetType(&type), S_OK);
    SIZE_T size = 0;
    EXPECT_EQ(data->GetName(nullptr, &size), S_OK);
    std::string name(size, '\0');
    EXPECT_EQ(data->GetName(name.data(), &size), S_OK);
    name.resize(size - 1);
    const void* bytes = nullptr;
    SIZE_T length = 0;
    EXPECT_EQ(data->Lock(&length, &bytes), S_OK);
    char id[12];
    std::snprintf(id, sizeof id, "%08x", unsigned(type.Data1));
    std::string out = std::string(size_t(depth) * 2, ' ') + id + " " + name +
                      (data->IsReference() ? " (ref) " : " ") + Hex(bytes, length) + "\n";
    data->Unlock();
    SIZE_T children = 0;
    EXPECT_EQ(data->GetChildren(&children), S_OK);
    for (SIZE_T i = 0; i < children; ++i) {
        Ref<ID3DXFileData> child;
        EXPECT_EQ(data->GetChild(i, child.out()), S_OK);
        out += Describe(child.p, depth + 1);
    }
    Ref<ID3DXFileData> past;
    EXPECT_EQ(data->GetChild(children, past.out()), D3DXFERR_NOMOREOBJECTS);
    return out;
}

std::string Describe(ID3DXFileEnumObject* file) {
    SIZE_T count = 0;
    EXPECT_EQ(file->GetChildren(&count), S_OK);
    std::string out;
    for (SIZE_T i = 0; i < count; ++i) {
        Ref<ID3DXFileData> data;
        EXPECT_EQ(file->GetChild(i, data.out()), S_OK);
        out += Describe(data.p, 0);
    }
    Ref<ID3DXFileData> past;
    EXPECT_EQ(file->GetChild(count, past.out()), D3DXFERR_NOMOREOBJECTS);
    return out;
}

std::string F32(float f) {
    return Hex(&f, 4);
}

} // namespace

TEST(XFile, ReadsTemplatesObjectsReferencesAndTheirDataLaidOutByTemplate) {
    Reader reader;
    Ref<ID3DXFileEnumObject> file;
    ASSERT_EQ(reader.Open(kSample, file), S_OK);
    std::string expected =
        "3d82ab43  0100000001000000\n" // Header: WORD 1, WORD 0, DWORD 1
        "11111111 shared fbffffff\n"   // Leaf: SDWORD -5
        "11111111 first 03000000" +
        F32(1.5f) + F32(-2.25f) + F32(4.0f) + "68656c6c6f00" + "0700" + F32(1) + F32(2) + F32(3) + F32(4) +
        F32(5) + F32(6) + "\n" +
        "  11111111  0c000000\n"             // the nested Leaf
        "  11111111 shared (ref) fbffffff\n" // the reference; the unknown object is skipped
        "3d82ab5e lone " +
        F32(0.5f) + F32(0.25f) + F32(0.125f) + "\n";
    EXPECT_EQ(Describe(file.p), expected);

    Ref<ID3DXFileData> byName;
    ASSERT_EQ(file->GetDataObjectByName("shared", byName.out()), S_OK);
    EXPECT_FALSE(byName->IsReference());
    Ref<ID3DXFileData> missing;
    EXPECT_EQ(file->GetDataObjectByName("nobody", missing.out()), D3DXFERR_NOTFOUND);
    char small[3];
    SIZE_T size = sizeof small;
    EXPECT_EQ(byName->GetName(small, &size), D3DXFERR_BADVALUE);
}

TEST(XFile, BinaryAndCompressedTwinsEnumerateLikeTheText) {
    Reader reader;
    Ref<ID3DXFileEnumObject> text;
    ASSERT_EQ(reader.Open(kSample, text), S_OK);
    std::string expected = Describe(text.p);
    std::string binary = xfiletest::TextToBinary(kSample);
    std::string doubles = std::string(kSample);
    doubles.replace(12, 4, "0064");
    for (const std::string& twin :
         {binary, xfiletest::Compress(kSample, 64), xfiletest::Compress(binary, 50),
          xfiletest::Compress(kSample), doubles, xfiletest::TextToBinary(doubles)}) {
        Ref<ID3DXFileEnumObject> file;
        ASSERT_EQ(reader.Open(twin, file), S_OK) << twin.substr(0, 16);
        EXPECT_EQ(Describe(file.p), expected) << twin.substr(0, 16);
    }
}

TEST(XFile, TemplatesRegisteredFromAFileServeLaterFiles) {
    Reader reader;
    std::string templates = R"(xof 0303txt 0032
template Pair { <AAAAAAAA-0000-0000-0000-000000000001> DWORD a; DWORD b; }
)";
    ASSERT_EQ(reader.file->RegisterTemplates(templates.data(), templates.size()), S_OK);
    Ref<ID3DXFileEnumObject> file;
    ASSERT_EQ(reader.Open("xof 0303txt 0032\nPair p { 1; 2; }\n", file), S_OK);
    EXPECT_EQ(Describe(file.p), "aaaaaaaa p 0100000002000000\n");
    // Without it the object is not known and is skipped.
    Reader fresh;
    Ref<ID3DXFileEnumObject> other;
    ASSERT_EQ(fresh.Open("xof 0303txt 0032\nPair p { 1; 2; }\n", other), S_OK);
    EXPECT_EQ(Describe(other.p), "");
}

TEST(XFile, ATemplateRedefinedLaterLeavesTheObjectsReadBeforeWithTheirOwnType) {
    Reader reader;
    Ref<ID3DXFileEnumObject> file;
    ASSERT_EQ(reader.Open(R"(xof 0303txt 0032
template Pair { <AAAAAAAA-0000-0000-0000-000000000001> DWORD a; DWORD b; }
Pair p { 1; 2; }
template Pair { <BBBBBBBB-0000-0000-0000-000000000002> DWORD a; }
Pair q { 3; }
)",
                          file),
              S_OK);
    EXPECT_EQ(Describe(file.p), "aaaaaaaa p 0100000002000000\nbbbbbbbb q 03000000\n");
}

TEST(XFile, RefusesBrokenAndLyingFiles) {
    struct Case {
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"xof 0303txt 003", D3DXFERR_BADFILETYPE},
        {"abc 0303txt 0032 ", D3DXFERR_BADFILETYPE},
        {"xof 0103txt 0032 ", D3DXFERR_BADFILEVERSION},
        {"xof 0303xxx 0032 ", D3DXFERR_BADFILETYPE},
        {"xof 0303txt 0016 ", D3DXFERR_BADFILEFLOATSIZE},
        // More values than the file holds.
        {"xof 0303txt 0032\ntemplate T { <AAAAAAAA-0000-0000-0000-000000000002> DWORD n; array DWORD v[n]; "
         "}\n"
         "T t { 4000000000; 1; }",
         D3DXFERR_BADARRAYSIZE},
        // A reference to nothing.
        {"xof 0303txt 0032\nFrame f { { nobody } }", D3DXFERR_BADDATAREFERENCE},
        // A string where a number belongs, and an unclosed object.
        {"xof 0303txt 0032\nVector v { \"x\"; 1; 2; }", D3DXFERR_BADVALUE},
        {"xof 0303txt 0032\nFrame f { Frame g { }", D3DXFERR_PARSEERROR},
        // An array size naming no earlier member.
        {"xof 0303txt 0032\ntemplate T { <AAAAAAAA-0000-0000-0000-000000000003> array DWORD v[n]; }",
         D3DXFERR_BADARRAYSIZE},
        // A template without members that asks for billions of itself.
        {"xof 0303txt 0032\ntemplate E { <AAAAAAAA-0000-0000-0000-000000000004> }\n"
         "template T { <AAAAAAAA-0000-0000-0000-000000000005> array E e[100000][100000]; }\nT t { }",
         D3DXFERR_BADARRAYSIZE},
    };
    Reader reader;
    for (const Case& c : cases) {
        Ref<ID3DXFileEnumObject> file;
        EXPECT_EQ(reader.Open(c.bytes, file), c.expected) << c.bytes;
        EXPECT_EQ(file.p, nullptr);
    }
    // Frames nested past the limit.
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 100; ++i)
        deep += "Frame {";
    for (int i = 0; i < 100; ++i)
        deep += "}";
    Ref<ID3DXFileEnumObject> file;
    EXPECT_EQ(reader.Open(deep, file), D3DXFERR_PARSEERROR);
}

TEST(XFile, TruncatedFilesAreRefusedInEveryEncoding) {
    Reader reader;
    std::string text = kSample;
    std::string binary = xfiletest::TextToBinary(text);
    size_t firstAt = text.find("Sample first"), loneAt = text.find("Vector lone");
    struct Whole {
        std::string bytes;
        bool compressed;
    } wholes[] = {{text, false},
                  {binary, false},
                  {xfiletest::Compress(text, 64), true},
                  {xfiletest::Compress(binary, 64), true}};
    for (const Whole& whole : wholes) {
        for (size_t n = 0; n < whole.bytes.size(); ++n) {
            Ref<ID3DXFileEnumObject> file;
            HRESULT hr = reader.Open(whole.bytes.substr(0, n), file);
            // Compressed files are refused at any cut; the text whenever the object "first" is cut.
            if (whole.compressed || (&whole == &wholes[0] && n > firstAt && n < loneAt - 1)) {
                EXPECT_TRUE(FAILED(hr)) << n;
            }
        }
    }
}

// Numbers in the text encoding are read as the C library reads them, whatever their form: signs, a point at
// either end, exponents, too many digits for an integer, and values beyond a double's range either way.
TEST(XFile, TextNumbersOfEveryFormReadAsTheCLibraryReadsThem) {
    const char* texts[] = {"1.5",    "+2.5",     "-0.0",    ".25",     "5.",       "1E3",     "1e-2",
                           "0.1",    "+7",       "-3",      "123456789012345678901234567890", "3.4028235e38",
                           "1e39",   "7e-46",    "1e400",   "-1e400",  "1e-400",   "-1e-400", "4.9e-324",
                           "2.2250738585072011e-308", "0.30000000000000004441"};
    const size_t count = std::size(texts);
    std::string file = "xof 0303txt 0032\ntemplate Numbers {\n <11111111-2222-3333-4444-777777777777>\n"
                       " DWORD count;\n array FLOAT values[count];\n}\nNumbers { " +
                       std::to_string(count) + "; ";
    std::string expected = "11111111  " + Hex(&count, 4);
    for (size_t i = 0; i < count; ++i) {
        file += std::string(texts[i]) + (i + 1 < count ? ", " : "; }\n");
        expected += F32(static_cast<float>(std::strtod(texts[i], nullptr)));
    }
    Reader reader;
    Ref<ID3DXFileEnumObject> enumerated;
    ASSERT_EQ(reader.Open(file, enumerated), S_OK);
    EXPECT_EQ(Describe(enumerated.p), expected + "\n");
}

} // namespace d3dx9_xfile_test
