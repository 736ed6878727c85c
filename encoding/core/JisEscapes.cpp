#include "encoding/core/JisEscapes.h"

#include "encoding/core/WindowsForms.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tv::conversion {

namespace {

// The length of the G0 designation at i (ESC ( F, ESC $ F, ESC $ ( F), 0 for
// none.
size_t designationAt(std::string_view s, size_t i)
{
    if (s[i] != '\x1B' || i + 2 >= s.size())
        return 0;
    if (s[i + 1] == '(')
        return 3;
    if (s[i + 1] == '$')
        return s[i + 2] == '(' ? (i + 3 < s.size() ? 4 : 0) : 3;
    return 0;
}

} // namespace

JisWindowsRead::Taken JisWindowsRead::take(iconv_t, const char* at, size_t left, char* out, size_t room)
{
    const size_t pos = size_t(at - bytes_.data());
    for (size_t e = bytes_.find('\x1B', scanned_); e < pos; e = bytes_.find('\x1B', e + 1)) {
        if (const size_t n = designationAt(bytes_, e)) {
            const std::string_view d = bytes_.substr(e + 1, n - 1);
            twoByte_ = d == "$B" || d == "$@";
        }
    }
    scanned_ = pos;
    if (!twoByte_ || left < 2)
        return {};
    const uint32_t cp = windows::jisWindowsChar(static_cast<unsigned char>(at[0]), static_cast<unsigned char>(at[1]));
    if (cp == 0)
        return {};
    std::string utf8;
    appendCodePoint(utf8, cp);
    if (room < utf8.size())
        return {0, 0, true};
    std::memcpy(out, utf8.data(), utf8.size());
    return {2, utf8.size()};
}

namespace {

// UTF-8 in the -2 form, with the escape back to ASCII at its end; false
// when it refuses some of it.
bool inJis2(std::string_view utf8, std::string& out)
{
    iconv_t cd = converter(Conv::ToJIS2);
    out.resize(utf8.size() * 2 + 16);
    char* inPtr = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)
        || iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
        return false;
    out.resize(size_t(outPtr - out.data()));
    return true;
}

} // namespace

JisWindowsWrite::Taken JisWindowsWrite::take(iconv_t cd, const char* at, size_t left, char* out, size_t room)
{
    constexpr size_t kRunAtMost = 4096;
    uint32_t cp = 0;
    size_t length = 0;
    if (!utf8CharAt(at, left, cp, length))
        return {};
    std::string piece;
    if (const uint32_t pair = windows::jisWindowsPair(cp)) {
        piece = "\x1B$B";
        piece += char(pair >> 8);
        piece += char(pair & 0xFF);
        piece += "\x1B(B";
    } else {
        size_t run = length;
        uint32_t next = 0;
        size_t nextLength = 0;
        while (run < kRunAtMost && run < left && static_cast<unsigned char>(at[run]) >= 0x80
            && utf8CharAt(at + run, left - run, next, nextLength) && windows::jisWindowsPair(next) == 0)
            run += nextLength;
        // A run that the -2 form refuses somewhere goes one character at
        // a time, so that the one refused is the one reported.
        if (!inJis2(std::string_view(at, run), piece)) {
            if (!inJis2(std::string_view(at, length), piece))
                return {};
            run = length;
        }
        length = run;
    }
    constexpr size_t kBackToAscii = 3; // ESC ( B
    if (room < kBackToAscii + piece.size())
        return {0, 0, true};
    char* outPtr = out;
    size_t outLeft = room;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
        return {};
    std::memcpy(outPtr, piece.data(), piece.size());
    marked = true;
    return {length, size_t(outPtr - out) + piece.size()};
}

// Drops each designation that another follows at once, or that names the
// set already in use. glibc writes the yen sign in JIS X 0201 Roman (ESC ( J,
// then 0x5C), which this program reads as ASCII, a backslash: each is written
// instead as the -2 form's Latin-1 character (ESC . A, then ESC N and 0x25),
// which reads back as the yen sign, and the rest of such a run as ASCII. (The
// overline, 0x7E there, is refused before.)
void tidyJisEscapes(std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + 16);
    std::string_view current = "\x1B(B";
    bool roman = false;
    const std::string_view s = bytes;
    for (size_t i = 0; i < s.size();) {
        if (const size_t n = designationAt(s, i)) {
            roman = s.substr(i, n) == "\x1B(J";
            const std::string_view d = roman ? std::string_view("\x1B(B") : s.substr(i, n);
            if (!(i + n < s.size() && designationAt(s, i + n)) && d != current) {
                out += d;
                current = d;
            }
            i += n;
        } else if (s[i] == '\x1B' && i + 1 < s.size() && s[i + 1] == 'N') {
            const size_t shifted = std::min<size_t>(3, s.size() - i); // single shift 2 and its character
            out += s.substr(i, shifted);
            i += shifted;
        } else if (roman && s[i] == '\\') {
            out += "\x1B.A\x1BN%";
            ++i;
        } else {
            out += s[i++];
        }
    }
    bytes.swap(out);
}

namespace {

// A byte that ISO-2022-JP reads as ASCII in any set: a control, the space or
// DEL. The line ends are left out: a line ends in ASCII.
bool isJisControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b <= 0x20 || b == 0x7F) && c != '\r' && c != '\n' && c != '\x1B';
}

bool isAsciiDesignation(std::string_view d)
{
    return d == "\x1B(B" || d == "\x1B(J";
}

} // namespace

// Whether valid ISO-2022-JP bytes first write the controls between two
// characters of another set than ASCII in that set, rather than in ASCII
// with escapes around them.
bool jisControlsInSet(std::string_view bytes)
{
    std::string_view set = "\x1B(B";
    std::string_view last;        // the set of the last character since a line end
    bool controlsOutside = false; // controls in ASCII since that character
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (const size_t n = designationAt(bytes, i)) {
            set = bytes.substr(i, n);
            i += n - 1;
        } else if (c == '\x1B') {
            return false; // a second set: no character of it counts
        } else if (isJisControl(c)) {
            if (!isAsciiDesignation(set) && last == set)
                return true;
            controlsOutside
                = controlsOutside || (isAsciiDesignation(set) && !last.empty() && !isAsciiDesignation(last));
        } else if (c == '\r' || c == '\n') {
            last = {};
            controlsOutside = false;
        } else {
            if (controlsOutside && last == set)
                return false;
            controlsOutside = false;
            last = set;
            if (set.size() > 3 || set[1] == '$') // two bytes
                ++i;
        }
    }
    return false;
}

// Writes in the set around them the controls that the converter wrote in
// ASCII between two characters of another set: "ESC ( B", the controls and
// the escape back to that set become the controls alone.
void keepJisControlsInSet(std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::string_view current = "\x1B(B";
    const std::string_view s = bytes;
    for (size_t i = 0; i < s.size();) {
        const size_t n = designationAt(s, i);
        if (n == 0) {
            out += s[i++];
            continue;
        }
        const std::string_view d = s.substr(i, n);
        size_t j = i + n;
        while (j < s.size() && isJisControl(s[j]))
            ++j;
        const size_t back = j > i + n ? designationAt(s, j) : 0;
        if (isAsciiDesignation(d) && !isAsciiDesignation(current) && back && s.substr(j, back) == current) {
            out += s.substr(i + n, j - i - n);
            i = j + back;
            continue;
        }
        out += d;
        current = d;
        i += n;
    }
    bytes.swap(out);
}

// glibc copies an escape sequence it does not know into the text, so every
// escape is checked here first. ESC $ D (JIS X 0212 as the detector knows it)
// becomes the -2 table's ESC $ ( D; ESC ( J becomes ESC ( B, so that 0x5C and
// 0x7E read as backslash and tilde, as in Shift_JIS.
std::string_view prepareJis(std::string_view bytes, std::string& rewritten)
{
    static constexpr std::string_view kKnown[] = {"(B", "(I", "$@", "$B", "$A", "$(C", "$(D", ".A", ".F"};
    std::vector<size_t> rewrites; // escapes to rewrite, by position
    for (size_t at = bytes.find('\x1B'); at != std::string_view::npos; at = bytes.find('\x1B', at + 1)) {
        const std::string_view rest = bytes.substr(at + 1);
        if (rest.starts_with("(J") || rest.starts_with("$D")) {
            rewrites.push_back(at);
            continue;
        }
        if (rest.starts_with("N")) {
            at += 2; // single shift 2: the byte after it is a character (0x1B for CSI)
            continue;
        }
        bool known = false;
        for (std::string_view k : kKnown)
            known = known || rest.starts_with(k);
        if (!known)
            throw EncodingException("ISO-2022-JP: unknown escape sequence at byte " + std::to_string(at));
    }
    if (rewrites.empty())
        return bytes;
    rewritten.clear();
    rewritten.reserve(bytes.size() + rewrites.size());
    size_t from = 0;
    for (size_t at : rewrites) {
        rewritten.append(bytes.substr(from, at - from));
        rewritten.append(bytes[at + 1] == '(' ? "\x1B(B" : "\x1B$(D");
        from = at + 3;
    }
    rewritten.append(bytes.substr(from));
    return rewritten;
}

// Where ISO-2022-JP bytes are back in their first state after a line end:
// after each CR or LF while ASCII (or JIS Roman, read as ASCII) is in use,
// as long as no set was made the second one, which single shifts reach from
// any line.
std::vector<size_t> jisResets(std::string_view bytes)
{
    std::vector<size_t> resets;
    bool ascii = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1B' && i + 1 < bytes.size()) {
            if (bytes[i + 1] == '.' || bytes[i + 1] == 'N')
                break; // a second set from here on
            if (const size_t n = designationAt(bytes, i)) {
                const std::string_view d = bytes.substr(i + 1, n - 1);
                ascii = d == "(B" || d == "(J";
                i += n - 1;
            }
        } else if ((c == '\r' || c == '\n') && ascii) {
            resets.push_back(i + 1);
        }
    }
    return resets;
}

} // namespace tv::conversion
