#pragma once
// The folding under which the rule filter compares caseless factors with the
// text: one table of the code points it folds, read by the text's side
// (filterFold, byte by byte), by the pattern's side (foldLetter and
// filterFoldClass, a character at a time) and by the spellings a folded
// factor stands for in the text (spellingsOf), so that the three cannot
// disagree. It puts together at least what the engine and the plain search
// put together of the letters it knows: the ASCII and full-width letters,
// KELVIN SIGN with k, LONG S with s.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Code points first..last, each folded to the code point `by` further on.
struct FoldRun {
    uint32_t first;
    uint32_t last;
    int32_t by;
    constexpr bool folds(uint32_t cp) const { return cp >= first && cp <= last; }
    constexpr uint32_t folded(uint32_t cp) const { return static_cast<uint32_t>(static_cast<int32_t>(cp) + by); }
};

// Every code point the folding changes. A folded form is never itself folded
// again, and its encoding is never longer than the code point's.
inline constexpr std::array<FoldRun, 4> kFoldRuns{{
    {'A', 'Z', 'a' - 'A'}, {0xFF21, 0xFF3A, 0xFF41 - 0xFF21}, // full-width capitals
    {0x212A, 0x212A, 'k' - 0x212A},                           // KELVIN SIGN
    {0x017F, 0x017F, 's' - 0x017F},                           // LONG S
}};

// The folding of a text: each code point of the table to its folded form,
// every other byte, valid or not, as it is.
std::string filterFold(std::string_view text);

// Whether a caseless pattern character is folded by filterFold (a letter
// whose other cases it knows), has no other case at all, or neither.
enum class FoldClass { CaseFree, Folded, Unknown };
FoldClass filterFoldClass(uint32_t cp);

// The folded form of a code point: itself when the table does not fold it.
uint32_t foldLetter(uint32_t cp);

// Every code point that filterFold makes `folded`, itself first.
std::vector<uint32_t> spellingsOf(uint32_t folded);

} // namespace tv
