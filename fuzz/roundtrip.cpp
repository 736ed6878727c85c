// A file through a pass that changes nothing, on the pass's own road: judged
// and read with its forms as the pass takes a file in (line ends made CR),
// then saved as the pass saves a text (line ends restored, written in the
// file's encoding and forms). Bytes that read come back byte for byte.
//
// A text whose line ends are not all of one form is the one exception: the
// pass writes every line end in the form it took for the file's (CR LF
// anywhere makes them all CR LF, and so on). Its bytes must still read back
// as that text.
//
// The lines that the converters would write otherwise are kept line by line,
// not only as the whole text; and with a line added, what is written reads
// back as the text changed.

#include "FuzzSupport.h"

#include "encoding/core/TextEncoding.h"
#include "encoding/core/detectKanji.h"
#include "platform/core/Errors.h"
#include "proofing/core/PassIntake.h"
#include "proofing/core/PassOutput.h"

#include <cstdint>
#include <string>

using namespace tv;

namespace {

// A line added at the end, where the text's last line, kept only there,
// is no longer found: the lines kept and the rest written anew must still
// read back as the text.
void expectChangedTextReads(const TakenFile& taken)
{
    const std::string changed = taken.text + "\rx";
    std::string written;
    try {
        written = outputBytes(changed, taken.lineEnd, taken.encoding, &taken.forms);
    } catch (const EncodingException&) {
        return; // a character that only its own bytes held, in the line changed
    }
    std::string expected = changed;
    restoreLineEnds(expected, taken.lineEnd);
    std::string back;
    try {
        back = decodeToUtf8(written, taken.encoding);
    } catch (const EncodingException&) {
        fuzz::failed(("a text changed, written in " + taken.encoding->name() + ", does not read back").c_str());
    }
    fuzz::expect(back == expected,
        ("a text changed, written in " + taken.encoding->name() + ", reads back as another text").c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const detectKanji detector;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    TakenFile taken;
    try {
        taken = takeInBytes(std::string(bytes), detector);
    } catch (const EncodingException&) {
        return 0;
    }
    const std::string name = taken.encoding->name();

    std::string written;
    try {
        written = outputBytes(taken.text, taken.lineEnd, taken.encoding, &taken.forms);
    } catch (const EncodingException& e) {
        fuzz::failed(("read as " + name + " but not written back: " + e.what()).c_str());
    }

    fuzz::expect(!taken.forms.keptWhole(), ("read as " + name + ", its lines kept only whole").c_str());
    expectChangedTextReads(taken);

    // The text as read, before its line ends were made CR, and as saved.
    const std::string read = decodeToUtf8(bytes, taken.encoding);
    std::string restored = taken.text;
    restoreLineEnds(restored, taken.lineEnd);
    if (restored == read) {
        fuzz::expect(written == bytes, ("read as " + name + " and written back as other bytes").c_str());
        return 0;
    }
    std::string back;
    try {
        back = decodeToUtf8(written, taken.encoding);
    } catch (const EncodingException&) {
        fuzz::failed(("what was written in " + name + " does not read back").c_str());
    }
    fuzz::expect(back == restored, ("what was written in " + name + " reads back as another text").c_str());
    return 0;
}
