/*
 * Converts between dictionary bytes and rules. DictionaryLines settles the encoding and the
 * line-end style in its constructor; nextRaw then cuts lines from the raw bytes, or, for UTF-16,
 * from the text decoded on the first read, and read decodes each line or hands back its bytes.
 * parseDictionary drives that reader: headers before the first rule set the frame and may switch
 * the reader to UTF-8 partway through, and every other line becomes a rule. serializeDictionary
 * writes the reverse, and writes undecoded rules back byte for byte.
 */
#include "dictionary/core/DictionaryFormat.h"

#include "dictionary/core/StepYield.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

#include <array>

namespace tv {

bool RuleOptions::isOn(std::string_view text, int position)
{
    // Positions count bytes: in "--*" position 3 is the byte '*', so it is on; in "--" position 3
    // lies past the end, so it is off.
    return position >= 1 && position <= 8 && static_cast<size_t>(position) <= text.size()
        && text[static_cast<size_t>(position) - 1] == '*';
}

RuleOptions::RuleOptions(std::string_view text)
{
    // Bit p - 1 holds position p, so "*-*" sets bits 0 and 2, giving on_ the value 5.
    for (int p = 1; p <= 8; ++p)
        if (isOn(text, p))
            on_ = static_cast<uint8_t>(on_ | (1u << (p - 1)));
}

bool RuleOptions::isOn(int position) const
{
    // The range check comes first, so a position outside 1 to 8 never leads to a shift by a
    // negative or oversized amount.
    return position >= 1 && position <= 8 && (on_ >> (position - 1)) & 1u;
}

std::string RuleOptions::completed(std::string_view text)
{
    if (text.empty())
        return std::string(newRule);
    // "*-*-" becomes "*-*-----"; a text of five or seven characters is kept without padding.
    if (Len(text) == 4)
        return std::string(text) + "----";
    return std::string(text);
}

std::string toStoredForm(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size());
    // Each CR or TAB grows by one byte: the three bytes a, TAB, b become the four bytes a,
    // backslash, t, b.
    for (char c : typed) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

namespace {

using HeaderFields = std::array<std::string_view, 6>;

HeaderFields headerFields(std::string_view line)
{
    // Only the first six comma-separated fields are taken: index 0 is the name, 1 to 4 are the
    // frame, 5 is the encoding name.
    return firstFieldsB<6>(line, ',');
}

int headerNumber(std::string_view field)
{
    return toInt32(Val(field));
}

bool isUtf16(const TextEncodingRef& e)
{
    return e && e->kind() == TextEncoding::Kind::UTF16;
}

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

// Whether every CR of the text is followed by LF: the text was written with
// CR LF line ends. This program's files end with a lone CR, so an LF at the
// start of a rule (after the CR that ended the line before) stays its own.
bool crLfThroughout(std::string_view text)
{
    // A CR as the very last byte counts as not followed by LF, so "a\r\nb\r" is not CR LF
    // throughout.
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 >= text.size() || text[at + 1] != '\n')
            return false;
    return true;
}

bool beginsWithSingleByteHeader(std::string_view bytes)
{
    // The mark is skipped before the test so that a file written with a UTF-8 mark is still
    // recognised; only the text up to the first CR or LF is tested.
    if (bytes.substr(0, utf8Mark.size()) == utf8Mark)
        bytes.remove_prefix(utf8Mark.size());
    return isDictionaryHeader(bytes.substr(0, bytes.find_first_of("\r\n")));
}

} // namespace

bool isDictionaryHeader(std::string_view line)
{
    return textEquals(firstFieldsB<1>(line, ',')[0], dictionaryHeaderName);
}

bool headerNamesUtf8(std::string_view line)
{
    return textEquals(headerFields(line)[5], "UTF8");
}

DictionaryFrame headerFrame(std::string_view line)
{
    const HeaderFields f = headerFields(line);
    return {headerNumber(f[1]), headerNumber(f[2]), headerNumber(f[3]), headerNumber(f[4])};
}

std::string headerLine(const DictionaryFrame& f)
{
    return std::string(dictionaryHeaderName) + "," + std::to_string(f.left) + "," + std::to_string(f.top) + ","
        + std::to_string(f.width) + "," + std::to_string(f.height) + ",UTF8";
}

// ---------------------------------------------------------------------------

DictionaryLines::DictionaryLines(std::string_view fileBytes, TextEncodingRef encoding)
    : bytes_(fileBytes), encoding_(std::move(encoding))
{
    // The mark is taken off below, whichever form of UTF-8 was judged.
    if (encoding_ && encoding_->kind() == TextEncoding::Kind::UTF8)
        encoding_ = Encodings::UTF8();
    // For UTF-16 nothing is split or scanned here; read sets the line-end flags once the whole
    // text is decoded.
    wholeDecoded_ = isUtf16(encoding_);
    if (wholeDecoded_ && beginsWithSingleByteHeader(bytes_)) {
        // No UTF-16 file begins so, whatever a zero byte in a rule made the
        // detector guess: it is the form this program writes.
        wholeDecoded_ = false;
        encoding_ = Encodings::UTF8();
    }
    if (!wholeDecoded_) {
        if (bytes_.substr(0, utf8Mark.size()) == utf8Mark)
            bytes_.remove_prefix(utf8Mark.size());
        // The flags are judged on the bytes after the mark; a text with no CR at all leaves
        // crEnds_ false and is split at LF.
        crEnds_ = bytes_.find('\r') != std::string_view::npos;
        crLfEnds_ = crEnds_ && crLfThroughout(bytes_);
    }
}

std::optional<std::string_view> DictionaryLines::nextRaw(std::string_view text)
{
    if (position_ >= text.size())
        return std::nullopt;
    // With crLfEnds_ the search still looks for CR and then steps over the LF after it, so
    // "a\r\nb" gives "a" and "b"; without it, an LF after a CR starts the next line.
    const size_t end = text.find(crEnds_ ? '\r' : '\n', position_);
    std::string_view line
        = text.substr(position_, end == std::string_view::npos ? std::string_view::npos : end - position_);
    // A last line without a line end runs to the end of the text; after a final line end position_
    // equals the size, so the next call returns nothing.
    if (end == std::string_view::npos) {
        position_ = text.size();
    } else {
        position_ = end + 1;
        if (crLfEnds_ && position_ < text.size() && text[position_] == '\n')
            ++position_;
    }
    return line;
}

std::optional<DictionaryLines::Line> DictionaryLines::read(bool keepBytes)
{
    if (wholeDecoded_) {
        if (!decodedReady_) {
            // The decoding happens once, on the first read; every later line is cut from decoded_.
            decoded_ = encoding_->decode(bytes_);
            crEnds_ = decoded_.find('\r') != std::string::npos;
            crLfEnds_ = crEnds_ && crLfThroughout(decoded_);
            decodedReady_ = true;
        }
        auto line = nextRaw(decoded_);
        if (!line)
            return std::nullopt;
        return Line{std::string(*line)};
    }
    auto line = nextRaw(bytes_);
    if (!line)
        return std::nullopt;
    // The comparison is with the shared UTF-8 object that the constructor and takeUtf8 set, so
    // such lines are validated, not converted.
    if (encoding_ == Encodings::UTF8()) {
        if (isValidUtf8(*line))
            return Line{std::string(*line)};
        if (keepBytes)
            return Line{std::string(*line), false};
        throw EncodingException("a dictionary line is not valid UTF-8");
    }
    if (!encoding_)
        throw NilObjectException("no converter for the dictionary's encoding");
    // Any other encoding converts the line on its own; next rethrows an EncodingException, while
    // nextOrBytes gets the raw line back with decoded false.
    try {
        return Line{encoding_->decode(*line)};
    } catch (const EncodingException&) {
        if (!keepBytes)
            throw;
    }
    return Line{std::string(*line), false};
}

std::optional<std::string> DictionaryLines::next()
{
    auto line = read(false);
    if (!line)
        return std::nullopt;
    return std::move(line->text);
}

std::optional<DictionaryLines::Line> DictionaryLines::nextOrBytes()
{
    return read(true);
}

void DictionaryLines::takeUtf8()
{
    // A UTF-16 file is already decoded whole, so a header's switch to UTF-8 has no effect on it.
    if (!wholeDecoded_)
        encoding_ = Encodings::UTF8();
}

// ---------------------------------------------------------------------------

DictionaryRule undecodedRule(std::string_view lineBytes, const TextEncodingRef& encoding)
{
    constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD
    // Character by character: the longest piece of at most four bytes that
    // decodes on its own, else one byte shown as U+FFFD.
    auto shown = [&encoding, replacement](std::string_view bytes) {
        // For the UTF-8 bytes "a", 0xFF, "b", "a" is kept; no piece of one to four bytes starting
        // at 0xFF is valid, so U+FFFD is written and the loop steps one byte; then "b" is kept.
        std::string out;
        size_t at = 0;
        while (at < bytes.size()) {
            size_t taken = 0;
            for (size_t n = 1; n <= 4 && at + n <= bytes.size() && taken == 0; ++n) {
                const std::string_view piece = bytes.substr(at, n);
                // A null encoding is handled here as UTF-8, so decode is reached only through a
                // non-null encoding.
                if (!encoding || encoding == Encodings::UTF8()) {
                    if (isValidUtf8(piece)) {
                        out += piece;
                        taken = n;
                    }
                    continue;
                }
                try {
                    out += encoding->decode(piece);
                    taken = n;
                } catch (const EncodingException&) {
                }
            }
            if (taken == 0) {
                out += replacement;
                taken = 1;
            }
            at += taken;
        }
        return out;
    };
    DictionaryRule rule;
    // The line is split at TAB only, for display; serializeDictionary writes undecodedLine, not
    // these texts.
    const auto fields = firstFieldsB<4>(lineBytes, '\t');
    rule.search = shown(fields[0]);
    rule.replacement = shown(fields[1]);
    rule.options = shown(fields[2]);
    rule.comment = shown(fields[3]);
    rule.undecodedLine = std::string(lineBytes);
    return rule;
}

EditorDictionary parseDictionary(std::string_view fileBytes, const TextEncodingRef& encoding)
{
    EditorDictionary result;
    DictionaryLines lines(fileBytes, encoding);
    while (auto line = lines.nextOrBytes()) {
        if (!line->decoded) {
            result.rules.push_back(undecodedRule(line->text, lines.encoding()));
            ++result.undecodedLines;
            yieldStep();
            continue;
        }
        // A header is recognised only before the first rule, so a later header line becomes a
        // rule; takeUtf8 affects only the lines that come after it.
        if (result.rules.empty() && isDictionaryHeader(line->text)) {
            result.frame = headerFrame(line->text);
            if (headerNamesUtf8(line->text))
                lines.takeUtf8();
            yieldStep();
            continue;
        }
        DictionaryRule rule;
        bool split = false;
        // The first separator the line contains wins, in the order TAB, space, comma: "a b,c"
        // splits at the space into "a" and "b,c".
        for (char separator : {'\t', ' ', ','}) {
            if (line->text.find(separator) == std::string::npos)
                continue;
            const auto fields = firstFieldsB<4>(line->text, separator);
            rule.search = fields[0];
            rule.replacement = fields[1];
            rule.options = fields[2];
            rule.comment = fields[3];
            split = true;
            break;
        }
        // Such a line still yields a rule: its texts stay empty and completed turns its options
        // into "--------".
        if (!split)
            ++result.malformedLines;
        rule.options = RuleOptions::completed(rule.options);
        result.rules.push_back(std::move(rule));
        yieldStep();
    }
    return result;
}

std::string serializeDictionary(const DictionaryFrame& frame, const std::vector<DictionaryRule>& rules)
{
    // The header is always written, even when there are no rules, and it ends with CR like every
    // other line.
    std::string out = headerLine(frame);
    out += '\r';
    // The texts are in stored form; one that came in otherwise still holds no
    // raw CR or TAB here, which would end its line or shift its fields.
    auto text = [&out](const std::string& t) {
        // A text with no CR or TAB is copied as it is, without going through toStoredForm.
        if (t.find_first_of("\r\t") == std::string::npos)
            out += t;
        else
            out += toStoredForm(t);
    };
    for (const DictionaryRule& rule : rules) {
        // An undecoded rule writes its kept bytes in place of its four texts and still ends with
        // CR, so the order of the lines is kept.
        if (rule.undecodedLine) {
            out += *rule.undecodedLine;
            out += '\r';
            yieldStep();
            continue;
        }
        text(rule.search);
        out += '\t';
        text(rule.replacement);
        out += '\t';
        text(rule.options);
        out += '\t';
        text(rule.comment);
        out += '\r';
        yieldStep();
    }
    return out;
}

} // namespace tv
