// The dictionary format: the editor's reader and the pass's reader on a table
// of small files (forms, line ends, encodings, malformed lines), the writer's
// bytes, and a round trip.

#include "support/EncodingNames.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/core/DictionaryFormat.h"
#include "platform/core/Errors.h"
#include "proofing/core/RuleLoading.h"

using namespace tv;

using tv::test::encodingNamed;

namespace {

// Builds the string from the array's data with its explicit size, so zero bytes inside a row's
// bytes (as in the UTF-16 rows and the "\0" rule) are kept instead of ending the text at the first
// zero.
std::string str(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

// Shows each LF in a text as "<LF>", since the rule-list forms below join rules with LF. For
// example, "a\nb" shows as "a<LF>b", which cannot be taken for two rules.
QByteArray shown(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "<LF>";
        else
            out += c;
    }
    return QByteArray::fromStdString(out);
}

// Rules as "search|replacement|options|comment", one per line; a line kept
// as its bytes as "kept:" and their hex digits.
QByteArray shown(const std::vector<DictionaryRule>& rules)
{
    QByteArrayList lines;
    for (const auto& r : rules) {
        // A kept line is shown only by its hex digits, whatever its search and replacement hold,
        // so that bytes that are not UTF-8 can still be compared as plain ASCII in the expected
        // column.
        if (r.undecodedLine)
            lines << "kept:" + QByteArray::fromStdString(*r.undecodedLine).toHex();
        else
            lines << shown(r.search) + '|' + shown(r.replacement) + '|' + shown(r.options) + '|' + shown(r.comment);
    }
    return lines.join('\n');
}

// Reads the pass's four parallel lists at the same index, one line per rule. Unlike the editor's
// rules, the pass's options appear exactly as read: an absent options field shows as empty, for
// example "a|b||".
QByteArray shown(const PassRuleList& rules)
{
    QByteArrayList lines;
    for (size_t i = 0; i < rules.size(); ++i)
        lines << shown(rules.searchList[i]) + '|' + shown(rules.replaceList[i]) + '|' + shown(rules.optionList[i]) + '|'
                + shown(rules.commentList[i]);
    return lines.join('\n');
}

// Gives "none" when no header was read, and otherwise the four numbers in the order left, top,
// width and height.
QByteArray shown(const std::optional<DictionaryFrame>& f)
{
    if (!f)
        return "none";
    return QByteArray::number(f->left) + ',' + QByteArray::number(f->top) + ',' + QByteArray::number(f->width) + ','
        + QByteArray::number(f->height);
}

const QByteArray sjisKosei("\x8d\x5a\x90\xb3");   // 校正
const QByteArray sjisAyamari("\x8c\xeb\x82\xe8"); // 誤り
const QByteArray eucKosei("\xb9\xbb\xc0\xb5");    // 校正
const QByteArray eucAyamari("\xb8\xed\xa4\xea");  // 誤り
// Header in the form the writer produces, with frame 10,20,300,400, the UTF8 word and a CR line
// end. The "CR LF" row drops its final CR to put a CR LF in its place.
const QByteArray header("Tesvora Dictionary,10,20,300,400,UTF8\r");

} // namespace

// Each *_data function fills a table for the slot of the same name, and QTest runs that slot once
// per row, fetching the columns by name.
class TestDictionaryFormat : public QObject {
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void undecodableLine_data();
    void undecodableLine();
    void ruleOptions_data();
    void ruleOptions();
    void storedForm();
    void writerBytes();
    void writerKeepsEachRuleOnItsLine();
    void roundTrip();
    void emptyFileSavedAgain();
};

// Each row gives a file's bytes, the encoding passed to both readers, and what each reader must
// produce. The editor completes missing options to "--------" and counts malformed lines. The pass
// keeps the options as read and drops the lines it cannot use.
void TestDictionaryFormat::readers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("editorRules");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("malformed");
    QTest::addColumn<QByteArray>("passRules");

    // Forms.
    QTest::newRow("empty file") << QByteArray() << QByteArray("UTF-8") << QByteArray() << QByteArray("none") << 0
                                << QByteArray();
    QTest::newRow("header only") << header << QByteArray("UTF-8") << QByteArray() << QByteArray("10,20,300,400") << 0
                                 << QByteArray();
    QTest::newRow("as written") << header + "a\tb\t*-------\tnote\rc\td\t--------\t\r" << QByteArray("UTF-8")
                                << QByteArray("a|b|*-------|note\nc|d|--------|") << QByteArray("10,20,300,400") << 0
                                << QByteArray("a|b|*-------|note\nc|d|--------|");
    // Without a header the frame is absent. The editor fills in the options, while the pass leaves
    // the options and the comment empty.
    QTest::newRow("no header") << QByteArray("a\tb\r") << QByteArray("UTF-8") << QByteArray("a|b|--------|")
                               << QByteArray("none") << 0 << QByteArray("a|b||");
    // With no TAB on the line, the editor splits at spaces: "foo bar *--- x y" gives foo, bar,
    // "*---" widened to "*-------", and the comment x, with "y" in no field. The pass splits only
    // at TAB, so the whole line becomes its search text.
    QTest::newRow("split at space") << QByteArray("foo bar *--- x y\r") << QByteArray("UTF-8")
                                    << QByteArray("foo|bar|*-------|x") << QByteArray("none") << 0
                                    << QByteArray("foo bar *--- x y|||");
    QTest::newRow("split at comma") << QByteArray("foo,bar\r") << QByteArray("UTF-8") << QByteArray("foo|bar|--------|")
                                    << QByteArray("none") << 0 << QByteArray("foo,bar|||");
    // A TAB on the line decides the split, so the spaces stay inside the texts for both readers.
    QTest::newRow("TAB before space") << QByteArray("a b\tc d\r") << QByteArray("UTF-8")
                                      << QByteArray("a b|c d|--------|") << QByteArray("none") << 0
                                      << QByteArray("a b|c d||");
    // A fifth field appears in neither reader's rule. The editor leaves a one-character "*" option
    // as it is, instead of widening it.
    QTest::newRow("five fields") << QByteArray("a\tb\t*\tc\td\r") << QByteArray("UTF-8") << QByteArray("a|b|*|c")
                                 << QByteArray("none") << 0 << QByteArray("a|b|*|c");
    // Four positions are widened to eight by appending "-", nine positions stay nine, and an empty
    // options field becomes "--------". The pass keeps all three as read.
    QTest::newRow("option widths") << QByteArray("a\tb\t*-*-\rc\td\t*********\re\tf\t\r") << QByteArray("UTF-8")
                                   << QByteArray("a|b|*-*-----|\nc|d|*********|\ne|f|--------|") << QByteArray("none")
                                   << 0 << QByteArray("a|b|*-*-|\nc|d|*********|\ne|f||");
    // Backslash sequences in the file stay as two characters in both readers; neither turns them
    // back into CR or TAB.
    QTest::newRow("stored escapes stay") << QByteArray("a\\rb\tc\\td\r") << QByteArray("UTF-8")
                                         << QByteArray("a\\rb|c\\td|--------|") << QByteArray("none") << 0
                                         << QByteArray("a\\rb|c\\td||");
    // Both leading lines match the header despite their different case, and the frame of the later
    // one (5,6,7,8) is the one kept.
    QTest::newRow("two headers first") << QByteArray(
        "Tesvora Dictionary,1,2,3,4\rtesvora dictionary,5,6,7,8,utf8\ra\tb\r")
                                       << QByteArray("UTF-8") << QByteArray("a|b|--------|") << QByteArray("5,6,7,8")
                                       << 0 << QByteArray("a|b||");
    // A header line after a rule is no header. The editor reads it as a rule split at its space,
    // and the pass drops it.
    QTest::newRow("header after a rule") << QByteArray("a\tb\rTesvora Dictionary,1,2,3,4,UTF8\r") << QByteArray("UTF-8")
                                         << QByteArray("a|b|--------|\nTesvora|Dictionary,1,2,3,4,UTF8|--------|")
                                         << QByteArray("none") << 0 << QByteArray("a|b||");
    // The name alone, in any case, makes a header; with no numbers the frame is 0,0,0,0.
    QTest::newRow("header without commas")
        << QByteArray("TESVORA DICTIONARY\ra\tb\r") << QByteArray("UTF-8") << QByteArray("a|b|--------|")
        << QByteArray("0,0,0,0") << 0 << QByteArray("a|b||");
    // Each frame field is read on its own: "x" gives 0, "-5" gives -5, " 7px" gives 7, and the
    // missing fourth field gives 0.
    QTest::newRow("header with bad numbers") << QByteArray("Tesvora Dictionary,x,-5, 7px\r") << QByteArray("UTF-8")
                                             << QByteArray() << QByteArray("0,-5,7,0") << 0 << QByteArray();

    // Malformed and skipped lines.
    QTest::newRow("no separator") << QByteArray("word\ra\tb\r") << QByteArray("UTF-8")
                                  << QByteArray("||--------|\na|b|--------|") << QByteArray("none") << 1
                                  << QByteArray("word|||\na|b||");
    // Each empty line becomes an empty editor rule and counts as malformed (two here); the pass
    // skips them.
    QTest::newRow("empty lines") << QByteArray("a\tb\r\r\rc\td\r") << QByteArray("UTF-8")
                                 << QByteArray("a|b|--------|\n||--------|\n||--------|\nc|d|--------|")
                                 << QByteArray("none") << 2 << QByteArray("a|b||\nc|d||");
    // Lines that hold separators but have an empty search text are not malformed for the editor.
    // The pass drops both lines.
    QTest::newRow("empty search text") << QByteArray("\tb\t*\r\t\t\t\r") << QByteArray("UTF-8")
                                       << QByteArray("|b|*|\n||--------|") << QByteArray("none") << 0 << QByteArray();

    // Line ends.
    QTest::newRow("CR LF") << header.left(header.size() - 1) + "\r\na\tb\r\nc\td\r\n"
                           << QByteArray("UTF-8") << QByteArray("a|b|--------|\nc|d|--------|")
                           << QByteArray("10,20,300,400") << 0 << QByteArray("a|b||\nc|d||");
    // With no CR in the file, LF ends the lines.
    QTest::newRow("LF only") << QByteArray("a\tb\nc\td\n") << QByteArray("UTF-8")
                             << QByteArray("a|b|--------|\nc|d|--------|") << QByteArray("none") << 0
                             << QByteArray("a|b||\nc|d||");
    // Once the file uses CR, a lone LF is part of the text: "a\nb" is a search text, and the LF
    // before the final CR stays at the end of "e".
    QTest::newRow("lone LF kept") << QByteArray("a\nb\tc\rd\te\n\r") << QByteArray("UTF-8")
                                  << QByteArray("a<LF>b|c|--------|\nd|e<LF>|--------|") << QByteArray("none") << 0
                                  << QByteArray("a<LF>b|c||\nd|e<LF>||");
    // A single CR without an LF is enough for CR alone to end lines, so the LF after the first CR
    // begins the next rule's search text.
    QTest::newRow("CR LF only where every CR has its LF")
        << QByteArray("a\tb\r\nc\td\r") << QByteArray("UTF-8") << QByteArray("a|b|--------|\n<LF>c|d|--------|")
        << QByteArray("none") << 0 << QByteArray("a|b||\n<LF>c|d||");
    // The last line is read even without a line end.
    QTest::newRow("no final line end") << QByteArray("a\tb\rc\td") << QByteArray("UTF-8")
                                       << QByteArray("a|b|--------|\nc|d|--------|") << QByteArray("none") << 0
                                       << QByteArray("a|b||\nc|d||");

    // Encodings.
    QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF") + header + "a\tb\r" << QByteArray("UTF-8")
                                        << QByteArray("a|b|--------|") << QByteArray("10,20,300,400") << 0
                                        << QByteArray("a|b||");
    // Without a header, or with a header that lacks the UTF8 word, or with another word there, the
    // encoding passed in is the one used.
    QTest::newRow("Shift_JIS without header")
        << sjisKosei + '\t' + sjisAyamari + '\r' << QByteArray("Shift_JIS") << QByteArray("校正|誤り|--------|")
        << QByteArray("none") << 0 << QByteArray("校正|誤り||");
    QTest::newRow("Shift_JIS, header without UTF8")
        << "Tesvora Dictionary,1,2,3,4\r" + sjisKosei + '\t' + sjisAyamari + '\r' << QByteArray("Shift_JIS")
        << QByteArray("校正|誤り|--------|") << QByteArray("1,2,3,4") << 0 << QByteArray("校正|誤り||");
    QTest::newRow("Shift_JIS, header with another word")
        << "Tesvora Dictionary,1,2,3,4,SJIS\r" + sjisKosei + "\tx\r" << QByteArray("Shift_JIS")
        << QByteArray("校正|x|--------|") << QByteArray("1,2,3,4") << 0 << QByteArray("校正|x||");
    // The UTF8 word in the header overrides the Shift_JIS passed in, for both readers.
    QTest::newRow("UTF8 header over a Shift_JIS guess")
        << header + "校正\t誤り\r" << QByteArray("Shift_JIS") << QByteArray("校正|誤り|--------|")
        << QByteArray("10,20,300,400") << 0 << QByteArray("校正|誤り||");
    // The editor takes the second header for a rule and goes on converting
    // from Shift_JIS, which the UTF-8 line after it is not: that line is kept
    // as its bytes.
    QTest::newRow("UTF8 header in the middle")
        << sjisKosei + "\tx\r" + header + "誤り\ty\r" << QByteArray("Shift_JIS")
        << QByteArray("校正|x|--------|\nTesvora|Dictionary,10,20,300,400,UTF8|--------|\nkept:")
            + QByteArray("誤り\ty").toHex()
        << QByteArray("none") << 0 << QByteArray("校正|x||\n誤り|y||");
    // The encoding passed in decodes these bytes for both readers.
    QTest::newRow("EUC-JP") << eucKosei + '\t' + eucAyamari + '\r' << QByteArray("EUC-JP")
                            << QByteArray("校正|誤り|--------|") << QByteArray("none") << 0
                            << QByteArray("校正|誤り||");
    QTest::newRow("ISO-2022-JP") << QByteArray("\x1b$B9;@5\x1b(B\tx\r") << QByteArray("ISO-2022-JP")
                                 << QByteArray("校正|x|--------|") << QByteArray("none") << 0 << QByteArray("校正|x||");
    // 」 is U+300D: its low byte 0x0D is no line end.
    QTest::newRow("UTF-16LE with mark") << QByteArray::fromHex("fffe0c302168636b0d300900a48a8a300d00")
                                        << QByteArray("UTF-16LE+BOM") << QByteArray("「校正」|誤り|--------|")
                                        << QByteArray("none") << 0 << QByteArray("「校正」|誤り||");
    // A zero byte in a rule of a file this program wrote makes the detector
    // guess UTF-16; the header in single bytes says otherwise.
    QTest::newRow("header in single bytes over a UTF-16 guess")
        << header + QByteArray("校正\t誤り\0\r", 15) << QByteArray("UTF-16LE")
        << QByteArray("校正|誤り\0|--------|", 24) << QByteArray("10,20,300,400") << 0
        << QByteArray("校正|誤り\0||", 16);
    // In a UTF-16 file, the header is recognised and gives the frame, but its UTF8 word does not
    // switch the decoding away from UTF-16BE.
    QTest::newRow("UTF-16BE, UTF8 header changes nothing")
        << QByteArray::fromHex("0054006500730076006f00720061002000440069006300740069006f006e006100720079"
                               "002c0031002c0032002c0033002c0034002c0055005400460038000d682100090078000d")
        << QByteArray("UTF-16BE") << QByteArray("校|x|--------|") << QByteArray("1,2,3,4") << 0 << QByteArray("校|x||");
}

// Both readers get the same bytes and the same encoding. The editor returns its rules, frame and
// malformed count together, while the pass fills a list passed by reference.
void TestDictionaryFormat::readers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, editorRules);
    QFETCH(QByteArray, frame);
    QFETCH(int, malformed);
    QFETCH(QByteArray, passRules);

    const std::string file = str(bytes);
    EditorDictionary d = parseDictionary(file, encodingNamed(encoding.toStdString()));
    QCOMPARE(shown(d.rules), editorRules);
    QCOMPARE(shown(d.frame), frame);
    QCOMPARE(d.malformedLines, malformed);
    PassRuleList rules;
    parsePassDictionary(file, encodingNamed(encoding.toStdString()), rules);
    QCOMPARE(shown(rules), passRules);
}

// keptShown is the kept rule's search and replacement joined with "|", in which the bytes that
// fail to decode appear as U+FFFD characters.
void TestDictionaryFormat::undecodableLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("editorRules"); // empty: the editor's reader fails as well
    QTest::addColumn<QByteArray>("keptShown");   // the kept line's first two texts
    QTest::addColumn<QByteArray>("written");     // what a save writes of the rules read
    // The header that a save writes for a default DictionaryFrame, used by rows whose file has no
    // header, because the test saves with d.frame.value_or(DictionaryFrame{}).
    const QByteArray unplaced("Tesvora Dictionary,0,0,0,0,UTF8\r");
    // The second line is not valid UTF-8. It is kept with its TAB (the hex shows 09), and it is
    // written back without the "--------" options that the decoded line gains.
    QTest::newRow("not UTF-8") << QByteArray("a\tb\r\xe6\xa0\tc\r") << QByteArray("UTF-8")
                               << QByteArray("a|b|--------|\nkept:e6a00963") << QByteArray("\uFFFD\uFFFD|c")
                               << unplaced + "a\tb\t--------\t\r\xe6\xa0\tc\r";
    // A file in written form: its frame goes into the save, and the kept line comes back byte for
    // byte, with its trailing TAB fields.
    QTest::newRow("one byte among rules as written")
        << QByteArray("Tesvora Dictionary,100,120,573,502,UTF8\rok\tOK\t--------\t\rcaf\xe9\tcafe\t--------\t\r"
                      "more\tMORE\t--------\t\r")
        << QByteArray("UTF-8")
        << QByteArray("ok|OK|--------|\nkept:") + QByteArray("caf\xe9\tcafe\t--------\t").toHex()
            + "\nmore|MORE|--------|"
        << QByteArray("caf\uFFFD|cafe")
        << QByteArray("Tesvora Dictionary,100,120,573,502,UTF8\rok\tOK\t--------\t\rcaf\xe9\tcafe\t--------\t\r"
                      "more\tMORE\t--------\t\r");
    // The UTF8 word forces UTF-8 over the Shift_JIS passed in, so the Shift_JIS bytes fail to
    // decode and the line is kept as its bytes.
    QTest::newRow("not UTF-8 after a UTF8 header")
        << "Tesvora Dictionary,0,0,0,0,UTF8\r" + sjisKosei + "\tx\r" << QByteArray("Shift_JIS")
        << QByteArray("kept:") + (sjisKosei + "\tx").toHex() << QByteArray("\uFFFDZ\uFFFD\uFFFD|x")
        << unplaced + sjisKosei + "\tx\r";
    // The other lines are converted and written in UTF-8; the stray line keeps
    // its Shift_JIS bytes.
    QTest::newRow("one stray byte in Shift_JIS")
        << sjisKosei + '\t' + sjisAyamari + "\r\x82\tz\r" + sjisAyamari + "\tq\r" << QByteArray("Shift_JIS")
        << QByteArray("校正|誤り|--------|\nkept:82097a\n誤り|q|--------|") << QByteArray("\uFFFD|z")
        << unplaced + "校正\t誤り\t--------\t\r\x82\tz\r誤り\tq\t--------\t\r";
    // An odd byte count under UTF-16 makes both readers throw, so no line can be kept; the empty
    // columns send the test down its early return.
    QTest::newRow("odd UTF-16 length") << QByteArray("\xff\xfe\x61\x00\x62", 5) << QByteArray("UTF-16LE+BOM")
                                       << QByteArray() << QByteArray() << QByteArray();
}

// A line that does not decode is kept by the editor as its bytes, in its
// place, and written back as it was, never cut short or lost; the pass fails
// on it.
void TestDictionaryFormat::undecodableLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, editorRules);
    QFETCH(QByteArray, keptShown);
    QFETCH(QByteArray, written);
    const std::string file = str(bytes);
    PassRuleList rules;
    // The pass reader must throw for every row, including the rows where the editor keeps the
    // line.
    QVERIFY_THROWS_EXCEPTION(
        EncodingException, parsePassDictionary(file, encodingNamed(encoding.toStdString()), rules));
    if (editorRules.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(EncodingException, parseDictionary(file, encodingNamed(encoding.toStdString())));
        return;
    }
    const EditorDictionary d = parseDictionary(file, encodingNamed(encoding.toStdString()));
    QCOMPARE(shown(d.rules), editorRules);
    QCOMPARE(d.undecodedLines, 1);
    QCOMPARE(d.malformedLines, 0);
    // Exactly one undecoded line is counted, so the first rule with undecodedLine set is the one
    // whose texts are compared.
    const auto kept = std::find_if(d.rules.begin(), d.rules.end(), [](const auto& r) { return r.undecodedLine; });
    QVERIFY(kept != d.rules.end());
    QCOMPARE(QByteArray::fromStdString(kept->search + "|" + kept->replacement), keptShown);
    const std::string out = serializeDictionary(d.frame.value_or(DictionaryFrame{}), d.rules);
    QCOMPARE(QByteArray::fromStdString(out), written);
    // Read again, the line is still kept as its bytes, and written the same.
    const EditorDictionary again = parseDictionary(out, Encodings::UTF8());
    QCOMPARE(again.undecodedLines, 1);
    QCOMPARE(serializeDictionary(again.frame.value_or(DictionaryFrame{}), again.rules), out);
}

// The "on" column lists the positions, counted from 1, that hold "*". For example, "*---**--" has
// 1, 5 and 6 on. Any other character is off, a text shorter than a position leaves that position
// off, and positions past eight are never on.
void TestDictionaryFormat::ruleOptions_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("on"); // digits of the positions that are on
    QTest::newRow("new rule") << QByteArray(RuleOptions::newRule.data()) << QByteArray("");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("benchmark rule") << QByteArray("*---**--") << QByteArray("156");
    QTest::newRow("short") << QByteArray("*-*") << QByteArray("13");
    QTest::newRow("other characters are off") << QByteArray("x+*o----") << QByteArray("3");
    QTest::newRow("beyond eight ignored") << QByteArray("-------**") << QByteArray("8");
}

void TestDictionaryFormat::ruleOptions()
{
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, on);
    // Read from a text that is gone (a temporary, and one overwritten in
    // place), the flags stay as they were read: the object keeps nothing of
    // the text (a view would read freed or changed bytes here).
    const RuleOptions fromTemporary(str(options));
    std::string text = str(options);
    const RuleOptions fromOverwritten(text);
    std::fill(text.begin(), text.end(), '*');
    // Each object must agree with the static isOn applied to the original text, and positions 0, 9
    // and -1 are off whatever the text holds.
    for (const RuleOptions& o : {fromTemporary, fromOverwritten}) {
        for (int p = 1; p <= 8; ++p) {
            QCOMPARE(o.isOn(p), on.contains(char('0' + p)));
            QCOMPARE(RuleOptions::isOn(str(options), p), o.isOn(p));
        }
        QVERIFY(!o.isOn(0));
        QVERIFY(!o.isOn(9));
        QVERIFY(!o.isOn(-1));
    }
}

void TestDictionaryFormat::storedForm()
{
    // A raw CR and a raw TAB become the two-character sequences "\r" and "\t". An existing "\r"
    // sequence, an LF and "|" are left as they are, as is non-ASCII text.
    QCOMPARE(toStoredForm("a\rb\tc\\r\n|"), std::string("a\\rb\\tc\\r\n|"));
    QCOMPARE(toStoredForm("漢字"), std::string("漢字"));
}

void TestDictionaryFormat::writerBytes()
{
    // The second rule has every field empty, including its options, to show that the writer does
    // not complete options.
    const std::vector<DictionaryRule> rules = {
        {"(?:結び|むすび)", "結び$1", "*---**--", "メモ"},
        {"", "", "", ""},
        {"a\\rb", "c\nd", "--------", ""},
    };
    // The negative left is written as it is. Each rule is four TAB-separated fields ended by CR,
    // even when all four are empty, and an LF inside a text is written raw.
    QCOMPARE(QByteArray::fromStdString(serializeDictionary({-5, 20, 573, 502}, rules)),
        QByteArray("Tesvora Dictionary,-5,20,573,502,UTF8\r"
                   "(?:結び|むすび)\t結び$1\t*---**--\tメモ\r"
                   "\t\t\t\r"
                   "a\\rb\tc\nd\t--------\t\r"));
}

void TestDictionaryFormat::writerKeepsEachRuleOnItsLine()
{
    // Texts that came in with a raw CR or TAB are written in stored form.
    const std::vector<DictionaryRule> rules = {{"a\rb", "c\td", "--------", "\r"}};
    // The CR and TAB are written as escape sequences, so the rule stays on one line. Reading it
    // back gives the escaped texts rather than the originals.
    const std::string bytes = serializeDictionary({1, 2, 3, 4}, rules);
    QCOMPARE(
        QByteArray::fromStdString(bytes), QByteArray("Tesvora Dictionary,1,2,3,4,UTF8\ra\\rb\tc\\td\t--------\t\\r\r"));
    const EditorDictionary read = parseDictionary(bytes, Encodings::UTF8());
    QCOMPARE(read.rules.size(), size_t(1));
    QCOMPARE(read.rules[0], (DictionaryRule{"a\\rb", "c\\td", "--------", "\\r"}));
}

void TestDictionaryFormat::roundTrip()
{
    // The rules include texts that look like a header, texts with LF at their edges, and commas
    // and spaces in a comment. None of these may split a line, create a header or change the
    // frame.
    const DictionaryFrame frame{100, 100, 573, 502};
    const std::vector<DictionaryRule> rules = {
        {"(?:結び|むすび)", "結び$1", "*---**--", "メモ"},
        {"", "", "--------", ""},
        {"a\\rb", "c\nd", "*-*-", "x y,z"},
        {"Tesvora Dictionary,1,2,3,4,UTF8", "header-like", "--------", ""},
        // An LF right after the line end before it is no part of that end.
        {"\nbegins with LF", "\n\n", "--------", "ends with LF\n"},
        {"\n", "", "--------", ""},
    };
    const std::string bytes = serializeDictionary(frame, rules);
    EditorDictionary read = parseDictionary(bytes, Encodings::UTF8());
    QCOMPARE(read.frame, std::optional<DictionaryFrame>(frame));
    QCOMPARE(read.malformedLines, 0);
    // Read back as written, but for the four-position options, which the
    // reader completes.
    std::vector<DictionaryRule> expected = rules;
    // Only the four-position options differ after reading, because the reader appends four dashes.
    expected[2].options = "*-*-----";
    QCOMPARE(shown(read.rules), shown(expected));
    // Written again with the same frame: the same bytes once completed.
    const std::string again = serializeDictionary(*read.frame, read.rules);
    QCOMPARE(parseDictionary(again, Encodings::UTF8()).rules, read.rules);
    QCOMPARE(serializeDictionary(*read.frame, parseDictionary(again, Encodings::UTF8()).rules), again);
}

void TestDictionaryFormat::emptyFileSavedAgain()
{
    // An empty text reads as no rules and no frame, and saving it with a frame writes the header
    // line alone.
    EditorDictionary read = parseDictionary("", Encodings::UTF8());
    QVERIFY(read.rules.empty());
    QVERIFY(!read.frame);
    QCOMPARE(serializeDictionary({1, 2, 3, 4}, read.rules), std::string("Tesvora Dictionary,1,2,3,4,UTF8\r"));
}

QTEST_GUILESS_MAIN(TestDictionaryFormat)
#include "tst_dictionaryformat.moc"
