#include "encoding/core/JudgedText.h"

#include "encoding/core/JapaneseReading.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace tv {

namespace {

// About how much of a long text is checked between two yields.
constexpr size_t kStep = size_t(1) << 20;
// The detector's sample.
constexpr size_t kSampleSize = 1000;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Valid UTF-8, checked in pieces cut before a byte that begins a character,
// so that no piece splits a sequence a whole check would accept.
bool isValidUtf8InSteps(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + kStep);
        for (int back = 0;
             back < 3 && end < text.size() && end > at + 1 && isContinuation(static_cast<unsigned char>(text[end]));
             ++back)
            --end;
        if (!isValidUtf8(text.substr(at, end - at)))
            return false;
        at = end;
        if (at < text.size())
            yieldToOthers();
    }
    return true;
}

bool holdsHighByte(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

struct Candidate {
    TextEncodingRef encoding;
    bool decodes = false; // known to decode: all of the text was checked
};

void add(std::vector<Candidate>& list, const TextEncodingRef& encoding, bool decodes = false)
{
    for (Candidate& c : list)
        if (c.encoding == encoding) {
            c.decodes = c.decodes || decodes;
            return;
        }
    list.push_back({encoding, decodes});
}

// Whether the bytes hold, anywhere, an escape that designates a set of
// ISO-2022-JP or of the -2 form the program reads it in (Latin-1 and Greek
// for the second set among them, as it writes the characters beyond JIS).
bool holdsJisEscape(std::string_view bytes)
{
    static constexpr std::string_view kDesignations[] = {"(B", "(J", "(I", "$@", "$B", "$A", "$(C", "$(D", ".A", ".F"};
    for (size_t at = bytes.find('\x1B'); at != std::string_view::npos; at = bytes.find('\x1B', at + 1)) {
        const std::string_view rest = bytes.substr(at + 1);
        for (std::string_view d : kDesignations)
            if (rest.starts_with(d))
                return true;
    }
    return false;
}

// Whether 7-bit bytes read as UTF-7 as the program reads it (a lone "+" the
// plus sign) into some character beyond ASCII. Text without a "+" reads as
// itself.
bool formsUtf7Text(std::string_view bytes)
{
    if (bytes.find('+') == std::string_view::npos)
        return false;
    try {
        return holdsHighByte(Encodings::UTF7()->decode(bytes));
    } catch (const EncodingException&) {
        return false;
    }
}

// Whether valid UTF-8 reads, as UTF-8, as no text: it holds no Japanese and
// some phonetic letter, modifier or combining mark (U+0250-U+036F). A word
// or two of first-level kanji in EUC-JP is often valid UTF-8 and reads so:
// 表 is C9 BD, U+027D.
bool readsAsNoText(std::string_view utf8)
{
    bool odd = false;
    size_t nextYield = kStep;
    for (size_t i = 0; i < utf8.size();) {
        if (i >= nextYield) {
            yieldToOthers();
            nextYield = i + kStep;
        }
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        uint32_t cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
            return false;
        odd = odd || (cp >= 0x250 && cp <= 0x36F);
        i += n;
    }
    return odd;
}

// A reading that forms only common Japanese characters.
bool allCommon(const JapaneseReading& r)
{
    return r.wellFormed && r.characters > 0 && r.common == r.characters;
}

std::vector<Candidate> candidates(const detectKanji& detector, std::string_view bytes)
{
    std::vector<Candidate> list;
    const bool marked = bytes.starts_with(kUtf8Mark);
    const detectKanji::Judgement first = detector.Judge(bytes.substr(0, kSampleSize));
    // The sure signs of the first bytes; a UTF-7 run there is none, and a
    // UTF-8 mark only at the start of the text.
    if (first.sure && first.encoding->kind() != TextEncoding::Kind::UTF7
        && (first.encoding->kind() != TextEncoding::Kind::UTF8 || marked))
        add(list, marked ? Encodings::UTF8WithMark() : first.encoding);

    if (!holdsHighByte(bytes)) {
        if (holdsJisEscape(bytes))
            add(list, Encodings::ISO2022JP());
        if (formsUtf7Text(bytes))
            add(list, Encodings::UTF7(), true);
        add(list, Encodings::UTF8(), true);
        return list;
    }
    // A byte-order mark at the start.
    if (bytes.starts_with("\xFE\xFF"))
        add(list, Encodings::UTF16(true, true));
    else if (bytes.starts_with("\xFF\xFE"))
        add(list, Encodings::UTF16(false, true));
    else if (marked)
        add(list, Encodings::UTF8WithMark());
    // Valid UTF-8 is UTF-8, unless it reads as no text where a reading of
    // Japanese throughout is to be had. Then Shift_JIS and EUC-JP, the one
    // that reads more as Japanese first.
    const bool utf8 = !marked && isValidUtf8InSteps(bytes);
    const bool doubtful = utf8 && readsAsNoText(bytes);
    if (utf8 && !doubtful) {
        add(list, Encodings::UTF8(), true);
        return list; // it decodes: nothing after it is tried
    }
    const JapaneseReading sj = readAsShiftJis(bytes);
    const JapaneseReading eu = readAsEucJp(bytes);
    const bool eucFirst = eu.wellFormed && (!sj.wellFormed || eu.commonShare() > sj.commonShare() + 1e-9);
    if (doubtful && allCommon(eucFirst ? eu : sj))
        add(list, eucFirst ? Encodings::EUCJP() : Encodings::ShiftJIS());
    if (utf8)
        add(list, Encodings::UTF8(), true);
    add(list, eucFirst ? Encodings::EUCJP() : Encodings::ShiftJIS());
    add(list, eucFirst ? Encodings::ShiftJIS() : Encodings::EUCJP());
    return list;
}

} // namespace

TextEncodingRef judgeTextEncoding(const detectKanji& detector, std::string_view bytes)
{
    const std::vector<Candidate> list = candidates(detector, bytes);
    for (const Candidate& c : list) {
        if (c.decodes)
            return c.encoding;
        try {
            c.encoding->decode(bytes);
            return c.encoding;
        } catch (const EncodingException&) {
        }
    }
    return list.front().encoding;
}

JudgedText decodeJudged(const detectKanji& detector, std::string bytes, const TextDecoder& decode)
{
    const std::vector<Candidate> list = candidates(detector, bytes);
    std::exception_ptr firstFailure;
    for (const Candidate& c : list) {
        try {
            JudgedText out;
            if (c.encoding == Encodings::UTF8()) {
                if (!c.decodes && !isValidUtf8InSteps(bytes))
                    throw EncodingException("the text is not valid UTF-8");
                out.text = std::move(bytes);
            } else {
                out.text = decode ? decode(bytes, c.encoding) : c.encoding->decode(bytes);
            }
            out.encoding = c.encoding;
            return out;
        } catch (const EncodingException&) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    std::rethrow_exception(firstFailure);
}

} // namespace tv
