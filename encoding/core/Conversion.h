#pragma once
// The strict glibc iconv conversion under TextEncoding: a descriptor kept
// open for each thread and direction, a conversion into one growing buffer
// with the hooks an encoding hangs on it (a fix of what was written, a check
// of what was read, a detour for a character the converter refuses), large
// texts read in parts on several threads, and the messages of a failure.
// Used by the converters of TextEncoding only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <iconv.h>

namespace tv::conversion {

enum class Conv {
    FromCP932,
    ToCP932,
    FromEUCJP,
    ToEUCJP,
    FromEUCJPMS,
    ToEUCJPMS,
    FromJIS2,
    ToJIS,
    ToJIS2,
    FromUTF16BE,
    ToUTF16BE,
    FromUTF16LE,
    ToUTF16LE,
    FromUTF7,
    ToUTF7,
    Count
};

// This thread's descriptor for c, back in its initial state. Throws
// EncodingException when the system has no such converter.
iconv_t converter(Conv c);

struct Status {
    enum Kind { Ok, Invalid, Incomplete } kind = Ok;
    size_t offset = 0; // in the input of the failing call
};

// Rewrites the output that one conversion step added, [begin, end) of out, in
// place; returns the new end.
using PieceFix = size_t (*)(char* out, size_t begin, size_t end);

// Looks at the input that one conversion step took, whole characters from a
// character boundary: true when it holds a form the reader must note.
using PieceCheck = bool (*)(const unsigned char* in, size_t size);

// Takes up one character that the converter refused, at the start of
// [at, at + left), writing it into out[0, room) itself.
class Detour {
public:
    struct Taken {
        size_t in = 0;     // input bytes taken; 0 when the character stays refused
        size_t out = 0;    // output bytes written
        bool full = false; // nothing done for want of room
    };
    virtual ~Detour() = default;
    virtual Taken take(iconv_t cd, const char* at, size_t left, char* out, size_t room) = 0;

    bool marked = false; // met a form the reader must note, or left work for after the conversion
};

struct Hooks {
    PieceFix fix = nullptr;
    PieceCheck check = nullptr;
    Detour* detour = nullptr;
};

// One strict conversion into a single growing buffer.
class Run {
public:
    Run(iconv_t cd, size_t capacity);

    // Converts all of in.
    Status feed(std::string_view in, const Hooks& hooks = {});
    // Writes what brings a stateful encoding back to its initial state.
    Status flush();
    // Appends bytes as they are (a byte-order mark).
    void put(std::string_view raw);

    size_t used() const { return used_; }
    // Whether a check of some feed found something.
    bool marked() const { return marked_; }
    void truncate(size_t used) { used_ = used; }
    std::string take()
    {
        out_.resize(used_);
        return std::move(out_);
    }

private:
    void grow() { out_.resize(out_.size() * 2 + 64); }

    iconv_t cd_;
    std::string out_;
    size_t used_ = 0;
    bool marked_ = false;
};

// What reading one encoding takes beside its converter; a detour of its
// own for each part, when it needs one.
struct Reading {
    Conv conv;
    PieceFix fix = nullptr;
    PieceCheck check = nullptr;
    std::unique_ptr<Detour> (*detour)(bool noting) = nullptr;
    bool noting = false; // forms are being noted
};

// Decodes bytes with conv, strictly. With marked, tells whether a check or
// the detour found something.
std::string decodeWith(const std::string& name, Conv conv, std::string_view bytes, size_t capacity,
    const Hooks& hooks = {}, bool* marked = nullptr);
// Decodes whole, or a text of several megabytes in parts on several threads;
// marked as for decodeWith().
std::string decodeAll(
    const std::string& name, const Reading& reading, std::string_view bytes, size_t capacity, bool& marked);
// Encodes UTF-8 after prefix, strictly; throws EncodingException naming the
// first character refused, or saying that the text is not UTF-8.
std::string encodeOrFail(const std::string& name, Conv conv, std::string_view utf8, size_t capacity,
    std::string_view prefix = {}, Detour* detour = nullptr);

// The character at byte offset i of valid UTF-8. Inline: the checks of what
// an encoding cannot hold call it inside their walk over every byte.
inline uint32_t codePointAt(std::string_view s, size_t i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char b = p[i];
    if (b < 0x80)
        return b;
    if (b < 0xE0)
        return (uint32_t(b & 0x1F) << 6) | (p[i + 1] & 0x3F);
    if (b < 0xF0)
        return (uint32_t(b & 0x0F) << 12) | (uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    return (uint32_t(b & 0x07) << 18) | (uint32_t(p[i + 1] & 0x3F) << 12) | (uint32_t(p[i + 2] & 0x3F) << 6)
        | (p[i + 3] & 0x3F);
}
// The code at the start of [at, at + left) if it is valid UTF-8; false
// otherwise.
bool utf8CharAt(const char* at, size_t left, uint32_t& cp, size_t& length);
void requireUtf8(std::string_view utf8);

[[noreturn]] void failDecode(const std::string& name, const Status& st);
// The encoding cannot hold the character at offset of utf8.
[[noreturn]] void failEncode(const std::string& name, std::string_view utf8, size_t offset);
// Tells a text that is not UTF-8 from a character the encoding has not.
[[noreturn]] void failEncodeAt(const std::string& name, std::string_view utf8, size_t failedAt);

} // namespace tv::conversion
