#include "proofing/core/FilterFold.h"

namespace tv {

namespace {

// The folding of the text reads bytes, not characters: an ASCII byte through
// a table, and of the others only the lead bytes of a folded code point stop
// the copying. Both tables are worked out from kFoldRuns.
struct ByteTables {
    std::array<unsigned char, 128> ascii{};
    std::array<bool, 256> folds{};
};

constexpr size_t encodedLength(uint32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

constexpr unsigned char leadByte(uint32_t cp)
{
    switch (encodedLength(cp)) {
    case 1: return static_cast<unsigned char>(cp);
    case 2: return static_cast<unsigned char>(0xC0 | (cp >> 6));
    case 3: return static_cast<unsigned char>(0xE0 | (cp >> 12));
    default: return static_cast<unsigned char>(0xF0 | (cp >> 18));
    }
}

constexpr ByteTables byteTables()
{
    ByteTables t;
    for (size_t b = 0; b < 128; ++b)
        t.ascii[b] = static_cast<unsigned char>(b);
    for (const FoldRun& run : kFoldRuns)
        for (uint32_t cp = run.first; cp <= run.last; ++cp) {
            if (cp < 0x80)
                t.ascii[cp] = static_cast<unsigned char>(run.folded(cp));
            else
                t.folds[leadByte(cp)] = true;
        }
    return t;
}

constexpr ByteTables kBytes = byteTables();

static_assert([] {
    for (const FoldRun& run : kFoldRuns)
        for (uint32_t cp = run.first; cp <= run.last; ++cp) {
            if (encodedLength(run.folded(cp)) > encodedLength(cp))
                return false;
            for (const FoldRun& again : kFoldRuns)
                if (again.folds(run.folded(cp)))
                    return false;
        }
    return true;
}());

inline bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The folded form of the code point whose encoding begins at in[i], written
// at d; false when the bytes there are no code point of the table.
inline bool foldAt(const unsigned char* in, size_t n, size_t& i, char* d, size_t& w)
{
    const unsigned char b = in[i];
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (i + length > n)
        return false;
    uint32_t cp = b & (length == 4 ? 0x07u : length == 3 ? 0x0Fu : 0x1Fu);
    for (size_t k = 1; k < length; ++k) {
        if (!continuation(in[i + k]))
            return false;
        cp = (cp << 6) | (in[i + k] & 0x3Fu);
    }
    for (const FoldRun& run : kFoldRuns)
        if (run.folds(cp)) {
            const uint32_t f = run.folded(cp);
            if (f < 0x80) {
                d[w++] = static_cast<char>(f);
            } else {
                const size_t fl = encodedLength(f);
                d[w++] = static_cast<char>(leadByte(f));
                for (size_t k = 1; k < fl; ++k)
                    d[w++] = static_cast<char>(0x80 | ((f >> (6 * (fl - 1 - k))) & 0x3F));
            }
            i += length;
            return true;
        }
    return false;
}

} // namespace

std::string filterFold(std::string_view text)
{
    // Byte by byte: only the code points of the table change, and each is
    // known by its bytes. Every other byte, lead or continuation, is kept.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out(n, '\0');
    char* d = out.data();
    size_t w = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            d[w++] = static_cast<char>(kBytes.ascii[b]);
            ++i;
        } else if (!kBytes.folds[b] || !foldAt(in, n, i, d, w)) {
            d[w++] = static_cast<char>(b);
            ++i;
        }
    }
    out.resize(w);
    return out;
}

FoldClass filterFoldClass(uint32_t cp)
{
    for (const FoldRun& run : kFoldRuns)
        if (run.folds(cp) || (cp >= run.folded(run.first) && cp <= run.folded(run.last)))
            return FoldClass::Folded;
    if (cp < 0x80)
        return FoldClass::CaseFree;
    // Japanese text: punctuation, symbols, kana, kanji, full-width forms.
    // None of these has another case.
    if ((cp >= 0x2010 && cp <= 0x2027) || (cp >= 0x2030 && cp <= 0x205E) || (cp >= 0x2190 && cp <= 0x23FF)
        || (cp >= 0x2500 && cp <= 0x25FF) || (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF)
        || (cp >= 0xFF00 && cp <= 0xFFEF))
        return FoldClass::CaseFree;
    return FoldClass::Unknown;
}

uint32_t foldLetter(uint32_t cp)
{
    for (const FoldRun& run : kFoldRuns)
        if (run.folds(cp))
            return run.folded(cp);
    return cp;
}

std::vector<uint32_t> spellingsOf(uint32_t folded)
{
    std::vector<uint32_t> out{folded};
    for (const FoldRun& run : kFoldRuns) {
        const auto cp = static_cast<uint32_t>(static_cast<int32_t>(folded) - run.by);
        if (run.folds(cp))
            out.push_back(cp);
    }
    return out;
}

} // namespace tv
