#include "encoding/core/Conversion.h"

#include "platform/core/Errors.h"
#include "platform/core/Parallel.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tv::conversion {

namespace {

// --- Converters ------------------------------------------------------------

struct ConvNames {
    const char* to;
    const char* from;
};

// Indexed by Conv. ISO-2022-JP is read with the -2 table, which also knows
// half-width katakana (ESC ( I) and JIS X 0212 (ESC $ ( D).
constexpr ConvNames kConvNames[] = {
    {"UTF-8", "CP932"},
    {"CP932", "UTF-8"},
    {"UTF-8", "EUC-JP"},
    {"EUC-JP", "UTF-8"},
    {"UTF-8", "EUC-JP-MS"},
    {"EUC-JP-MS", "UTF-8"},
    {"UTF-8", "ISO-2022-JP-2"},
    {"ISO-2022-JP", "UTF-8"},
    {"ISO-2022-JP-2", "UTF-8"},
    {"UTF-8", "UTF-16BE"},
    {"UTF-16BE", "UTF-8"},
    {"UTF-8", "UTF-16LE"},
    {"UTF-16LE", "UTF-8"},
    {"UTF-8", "UTF-7"},
    {"UTF-7", "UTF-8"},
};
static_assert(std::size(kConvNames) == size_t(Conv::Count));

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// iconv_open reads the gconv configuration and loads modules, far too slow to
// do per call, so every thread keeps its descriptors open. A conversion never
// yields, so workers that share the OS thread never see one half done.
class ConverterCache {
public:
    ConverterCache() { cds_.fill(kNotOpen); }
    ~ConverterCache()
    {
        for (iconv_t cd : cds_)
            if (cd != kNotOpen)
                iconv_close(cd);
    }
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;

    iconv_t get(Conv c)
    {
        iconv_t& cd = cds_[size_t(c)];
        if (cd == kNotOpen) {
            const ConvNames& n = kConvNames[size_t(c)];
            cd = iconv_open(n.to, n.from);
            if (cd == kNotOpen)
                throw EncodingException(std::string("no converter from ") + n.from + " to " + n.to);
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return cd;
    }

private:
    std::array<iconv_t, size_t(Conv::Count)> cds_;
};

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Faults in [begin, begin + size) with one call rather than one page fault
// per 4 KB page as a conversion first writes there. A hint only.
void populate(char* begin, size_t size)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + size) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// Sizes out to capacity bytes, a large buffer faulted in first.
void presize(std::string& out, size_t capacity)
{
    out.clear();
    if (capacity >= (size_t(1) << 20)) {
        out.reserve(capacity);
        populate(out.data(), capacity);
    }
    out.resize(capacity);
}

// What one conversion into a fixed buffer did.
struct Step {
    Status::Kind kind = Status::Ok;
    bool full = false;   // stopped for want of room, at consumed
    size_t consumed = 0; // input bytes taken
    size_t produced = 0; // output bytes written
    bool marked = false; // the check found something
};

// Converts in into out[0, room). With a fix or a check the input goes in
// slices, so that they read bytes that are still in the cache. After a
// detour the slices start small and grow again: glibc converts ahead of
// where it stops, and each refused character would otherwise cost it the
// whole rest of the text again.
Step convertInto(iconv_t cd, std::string_view in, char* out, size_t room, const Hooks& hooks)
{
    constexpr size_t kSlice = size_t(64) << 10;
    constexpr size_t kAfterDetour = 64;
    size_t slice = hooks.fix || hooks.check ? kSlice : SIZE_MAX;
    char* inPtr = const_cast<char*>(in.data());
    const char* const inEnd = in.data() + in.size();
    size_t produced = 0;
    bool marked = false;
    while (inPtr < inEnd) {
        const char* sliceEnd = size_t(inEnd - inPtr) > slice ? inPtr + slice : inEnd;
        const char* const sliceStart = inPtr;
        size_t inLeft = size_t(sliceEnd - inPtr);
        char* outPtr = out + produced;
        size_t outLeft = room - produced;
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = r == size_t(-1) ? errno : 0;
        const size_t before = produced;
        produced = size_t(outPtr - out);
        if (hooks.fix && produced > before)
            produced = hooks.fix(out, before, produced);
        if (hooks.check && !marked && inPtr > sliceStart)
            marked = hooks.check(reinterpret_cast<const unsigned char*>(sliceStart), size_t(inPtr - sliceStart));
        const size_t consumed = size_t(inPtr - in.data());
        if (error == E2BIG)
            return {Status::Ok, true, consumed, produced, marked};
        if (error == EILSEQ && hooks.detour) {
            const Detour::Taken t
                = hooks.detour->take(cd, inPtr, size_t(inEnd - inPtr), out + produced, room - produced);
            if (t.full)
                return {Status::Ok, true, consumed, produced, marked};
            if (t.in == 0)
                return {Status::Invalid, false, consumed, produced, marked};
            inPtr += t.in;
            produced += t.out;
            slice = kAfterDetour;
            continue;
        }
        if (slice < kSlice)
            slice *= 2;
        if (error == EINVAL) {
            // A sequence cut by the slice end is taken up by the next slice.
            if (sliceEnd == inEnd)
                return {Status::Incomplete, false, consumed, produced, marked};
        } else if (error != 0) {
            return {Status::Invalid, false, consumed, produced, marked};
        }
    }
    return {Status::Ok, false, in.size(), produced, marked};
}

} // namespace

iconv_t converter(Conv c)
{
    thread_local ConverterCache cache;
    return cache.get(c);
}

Run::Run(iconv_t cd, size_t capacity) : cd_(cd)
{
    presize(out_, capacity);
}

Status Run::feed(std::string_view in, const Hooks& hooks)
{
    size_t done = 0;
    for (;;) {
        const Step s = convertInto(cd_, in.substr(done), out_.data() + used_, out_.size() - used_, hooks);
        used_ += s.produced;
        done += s.consumed;
        marked_ = marked_ || s.marked;
        if (s.full)
            grow();
        else if (s.kind == Status::Ok)
            return {};
        else
            return {s.kind, done};
    }
}

Status Run::flush()
{
    for (;;) {
        char* outPtr = out_.data() + used_;
        size_t outLeft = out_.size() - used_;
        const size_t r = iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        used_ = size_t(outPtr - out_.data());
        if (r != size_t(-1))
            return {};
        if (errno != E2BIG)
            return {Status::Invalid, 0};
        grow();
    }
}

void Run::put(std::string_view raw)
{
    if (raw.empty())
        return; // an empty view may hold no address at all
    while (out_.size() - used_ < raw.size())
        grow();
    std::memcpy(out_.data() + used_, raw.data(), raw.size());
    used_ += raw.size();
}

// --- Messages --------------------------------------------------------------

namespace {

std::string hex(uint32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    return buf;
}

} // namespace

[[noreturn]] void failDecode(const std::string& name, const Status& st)
{
    if (st.kind == Status::Incomplete)
        throw EncodingException(
            name + ": incomplete sequence at the end of the text (byte " + std::to_string(st.offset) + ")");
    throw EncodingException(name + ": bytes at offset " + std::to_string(st.offset) + " do not decode");
}

[[noreturn]] void failEncode(const std::string& name, std::string_view utf8, size_t offset)
{
    throw EncodingException(
        name + " cannot hold " + hex(codePointAt(utf8, offset)) + " (byte " + std::to_string(offset) + " of the text)");
}

void requireUtf8(std::string_view utf8)
{
    if (!isValidUtf8(utf8))
        throw EncodingException("the text is not valid UTF-8");
}

// The code at the start of [at, at + left) if it is valid UTF-8; false
// otherwise.
bool utf8CharAt(const char* at, size_t left, uint32_t& cp, size_t& length)
{
    const auto b = static_cast<unsigned char>(at[0]);
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (length > left || !isValidUtf8(std::string_view(at, length)))
        return false;
    cp = codePointAt(std::string_view(at, length), 0);
    return true;
}

// --- Reading and writing ---------------------------------------------------

std::string decodeWith(
    const std::string& name, Conv conv, std::string_view bytes, size_t capacity, const Hooks& hooks, bool* marked)
{
    Run run(converter(conv), capacity);
    Status st = run.feed(bytes, hooks);
    if (st.kind == Status::Ok)
        st = run.flush();
    if (st.kind != Status::Ok)
        failDecode(name, st);
    if (marked)
        *marked = run.marked() || (hooks.detour && hooks.detour->marked);
    return run.take();
}

namespace {

// --- Large texts in parts -------------------------------------------------

// A text of several megabytes in Shift_JIS or EUC-JP is converted in parts on
// as many threads, each part into its own region of the one output buffer;
// the regions are then closed up. The parts are cut after a byte below 0x80,
// which always ends a character in both: ASCII, or in Shift_JIS also the
// second byte of a pair; so each part reads as it would in the whole.
constexpr size_t kPartsFrom = size_t(4) << 20;
constexpr size_t kPartAtLeast = size_t(1) << 20;
constexpr size_t kCutSearch = size_t(64) << 10;

// Decodes in parts; false when the text is too small, cannot be cut, or a
// part outgrew its region (then the caller converts it whole). marked as for
// decodeWith().
bool decodeInParts(
    const std::string& name, const Reading& reading, std::string_view bytes, std::string& result, bool& marked)
{
    const Conv conv = reading.conv;
    if (bytes.size() < kPartsFrom)
        return false;
    const size_t wanted
        = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 16, bytes.size() / kPartAtLeast});
    std::vector<size_t> cuts{0};
    for (size_t k = 1; k < wanted; ++k) {
        size_t at = std::max(bytes.size() * k / wanted, cuts.back());
        const size_t limit = std::min(bytes.size(), at + kCutSearch);
        while (at < limit && static_cast<unsigned char>(bytes[at]) >= 0x80)
            ++at;
        if (at < limit && at + 1 < bytes.size())
            cuts.push_back(at + 1);
    }
    cuts.push_back(bytes.size());
    const size_t parts = cuts.size() - 1;
    if (parts < 2)
        return false;

    // Regions as large as the usual growth allows; see decode().
    std::vector<size_t> region{0};
    for (size_t k = 0; k < parts; ++k) {
        const size_t in = cuts[k + 1] - cuts[k];
        region.push_back(region.back() + in + in / 2 + 16);
    }
    std::string out;
    out.reserve(region.back());
    char* const base = out.data();
    runInParts(parts, [&](size_t k) { populate(base + region[k], region[k + 1] - region[k]); });
    out.resize(region.back());

    std::vector<Step> steps(parts);
    std::vector<char> noConverter(parts, 0);
    std::vector<std::unique_ptr<Detour>> detours(parts);
    runInParts(parts, [&](size_t k) {
        try {
            if (reading.detour)
                detours[k] = reading.detour(reading.noting);
            const Hooks hooks{reading.fix, reading.check, detours[k].get()};
            steps[k] = convertInto(converter(conv), bytes.substr(cuts[k], cuts[k + 1] - cuts[k]), base + region[k],
                region[k + 1] - region[k], hooks);
        } catch (const EncodingException&) {
            noConverter[k] = 1;
        }
    });

    for (size_t k = 0; k < parts; ++k) {
        if (noConverter[k])
            (void)converter(conv); // raises the same exception here
        if (steps[k].full)
            return false;
        if (steps[k].kind != Status::Ok) {
            // Only the last part can end inside a character.
            const Status::Kind kind = k + 1 < parts ? Status::Invalid : steps[k].kind;
            failDecode(name, {kind, cuts[k] + steps[k].consumed});
        }
    }
    size_t end = steps[0].produced;
    for (size_t k = 1; k < parts; ++k) {
        std::memmove(base + end, base + region[k], steps[k].produced);
        end += steps[k].produced;
    }
    out.resize(end);
    result = std::move(out);
    marked = false;
    for (size_t k = 0; k < parts; ++k)
        marked = marked || steps[k].marked || (detours[k] && detours[k]->marked);
    return true;
}

} // namespace

std::string decodeAll(
    const std::string& name, const Reading& reading, std::string_view bytes, size_t capacity, bool& marked)
{
    std::string text;
    if (decodeInParts(name, reading, bytes, text, marked))
        return text;
    std::unique_ptr<Detour> detour = reading.detour ? reading.detour(reading.noting) : nullptr;
    return decodeWith(name, reading.conv, bytes, capacity, {reading.fix, reading.check, detour.get()}, &marked);
}

namespace {

// Encodes UTF-8; on failure gives the offset in utf8 where it stopped. glibc
// checks the UTF-8 as strictly as isValidUtf8 does.
bool encodeWith(Conv conv, std::string_view utf8, size_t capacity, std::string& out, size_t& failedAt,
    std::string_view prefix, Detour* detour)
{
    Run run(converter(conv), capacity + prefix.size());
    run.put(prefix);
    Status st = run.feed(utf8, {nullptr, nullptr, detour});
    if (st.kind == Status::Ok)
        st = run.flush();
    if (st.kind != Status::Ok) {
        failedAt = st.offset;
        return false;
    }
    out = run.take();
    return true;
}

} // namespace

[[noreturn]] void failEncodeAt(const std::string& name, std::string_view utf8, size_t failedAt)
{
    requireUtf8(utf8);
    failEncode(name, utf8, failedAt);
}

std::string encodeOrFail(
    const std::string& name, Conv conv, std::string_view utf8, size_t capacity, std::string_view prefix, Detour* detour)
{
    std::string out;
    size_t failedAt = 0;
    if (!encodeWith(conv, utf8, capacity, out, failedAt, prefix, detour))
        failEncodeAt(name, utf8, failedAt);
    return out;
}

} // namespace tv::conversion
