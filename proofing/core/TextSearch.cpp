/*
 * Finds and replaces plain text in UTF-8: a case-sensitive search compares bytes with memmem, any
 * other decodes both texts into code points, folds each, and compares them one by one.
 * replaceAllText gathers every hit leftmost first, each search starting at the previous hit's end,
 * and hands them all to replacePiecesWith at once, so text put in is never searched.
 */
#include "proofing/core/TextSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Text.h"
#include "proofing/core/RebuiltText.h"

namespace tv {

namespace {

// Decodes the code point at i of valid UTF-8 and moves i past it.
inline uint32_t decode(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const size_t n = s.size();
    // Bytes past the end read as zero and i is clamped below, so a sequence cut short is not read
    // beyond the text. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    auto cont = [&](size_t k) -> uint32_t { return k < n ? static_cast<unsigned char>(s[k]) & 0x3Fu : 0u; };
    uint32_t cp;
    if (b0 >= 0xF0) {
        cp = ((b0 & 0x07u) << 18) | (cont(i + 1) << 12) | (cont(i + 2) << 6) | cont(i + 3);
        i += 4;
    } else if (b0 >= 0xE0) {
        cp = ((b0 & 0x0Fu) << 12) | (cont(i + 1) << 6) | cont(i + 2);
        i += 3;
    } else {
        cp = ((b0 & 0x1Fu) << 6) | cont(i + 1);
        i += 2;
    }
    if (i > n)
        i = n;
    return cp;
}

inline uint32_t folded(uint32_t cp)
{
    // ASCII folds without a call: 'A' (0x41) becomes 'a' (0x61).
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return foldCase(cp);
}

std::vector<uint32_t> foldedCodePoints(std::string_view s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();)
        out.push_back(folded(decode(s, i)));
    return out;
}

std::optional<TextRange> findFolded(std::string_view text, const std::vector<uint32_t>& needle, size_t startByte)
{
    if (needle.empty())
        return std::nullopt;
    const uint32_t first = needle.front();
    size_t i = startByte;
    while (i < text.size()) {
        const size_t at = i;
        // On a mismatch i already sits past this character, so the next try starts at the
        // following one.
        if (folded(decode(text, i)) != first)
            continue;
        size_t j = i;
        size_t k = 1;
        for (; k < needle.size() && j < text.size(); ++k)
            if (folded(decode(text, j)) != needle[k])
                break;
        // If the text ran out or a code point differed, the scan goes on from the character after
        // at.
        if (k == needle.size())
            return TextRange{at, j};
    }
    return std::nullopt;
}

std::optional<TextRange> findBytes(std::string_view text, std::string_view find, size_t startByte)
{
    // A start at or past the end finds nothing, and memmem is never asked for an empty needle.
    if (find.empty() || startByte >= text.size())
        return std::nullopt;
    const void* hit = memmem(text.data() + startByte, text.size() - startByte, find.data(), find.size());
    if (!hit)
        return std::nullopt;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    return TextRange{at, at + find.size()};
}

} // namespace

std::optional<TextRange> findText(std::string_view text, std::string_view find, size_t startByte, bool caseSensitive)
{
    if (caseSensitive)
        return findBytes(text, find, startByte);
    return findFolded(text, foldedCodePoints(find), startByte);
}

size_t replaceAllText(std::string& text, std::string_view find, std::string_view replacement, bool caseSensitive,
    TextEdits* edits, const std::vector<TextStartSpan>* starts)
{
    const std::vector<uint32_t> needle = caseSensitive ? std::vector<uint32_t>{} : foldedCodePoints(find);
    std::vector<ReplacedPiece> pieces;
    size_t from = 0;
    auto continuation = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // How far past its first byte an occurrence may reach: a character
    // that folds to another may differ in length, up to four bytes.
    const size_t reach = caseSensitive ? find.size() : 4 * needle.size();
    // Index of the next span to search; a span that gave a hit is kept, so the next search, from
    // that hit's end, tries it again.
    size_t span = 0;
    for (;;) {
        std::optional<TextRange> hit;
        if (!starts) {
            hit = caseSensitive ? findBytes(text, find, from) : findFolded(text, needle, from);
        } else {
            // The first occurrence from `from` on that begins in a span, the
            // search of each span held to the text its occurrences can reach.
            for (; span < starts->size() && !hit; ++span) {
                const TextStartSpan& s = (*starts)[span];
                if (s.last < from)
                    continue;
                // The search starts at the later of from and the span's first offset, moved back
                // to a character boundary but never before from.
                size_t at = std::max(from, s.first);
                if (at >= text.size())
                    break;
                while (at > from && continuation(at))
                    --at;
                // The window ends reach bytes past the span's last start, extended to a character
                // boundary, so no hit runs past it: for "abc" folded, reach is 4 × 3 = 12 bytes.
                size_t end = std::min(text.size(), s.last + reach);
                while (end < text.size() && continuation(end))
                    ++end;
                const std::string_view window(text.data(), end);
                hit = caseSensitive ? findBytes(window, find, at) : findFolded(window, needle, at);
                // A hit beginning after the span's last start is dropped, and the next span is
                // searched instead.
                if (hit && hit->start > s.last)
                    hit.reset();
                if (hit)
                    break; // the span may hold more
            }
        }
        if (!hit)
            break;
        pieces.push_back({hit->start, hit->end, 0});
        from = hit->end;
    }
    replacePiecesWith(text, pieces, replacement, edits);
    return pieces.size();
}

} // namespace tv
