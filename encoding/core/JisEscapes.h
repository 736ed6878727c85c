#pragma once
// ISO-2022-JP beside its glibc converters: the escapes checked before a text
// is read (glibc copies one it does not know into the text), the Windows
// characters read and written in rows 13 and 89-92 of the two-byte set, the
// rest of what plain ISO-2022-JP refuses written in the -2 form, the escapes
// that change nothing dropped, the controls between two characters of a set
// kept in that set where the text kept them so, and the places where a text
// is back in its first state after a line end. Used by TextEncoding's
// converters only.

#include "encoding/core/Conversion.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv::conversion {

// The escapes of bytes, checked: throws EncodingException for one that the
// converter does not know; ESC $ D (JIS X 0212 as the detector knows it) and
// ESC ( J (read as ASCII) rewritten into rewritten, which the view returned
// then shows.
std::string_view prepareJis(std::string_view bytes, std::string& rewritten);

// Reads rows 13 and 89-92 of the two-byte set, which the -2 table does not
// know, as Shift_JIS reads their Windows codes. The escapes before a refused
// pair tell whether the two-byte set is the one in use.
class JisWindowsRead : public Detour {
public:
    explicit JisWindowsRead(std::string_view bytes) : bytes_(bytes) {}
    Taken take(iconv_t cd, const char* at, size_t left, char* out, size_t room) override;

private:
    std::string_view bytes_;
    size_t scanned_ = 0;
    bool twoByte_ = false;
};

// Writes what plain ISO-2022-JP refuses: a character of NEC row 13 or of the
// IBM extensions in its Windows form in the two-byte set, any other in the
// -2 form, together with the characters up to the next ASCII one or the next
// with a Windows form. Each piece is written with its own escapes, after the
// plain converter's state was brought back to ASCII; tidyJisEscapes() then
// drops the escapes that change nothing.
class JisWindowsWrite : public Detour {
public:
    Taken take(iconv_t cd, const char* at, size_t left, char* out, size_t room) override;
};

// Drops each designation that another follows at once, or that names the
// set already in use, and writes the yen sign in the -2 form's Latin-1 set.
void tidyJisEscapes(std::string& bytes);

// Whether valid ISO-2022-JP bytes first write the controls between two
// characters of another set than ASCII in that set, rather than in ASCII
// with escapes around them.
bool jisControlsInSet(std::string_view bytes);
// Writes in the set around them the controls that the converter wrote in
// ASCII between two characters of another set.
void keepJisControlsInSet(std::string& bytes);

// Where ISO-2022-JP bytes are back in their first state after a line end.
std::vector<size_t> jisResets(std::string_view bytes);

} // namespace tv::conversion
