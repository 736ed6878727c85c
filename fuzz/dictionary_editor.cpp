// The editor's dictionary reader on any bytes, with the encoding the
// detector guesses, as a dictionary is opened. What it reads, written and
// read back, gives the same rules and frame, and written again the same
// bytes; a line kept as its bytes comes back as the same bytes.

#include "FuzzSupport.h"

#include "dictionary/core/DictionaryFile.h"
#include "dictionary/core/DictionaryFormat.h"
#include "encoding/core/JudgedText.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

#include <cstdint>

using namespace tv;

namespace {

EditorDictionary read(std::string_view bytes)
{
    static const detectKanji detector;
    return parseDictionary(bytes, judgeTextEncoding(detector, bytes));
}

// The same rules; of a line kept as its bytes only the bytes count (the
// texts that show it depend on the encoding it was read in).
bool sameRules(const std::vector<DictionaryRule>& a, const std::vector<DictionaryRule>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].undecodedLine || b[i].undecodedLine) {
            if (a[i].undecodedLine != b[i].undecodedLine)
                return false;
        } else if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

// A line kept from a file in another encoding goes back into a UTF-8 file;
// read there, bytes that happen to be UTF-8 read as a rule.
bool keptLinesReadAsUtf8(const std::vector<DictionaryRule>& rules)
{
    for (const DictionaryRule& r : rules)
        if (r.undecodedLine && isValidUtf8(*r.undecodedLine))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EditorDictionary first;
    try {
        first = read(fuzz::bytesOf(data, size));
    } catch (const EncodingException&) {
        return 0; // a UTF-16 file that does not decode: the editor says so
    }
    if (keptLinesReadAsUtf8(first.rules))
        return 0;
    const DictionaryFrame frame = first.frame.value_or(DictionaryFrame{});
    const std::string written = serializeDictionary(frame, first.rules);
    EditorDictionary back;
    try {
        back = read(written);
    } catch (const EncodingException&) {
        fuzz::failed("a dictionary this program wrote does not read back");
    }
    fuzz::expect(back.frame && *back.frame == frame, "the frame changed on the way");
    fuzz::expect(back.malformedLines == 0, "a written rule reads back as malformed");
    fuzz::expect(back.undecodedLines == first.undecodedLines, "a kept line changed on the way");
    fuzz::expect(sameRules(back.rules, first.rules), "the rules changed on the way");
    fuzz::expect(serializeDictionary(*back.frame, back.rules) == written, "written again, other bytes");
    return 0;
}
