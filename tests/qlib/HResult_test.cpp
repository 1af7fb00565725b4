// Result-code names and conversions, the CRC-32 of 128-byte blocks and byte-size texts.
#include "qlib/HResult.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/dinput/dinput.h"
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <system_error>
#include <typeinfo>

namespace HResult_test {

namespace {

// Each name is checked against the value the platform's headers give it, so the table cannot drift from them.
#define NAMED(code)                                                                                          \
    Case {                                                                                                   \
        static_cast<uint32_t>(code), #code                                                                   \
    }

TEST(HResultNameTest, NamesCodesAsTheHeadersDefineThem) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        NAMED(S_OK),
        NAMED(S_FALSE),
        NAMED(E_FAIL),
        NAMED(E_INVALIDARG),
        NAMED(E_OUTOFMEMORY),
        NAMED(E_NOTIMPL),
        NAMED(E_NOINTERFACE),
        NAMED(E_ACCESSDENIED),
        NAMED(STRSAFE_E_INSUFFICIENT_BUFFER),
        Case{static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR)), "ERROR_INTERNAL_ERROR"},
        NAMED(D3DOK_NOAUTOGEN),
        NAMED(S_PRESENT_OCCLUDED),
        NAMED(D3DERR_OUTOFVIDEOMEMORY),
        NAMED(D3DERR_WASSTILLDRAWING),
        NAMED(D3DERR_WRONGTEXTUREFORMAT),
        NAMED(D3DERR_DRIVERINTERNALERROR),
        NAMED(D3DERR_NOTFOUND),
        NAMED(D3DERR_MOREDATA),
        NAMED(D3DERR_DEVICELOST),
        NAMED(D3DERR_DEVICENOTRESET),
        NAMED(D3DERR_NOTAVAILABLE),
        NAMED(D3DERR_INVALIDCALL),
        NAMED(D3DERR_DEVICEREMOVED),
        NAMED(D3DERR_PRESENT_STATISTICS_DISJOINT),
        // The X-file errors have no header here; they follow the D3DX facility's numbering.
        Case{static_cast<uint32_t>(MAKE_DDHRESULT(900)), "D3DXFERR_BADOBJECT"},
        Case{static_cast<uint32_t>(MAKE_DDHRESULT(915)), "D3DXFERR_NOMOREOBJECTS"},
        Case{static_cast<uint32_t>(MAKE_DDHRESULT(917)), "D3DXFERR_BADCACHEFILE"},
        NAMED(D3DXERR_CANNOTMODIFYINDEXBUFFER),
        NAMED(D3DXERR_INVALIDDATA),
        NAMED(D3DXERR_CANNOTREMOVELASTITEM),
        NAMED(DSERR_INVALIDCALL),
        NAMED(DSERR_BADFORMAT),
        NAMED(DSERR_BUFFERLOST),
        NAMED(DIERR_INPUTLOST),
        NAMED(DIERR_UNPLUGGED),
    };
    for (const Case& c : cases)
        EXPECT_STREQ(HResultName(static_cast<HRESULT>(c.code)), c.name) << std::hex << c.code;
}

#undef NAMED

TEST(HResultNameTest, UnknownCodesGiveSuccessOrTheErrorText) {
    EXPECT_STREQ(HResultName(0x12345), "Success");
    EXPECT_STREQ(HResultName(static_cast<HRESULT>(0x80991234u)), "Error (0x80991234)");
}

TEST(HResultFromErrnoTest, PairsOfTheTable) {
    struct Case {
        int error;
        uint32_t code;
    };
    const Case cases[] = {
        {0, 0},
        {EPERM, 0x80070005},
        {ENOENT, 0x80070002},
        {EIO, 0x8007006E},
        {ENOMEM, 0x8007000E},
        {EACCES, 0x80070005},
        {EEXIST, 0x80070050},
        {EINVAL, 0x80070057},
        {ENOSPC, 0x80070027},
        {EDOM, 0x80070057},
        {ERANGE, 0x80070216},
        {EAGAIN, 0x800704D5},
        {ENOTSUP, 0x80004021},
        {EOVERFLOW, 0x8002000A},
        {ETIMEDOUT, 0x8007274C},
        {ECONNREFUSED, 0x8007274D},
        {-7, 0x80004005},
        {99999, 0x80004005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(HResultFromErrno(c.error)), c.code) << c.error;
}

template <class E> uint32_t code_of(const E& e) {
    try {
        throw e;
    } catch (...) {
        return static_cast<uint32_t>(HResultFromException());
    }
}

TEST(HResultFromExceptionTest, KindsInOrder) {
    EXPECT_EQ(code_of(std::system_error(2, std::system_category())), 0x80070002u);
    EXPECT_EQ(code_of(std::system_error(EACCES, std::generic_category())), 0x80070005u);
    EXPECT_EQ(code_of(std::system_error(std::make_error_code(std::future_errc::broken_promise))),
              0x8007139Fu);
    EXPECT_EQ(code_of(std::future_error(std::future_errc::broken_promise)), 0x80004005u); // a logic error
    EXPECT_EQ(code_of(std::ios_base::failure("x", std::io_errc::stream)), 0x8007006Eu);
    EXPECT_EQ(code_of(std::bad_alloc()), 0x8007000Eu);
    EXPECT_EQ(code_of(std::bad_cast()), 0x8007065Du);
    EXPECT_EQ(code_of(std::domain_error("x")), 0x80070057u);
    EXPECT_EQ(code_of(std::invalid_argument("x")), 0x80070057u);
    EXPECT_EQ(code_of(std::length_error("x")), 0x8007007Au);
    EXPECT_EQ(code_of(std::out_of_range("x")), 0x8000000Bu);
    EXPECT_EQ(code_of(std::overflow_error("x")), 0x8002000Au);
    EXPECT_EQ(code_of(std::runtime_error("x")), 0x80004005u);
    EXPECT_EQ(code_of(42), 0x80004005u);
    EXPECT_EQ(static_cast<uint32_t>(HResultFromException(nullptr)), 0x80004005u);
}

TEST(Crc32Test, KnownBlocks) {
    unsigned char block[128] = {};
    EXPECT_EQ(Crc32Block(block), 0xC2A8FA9Du);
    for (int i = 0; i < 128; ++i)
        block[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(Crc32Block(block), 0x24650D57u);
    EXPECT_EQ(quillon::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(quillon::crc32(nullptr, 0), 0u);
}

TEST(ByteSizeTest, Texts) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0byte"},        {1023, "1023byte"},      {1024, "1KB"},
        {1536, "1KB"},       {1572864, "1.50MB"},     {1073741824, "1.00GB"},
        {1048575, "1023KB"}, {UINT64_MAX, "15.99EB"}, {(1ull << 40) * 3 / 2, "1.50TB"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(format_byte_size_u(c.bytes), c.text) << c.bytes;
    EXPECT_STREQ(format_byte_size_s(-2048), "-2KB");
    EXPECT_STREQ(format_byte_size_s(INT64_MIN), "-8.00EB");
    EXPECT_STREQ(format_byte_size(true, 5), "-5byte");
    uint32_t received = 4096;
    EXPECT_STREQ(format_byte_size_u32(received), "4KB");
}

} // namespace

} // namespace HResult_test
