#pragma once
// Text encodings that the detector chooses among, and strict converters from
// and to UTF-8. Text inside the program is UTF-8.
//
// Shift_JIS is read and written as CP932 (so 0x5C and 0x7E stay backslash and
// tilde), with the few codes where the Japanese tables disagree - the wave
// dash 0x8160 and its companions - read as the same characters that EUC-JP
// and ISO-2022-JP give, so that one rule matches a text whatever its encoding.
// The Windows characters (NEC row 13, the IBM extensions, the user-defined
// area) are read in all three: EUC-JP as EUC-JP-MS places them where EUC-JP
// has nothing, ISO-2022-JP in rows 13 and 89-92 of its two-byte set (and
// written there rather than in a Chinese or Korean set).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

class KeptLines;

// How one text wrote what its encoding can write in more than one way: in
// Shift_JIS and EUC-JP the code first seen for each character that Windows
// placed at two or three codes (ED40 and FA5C, 81E6, 879A and FA5B, ...), in
// UTF-7 the characters written directly that may also be encoded, whether a
// plus sign is a lone "+" where the character after it allows and whether a
// "-" closes a run that needs none, in ISO-2022-JP whether a control or a
// space between two characters of a set other than ASCII stays in that set.
// Beside those, the lines that the converter would still write in other
// bytes than the text's own (a character in two forms, an escape that
// changes nothing, ...) with their own bytes. Gathered while the text is
// read, followed when it is written back, so that its bytes change only
// where its characters do, and a line the text still holds as it was keeps
// its bytes. An empty one asks for nothing: the converters' own forms.
class TextForms {
public:
    // What writing one text in consecutive pieces has used of the lines
    // kept: one for each text written.
    class Writing {
        friend class TextEncoding;
        std::vector<uint32_t> used_; // by line kept: how many times met
    };

    // Whether the text is kept only whole, as it was read: its lines could
    // not be found one by one, so a change anywhere writes all of it anew.
    bool keptWhole() const;

private:
    friend class TextEncoding;

    bool unread_ = false; // decode() met a form that noteForms() must read
    // Code the converter writes -> code the text used first, for each
    // character whose first form is not the converter's; by the first.
    std::vector<std::pair<uint32_t, uint32_t>> swaps_;
    uint32_t direct_ = 0;                   // UTF-7: bit i for the i-th optional direct character
    bool lonePlus_ = false;                 // UTF-7: a plus sign written as a lone "+" where it may be
    bool dash_ = false;                     // UTF-7: a run closed by a "-" where the character after it would close it
    bool jisControls_ = false;              // ISO-2022-JP: controls between two characters of a set written in that set
    std::shared_ptr<const KeptLines> kept_; // null for none
};

class TextEncoding {
public:
    enum class Kind { ShiftJIS, EUCJP, ISO2022JP, UTF8, UTF16, UTF7 };

    TextEncoding(Kind kind, bool bigEndian = true, bool byteOrderMark = false)
        : kind_(kind), bigEndian_(bigEndian), byteOrderMark_(byteOrderMark)
    {
    }

    Kind kind() const { return kind_; }
    // UTF-16: the byte order. UTF-16 and UTF-8: whether the text began with
    // a byte-order mark, which decode() takes off and encode() puts back.
    bool bigEndian() const { return bigEndian_; }
    bool hasByteOrderMark() const { return byteOrderMark_; }
    // A short name for messages and tests ("Shift_JIS", "UTF-16BE", ...).
    std::string name() const;

    // Bytes of this encoding to UTF-8. A value with a mark drops the mark at
    // the start of the bytes (a piece that does not start with it, a later
    // line say, is read alike; a U+FEFF elsewhere is a character). Throws
    // EncodingException for bytes that do not decode, an incomplete sequence
    // at the end included; nothing is dropped or replaced. A UTF-7 "+" that
    // opens no run, before a character neither base64 nor "-", is the plus
    // sign itself.
    std::string decode(std::string_view bytes) const;
    // The same; with forms, also marks there whether the bytes write some
    // character in another form than encode() would. Consecutive pieces of
    // one text may go through the same forms; noteForms() over the whole
    // text's bytes then learns which forms they were.
    std::string decode(std::string_view bytes, TextForms* forms) const;
    // Records the forms that bytes, a whole text that decode() read through
    // forms as text, use first for each character, and the lines that encode()
    // would write otherwise. Costs nothing when decode() met no form other than
    // the converter's own.
    void noteForms(std::string_view bytes, std::string_view text, TextForms& forms) const;
    // UTF-8 to bytes of this encoding (a value with a mark writes it first). Throws EncodingException for a character
    // the encoding cannot hold, or for input that is not valid UTF-8.
    std::string encode(std::string_view utf8) const;
    // The same, writing each character in the form that forms (gathered from
    // a text in this encoding) recorded for it, and each line that the text
    // held as it is in its own bytes.
    std::string encode(std::string_view utf8, const TextForms* forms) const;
    // The same for consecutive pieces of one text, each but the last ending
    // after a line end, all through one writing.
    std::string encode(std::string_view utf8, const TextForms* forms, TextForms::Writing& writing) const;

private:
    // encode() with the forms of characters only.
    std::string encodeCharacters(std::string_view utf8, const TextForms* forms) const;
    // The lines of text, read from bytes, that encode() would write otherwise.
    std::shared_ptr<const KeptLines> linesToKeep(
        std::string_view bytes, std::string_view text, const TextForms& forms) const;

    Kind kind_;
    bool bigEndian_;
    bool byteOrderMark_;
};

using TextEncodingRef = std::shared_ptr<const TextEncoding>;

namespace Encodings {
// The one shared UTF-8 object; readers compare a detected value with it by
// identity to skip conversion.
const TextEncodingRef& UTF8();
// UTF-8 that begins with a byte-order mark: read without it, written with it.
const TextEncodingRef& UTF8WithMark();
const TextEncodingRef& ShiftJIS();
const TextEncodingRef& EUCJP();
const TextEncodingRef& ISO2022JP();
const TextEncodingRef& UTF7();
// One shared object for each byte order, with and without a mark.
const TextEncodingRef& UTF16(bool bigEndian, bool byteOrderMark);
} // namespace Encodings

} // namespace tv
