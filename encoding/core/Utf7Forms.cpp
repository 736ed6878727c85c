#include "encoding/core/Utf7Forms.h"

#include "platform/core/Errors.h"

#include <cstddef>

namespace tv::conversion {

// UTF-7 may end inside a base64 run without its closing "-". glibc does not
// check the bits left over at the end of its input, so a "-" is fed after the
// text: it closes an open run, checking the bits, or is an ordinary character
// that is taken back out.
Status finishUtf7(Run& run)
{
    const size_t before = run.used();
    Status st = run.feed("-");
    if (st.kind == Status::Ok)
        run.truncate(before);
    return st;
}

namespace {

// The characters UTF-7 may write directly or encode; glibc encodes them.
constexpr std::string_view kOptionalDirect = "!\"#$%&*;<=>@[]^_`{|}";

bool isBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// A "+" outside a run that opens none: the character after it is neither
// base64 nor "-". Strict UTF-7 has no such "+", and glibc would lose it in a
// run that ends at once; it is read as the plus sign itself.
bool isLonePlus(std::string_view bytes, size_t i)
{
    return i + 1 < bytes.size() && !isBase64(bytes[i + 1]) && bytes[i + 1] != '-';
}

// Where a character written outside a run stands: after none, or after a
// run that a "-" closed, or that the character closes itself.
enum class AfterRun { None, Dash, Itself };

// Calls f(i, after) for each character that UTF-7 bytes write outside a run:
// a plus sign ("+-" or a lone "+") at its "+".
template <class F> void forEachUtf7Direct(std::string_view bytes, F f)
{
    bool inRun = false;
    AfterRun after = AfterRun::None;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inRun) {
            if (isBase64(c))
                continue;
            inRun = false;
            after = AfterRun::Itself;
            if (c == '-') { // closes the run and is no character
                after = AfterRun::Dash;
                continue;
            }
        }
        if (c == '+' && !isLonePlus(bytes, i)) {
            if (i + 1 < bytes.size() && bytes[i + 1] == '-') {
                f(i, after);
                ++i;
            } else {
                inRun = true;
            }
        } else {
            f(i, after);
        }
        after = AfterRun::None;
    }
}

} // namespace

// Converts UTF-7 bytes, each lone "+" as the "+-" that writes the plus sign.
Status feedUtf7(Run& run, std::string_view bytes)
{
    size_t from = 0;
    Status st;
    forEachUtf7Direct(bytes, [&](size_t i, AfterRun) {
        if (st.kind != Status::Ok || bytes[i] != '+' || !isLonePlus(bytes, i))
            return;
        st = run.feed(bytes.substr(from, i - from));
        st.offset += from;
        if (st.kind == Status::Ok)
            run.feed("+-"); // outside a run, as the "+" was
        from = i + 1;
    });
    if (st.kind != Status::Ok)
        return st;
    st = run.feed(bytes.substr(from));
    st.offset += from;
    return st;
}

namespace {

// glibc's own direct characters that may end a run without a "-": all but
// base64 and "-".
bool endsRunItself(char c)
{
    return std::string_view(" \t\r\n'(),.:?").find(c) != std::string_view::npos;
}

// Whether the writer, with the optional direct characters in direct, writes
// c directly where it follows a plus sign: not base64 nor "-", so that a lone
// "+" before it opens no run.
bool directAfterPlus(char c, uint32_t direct)
{
    if (endsRunItself(c))
        return true;
    const size_t k = kOptionalDirect.find(c);
    return k != std::string_view::npos && (direct >> k & 1);
}

} // namespace

Utf7Forms utf7Forms(std::string_view bytes)
{
    Utf7Forms forms;
    bool plusSeen = false;   // a plus sign seen where both forms could be
    bool runEndSeen = false; // a run seen before a character that needs no "-"
    forEachUtf7Direct(bytes, [&](size_t i, AfterRun after) {
        const char c = bytes[i];
        if (!runEndSeen && after != AfterRun::None && !isBase64(c) && c != '-') {
            runEndSeen = true;
            forms.dash = after == AfterRun::Dash;
        }
        if (c == '+') {
            const bool lone = isLonePlus(bytes, i);
            const size_t next = i + (lone ? 1 : 2);
            if (!plusSeen && next < bytes.size() && !isBase64(bytes[next]) && bytes[next] != '-') {
                plusSeen = true;
                forms.lonePlus = lone;
            }
            return;
        }
        const size_t k = kOptionalDirect.find(c);
        if (k != std::string_view::npos)
            forms.direct |= uint32_t(1) << k;
    });
    return forms;
}

// UTF-7 in the text's own forms: the optional direct characters in direct
// written directly, a plus sign as a lone "+" where the text wrote one so and
// the character after it allows, and a run before a direct character closed
// by a "-" where the text closed one so. The text between them goes through
// the converter; a "." after it ends an open run without a "-", a "-" with
// one (which a "+" after the run needs), and is then taken back out.
std::string encodeUtf7Keeping(const std::string& name, std::string_view utf8, const Utf7Forms& forms)
{
    Run run(converter(Conv::ToUTF7), utf8.size() * 2 + 16);
    size_t from = 0;
    auto feed = [&](std::string_view piece, size_t at) {
        const Status st = run.feed(piece);
        if (st.kind != Status::Ok)
            failEncodeAt(name, utf8, at + st.offset);
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const size_t k = kOptionalDirect.find(c);
        const bool optional = k != std::string_view::npos && (forms.direct >> k & 1);
        const bool lone
            = c == '+' && forms.lonePlus && i + 1 < utf8.size() && directAfterPlus(utf8[i + 1], forms.direct);
        const bool afterDash = forms.dash && endsRunItself(c); // to be written after a "-" that closes a run
        if (!optional && !lone && !afterDash)
            continue;
        if (i > from) {
            feed(utf8.substr(from, i - from), from);
            feed(lone || forms.dash ? "-" : ".", i);
            run.truncate(run.used() - 1);
        }
        run.put(utf8.substr(i, 1));
        from = i + 1;
    }
    feed(utf8.substr(from), from);
    if (run.flush().kind != Status::Ok)
        throw EncodingException(name + ": the text cannot be ended");
    return run.take();
}

} // namespace tv::conversion
