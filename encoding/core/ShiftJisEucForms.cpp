#include "encoding/core/ShiftJisEucForms.h"

#include "encoding/core/WindowsForms.h"
#include "platform/core/Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tv::conversion {

// --- Shift_JIS as CP932 ----------------------------------------------------

namespace {

// Where CP932 and the JIS tables of EUC-JP and ISO-2022-JP name different
// characters for one code (0x8160 wave dash, 0x8161 double vertical line,
// 0x817C minus sign, 0x8191 cent, 0x8192 pound, 0x81CA not sign, and the IBM
// broken bar 0xFA55, which EUC-JP holds as JIS X 0212's), Shift_JIS reads as
// the JIS character. CP932 writes both forms back to the same code; the
// broken bar, which it knows only in its own form, goes through that.
struct Alias {
    uint32_t cp932;
    uint32_t jis;
};
constexpr Alias kCp932Aliases[] = {
    {0xFF5E, 0x301C},
    {0x2225, 0x2016},
    {0xFF0D, 0x2212},
    {0xFFE0, 0x00A2},
    {0xFFE1, 0x00A3},
    {0xFFE2, 0x00AC},
    {0xFFE4, 0x00A6},
};

// Every CP932 form above is a three-byte sequence that starts with 0xEF or
// 0xE2; bytes that never occur inside another character.
inline size_t findAliasLead(const unsigned char* p, size_t i, size_t end)
{
#if defined(__SSE2__)
    const __m128i ef = _mm_set1_epi8(char(0xEF));
    const __m128i e2 = _mm_set1_epi8(char(0xE2));
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, ef), _mm_cmpeq_epi8(v, e2)));
        if (m)
            return i + size_t(__builtin_ctz(unsigned(m)));
    }
#endif
    while (i < end && p[i] != 0xEF && p[i] != 0xE2)
        ++i;
    return i;
}

} // namespace

size_t fixCp932Aliases(char* out, size_t begin, size_t end)
{
    auto* p = reinterpret_cast<unsigned char*>(out);
    size_t read = begin;  // start of the bytes not yet moved
    size_t write = begin; // where they go; the text shrinks where a 3-byte form becomes 2
    for (size_t i = findAliasLead(p, begin, end); i < end; i = findAliasLead(p, i, end)) {
        const uint32_t cp = (uint32_t(p[i] & 0x0F) << 12) | (uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
        const Alias* alias = nullptr;
        for (const Alias& a : kCp932Aliases)
            if (a.cp932 == cp)
                alias = &a;
        if (!alias) {
            i += 3;
            continue;
        }
        if (write != read)
            std::memmove(p + write, p + read, i - read);
        write += i - read;
        std::string jis;
        appendCodePoint(jis, alias->jis);
        std::memcpy(p + write, jis.data(), jis.size()); // never past i + 3
        write += jis.size();
        read = i = i + 3;
    }
    if (write != read)
        std::memmove(p + write, p + read, end - read);
    return write + (end - read);
}

ShiftJisAliasWrite::Taken ShiftJisAliasWrite::take(iconv_t cd, const char* at, size_t left, char* out, size_t room)
{
    uint32_t cp = 0;
    size_t length = 0;
    if (!utf8CharAt(at, left, cp, length))
        return {};
    for (const Alias& a : kCp932Aliases) {
        if (a.jis != cp)
            continue;
        std::string own;
        appendCodePoint(own, a.cp932);
        if (room < 2)
            return {0, 0, true};
        char* inPtr = own.data();
        size_t inLeft = own.size();
        char* outPtr = out;
        size_t outLeft = room;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
            return {};
        return {length, size_t(outPtr - out)};
    }
    return {};
}

namespace {

bool isShiftJisLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The bytes that lead every code of a character that CP932 writes at
// another code: NEC row 13 (0x87), the NEC-selected IBM extensions (0xED,
// 0xEE) and the IBM copies of NEC symbols (0xFA). Plain JIS text holds them
// only as second bytes.
inline size_t findOtherFormLead(const unsigned char* p, size_t i, size_t end)
{
#if defined(__SSE2__)
    const __m128i l87 = _mm_set1_epi8(char(0x87));
    const __m128i led = _mm_set1_epi8(char(0xED));
    const __m128i lee = _mm_set1_epi8(char(0xEE));
    const __m128i lfa = _mm_set1_epi8(char(0xFA));
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, l87), _mm_cmpeq_epi8(v, led)),
            _mm_or_si128(_mm_cmpeq_epi8(v, lee), _mm_cmpeq_epi8(v, lfa)));
        if (const int m = _mm_movemask_epi8(hit))
            return i + size_t(__builtin_ctz(unsigned(m)));
    }
#endif
    while (i < end && p[i] != 0x87 && p[i] != 0xED && p[i] != 0xEE && p[i] != 0xFA)
        ++i;
    return i;
}

} // namespace

// Whether whole Shift_JIS characters hold a code other than the one CP932
// writes for its character. A candidate byte is a first byte when an even
// number of bytes that may lead a character stands right before it, back to
// a byte that cannot (which ends a character) or to a known start. The
// search goes on from the character after the candidate's.
bool holdsOtherShiftJisForm(const unsigned char* p, size_t n)
{
    size_t knownStart = 0;
    for (size_t i = findOtherFormLead(p, 0, n); i + 1 < n; i = findOtherFormLead(p, knownStart, n)) {
        size_t k = i;
        while (k > knownStart && isShiftJisLead(p[k - 1]))
            --k;
        if ((i - k) % 2 != 0) {
            knownStart = i + 1; // the second byte of a character
            continue;
        }
        if (windows::isOtherShiftJisForm(uint32_t(p[i]) << 8 | p[i + 1]))
            return true;
        knownStart = i + 2;
    }
    return false;
}

// --- EUC-JP ----------------------------------------------------------------

namespace {

// Reads the characters that EUC-JP refuses as EUC-JP-MS reads them: NEC row
// 13, the IBM extensions and the user-defined area.
class EucWindowsRead : public Detour {
public:
    explicit EucWindowsRead(bool noting) : noting_(noting) {}

    Taken take(iconv_t, const char* at, size_t left, char* out, size_t room) override
    {
        const auto b = static_cast<unsigned char>(at[0]);
        const size_t length = b == 0x8F ? 3 : (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) ? 2 : 0;
        if (length == 0 || length > left)
            return {};
        if (room < 4) // one character of the Basic Multilingual Plane
            return {0, 0, true};
        char* inPtr = const_cast<char*>(at);
        size_t inLeft = length;
        char* outPtr = out;
        size_t outLeft = room;
        if (iconv(converter(Conv::FromEUCJPMS), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
            return {};
        if (noting_ && !marked) {
            uint32_t code = 0;
            for (size_t k = 0; k < length; ++k)
                code = code << 8 | static_cast<unsigned char>(at[k]);
            marked = windows::isOtherEucJpForm(code);
        }
        return {length, size_t(outPtr - out)};
    }

private:
    bool noting_;
};

// The character that EUC-JP bytes read as, 0 when they do not read as one.
uint32_t eucJpCharOf(std::string_view bytes)
{
    for (Conv conv : {Conv::FromEUCJP, Conv::FromEUCJPMS}) {
        char buf[8];
        char* inPtr = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        if (iconv(converter(conv), &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0) {
            const std::string_view text(buf, size_t(outPtr - buf));
            uint32_t cp = 0;
            size_t length = 0;
            return !text.empty() && utf8CharAt(text.data(), text.size(), cp, length) && length == text.size() ? cp : 0;
        }
    }
    return 0;
}

} // namespace

std::unique_ptr<Detour> makeEucWindowsRead(bool noting)
{
    return std::make_unique<EucWindowsRead>(noting);
}

// Not so the CP932 forms of the aliases, which EUC-JP-MS writes at the JIS
// codes: they would read back as the JIS characters.
EucWindowsWrite::Taken EucWindowsWrite::take(iconv_t, const char* at, size_t left, char* out, size_t room)
{
    uint32_t cp = 0;
    size_t length = 0;
    if (!utf8CharAt(at, left, cp, length))
        return {};
    char buf[8];
    char* inPtr = const_cast<char*>(at);
    size_t inLeft = length;
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    if (iconv(converter(Conv::ToEUCJPMS), &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return {};
    const std::string_view bytes(buf, size_t(outPtr - buf));
    if (eucJpCharOf(bytes) != cp)
        return {};
    if (room < bytes.size())
        return {0, 0, true};
    std::memcpy(out, bytes.data(), bytes.size());
    return {length, bytes.size()};
}

} // namespace tv::conversion
