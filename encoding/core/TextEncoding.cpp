#include "encoding/core/TextEncoding.h"

#include "encoding/core/Conversion.h"
#include "encoding/core/JisEscapes.h"
#include "encoding/core/KeptLines.h"
#include "encoding/core/ShiftJisEucForms.h"
#include "encoding/core/Utf7Forms.h"
#include "encoding/core/WindowsForms.h"
#include "platform/core/Errors.h"

#include <array>
#include <cstdint>
#include <string>

namespace tv {

// Each encoding's conversion is put together here from its parts: the iconv
// conversion (Conversion), the Shift_JIS and EUC-JP forms, the ISO-2022-JP
// escapes and the UTF-7 forms; the lines kept of a text read are found in
// LinesToKeep.cpp.
using namespace conversion;

namespace {

// --- Characters that glibc writes but that do not read back ----------------

struct CodeRange {
    uint32_t first, last;
};

// glibc writes the yen sign and the overline as 0x5C and 0x7E, which this
// program reads back as backslash and tilde (also after ESC ( J); CP932 writes
// the em dash as 0x815C, which reads back as the horizontal bar; and the
// language tags U+E0000-U+E007F are silently left out. Each would change the
// text on a save, so they count as characters the encoding cannot hold.
constexpr CodeRange kLostInShiftJIS[] = {{0xA5, 0xA5}, {0x2014, 0x2014}, {0x203E, 0x203E}, {0xE0000, 0xE007F}};
constexpr CodeRange kLostInEUCJP[] = {{0xA5, 0xA5}, {0x203E, 0x203E}, {0xE0000, 0xE007F}};
// A raw ESC would be written as is and read back as a broken escape sequence.
// ISO-2022-JP writes the yen sign in the -2 form's Latin-1 set instead
// (tidyJisEscapes()).
constexpr CodeRange kLostInISO2022JP[] = {{0x1B, 0x1B}, {0x203E, 0x203E}, {0xE0000, 0xE007F}};

constexpr unsigned char firstByteOf(uint32_t cp)
{
    return static_cast<unsigned char>(cp < 0x80 ? cp
            : cp < 0x800                        ? 0xC0 | (cp >> 6)
            : cp < 0x10000                      ? 0xE0 | (cp >> 12)
                                                : 0xF0 | (cp >> 18));
}

// The bytes that can start a character of one of ranges, for a quick first test.
template <size_t N> constexpr std::array<bool, 256> firstBytesOf(const CodeRange (&ranges)[N])
{
    std::array<bool, 256> set{};
    for (const CodeRange& r : ranges)
        for (unsigned b = firstByteOf(r.first); b <= firstByteOf(r.last); ++b)
            set[b] = true;
    return set;
}

// Throws for the first character of valid UTF-8 that lies in one of ranges.
template <size_t N>
void requireHoldable(const std::string& name, std::string_view utf8, const CodeRange (&ranges)[N],
    const std::array<bool, 256>& firstBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = p[i];
        if (firstBytes[b]) {
            const uint32_t cp = codePointAt(utf8, i);
            for (const CodeRange& r : ranges)
                if (cp >= r.first && cp <= r.last)
                    failEncode(name, utf8, i);
        }
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
}

constexpr auto kLostInShiftJISFirst = firstBytesOf(kLostInShiftJIS);
constexpr auto kLostInEUCJPFirst = firstBytesOf(kLostInEUCJP);
constexpr auto kLostInISO2022JPFirst = firstBytesOf(kLostInISO2022JP);

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A mark as the value's byte order writes it.
std::string_view markFor(bool bigEndian)
{
    return bigEndian ? std::string_view("\xFE\xFF", 2) : std::string_view("\xFF\xFE", 2);
}

} // namespace

// --- TextEncoding ----------------------------------------------------------

bool TextForms::keptWhole() const
{
    return kept_ && kept_->isWhole();
}

std::string TextEncoding::name() const
{
    switch (kind_) {
    case Kind::ShiftJIS: return "Shift_JIS";
    case Kind::EUCJP: return "EUC-JP";
    case Kind::ISO2022JP: return "ISO-2022-JP";
    case Kind::UTF8: return "UTF-8";
    case Kind::UTF16: return bigEndian_ ? "UTF-16BE" : "UTF-16LE";
    case Kind::UTF7: return "UTF-7";
    }
    return "?";
}

std::string TextEncoding::decode(std::string_view bytes) const
{
    return decode(bytes, nullptr);
}

std::string TextEncoding::decode(std::string_view bytes, TextForms* forms) const
{
    // Room for the usual growth: two bytes of a Japanese encoding or of UTF-16
    // become three of UTF-8. Single-byte katakana grow more; the run grows.
    const size_t capacity = bytes.size() + bytes.size() / 2 + 16;
    const bool noting = forms != nullptr;
    bool marked = false;
    std::string text;
    switch (kind_) {
    case Kind::UTF8:
        if (byteOrderMark_ && bytes.starts_with(kUtf8Mark))
            bytes.remove_prefix(kUtf8Mark.size());
        requireUtf8(bytes);
        return std::string(bytes);
    case Kind::ShiftJIS:
        text = decodeAll(name(), {Conv::FromCP932, fixCp932Aliases, noting ? holdsOtherShiftJisForm : nullptr}, bytes,
            capacity, marked);
        break;
    case Kind::EUCJP:
        text = decodeAll(
            name(), {Conv::FromEUCJP, nullptr, nullptr, makeEucWindowsRead, noting}, bytes, capacity, marked);
        break;
    case Kind::ISO2022JP: {
        std::string rewritten;
        const std::string_view prepared = prepareJis(bytes, rewritten);
        JisWindowsRead windowsForms(prepared);
        text = decodeWith(name(), Conv::FromJIS2, prepared, capacity, {nullptr, nullptr, &windowsForms});
        marked = bytes.find('\x1B') != std::string_view::npos; // its escapes are read by noteForms()
        break;
    }
    case Kind::UTF16: {
        std::string_view body = bytes;
        if (byteOrderMark_ && body.starts_with(markFor(bigEndian_)))
            body.remove_prefix(2);
        return decodeWith(name(), bigEndian_ ? Conv::FromUTF16BE : Conv::FromUTF16LE, body, capacity);
    }
    case Kind::UTF7: {
        Run run(converter(Conv::FromUTF7), bytes.size() + bytes.size() / 8 + 16);
        const Status st = feedUtf7(run, bytes);
        if (st.kind != Status::Ok)
            failDecode(name(), st);
        if (finishUtf7(run).kind != Status::Ok) // the stray bits of a last open run
            failDecode(name(), {Status::Incomplete, bytes.size()});
        text = run.take();
        marked = true; // its direct characters are read by noteForms()
        break;
    }
    }
    if (forms && marked)
        forms->unread_ = true;
    return text;
}

void TextEncoding::noteForms(std::string_view bytes, std::string_view text, TextForms& forms) const
{
    if (!forms.unread_)
        return;
    forms.unread_ = false;
    forms.kept_ = nullptr;
    switch (kind_) {
    case Kind::ShiftJIS: forms.swaps_ = windows::shiftJisSwaps(bytes); break;
    case Kind::EUCJP: forms.swaps_ = windows::eucJpSwaps(bytes); break;
    case Kind::ISO2022JP: forms.jisControls_ = jisControlsInSet(bytes); break;
    case Kind::UTF7: {
        const Utf7Forms own = utf7Forms(bytes);
        forms.direct_ = own.direct;
        forms.lonePlus_ = own.lonePlus;
        forms.dash_ = own.dash;
        break;
    }
    default: break;
    }
    forms.kept_ = linesToKeep(bytes, text, forms);
}

std::string TextEncoding::encode(std::string_view utf8) const
{
    return encode(utf8, nullptr);
}

std::string TextEncoding::encode(std::string_view utf8, const TextForms* forms) const
{
    TextForms::Writing writing;
    return encode(utf8, forms, writing);
}

std::string TextEncoding::encode(std::string_view utf8, const TextForms* forms, TextForms::Writing& writing) const
{
    const KeptLines* kept = forms ? forms->kept_.get() : nullptr;
    if (!kept)
        return encodeCharacters(utf8, forms);
    writing.used_.resize(kept->size());
    // The lines kept in their own bytes, the text between them converted.
    std::string out;
    size_t written = 0; // the text before is in out
    size_t at = 0;
    do {
        const KeptLines::Own* own = nullptr;
        const size_t i = kept->match(utf8, at, [&](size_t c) {
            own = &kept->own(c, writing.used_[c]++);
            return !own->pass;
        });
        if (i == std::string_view::npos) {
            at = endOfLine(utf8, at);
            continue;
        }
        const size_t end = at + (*kept)[i].text.size();
        if (!own->bytes.empty()) {
            if (at > written)
                out += encodeCharacters(utf8.substr(written, at - written), forms);
            out += own->bytes;
            written = end;
        }
        at = end;
    } while (at < utf8.size());
    if (written < utf8.size() || (written == 0 && out.empty()))
        out += encodeCharacters(utf8.substr(written), forms);
    return out;
}

std::string TextEncoding::encodeCharacters(std::string_view utf8, const TextForms* forms) const
{
    const bool swapping = forms && !forms->swaps_.empty();
    // The characters that glibc writes as others are looked for once the
    // conversion has shown the text to be valid UTF-8.
    switch (kind_) {
    case Kind::UTF8:
        requireUtf8(utf8);
        return byteOrderMark_ ? std::string(kUtf8Mark) + std::string(utf8) : std::string(utf8);
    case Kind::ShiftJIS: {
        ShiftJisAliasWrite aliases;
        std::string out = encodeOrFail(name(), Conv::ToCP932, utf8, utf8.size() + 16, {}, &aliases);
        requireHoldable(name(), utf8, kLostInShiftJIS, kLostInShiftJISFirst);
        return swapping ? windows::withShiftJisSwaps(out, forms->swaps_) : out;
    }
    case Kind::EUCJP: {
        // Three bytes of UTF-8 become two; only JIS X 0212 grows, rarely much.
        EucWindowsWrite windowsForms;
        std::string out
            = encodeOrFail(name(), Conv::ToEUCJP, utf8, utf8.size() + utf8.size() / 8 + 16, {}, &windowsForms);
        requireHoldable(name(), utf8, kLostInEUCJP, kLostInEUCJPFirst);
        return swapping ? windows::withEucJpSwaps(out, forms->swaps_) : out;
    }
    case Kind::ISO2022JP: {
        // Plain ISO-2022-JP where the text allows; what it refuses in its
        // Windows form or else in the -2 form (half-width katakana, JIS X
        // 0212, ...); the yen sign in the -2 form's Latin-1 set.
        JisWindowsWrite windowsForms;
        std::string out
            = encodeOrFail(name(), Conv::ToJIS, utf8, utf8.size() + utf8.size() / 8 + 16, {}, &windowsForms);
        requireHoldable(name(), utf8, kLostInISO2022JP, kLostInISO2022JPFirst);
        if (windowsForms.marked || out.find("\x1B(J") != std::string::npos)
            tidyJisEscapes(out);
        if (forms && forms->jisControls_)
            keepJisControlsInSet(out);
        return out;
    }
    case Kind::UTF16:
        return encodeOrFail(name(), bigEndian_ ? Conv::ToUTF16BE : Conv::ToUTF16LE, utf8, utf8.size() * 2 + 16,
            byteOrderMark_ ? markFor(bigEndian_) : std::string_view());
    case Kind::UTF7:
        if (const Utf7Forms own{forms ? forms->direct_ : 0, forms && forms->lonePlus_, forms && forms->dash_};
            own.any())
            return encodeUtf7Keeping(name(), utf8, own);
        return encodeOrFail(name(), Conv::ToUTF7, utf8, utf8.size() * 2 + 16);
    }
    throw EncodingException("unknown encoding");
}

// --- Encodings -------------------------------------------------------------

namespace Encodings {

const TextEncodingRef& UTF8()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::UTF8);
    return e;
}

const TextEncodingRef& UTF8WithMark()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::UTF8, true, true);
    return e;
}

const TextEncodingRef& ShiftJIS()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::ShiftJIS);
    return e;
}

const TextEncodingRef& EUCJP()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::EUCJP);
    return e;
}

const TextEncodingRef& ISO2022JP()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::ISO2022JP);
    return e;
}

const TextEncodingRef& UTF7()
{
    static const TextEncodingRef e = std::make_shared<const TextEncoding>(TextEncoding::Kind::UTF7);
    return e;
}

const TextEncodingRef& UTF16(bool bigEndian, bool byteOrderMark)
{
    using K = TextEncoding::Kind;
    static const TextEncodingRef forms[2][2] = {
        {std::make_shared<const TextEncoding>(K::UTF16, false, false),
            std::make_shared<const TextEncoding>(K::UTF16, false, true)},
        {std::make_shared<const TextEncoding>(K::UTF16, true, false),
            std::make_shared<const TextEncoding>(K::UTF16, true, true)},
    };
    return forms[bigEndian ? 1 : 0][byteOrderMark ? 1 : 0];
}

} // namespace Encodings

} // namespace tv
