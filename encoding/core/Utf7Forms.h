#pragma once
// UTF-7 beside its glibc converters: a lone "+" read as the plus sign, a run
// left open at the end checked, and the forms a text used where UTF-7 may
// write a character in more than one way (a character written directly or
// encoded, a lone "+", a "-" that closes a run that needs none) noted and
// written again. Used by TextEncoding's converters only.

#include "encoding/core/Conversion.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::conversion {

// Converts UTF-7 bytes, each lone "+" as the "+-" that writes the plus sign.
Status feedUtf7(Run& run, std::string_view bytes);
// Ends a UTF-7 conversion: checks the bits of a run left open at the end.
Status finishUtf7(Run& run);

// How a UTF-7 text wrote what it could write in more than one way.
struct Utf7Forms {
    uint32_t direct = 0;   // bit i: the i-th optional direct character was written directly
    bool lonePlus = false; // a plus sign before a direct character was first written as a lone "+"
    bool dash = false;     // a run before a direct character was first closed by a "-"

    bool any() const { return direct != 0 || lonePlus || dash; }
};

// The forms that valid UTF-7 bytes use first.
Utf7Forms utf7Forms(std::string_view bytes);
// UTF-8 in UTF-7, in forms; throws EncodingException as the converter does.
std::string encodeUtf7Keeping(const std::string& name, std::string_view utf8, const Utf7Forms& forms);

} // namespace tv::conversion
