/*
 * Finds, at first use, the codes at which the Shift_JIS and EUC-JP converters read one character
 * from several codes, by decoding candidate codes through the converters and grouping them by
 * character. Each group also keeps the code the converter writes back, found by encoding the
 * character again. The swap functions scan a text and note the first code it uses in each group;
 * writes*Otherwise and with*Swaps then use those notes to compare or rewrite converter output. A
 * separate table links rows 0x2D and 0x79-0x7C of ISO-2022-JP's two-byte set to characters through
 * their Shift_JIS codes. Every table is a function-local static, built once.
 */
#include "encoding/core/WindowsForms.h"

#include "encoding/core/TextEncoding.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

namespace tv::windows {

namespace {

// The one character that bytes read as; 0 when they do not decode or read as
// more or less than one.
uint32_t onlyChar(const TextEncoding& encoding, std::string_view bytes)
{
    std::string text;
    try {
        // A decoding failure means the bytes hold no single character, so it gives 0 rather than
        // propagating.
        text = encoding.decode(bytes);
    } catch (const EncodingException&) {
        return 0;
    }
    if (text.empty())
        return 0;
    size_t i = 0;
    // nextCodePoint moves i past the first character; only when that reaches the end was there
    // exactly one.
    const uint32_t cp = nextCodePoint(text, i);
    return i == text.size() ? cp : 0;
}

// Packs bytes big-endian: "\x81\x40" gives 0x8140 and "\x8F\xA1\xA1" gives 0x8FA1A1.
uint32_t codeOf(std::string_view bytes)
{
    uint32_t code = 0;
    for (const char c : bytes)
        code = code << 8 | static_cast<unsigned char>(c);
    return code;
}

// The inverse of codeOf for codes of two or three bytes; a code at or below 0xFFFF always takes
// two.
void appendCode(std::string& out, uint32_t code)
{
    if (code > 0xFFFF)
        out += char(code >> 16);
    out += char(code >> 8);
    out += char(code);
}

// Codes grouped by the character they read as, groups of one left out.
struct Groups {
    std::vector<uint32_t> written;                  // per group: the code the converter writes
    std::unordered_map<uint32_t, uint32_t> groupOf; // code -> group
};

Groups groupCodes(const TextEncoding& encoding, const std::vector<std::string>& codes)
{
    // A std::map, so groups are numbered in code-point order; codes that read as no single
    // character are dropped.
    std::map<uint32_t, std::vector<uint32_t>> byChar;
    for (const std::string& c : codes)
        if (const uint32_t cp = onlyChar(encoding, c))
            byChar[cp].push_back(codeOf(c));
    Groups groups;
    for (const auto& [cp, list] : byChar) {
        if (list.size() < 2)
            continue;
        std::string utf8;
        appendCodePoint(utf8, cp);
        const auto group = uint32_t(groups.written.size());
        // The converter's own choice among the group's codes, found by encoding the character
        // back.
        groups.written.push_back(codeOf(encoding.encode(utf8)));
        for (uint32_t code : list)
            groups.groupOf[code] = group;
    }
    return groups;
}

// Shift_JIS: the lead bytes where CP932 has characters at two or three codes
// (JIS row 2, NEC row 13, the NEC-selected and the IBM extensions).
constexpr unsigned char kSjisLeads[] = {0x81, 0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC};

struct ShiftJisTable {
    std::vector<uint32_t> written;
    // 0x8000 slots cover every code from a lead of 0x81-0xFC, so lookups from forEachShiftJisPair
    // stay in range.
    std::vector<uint16_t> groupOf; // by code - 0x8000: group + 1, 0 for none
};

const ShiftJisTable& shiftJisTable()
{
    static const ShiftJisTable table = [] {
        // 7 leads, each with trails 0x40-0xFC except 0x7F: 7 x 188 = 1316 candidates.
        std::vector<std::string> codes;
        for (unsigned char lead : kSjisLeads)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    codes.push_back({char(lead), char(trail)});
        const Groups groups = groupCodes(*Encodings::ShiftJIS(), codes);
        ShiftJisTable t;
        t.written = groups.written;
        t.groupOf.assign(0x8000, 0);
        for (const auto& [code, group] : groups.groupOf)
            t.groupOf[code - 0x8000] = uint16_t(group + 1);
        return t;
    }();
    return table;
}

// EUC-JP: rows 1 and 2 and NEC row 13 of the two-byte set, and the rows of
// the three-byte set with JIS X 0212's symbols and the IBM extensions.
const Groups& eucJpGroups()
{
    static const Groups groups = [] {
        std::vector<std::string> codes;
        // 94 cells in each of three two-byte rows and four three-byte rows: 658 candidates.
        for (unsigned cell = 0xA1; cell <= 0xFE; ++cell) {
            for (const char row : {'\xA1', '\xA2', '\xAD'})
                codes.push_back({row, char(cell)});
            for (const char row : {'\xA1', '\xA2', '\xF3', '\xF4'})
                codes.push_back({'\x8F', row, char(cell)});
        }
        return groupCodes(*Encodings::EUCJP(), codes);
    }();
    return groups;
}

bool isShiftJisLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Calls f(offset, length, code) for each character of valid Shift_JIS bytes
// that takes two bytes.
template <class F> void forEachShiftJisPair(std::string_view bytes, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        // Trail bytes are not checked, since the bytes are taken as valid; a lead in the last byte
        // is stepped over as one byte.
        if (isShiftJisLead(p[i]) && i + 1 < bytes.size()) {
            f(i, uint32_t(p[i]) << 8 | p[i + 1]);
            i += 2;
        } else {
            ++i;
        }
    }
}

// The same for the characters of valid EUC-JP bytes that take two or three
// bytes, with their length. A byte 0x80-0x9F but the single shifts is a C1
// control, one byte.
template <class F> void forEachEucJpChar(std::string_view bytes, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        // Lengths: 0x8F gives 3, 0x8E or 0xA1 and above give 2, anything else 1. A character cut
        // short at the end gets no call, and i then runs past n, ending the loop.
        const size_t length = b == 0x8F ? 3 : b == 0x8E || b >= 0xA1 ? 2 : 1;
        if (length > 1 && i + length <= n)
            f(i, length, codeOf(bytes.substr(i, length)));
        i += length;
    }
}

// Pairs (written, first) for each group where the text chose a code other than the converter's; a
// 0 in first means the group was never seen. Sorting lets swapped search them.
Swaps swapsFrom(const std::vector<uint32_t>& first, const std::vector<uint32_t>& written)
{
    Swaps swaps;
    for (size_t g = 0; g < first.size(); ++g)
        if (first[g] != 0 && first[g] != written[g])
            swaps.emplace_back(written[g], first[g]);
    std::sort(swaps.begin(), swaps.end());
    return swaps;
}

// The text's code for a code the converter wrote; 0 when it keeps its own.
uint32_t swapped(const Swaps& swaps, uint32_t code)
{
    // Searching for (code, 0) lands on the pair whose first element equals code, if there is one,
    // because no second element is below 0.
    const auto it = std::lower_bound(swaps.begin(), swaps.end(), std::pair<uint32_t, uint32_t>(code, 0));
    return it != swaps.end() && it->first == code ? it->second : 0;
}

// --- ISO-2022-JP -------------------------------------------------------------

constexpr unsigned kJisRows[] = {0x2D, 0x79, 0x7A, 0x7B, 0x7C};

// The Shift_JIS code of a pair of the two-byte set.
uint32_t shiftJisOfJis(unsigned row, unsigned cell)
{
    // Row 0x2D, cell 0x21: lead (0x2E >> 1) + 0x70 = 0x87; the row is odd and the cell below 0x60,
    // so the trail is 0x21 + 0x1F = 0x40, giving 0x8740. Row 0x7C, cell 0x7E: lead 0x3E + 0xB0 =
    // 0xEE, and an even row gives trail 0xFC.
    const unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
    const unsigned trail = cell + ((row & 1) ? (cell < 0x60 ? 0x1F : 0x20) : 0x7E);
    return lead << 8 | trail;
}

struct JisTable {
    // 5 rows x 94 cells, indexed r * 94 + cell - 0x21; 0 where Shift_JIS reads no single
    // character.
    std::array<uint32_t, std::size(kJisRows) * 94> chars{};
    std::unordered_map<uint32_t, uint32_t> pairOf;
};

const JisTable& jisTable()
{
    static const JisTable table = [] {
        JisTable t;
        for (size_t r = 0; r < std::size(kJisRows); ++r) {
            for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
                std::string code;
                appendCode(code, shiftJisOfJis(kJisRows[r], cell));
                const uint32_t cp = onlyChar(*Encodings::ShiftJIS(), code);
                t.chars[r * 94 + cell - 0x21] = cp;
                if (cp)
                    t.pairOf.emplace(cp, kJisRows[r] << 8 | cell);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

bool isOtherShiftJisForm(uint32_t code)
{
    // Codes outside 0x8000-0xFFFF have no slot in the table, so they return false before any
    // indexing.
    if (code < 0x8000 || code > 0xFFFF)
        return false;
    const ShiftJisTable& t = shiftJisTable();
    const uint16_t group = t.groupOf[code - 0x8000];
    return group != 0 && t.written[group - 1] != code;
}

bool isOtherEucJpForm(uint32_t code)
{
    const Groups& g = eucJpGroups();
    const auto it = g.groupOf.find(code);
    return it != g.groupOf.end() && g.written[it->second] != code;
}

Swaps shiftJisSwaps(std::string_view bytes)
{
    const ShiftJisTable& t = shiftJisTable();
    // A Shift_JIS code is never 0 because its lead is at least 0x81, so 0 can mark a group not yet
    // met.
    std::vector<uint32_t> first(t.written.size(), 0);
    forEachShiftJisPair(bytes, [&](size_t, uint32_t code) {
        const uint16_t group = t.groupOf[code - 0x8000];
        if (group != 0 && first[group - 1] == 0)
            first[group - 1] = code;
    });
    return swapsFrom(first, t.written);
}

Swaps eucJpSwaps(std::string_view bytes)
{
    const Groups& g = eucJpGroups();
    std::vector<uint32_t> first(g.written.size(), 0);
    forEachEucJpChar(bytes, [&](size_t, size_t, uint32_t code) {
        const auto it = g.groupOf.find(code);
        if (it != g.groupOf.end() && first[it->second] == 0)
            first[it->second] = code;
    });
    return swapsFrom(first, g.written);
}

bool writesShiftJisOtherwise(std::string_view bytes, const Swaps& swaps)
{
    const ShiftJisTable& t = shiftJisTable();
    bool otherwise = false;
    forEachShiftJisPair(bytes, [&](size_t, uint32_t code) {
        if (const uint16_t group = t.groupOf[code - 0x8000]) {
            const uint32_t written = t.written[group - 1];
            const uint32_t own = swapped(swaps, written);
            // The expected code is the text's own where the group was swapped, otherwise the
            // converter's; one mismatch is enough, but the scan runs on to the end.
            otherwise = otherwise || code != (own ? own : written);
        }
    });
    return otherwise;
}

bool writesEucJpOtherwise(std::string_view bytes, const Swaps& swaps)
{
    const Groups& g = eucJpGroups();
    bool otherwise = false;
    forEachEucJpChar(bytes, [&](size_t, size_t, uint32_t code) {
        const auto it = g.groupOf.find(code);
        if (it != g.groupOf.end()) {
            const uint32_t written = g.written[it->second];
            const uint32_t own = swapped(swaps, written);
            otherwise = otherwise || code != (own ? own : written);
        }
    });
    return otherwise;
}

std::string withShiftJisSwaps(std::string_view bytes, const Swaps& swaps)
{
    // Both codes of a swap take two bytes, so Shift_JIS replacements overwrite in place.
    std::string out(bytes);
    forEachShiftJisPair(bytes, [&](size_t at, uint32_t code) {
        if (const uint32_t own = swapped(swaps, code)) {
            out[at] = char(own >> 8);
            out[at + 1] = char(own);
        }
    });
    return out;
}

std::string withEucJpSwaps(std::string_view bytes, const Swaps& swaps)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    size_t copied = 0;
    // A code and its replacement may differ in length, two bytes against three, so the output is
    // rebuilt: the gap since the last replacement is copied first, then the replacement code.
    forEachEucJpChar(bytes, [&](size_t at, size_t length, uint32_t code) {
        if (const uint32_t own = swapped(swaps, code)) {
            out.append(bytes.substr(copied, at - copied));
            appendCode(out, own);
            copied = at + length;
        }
    });
    // Copies the rest after the last replacement, or the whole input when nothing was swapped.
    out.append(bytes.substr(copied));
    return out;
}

uint32_t jisWindowsChar(unsigned row, unsigned cell)
{
    // Only cells 0x21-0x7E of the five rows in kJisRows have entries; anything else gives 0.
    if (cell < 0x21 || cell > 0x7E)
        return 0;
    const auto r = std::find(std::begin(kJisRows), std::end(kJisRows), row);
    if (r == std::end(kJisRows))
        return 0;
    return jisTable().chars[size_t(r - std::begin(kJisRows)) * 94 + cell - 0x21];
}

uint32_t jisWindowsPair(uint32_t cp)
{
    const JisTable& t = jisTable();
    const auto it = t.pairOf.find(cp);
    return it == t.pairOf.end() ? 0 : it->second;
}

} // namespace tv::windows
