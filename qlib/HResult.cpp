// Result-code names and conversions, CRC-32 and byte-size texts.
#include "qlib/HResult.h"
#include "qlib/TextEncoding.h"

#include <array>
#include <cerrno>
#include <future>
#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace {

struct NamedCode {
    uint32_t code;
    const char* name;
};

// Where two names share a value, the first one names it.
const NamedCode kNames[] = {
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004005, "E_FAIL"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x00000000, "S_OK"},
    {0x0876086F, "D3DOK_NOAUTOGEN"},
    {0x08760875, "S_NOT_RESIDENT"},
    {0x08760876, "S_RESIDENT_IN_SHARED_MEMORY"},
    {0x08760877, "S_PRESENT_MODE_CHANGED"},
    {0x08760878, "S_PRESENT_OCCLUDED"},
    {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x8876021C, "D3DERR_WASSTILLDRAWING"},
    {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081A, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081B, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081C, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081D, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081E, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760821, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760822, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
    {0x88760866, "D3DERR_NOTFOUND"},
    {0x88760867, "D3DERR_MOREDATA"},
    {0x88760868, "D3DERR_DEVICELOST"},
    {0x88760869, "D3DERR_DEVICENOTRESET"},
    {0x8876086A, "D3DERR_NOTAVAILABLE"},
    {0x8876086B, "D3DERR_INVALIDDEVICE"},
    {0x8876086C, "D3DERR_INVALIDCALL"},
    {0x8876086D, "D3DERR_DRIVERINVALIDCALL"},
    {0x88760870, "D3DERR_DEVICEREMOVED"},
    {0x88760874, "D3DERR_DEVICEHUNG"},
    {0x8876087B, "D3DERR_UNSUPPORTEDOVERLAY"},
    {0x8876087C, "D3DERR_UNSUPPORTEDOVERLAYFORMAT"},
    {0x8876087D, "D3DERR_CANNOTPROTECTCONTENT"},
    {0x8876087E, "D3DERR_UNSUPPORTEDCRYPTO"},
    {0x88760884, "D3DERR_PRESENT_STATISTICS_DISJOINT"},
    {0x88760384, "D3DXFERR_BADOBJECT"},
    {0x88760385, "D3DXFERR_BADVALUE"},
    {0x88760386, "D3DXFERR_BADTYPE"},
    {0x88760387, "D3DXFERR_NOTFOUND"},
    {0x88760388, "D3DXFERR_NOTDONEYET"},
    {0x88760389, "D3DXFERR_FILENOTFOUND"},
    {0x8876038A, "D3DXFERR_RESOURCENOTFOUND"},
    {0x8876038B, "D3DXFERR_BADRESOURCE"},
    {0x8876038C, "D3DXFERR_BADFILETYPE"},
    {0x8876038D, "D3DXFERR_BADFILEVERSION"},
    {0x8876038E, "D3DXFERR_BADFILEFLOATSIZE"},
    {0x8876038F, "D3DXFERR_BADFILE"},
    {0x88760390, "D3DXFERR_PARSEERROR"},
    {0x88760391, "D3DXFERR_BADARRAYSIZE"},
    {0x88760392, "D3DXFERR_BADDATAREFERENCE"},
    {0x88760393, "D3DXFERR_NOMOREOBJECTS"},
    {0x88760394, "D3DXFERR_NOMOREDATA"},
    {0x88760395, "D3DXFERR_BADCACHEFILE"},
    {0x88760B54, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {0x88760B55, "D3DXERR_INVALIDMESH"},
    {0x88760B56, "D3DXERR_CANNOTATTRSORT"},
    {0x88760B57, "D3DXERR_SKINNINGNOTSUPPORTED"},
    {0x88760B58, "D3DXERR_TOOMANYINFLUENCES"},
    {0x88760B59, "D3DXERR_INVALIDDATA"},
    {0x88760B5A, "D3DXERR_LOADEDMESHASNODATA"},
    {0x88760B5B, "D3DXERR_DUPLICATENAMEDFRAGMENT"},
    {0x88760B5C, "D3DXERR_CANNOTREMOVELASTITEM"},
    // Further codes the program tests or logs.
    {0x00000001, "S_FALSE"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x8007007A, "STRSAFE_E_INSUFFICIENT_BUFFER"},
    {0x8007054F, "ERROR_INTERNAL_ERROR"},
    {0x8878000A, "DSERR_ALLOCATED"},
    {0x8878001E, "DSERR_CONTROLUNAVAIL"},
    {0x88780032, "DSERR_INVALIDCALL"},
    {0x88780046, "DSERR_PRIOLEVELNEEDED"},
    {0x88780064, "DSERR_BADFORMAT"},
    {0x88780078, "DSERR_NODRIVER"},
    {0x88780082, "DSERR_ALREADYINITIALIZED"},
    {0x80040110, "DSERR_NOAGGREGATION"},
    {0x88780096, "DSERR_BUFFERLOST"},
    {0x887800A0, "DSERR_OTHERAPPHASPRIO"},
    {0x887800AA, "DSERR_UNINITIALIZED"},
    {0x887800B4, "DSERR_BUFFERTOOSMALL"},
    {0x887800BE, "DSERR_DS8_REQUIRED"},
    {0x887800C8, "DSERR_SENDLOOP"},
    {0x887800D2, "DSERR_BADSENDBUFFERGUID"},
    {0x887800DC, "DSERR_FXUNAVAILABLE"},
    {0x88781161, "DSERR_OBJECTNOTFOUND"},
    {0x8007001E, "DIERR_INPUTLOST"},
    {0x8007000C, "DIERR_NOTACQUIRED"},
    {0x80040209, "DIERR_UNPLUGGED"},
};

struct ErrnoCode {
    int error;
    uint32_t code;
};

// The C runtime's error numbers by name; this platform's numbers differ from other runtimes', so the
// pairs are keyed by the names. Where two names share a number here, the first pair decides.
const ErrnoCode kErrnoCodes[] = {
    {EPERM, 0x80070005},
    {ENOENT, 0x80070002},
    {ESRCH, 0x80070490},
    {EINTR, 0x80072714},
    {EIO, 0x8007006E},
    {ENXIO, 0x80070002},
    {E2BIG, 0x8007007A},
    {ENOEXEC, 0x8007000B},
    {EBADF, 0x80072719},
    {ECHILD, 0x80070080},
    {EAGAIN, 0x800704D5},
    {ENOMEM, 0x8007000E},
    {EACCES, 0x80070005},
    {EFAULT, 0x8007271E},
    {EBUSY, 0x800700AA},
    {EEXIST, 0x80070050},
    {EXDEV, 0x80070011},
    {ENODEV, 0x80070037},
    {ENOTDIR, 0x80070057},
    {EISDIR, 0x80004005},
    {EINVAL, 0x80070057},
    {ENFILE, 0x80004005},
    {EMFILE, 0x80070004},
    {ENOTTY, 0x80070006},
    {EFBIG, 0x800700DF},
    {ENOSPC, 0x80070027},
    {ESPIPE, 0x80070084},
    {EROFS, 0x80071779},
    {EMLINK, 0x80070476},
    {EPIPE, 0x8007006D},
    {EDOM, 0x80070057},
    {ERANGE, 0x80070216},
    {EDEADLK, 0x8007046B},
    {ENAMETOOLONG, 0x8007006F},
    {ENOLCK, 0x80070021},
    {ENOSYS, 0x80070001},
    {ENOTEMPTY, 0x80070091},
    {EILSEQ, 0x80070246},
    {EADDRINUSE, 0x80072740},
    {EADDRNOTAVAIL, 0x80072741},
    {EAFNOSUPPORT, 0x8007273F},
    {EALREADY, 0x80072735},
    {EBADMSG, 0x800703F4},
    {ECANCELED, 0x800703E3},
    {ECONNABORTED, 0x80072745},
    {ECONNREFUSED, 0x8007274D},
    {ECONNRESET, 0x80072746},
    {EDESTADDRREQ, 0x80072737},
    {EHOSTUNREACH, 0x80072751},
    {EIDRM, 0x80070006},
    {EINPROGRESS, 0x80072734},
    {EISCONN, 0x80072748},
    {ELOOP, 0x80004005},
    {EMSGSIZE, 0x80072738},
    {ENETDOWN, 0x80072742},
    {ENETRESET, 0x80072744},
    {ENETUNREACH, 0x80072743},
    {ENOBUFS, 0x80072747},
    {ENODATA, 0x800700E8},
    {ENOLINK, 0x80004005},
    {ENOMSG, 0x80004005},
    {ENOPROTOOPT, 0x8007273A},
    {ENOSR, 0x80004005},
    {ENOSTR, 0x80070057},
    {ENOTCONN, 0x80072749},
    {ENOTRECOVERABLE, 0x80004005},
    {ENOTSOCK, 0x80072736},
    {ENOTSUP, 0x80004021},
    {EOPNOTSUPP, 0x8007273D},
    {EOVERFLOW, 0x8002000A},
    {EOWNERDEAD, 0x800702DF},
    {EPROTO, 0x8007001E},
    {EPROTONOSUPPORT, 0x8007273B},
    {EPROTOTYPE, 0x80072739},
    {ETIME, 0x80070102},
    {ETIMEDOUT, 0x8007274C},
    {ETXTBSY, 0x800700AA},
    {EWOULDBLOCK, 0x80072733},
};

HRESULT win32_rule(int value) {
    return value <= 0 ? static_cast<HRESULT>(value) : static_cast<HRESULT>((value & 0xFFFF) | 0x80070000u);
}

constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

} // namespace

const char* HResultName(HRESULT hr) {
    for (const NamedCode& n : kNames)
        if (n.code == static_cast<uint32_t>(hr))
            return n.name;
    if (hr >= 0)
        return "Success";
    TRANS_CODE::work_buffer_t<char> buffer = TRANS_CODE::char_work_buffer(1024);
    if (!buffer.buffer || buffer.size < 20)
        return "Error";
    _snprintf(buffer.buffer, buffer.size, "Error (0x%08x)", static_cast<unsigned>(hr));
    return buffer.buffer;
}

HRESULT HResultFromErrno(int error) {
    if (error == 0)
        return S_OK;
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.error == error)
            return static_cast<HRESULT>(e.code);
    return E_FAIL;
}

HRESULT HResultFromException(std::exception_ptr exception) {
    if (!exception)
        return E_FAIL;
    try {
        std::rethrow_exception(exception);
    } catch (const std::system_error& e) {
        const std::error_code& code = e.code();
        // On this platform the system category carries the runtime's error numbers, not Win32 codes.
        if (code.category() == std::system_category())
            return code.value() <= 0 ? static_cast<HRESULT>(code.value()) : HResultFromErrno(code.value());
        std::error_condition condition = code.default_error_condition();
        if (condition.category() == std::system_category())
            return win32_rule(condition.value());
        if (condition.category() == std::generic_category())
            return HResultFromErrno(condition.value());
        if (condition.category() == std::iostream_category())
            return HResultFromErrno(EIO);
        if (condition.category() == std::future_category())
            return static_cast<HRESULT>(0x8007139Fu);
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::bad_cast&) {
        return static_cast<HRESULT>(0x8007065Du);
    } catch (const std::domain_error&) {
        return HResultFromErrno(EDOM);
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (const std::length_error&) {
        return static_cast<HRESULT>(0x8007007Au);
    } catch (const std::out_of_range&) {
        return static_cast<HRESULT>(0x8000000Bu);
    } catch (const std::overflow_error&) {
        return HResultFromErrno(EOVERFLOW);
    } catch (...) {
        return E_FAIL;
    }
}

namespace quillon {

uint32_t crc32(const void* bytes, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace quillon

uint32_t Crc32Block(const void* block128) {
    return quillon::crc32(block128, 128);
}

const char* format_byte_size(bool negative, uint64_t bytes) {
    static const char* const kUnits[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};
    unsigned unit = 0;
    uint64_t remainder = 0;
    while (bytes >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        remainder = bytes % 1024;
        bytes /= 1024;
        ++unit;
    }
    TRANS_CODE::work_buffer_t<char> buffer = TRANS_CODE::char_work_buffer(256);
    const char* sign = negative ? "-" : "";
    if (unit <= 1)
        _snprintf(buffer.buffer, buffer.size, "%s%llu%s", sign, static_cast<unsigned long long>(bytes),
                  kUnits[unit]);
    else
        _snprintf(buffer.buffer, buffer.size, "%s%llu.%02llu%s", sign, static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(remainder * 25 / 256), kUnits[unit]);
    return buffer.buffer;
}

const char* format_byte_size_u(uint64_t bytes) {
    return format_byte_size(false, bytes);
}

const char* format_byte_size_s(int64_t bytes) {
    uint64_t magnitude = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    return format_byte_size(bytes < 0, magnitude);
}

const char* format_byte_size_u32(const uint32_t& bytes) {
    return format_byte_size(false, bytes);
}
