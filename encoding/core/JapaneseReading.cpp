#include "encoding/core/JapaneseReading.h"

#include "platform/core/Thread.h"

#include <cstdint>

namespace tv {

namespace {

// About how many bytes are read between two yields.
constexpr size_t kStep = size_t(1) << 20;

enum class Kind { Common, Neither, Rare };

// A character of JIS X 0208 (and the rows beyond it that Windows and the
// user-defined area fill) by its row, 1 to 120.
Kind ofRow(unsigned row)
{
    if (row <= 5 || (row >= 16 && row <= 47))
        return Kind::Common; // symbols, full-width letters and digits, kana; kanji of the first level
    if ((row >= 6 && row <= 8) || row == 13)
        return Kind::Neither; // Greek, Cyrillic, box drawing; NEC's circled numbers and units
    return Kind::Rare;        // kanji of the second level, extensions, user-defined, unassigned
}

void count(JapaneseReading& r, Kind k)
{
    ++r.characters;
    if (k == Kind::Common)
        ++r.common;
    else if (k == Kind::Rare)
        ++r.rare;
}

class Steps {
public:
    void at(size_t i)
    {
        if (i >= next_) {
            yieldToOthers();
            next_ = i + kStep;
        }
    }

private:
    size_t next_ = kStep;
};

} // namespace

JapaneseReading readAsShiftJis(std::string_view bytes)
{
    JapaneseReading r;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    Steps steps;
    for (size_t i = 0; i < n;) {
        steps.at(i);
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            count(r, Kind::Rare); // half-width katakana
            ++i;
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            const uint8_t t = i + 1 < n ? p[i + 1] : 0;
            if (t < 0x40 || t == 0x7F || t > 0xFC) {
                r.wellFormed = false;
                count(r, Kind::Rare);
                return r;
            }
            const unsigned base = b <= 0x9F ? b - 0x81u : b - 0xC1u;
            count(r, ofRow(base * 2 + 1 + (t >= 0x9F ? 1 : 0)));
            i += 2;
        } else {
            r.wellFormed = false; // 0x80, 0xA0, 0xFD-0xFF
            count(r, Kind::Rare);
            return r;
        }
    }
    return r;
}

JapaneseReading readAsEucJp(std::string_view bytes)
{
    JapaneseReading r;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    Steps steps;
    auto inSet = [&](size_t at) { return at < n && p[at] >= 0xA1 && p[at] <= 0xFE; };
    for (size_t i = 0; i < n;) {
        steps.at(i);
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b == 0x8E && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
            count(r, Kind::Rare); // half-width katakana
            i += 2;
        } else if (b == 0x8F && inSet(i + 1) && inSet(i + 2)) {
            count(r, Kind::Rare); // JIS X 0212
            i += 3;
        } else if (inSet(i) && inSet(i + 1)) {
            count(r, ofRow(b - 0xA0u));
            i += 2;
        } else {
            r.wellFormed = false;
            count(r, Kind::Rare);
            return r;
        }
    }
    return r;
}

} // namespace tv
