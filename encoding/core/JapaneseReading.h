#pragma once
// How well bytes read as Japanese in Shift_JIS and in EUC-JP: of the
// characters beyond ASCII that a reading forms, how many are common in
// Japanese text (kana, the symbols and full-width letters of JIS rows 1 to 5,
// the kanji of the first level), and how many are rare (half-width
// katakana, kanji of the second level, the Windows extensions, the
// user-defined area, JIS X 0212). Many texts are valid in both encodings:
// EUC-JP hiragana reads in Shift_JIS as half-width katakana, and so on; the
// reading that forms the larger share of common characters is Japanese.

#include <cstddef>
#include <string_view>

namespace tv {

struct JapaneseReading {
    // Every byte is part of a character the encoding's byte structure
    // allows (the converter alone says whether each such code is assigned).
    // A reading stops at the first byte that is not, counted as rare.
    bool wellFormed = true;
    size_t characters = 0; // beyond ASCII
    size_t common = 0;
    size_t rare = 0;

    // The share of common characters; 0 for a text of ASCII alone.
    double commonShare() const { return characters ? double(common) / double(characters) : 0.0; }
};

JapaneseReading readAsShiftJis(std::string_view bytes);
JapaneseReading readAsEucJp(std::string_view bytes);

} // namespace tv
