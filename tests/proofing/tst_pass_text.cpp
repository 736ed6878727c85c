// The pieces of a pass that work on text alone: line ends, conversion in
// pieces, output names, rule decoding, the edit cursor of the match path
// against a plain re-implementation, the recent-documents list and the texts
// of the result notice.

#include "app/core/AppState.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Text.h"
#include "proofing/core/PassChunks.h"
#include "proofing/core/PassIntake.h"
#include "proofing/core/PassMatch.h"
#include "proofing/core/PassNotice.h"
#include "proofing/core/PassOutput.h"
#include "proofing/core/PassRules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace tv;

namespace {

// Copies the bytes by their count rather than up to a zero byte, so the random bytes of
// readingInPieces and encoded texts with zero bytes in them compare whole.
QByteArray q(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The match path in its plainest form: the whole text rebuilt at every
// replacement, positions counted in characters from 1, the search going on
// right after the inserted text or the skipped match (an empty match is not
// taken again where the last one stood). The edit cursor must agree with it
// match for match and in the final text.
struct Step {
    // The character position, counted from 1, of the match in the text as it stood when the match
    // was found, after every earlier replacement; charsBefore(found) + 1 in ListDecider gives the
    // same count.
    int64_t matchStart;
    // The characters the match covered, taken from that same text.
    std::string matchText;
};

// Takes the text by value and returns the edited copy, appending one Step for every match found,
// whether replaced or not. replaceEach is read in a cycle, so {true, false} replaces the first,
// third and fifth matches and skips the others. A plain rule finds `find` with InStr and puts in
// `replacement` as written; a regular expression is searched by the engine and its replacement is
// expanded against the match.
std::string naiveMatchPath(RegEx* engine, const std::string& find, bool regex, std::string text,
    const std::vector<bool>& replaceEach, const std::string& replacement, std::vector<Step>& steps)
{
    // A character position from 1, turned into a byte offset afresh each round because every
    // replacement moves the bytes after it.
    int64_t searchStart = 1;
    size_t decision = 0;
    // Passed to Search so that an empty match is not found again where the last one stood; it is
    // set from the last match whether or not that match was replaced.
    bool afterEmpty = false;
    for (;;) {
        int64_t matchStart = 0;
        int64_t length = 0;
        std::string expanded = replacement;
        const size_t startByte = byteOffsetOfChar(text, searchStart);
        if (regex) {
            auto m = engine->Search(text, startByte, afterEmpty);
            if (!m)
                break;
            // The engine gives a byte offset; counting the characters before it and adding 1 puts
            // the match in the same numbering as searchStart, so a match at byte 3 of "あa" (あ
            // being three bytes) is character 2.
            matchStart = charCountOfBytes(text, m->startB()) + 1;
            // Length in characters of the whole match, group 0, which is 0 for an empty match.
            length = Len(m->SubExpressionString(0));
            expanded = m->expand(replacement);
        } else {
            // InStr gives a position from 1, or 0 when the text does not hold find, which ends the
            // loop.
            const int64_t at = InStr(searchStart, text, find);
            if (at == 0)
                break;
            matchStart = at;
            length = Len(find);
        }
        // Recorded before the decision, as ListDecider records each match it is shown, so skipped
        // matches count as well.
        steps.push_back({matchStart, Mid(text, matchStart, length)});
        // The modulo needs at least one answer; the caller never passes an empty list.
        const bool replace = replaceEach[decision++ % replaceEach.size()];
        afterEmpty = length == 0;
        if (replace) {
            // Example: in "xaby" a match "ab" at 2 with expansion "Z" gives "x" + "Z" + "y" =
            // "xZy", and the search goes on at 2 + 1 = 3, the "y", so the inserted text is never
            // searched.
            text = Left(text, matchStart - 1) + expanded + Mid(text, matchStart + length);
            searchStart = matchStart + Len(expanded);
        } else {
            // A skipped match resumes right after itself; for an empty match that is the same
            // place, and afterEmpty keeps the engine from returning it again.
            searchStart = matchStart + length;
        }
    }
    return text;
}

// A decider that answers from a list and records what it was shown.
class ListDecider : public MatchDecider {
public:
    // The answers are used in a cycle and must not be empty.
    ListDecider(std::vector<bool> answers) : answers_(std::move(answers)) {}
    std::vector<Step> steps;
    // These hooks play no part in the comparison, so they do nothing and return nothing.
    void cancelTest() override {}
    std::string scriptOutput(EditCursor&, const EditCursor::Found&, int) override { return {}; }
    // Records where the cursor says the match starts, counted from 1 like naiveMatchPath, then
    // accepts the proposed replacement or, with nullopt, leaves the match as it is.
    std::optional<std::string> decide(EditCursor& cursor, const EditCursor::Found& found, std::string proposed) override
    {
        steps.push_back({cursor.charsBefore(found) + 1, std::string(cursor.matchedText(found))});
        // Counts from zero like naiveMatchPath's decision, so both give the same answer to the
        // same n-th match.
        if (answers_[next_++ % answers_.size()])
            return proposed;
        return std::nullopt;
    }
    void replaced(int) override {}

private:
    std::vector<bool> answers_;
    size_t next_ = 0;
};

// The notice as a row gives it: "none", "beep", or a sheet's message with
// its summary ("-" for none).
bool noticeIs(const ResultNotice& n, const QString& kind, const QString& summary)
{
    // For "none" and "beep" only the kind is checked; any other kind string is the expected
    // message text of a sheet.
    if (kind == "none")
        return n.kind == ResultNotice::Kind::None;
    if (kind == "beep")
        return n.kind == ResultNotice::Kind::Beep;
    if (n.kind != ResultNotice::Kind::Sheet)
        return false;
    // QCOMPARE returns from the function it is in when it fails, which a function returning bool
    // cannot hold, so the comparisons run in a lambda called at once and the result is read back
    // from currentTestFailed.
    [&] {
        QCOMPARE(QString::fromStdString(n.message), kind);
        // A notice without a summary compares as "-", matching the rows.
        QCOMPARE(QString::fromStdString(n.summary.value_or("-")), summary);
    }();
    return !QTest::currentTestFailed();
}

} // namespace

// Qt Test runs each private slot once for every row of its _data slot; the class holds no members,
// so the rows share no state.
class TestPassText : public QObject {
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void restore_data();
    void restore();
    void readingInPieces_data();
    void readingInPieces();
    void conversionInPieces_data();
    void conversionInPieces();
    void formsOverPieces_data();
    void formsOverPieces();
    void outputName_data();
    void outputName();
    void ruleDecoding_data();
    void ruleDecoding();
    void options_data();
    void options();
    void cursorAgreesWithTheWholeText_data();
    void cursorAgreesWithTheWholeText();
    void recentDocuments_data();
    void recentDocuments();
    void notice_data();
    void notice();
    void noticeOfUnsavedWork_data();
    void noticeOfUnsavedWork();
    void noticeOfAPassThatDidNotGoThrough_data();
    void noticeOfAPassThatDidNotGoThrough();
};

// The rows show a text with no line end, even an empty one, counting as CR, and a CR LF pair
// anywhere making the text CRLF, even after a lone CR. Normalising turns each CR LF and each lone
// LF into CR and keeps CR: "a\r\r\nb" becomes "a\r\rb", while LF CR is two line ends, "\r\r".
void TestPassText::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("normalised");
    // The column holds plain ints, so the enum values are cast here and cast back in lineEnds.
    const int CR = int(LineEnd::CR), CRLF = int(LineEnd::CRLF), LF = int(LineEnd::LF);
    QTest::newRow("none") << QByteArray("abc") << CR << QByteArray("abc");
    QTest::newRow("empty") << QByteArray("") << CR << QByteArray("");
    QTest::newRow("CR") << QByteArray("a\rb\r") << CR << QByteArray("a\rb\r");
    QTest::newRow("LF") << QByteArray("a\nb\n") << LF << QByteArray("a\rb\r");
    QTest::newRow("LF LF") << QByteArray("\n\na\n\n") << LF << QByteArray("\r\ra\r\r");
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << CRLF << QByteArray("a\rb\r");
    QTest::newRow("CRLF and a lone LF") << QByteArray("a\r\nb\nc") << CRLF << QByteArray("a\rb\rc");
    QTest::newRow("LF and CR") << QByteArray("a\nb\rc") << LF << QByteArray("a\rb\rc");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << CRLF << QByteArray("a\r\rb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << LF << QByteArray("a\r\rb");
}

// Detection comes first, since normaliseLineEnds edits s in place and leaves only CR.
void TestPassText::lineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(int, form);
    QFETCH(QByteArray, normalised);
    std::string s = text.toStdString();
    QCOMPARE(int(detectLineEnd(s)), form);
    normaliseLineEnds(s);
    QCOMPARE(q(s), normalised);
}

// Restoring writes every CR, CR LF and lone LF in the requested form, a CR LF counting as one line
// end, so "a\rb\r\nc\nd\r" to CRLF gives four CR LF pairs; with CR the text is left as it was, LF
// included.
void TestPassText::restore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("restored");
    QTest::newRow("CR stays") << QByteArray("a\rb\nc") << int(LineEnd::CR) << QByteArray("a\rb\nc");
    QTest::newRow("CRLF") << QByteArray("a\rb\r\nc\nd\r") << int(LineEnd::CRLF) << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("LF") << QByteArray("a\rb\r\nc\nd\r") << int(LineEnd::LF) << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("CR CR") << QByteArray("\r\r") << int(LineEnd::CRLF) << QByteArray("\r\n\r\n");
}

void TestPassText::restore()
{
    QFETCH(QByteArray, text);
    QFETCH(int, form);
    QFETCH(QByteArray, restored);
    std::string s = text.toStdString();
    restoreLineEnds(s, LineEnd(form));
    QCOMPARE(q(s), restored);
}

// A file is read whole, byte for byte, whatever its size against the piece
// read at a time.
void TestPassText::readingInPieces_data()
{
    // The sizes put the end of the file just before, on and just after a piece boundary, plus an
    // empty file and a short last piece after two whole ones.
    QTest::addColumn<qint64>("size");
    const auto piece = static_cast<qint64>(kPassChunk);
    for (qint64 size : {qint64(0), qint64(1), piece - 1, piece, piece + 1, 2 * piece, 2 * piece + 5})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestPassText::readingInPieces()
{
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every byte value can occur, zero included, so the reader must neither stop at a zero byte
    // nor change any byte.
    std::string bytes(static_cast<size_t>(size), '\0');
    // Seeded by the size, so each row gets the same bytes on every run.
    std::mt19937 random(static_cast<unsigned>(size));
    for (char& c : bytes)
        c = static_cast<char>(random());
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Checking the written count first keeps a short write from showing up as a reading failure.
    QCOMPARE(file.write(q(bytes)), size);
    file.close();
    const std::string read = readFileBytes(FolderItem::fromPath(path.toStdString()));
    // The sizes are compared first so that a short read shows its length.
    QCOMPARE(read.size(), bytes.size());
    QVERIFY(read == bytes);
}

void TestPassText::conversionInPieces_data()
{
    // bigEndian matters only for UTF-16; the other rows pass true, which the switch does not use.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("mark");
    using K = TextEncoding::Kind;
    QTest::newRow("UTF-8") << int(K::UTF8) << true << false;
    QTest::newRow("Shift_JIS") << int(K::ShiftJIS) << true << false;
    QTest::newRow("EUC-JP") << int(K::EUCJP) << true << false;
    QTest::newRow("ISO-2022-JP") << int(K::ISO2022JP) << true << false;
    QTest::newRow("UTF-16BE with mark") << int(K::UTF16) << true << true;
    QTest::newRow("UTF-16LE with mark") << int(K::UTF16) << false << true;
    QTest::newRow("UTF-16LE") << int(K::UTF16) << false << false;
}

void TestPassText::conversionInPieces()
{
    QFETCH(int, kind);
    QFETCH(bool, bigEndian);
    QFETCH(bool, mark);
    using K = TextEncoding::Kind;
    // Each named kind picks its converter; the remaining kind, UTF-16 in these rows, takes its
    // byte order and mark from the row.
    TextEncodingRef enc;
    switch (K(kind)) {
    case K::UTF8: enc = Encodings::UTF8(); break;
    case K::ShiftJIS: enc = Encodings::ShiftJIS(); break;
    case K::EUCJP: enc = Encodings::EUCJP(); break;
    case K::ISO2022JP: enc = Encodings::ISO2022JP(); break;
    default: enc = Encodings::UTF16(bigEndian, mark); break;
    }
    // Several pieces' worth, with lines of every length so that cuts fall
    // everywhere, and 上 (whose UTF-16 holds the byte 0x0A).
    std::string text;
    // Stops once the UTF-8 text is past three pieces, so the conversion crosses several piece
    // boundaries.
    for (int i = 0; text.size() < 3 * kPassChunk + 777; ++i)
        text += std::string(static_cast<size_t>(i % 7), 'a') + "上の漢字かなEnglish" + Str(i) + "\r";
    // The reference is one conversion of the whole text; encodeFromUtf8 and decodeToUtf8, which
    // work in pieces, must match it byte for byte and give the text back.
    const std::string whole = enc->encode(text);
    QCOMPARE(q(encodeFromUtf8(text, enc)), q(whole));
    QCOMPARE(q(decodeToUtf8(whole, enc)), q(text));
}

void TestPassText::formsOverPieces_data()
{
    // The encoding column picks Shift_JIS; any other value falls to EUC-JP in formsOverPieces.
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("first"); // the form in the first piece
    QTest::addColumn<QByteArray>("later"); // another form of it pieces later
    QTest::newRow("Shift_JIS, the converter's form first")
        << "Shift_JIS" << QByteArray("\x81\xe6") << QByteArray("\x87\x9a");
    QTest::newRow("Shift_JIS, another form first") << "Shift_JIS" << QByteArray("\xfa\x5b") << QByteArray("\x81\xe6");
    QTest::newRow("EUC-JP, the converter's form first") << "EUC-JP" << QByteArray("\xa2\xe2") << QByteArray("\xad\xf0");
    QTest::newRow("EUC-JP, another form first") << "EUC-JP" << QByteArray("\xad\xf0") << QByteArray("\xa2\xe2");
}

// A file converted in pieces is written back as it was, one line in two
// forms in pieces apart included; a line added to it takes the form of the
// first piece that holds the character.
void TestPassText::formsOverPieces()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, later);
    const TextEncodingRef enc = encoding == "Shift_JIS" ? Encodings::ShiftJIS() : Encodings::EUCJP();
    // Filler line, encoded once and ending in CR, like the lines that hold the two forms.
    const std::string line = enc->encode("日本語の文章です。\r");
    // The bytes hold first in the first piece, later once past three pieces, and first again past
    // five, each on a line of its own.
    std::string bytes = first.toStdString() + "\r";
    while (bytes.size() < 3 * kPassChunk)
        bytes += line;
    bytes += later.toStdString() + "\r";
    while (bytes.size() < 5 * kPassChunk)
        bytes += line;
    bytes += first.toStdString() + "\r";
    // Filled by decodeToUtf8 and read by both encodes below.
    TextForms forms;
    const std::string text = decodeToUtf8(bytes, enc, &forms);
    QCOMPARE(q(encodeFromUtf8(text, enc, &forms)), q(bytes));
    // The first line of text is first's character and its CR; appended after an "x", it must come
    // out as first's bytes whichever form the row begins with.
    const std::string added = text + "x" + text.substr(0, text.find('\r') + 1);
    QCOMPARE(q(encodeFromUtf8(added, enc, &forms)), q(bytes + "x" + first.toStdString() + "\r"));
}

// The template splits at tabs into a suffix put before the extension, a prefix and a new
// extension, so "_ok\tnew_\thtml" turns "memo.txt" into "new_memo_ok.html". The extension starts
// at the last dot; a dot at the end is dropped, a name whose only dot comes first is all
// extension, and an empty template keeps the name.
void TestPassText::outputName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << "memo.txt"
                             << "[fixed]"
                             << "memo[fixed].txt";
    QTest::newRow("no dot") << "memo"
                            << "[fixed]"
                            << "memo[fixed]";
    QTest::newRow("ends in a dot") << "memo."
                                   << "[fixed]"
                                   << "memo[fixed]";
    QTest::newRow("two dots") << "a.b.txt"
                              << "[fixed]"
                              << "a.b[fixed].txt";
    QTest::newRow("numbered chapter") << "chapter.1.txt"
                                      << "[fixed]"
                                      << "chapter.1[fixed].txt";
    QTest::newRow("numbered chapter, new extension") << "chapter.1.txt"
                                                     << "[fixed]\t\thtml"
                                                     << "chapter.1[fixed].html";
    QTest::newRow("two dots, the last at the end") << "a.b."
                                                   << "[fixed]"
                                                   << "a.b[fixed]";
    QTest::newRow("hidden name") << ".memo"
                                 << "[fixed]"
                                 << "[fixed].memo";
    QTest::newRow("all three fields") << "memo.txt"
                                      << "_ok\tnew_\thtml"
                                      << "new_memo_ok.html";
    QTest::newRow("new extension after two dots") << "a.b.txt"
                                                  << "\t\thtml"
                                                  << "a.b.html";
    QTest::newRow("new extension added") << "memo"
                                         << "\t\thtml"
                                         << "memo.html";
    QTest::newRow("all empty") << "memo.txt"
                               << ""
                               << "memo.txt";
    QTest::newRow("Japanese") << "メモ.txt"
                              << "_校正済"
                              << "メモ_校正済.txt";
}

void TestPassText::outputName()
{
    QFETCH(QString, name);
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    // Qualified with tv:: because inside the class the slot named outputName hides the free
    // function.
    QCOMPARE(QString::fromStdString(tv::outputName(name.toStdString(), templ.toStdString())), expected);
}

// In the stored text \t and \r, in either case, become a tab and a CR, and a doubled backslash
// becomes one; every other escape, such as \n or \d, stays as written. The C++ literals double
// each backslash, so "a\\tb" is stored as a, backslash, t, b.
void TestPassText::ruleDecoding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("tab") << "a\\tb"
                         << "a\tb";
    QTest::newRow("cr") << "x\\ry"
                        << "x\ry";
    QTest::newRow("capital escapes") << "x\\Ry\\Tz"
                                     << "x\ry\tz";
    QTest::newRow("escaped backslash") << "\\\\t"
                                       << "\\t";
    QTest::newRow("escaped backslash r") << "\\\\r"
                                         << "\\r";
    QTest::newRow("other escapes stay") << "\\n\\d"
                                        << "\\n\\d";
}

void TestPassText::ruleDecoding()
{
    QFETCH(QString, stored);
    QFETCH(QString, decoded);
    QCOMPARE(QString::fromStdString(decodeRuleText(stored.toStdString())), decoded);
}

// Only '*' turns a position on; any other character, the positions a short text lacks and
// everything past the eighth leave it off, as "x*+ *---" gives 2 and 5.
void TestPassText::options_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("on"); // the positions on, as digits
    QTest::newRow("new rule") << "--------"
                              << "";
    QTest::newRow("all") << "********"
                         << "12345678";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("four") << "*-*-"
                          << "13";
    QTest::newRow("other characters") << "x*+ *---"
                                      << "25";
    QTest::newRow("beyond eight ignored") << "-------**"
                                          << "8";
}

// Each position of the option text reaches the rule flag it stands for.
void TestPassText::options()
{
    QFETCH(QString, options);
    QFETCH(QString, on);
    // A one-rule list, with an entry in each of the four lists.
    PassRuleList list;
    list.searchList = {"a"};
    list.replaceList = {"$1"};
    list.optionList = {options.toStdString()};
    list.commentList = {""};
    const PassRule r = prepareRules(list).front();
    // In the order of the option positions 1 to 8, so flags[p - 1] is position p.
    const bool flags[]
        = {r.regex, r.candidates, r.confirm, r.script, r.caseSensitive, r.greedy, r.dotAll, r.matchEmpty};
    for (int p = 1; p <= 8; ++p)
        QCOMPARE(flags[p - 1], on.contains(QString::number(p)));
    // The replacement is "$1" in every row, so this checks that a dollar counts as a reference
    // only in a regular expression.
    QCOMPARE(r.hasDollar, r.regex);
}

// The regex column must agree with the first option character, since naiveMatchPath reads the
// column and the rule reads the options; "*---*---" is a case-sensitive regular expression, and
// "*---**-*" adds greedy and empty matches.
void TestPassText::cursorAgreesWithTheWholeText_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("options");
    QTest::newRow("plain") << "あい" << false << "x"
                           << "";
    QTest::newRow("plain growing") << "a" << false << "aaあ"
                                   << "";
    QTest::newRow("look-behind") << "(?<=あa)a" << true << "あ"
                                 << "*---*---";
    QTest::newRow("long look-behind") << "(?<=[^b]{4})b" << true << "ぜ"
                                      << "*---*---";
    QTest::newRow("boundary") << "\\bb" << true << "-"
                              << "*---*---";
    QTest::newRow("line start") << "^b" << true << "b\r"
                                << "*---*---";
    QTest::newRow("empty matches") << "b*" << true << "あ"
                                   << "*---**-*";
    QTest::newRow("deleting") << "(?<=a)b" << true << ""
                              << "*---*---";
    QTest::newRow("groups") << "(a)(b)" << true << "$2$1$2"
                            << "*---*---";
    // Replacements as long as their matches, alone and among others.
    QTest::newRow("plain, as long") << "あ" << false << "ぜ"
                                    << "";
    QTest::newRow("as long, seen by the look-behind") << "(?<=a)b" << true << "a"
                                                      << "*---*---";
    QTest::newRow("as long, then longer") << "ab|あ" << true << "ぜ"
                                          << "*---*---";
    QTest::newRow("as long, then shorter") << "ぜ|b" << true << "a"
                                           << "*---*---";
    QTest::newRow("as long in bytes, fewer characters") << "ab" << false << "é"
                                                        << "";
    // What the engine is shown of the edited text before the cursor.
    QTest::newRow("the text before the match") << "a\\rb" << true << "[$`]"
                                               << "*---*---";
    QTest::newRow("a group in the look-behind") << "(?<=(a|あ))b" << true << "$1$1"
                                                << "*---*---";
    QTest::newRow("a look-behind over several replacements") << "(?<=..)a" << true << ""
                                                             << "*---*---";
    QTest::newRow("a growing match at the start") << "^(a|あ)" << true << "ぜぜ$1"
                                                  << "*---*---";
}

void TestPassText::cursorAgreesWithTheWholeText()
{
    QFETCH(QString, search);
    QFETCH(bool, regex);
    QFETCH(QString, replace);
    QFETCH(QString, options);
    // A fixed seed gives the same 40 texts and answer lists on every run.
    std::mt19937 random(7);
    const char* pieces[] = {"a", "b", "あ", "\r", " ", "ab", "ぜ"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        // From 1 to 300 pieces of the seven below, mixing one-byte and three-byte characters with
        // CRs.
        const int n = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < n; ++i)
            text += pieces[random() % 7];
        std::vector<bool> answers;
        // The list gets at least one and at most five answers, so the modulo in both deciders
        // always has one to read.
        for (int i = 0; i < 1 + static_cast<int>(random() % 5); ++i)
            answers.push_back(random() % 3 != 0);

        PassRuleList list;
        list.searchList = {search.toStdString()};
        list.replaceList = {replace.toStdString()};
        list.optionList = {options.toStdString()};
        list.commentList = {""};
        // prepareRules decodes the stored texts, so both paths use rule.search and rule.replace
        // rather than the raw columns.
        PassRule rule = prepareRules(list).front();
        RegEx engine;
        // One engine serves the naive path and both runs of runMatchLoop.
        prepareEngine(engine, rule);

        std::vector<Step> expectedSteps;
        const std::string expected
            = naiveMatchPath(&engine, rule.search, regex, text, answers, rule.replace, expectedSteps);
        // With replacements held to the end of the rule, and with the text
        // before the cursor built aside every few of them.
        for (const size_t heldBytes : {EditCursor::kHeldBytes, size_t(0)}) {
            // A fresh decider per run starts again at the first answer, as naiveMatchPath did.
            ListDecider decider(answers);
            std::string edited = text;
            TextEdits edits;
            // Edits `edited` in place and records each replacement in edits.
            runMatchLoop(engine, rule, edited, decider, &edits, heldBytes);
            QCOMPARE(q(edited), q(expected));
            // The counts are compared first, so the loop below reads only entries that both lists
            // have.
            QCOMPARE(decider.steps.size(), expectedSteps.size());
            for (size_t i = 0; i < expectedSteps.size(); ++i) {
                QCOMPARE(decider.steps[i].matchStart, expectedSteps[i].matchStart);
                QCOMPARE(q(decider.steps[i].matchText), q(expectedSteps[i].matchText));
            }
            // Each edit names the place of its replacement in the edited text
            // and what it took out: undone from the last, they give the text
            // back.
            std::string undone = edited;
            // i-- > 0 walks from the last span down to the first and does nothing when there are
            // none; undoing the last first changes only bytes from its start on, so the earlier
            // spans still point at their places.
            for (size_t i = edits.spans.size(); i-- > 0;) {
                const TextEdits::Span& span = edits.spans[i];
                // The span covers the replacement's bytes in the edited text; putting back
                // removedOf(span) restores what the match took out.
                undone.replace(span.start, span.end - span.start, edits.removedOf(span));
            }
            QCOMPARE(q(undone), q(text));
        }
    }
}

// The ten places keep the newest first: an entry already there, compared exactly, moves to the
// front, and a new one pushes the rest down and drops the tenth, empty places counting as free.
// Case matters, so "memo" beside "Memo" is a second entry, and so is a tab-joined name and path
// that differs only in case.
void TestPassText::recentDocuments_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("after");
    const QStringList full = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    QTest::newRow("newest again") << full << "0" << full;
    QTest::newRow("oldest to the front") << full << "9"
                                         << QStringList{"9", "0", "1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("new in a full list") << full << "x" << QStringList{"x", "0", "1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("new with free places") << QStringList{"a", "b", "", "", "", "", "", "", "", ""} << "x"
                                          << QStringList{"x", "a", "b", "", "", "", "", "", "", ""};
    QTest::newRow("same but for case") << QStringList{"a", "Memo", "", "", "", "", "", "", "", ""} << "memo"
                                       << QStringList{"memo", "a", "Memo", "", "", "", "", "", "", ""};
    QTest::newRow("other file, case only") << QStringList{"a.txt\t/d/a.txt", "", "", "", "", "", "", "", "",
        ""} << "A.txt\t/d/A.txt" << QStringList{"A.txt\t/d/A.txt", "a.txt\t/d/a.txt", "", "", "", "", "", "", "", ""};
}

void TestPassText::recentDocuments()
{
    QFETCH(QStringList, before);
    QFETCH(QString, entry);
    QFETCH(QStringList, after);
    // before must hold ten entries; each row gives exactly ten.
    std::array<std::string, 10> list;
    for (int i = 0; i < 10; ++i)
        list[static_cast<size_t>(i)] = before[i].toStdString();
    addRecentDocument(list, entry.toStdString());
    for (int i = 0; i < 10; ++i)
        QCOMPARE(QString::fromStdString(list[static_cast<size_t>(i)]), after[i]);
}

// The rows show byFiles "one" hiding the notice when many is set and "many" hiding it when not,
// the clipboard included; byChange "changed" hides it when changed is false and "nochange" when it
// is true; an unknown keyword hides it, and these filters hold for the beep too. "dialog" and
// "sheet?" both give the sheet, whose message follows the saved count for files and changed for
// the clipboard; in fast mode the summary is left out whenever the done message is shown.
void TestPassText::notice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("byFiles");
    QTest::addColumn<QString>("byChange");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("many");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("replacements");
    QTest::addColumn<QString>("kind");    // none, beep, or the message
    QTest::addColumn<QString>("summary"); // "-" for none

    // The messages for files proofread, for the clipboard proofread and for nothing to proofread.
    const QString done = "ファイルの校正を行いました。", clipDone = "クリップボードの校正を行いました。",
                  nothing = "校正箇所はありませんでした。";
    QTest::newRow("none") << "none"
                          << "both"
                          << "both" << false << false << false << true << 1 << 1 << 1 << "none"
                          << "-";
    QTest::newRow("beep") << "systembeep"
                          << "both"
                          << "both" << false << false << false << true << 1 << 1 << 1 << "beep"
                          << "-";
    QTest::newRow("beep filtered") << "systembeep"
                                   << "many"
                                   << "both" << false << false << false << true << 1 << 1 << 1 << "none"
                                   << "-";
    QTest::newRow("one, two files") << "dialog"
                                    << "one"
                                    << "both" << false << false << true << true << 2 << 2 << 2 << "none"
                                    << "-";
    QTest::newRow("one, one file") << "dialog"
                                   << "one"
                                   << "both" << false << false << false << true << 1 << 1 << 2 << done
                                   << "1 ファイル中 1 ファイルの 2 ヶ所を校正";
    QTest::newRow("many, one file") << "dialog"
                                    << "many"
                                    << "both" << false << false << false << true << 1 << 1 << 2 << "none"
                                    << "-";
    QTest::newRow("many, clipboard") << "dialog"
                                     << "many"
                                     << "both" << true << false << false << true << 0 << 0 << 2 << "none"
                                     << "-";
    QTest::newRow("many, three files") << "dialog"
                                       << "many"
                                       << "both" << false << false << true << false << 3 << 2 << 5 << done
                                       << "3 ファイル中 2 ファイルの 5 ヶ所を校正";
    QTest::newRow("changed, last unchanged") << "dialog"
                                             << "both"
                                             << "changed" << false << false << true << false << 3 << 2 << 5 << "none"
                                             << "-";
    QTest::newRow("nochange, last unchanged") << "dialog"
                                              << "both"
                                              << "nochange" << false << false << true << false << 3 << 2 << 5 << done
                                              << "3 ファイル中 2 ファイルの 5 ヶ所を校正";
    QTest::newRow("nochange, changed") << "dialog"
                                       << "both"
                                       << "nochange" << false << false << false << true << 1 << 1 << 1 << "none"
                                       << "-";
    QTest::newRow("unknown file keyword") << "dialog"
                                          << "some"
                                          << "both" << false << false << false << true << 1 << 1 << 1 << "none"
                                          << "-";
    QTest::newRow("unknown change keyword") << "dialog"
                                            << "both"
                                            << "" << false << false << false << true << 1 << 1 << 1 << "none"
                                            << "-";
    QTest::newRow("other type is the sheet")
        << "sheet?"
        << "both"
        << "both" << false << false << false << false << 3 << 0 << 0 << nothing << "3 ファイルを検索しました";
    QTest::newRow("fast, saved") << "dialog"
                                 << "both"
                                 << "both" << false << true << false << true << 1 << 1 << 0 << done << "-";
    QTest::newRow("fast, nothing saved") << "dialog"
                                         << "both"
                                         << "both" << false << true << true << false << 3 << 0 << 0 << nothing
                                         << "3 ファイルを検索しました";
    QTest::newRow("clipboard changed") << "dialog"
                                       << "both"
                                       << "both" << true << false << false << true << 0 << 0 << 4 << clipDone
                                       << "クリップボード内のテキストの 4 ヶ所を校正";
    QTest::newRow("clipboard changed, fast")
        << "dialog"
        << "both"
        << "both" << true << true << false << true << 0 << 0 << 0 << clipDone << "-";
    QTest::newRow("clipboard unchanged") << "dialog"
                                         << "both"
                                         << "both" << true << false << false << false << 0 << 0 << 0 << nothing
                                         << "クリップボード内のテキストを検索しました";
    QTest::newRow("clipboard unchanged, fast") << "dialog"
                                               << "both"
                                               << "both" << true << true << false << false << 0 << 0 << 0 << nothing
                                               << "クリップボード内のテキストを検索しました";
}

// A fresh AppState for each row, with the alarm preferences and the two modes taken from the row.
void TestPassText::notice()
{
    QFETCH(QString, type);
    QFETCH(QString, byFiles);
    QFETCH(QString, byChange);
    QFETCH(bool, clip);
    QFETCH(bool, fast);
    QFETCH(bool, many);
    QFETCH(bool, changed);
    QFETCH(int, files);
    QFETCH(int, saved);
    QFETCH(int, replacements);
    QFETCH(QString, kind);
    QFETCH(QString, summary);
    AppState app;
    app.prefAlarmType = type.toStdString();
    app.prefAlarmFile = byFiles.toStdString();
    app.prefAlarmChange = byChange.toStdString();
    app.isClip = clip;
    app.isFastProof = fast;
    // Passes only the many, changed and count arguments; the unsaved count and the ending keep
    // their default values.
    const ResultNotice n = resultNotice(app, many, changed, files, saved, replacements);
    QVERIFY2(noticeIs(n, kind, summary), qPrintable(kind));
}

// The rows show the lost-save message only when nothing was saved; with some files saved in fast
// mode, the summary keeps just the unsaved part.
void TestPassText::noticeOfUnsavedWork_data()
{
    QTest::addColumn<bool>("clip");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("unsaved");
    QTest::addColumn<int>("replacements");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("summary");
    const QString done = "ファイルの校正を行いました。", lost = "校正したファイルを保存できませんでした。";
    // Replacements in texts that were not saved are not counted.
    QTest::newRow("every save failed") << false << false << 10 << 0 << 10 << 0 << lost
                                       << "10 ファイル中 10 ファイルは保存できませんでした";
    QTest::newRow("every save failed, fast")
        << false << true << 10 << 0 << 10 << 0 << lost << "10 ファイル中 10 ファイルは保存できませんでした";
    QTest::newRow("some saves failed") << false << false << 3 << 1 << 2 << 5 << done
                                       << "3 ファイル中 1 ファイルの 5 ヶ所を校正、2 ファイルは保存できませんでした";
    QTest::newRow("some saves failed, fast")
        << false << true << 3 << 1 << 2 << 0 << done << "2 ファイルは保存できませんでした";
    QTest::newRow("none failed") << false << false << 3 << 0 << 0 << 0 << "校正箇所はありませんでした。"
                                 << "3 ファイルを検索しました";
}

void TestPassText::noticeOfUnsavedWork()
{
    QFETCH(bool, clip);
    QFETCH(bool, fast);
    QFETCH(int, files);
    QFETCH(int, saved);
    QFETCH(int, unsaved);
    QFETCH(int, replacements);
    QFETCH(QString, message);
    QFETCH(QString, summary);
    AppState app;
    app.prefAlarmType = "dialog";
    app.prefAlarmFile = app.prefAlarmChange = "both";
    app.isClip = clip;
    app.isFastProof = fast;
    // many is set for more than one file and changed is always true, with both filters at "both",
    // so every row must come out as a sheet with a summary.
    const ResultNotice n = resultNotice(app, files > 1, true, files, saved, replacements, unsaved);
    QCOMPARE(int(n.kind), int(ResultNotice::Kind::Sheet));
    QCOMPARE(QString::fromStdString(n.message), message);
    QVERIFY(n.summary);
    QCOMPARE(QString::fromStdString(*n.summary), summary);
}

// failed picks PassEnding::Failed over Cancelled, and notProofread counts the files the pass never
// reached. The replacements passed are four per saved file, so a row with one saved file reads "1
// ファイルの 4 ヶ所"; the clipboard rows report the clipboard as left as it was.
void TestPassText::noticeOfAPassThatDidNotGoThrough_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("byChange");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("unsaved");
    QTest::addColumn<int>("notProofread");
    QTest::addColumn<QString>("kind"); // none, beep, or the message
    QTest::addColumn<QString>("summary");
    const QString cancelled = "校正を中止しました。", failed = "エラーのため校正を終了しました。";
    QTest::newRow("cancelled at the first file")
        << "dialog"
        << "both" << false << false << false << 0 << 0 << 0 << 3 << cancelled << "3 ファイルは校正していません";
    QTest::newRow("cancelled at the third file")
        << "dialog"
        << "both" << false << false << false << 2 << 1 << 0 << 3 << cancelled
        << "2 ファイル中 1 ファイルの 4 ヶ所を校正、3 ファイルは校正していません";
    QTest::newRow("cancelled, fast") << "dialog"
                                     << "both" << false << false << true << 2 << 1 << 0 << 3 << cancelled
                                     << "2 ファイル中 1 ファイルを保存、3 ファイルは校正していません";
    QTest::newRow("failed, a save lost") << "dialog"
                                         << "both" << true << false << false << 3 << 1 << 1 << 0 << failed
                                         << "3 ファイル中 1 ファイルの 4 ヶ所を校正、1 ファイルは保存できませんでした";
    QTest::newRow("cancelled clipboard") << "dialog"
                                         << "both" << false << true << false << 0 << 0 << 0 << 0
                                         << "クリップボードの校正を中止しました。"
                                         << "クリップボードは元のままです";
    QTest::newRow("failed clipboard") << "dialog"
                                      << "both" << true << true << false << 0 << 0 << 0 << 0
                                      << "エラーのためクリップボードの校正を終了しました。"
                                      << "クリップボードは元のままです";
    // The kind is the user's; the filters choose among passes that went
    // through.
    QTest::newRow("beep") << "systembeep"
                          << "both" << false << false << false << 0 << 0 << 0 << 1 << "beep"
                          << "";
    QTest::newRow("none") << "none"
                          << "both" << true << false << false << 0 << 0 << 0 << 1 << "none"
                          << "";
    // changed is passed as false here, yet the sheet still shows, so the change filter does not
    // hold back a pass that did not go through.
    QTest::newRow("changed only") << "dialog"
                                  << "changed" << false << false << false << 0 << 0 << 0 << 1 << cancelled
                                  << "1 ファイルは校正していません";
}

void TestPassText::noticeOfAPassThatDidNotGoThrough()
{
    QFETCH(QString, type);
    QFETCH(QString, byChange);
    QFETCH(bool, failed);
    QFETCH(bool, clip);
    QFETCH(bool, fast);
    QFETCH(int, files);
    QFETCH(int, saved);
    QFETCH(int, unsaved);
    QFETCH(int, notProofread);
    QFETCH(QString, kind);
    QFETCH(QString, summary);
    AppState app;
    app.prefAlarmType = type.toStdString();
    app.prefAlarmFile = "both";
    app.prefAlarmChange = byChange.toStdString();
    app.isClip = clip;
    app.isFastProof = fast;
    // many is set for more than one file, changed is false, and the replacements are saved * 4,
    // matching the counts in the summaries.
    const ResultNotice n = resultNotice(app, files > 1, false, files, saved, saved * 4, unsaved,
        failed ? PassEnding::Failed : PassEnding::Cancelled, notProofread);
    QVERIFY2(noticeIs(n, kind, summary), qPrintable(kind));
}

// Creates a QCoreApplication rather than a QApplication, which is enough for these tests since
// they use no widgets.
QTEST_GUILESS_MAIN(TestPassText)
#include "tst_pass_text.moc"
