#pragma once
// Shift_JIS and EUC-JP beside their glibc converters: Shift_JIS read as CP932
// with the few characters where the JIS tables differ read as those tables
// name them, and written back at their codes; EUC-JP reading and writing the
// Windows characters that it refuses as EUC-JP-MS places them; and the check
// that tells the reader a text wrote some character at another of its
// codes. Used by TextEncoding's converters only.

#include "encoding/core/Conversion.h"

#include <cstddef>
#include <memory>

namespace tv::conversion {

// Shift_JIS: rewrites the CP932 forms of the characters that the JIS tables
// name otherwise as the JIS characters (a PieceFix).
size_t fixCp932Aliases(char* out, size_t begin, size_t end);

// Shift_JIS: whether whole characters hold a code other than the one CP932
// writes for its character (a PieceCheck).
bool holdsOtherShiftJisForm(const unsigned char* p, size_t n);

// Shift_JIS: writes a JIS character that CP932 refuses (the broken bar) at
// the code of its CP932 form.
class ShiftJisAliasWrite : public Detour {
public:
    Taken take(iconv_t cd, const char* at, size_t left, char* out, size_t room) override;
};

// EUC-JP: reads the characters that EUC-JP refuses as EUC-JP-MS reads them
// (NEC row 13, the IBM extensions and the user-defined area); when noting,
// marks a code of a character that EUC-JP holds at another too.
std::unique_ptr<Detour> makeEucWindowsRead(bool noting);

// EUC-JP: writes a character that EUC-JP refuses as EUC-JP-MS writes it,
// where that reads back as the same character.
class EucWindowsWrite : public Detour {
public:
    Taken take(iconv_t cd, const char* at, size_t left, char* out, size_t room) override;
};

} // namespace tv::conversion
