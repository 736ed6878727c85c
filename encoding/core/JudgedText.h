#pragma once
// Bytes that enter the program as a whole text (a file to proofread, a
// dictionary, a script's output, a file loaded into the clipboard), judged
// and read as UTF-8, all by the same rules. The detector's sure signs in the
// first bytes come first (an ISO-2022-JP escape, a UTF-16 sign, the UTF-8
// byte-order mark at the start); then the whole text decides:
// - a text of 7-bit bytes is ISO-2022-JP when it holds one of its escapes
//   (those of the -2 form it reads too),
//   else UTF-7 when all of it decodes as UTF-7 into a character beyond
//   ASCII, else UTF-8, the system's encoding;
// - a text that is valid UTF-8 is UTF-8, unless it reads so as no text
//   (phonetic letters and marks, no Japanese) where Shift_JIS or EUC-JP read
//   it as Japanese throughout;
// - otherwise Shift_JIS and EUC-JP, the one in which the text reads more as
//   Japanese first (JapaneseReading), Shift_JIS where they read alike.
// The text is read in the first of these in which all of it decodes. A UTF-8
// byte-order mark at the start is taken off, and put back when the text is
// written in the encoding it was read in.

#include "encoding/core/detectKanji.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tv {

struct JudgedText {
    std::string text;         // UTF-8
    TextEncodingRef encoding; // what it was read in, and is written back in
};

// Reads bytes of an encoding other than UTF-8 without a mark; throws
// EncodingException for bytes that do not decode. The plain
// TextEncoding::decode when empty.
using TextDecoder = std::function<std::string(std::string_view bytes, const TextEncodingRef& encoding)>;

// The encoding a whole text is read in: the first of the encodings above in
// which all of the bytes decode; the likeliest when none does.
TextEncodingRef judgeTextEncoding(const detectKanji& detector, std::string_view bytes);

// The bytes read in the first of the encodings above in which all of them
// decode. Throws the likeliest one's EncodingException when none does. Long texts are
// checked in steps that yield.
JudgedText decodeJudged(const detectKanji& detector, std::string bytes, const TextDecoder& decode = {});

} // namespace tv
