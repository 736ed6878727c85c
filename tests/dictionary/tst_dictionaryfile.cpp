// Dictionary files on disk: the editor's reading of missing and existing
// files, and the writer's replacement of the old file.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <string>

#include "dictionary/core/DictionaryFile.h"
#include "dictionary/core/EditorFrame.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

using namespace tv;

namespace {

// Stands in for the detector: UTF-8 when the sample is, else Shift_JIS.
TextEncodingRef judge(std::string_view sample)
{
    // Judging on validity alone makes each row predictable: any sample that is not valid UTF-8 is
    // read as Shift_JIS, so the tests that pass this judge never depend on the real detector's
    // guesses.
    return isValidUtf8(sample) ? Encodings::UTF8() : Encodings::ShiftJIS();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line reads them; binary mode keeps each "\r" exactly as written.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path)
{
    // Reads back through the program's own file item rather than a stream, so the comparisons see
    // what the program itself would read.
    return FolderItem::fromPath(path).readAll();
}

} // namespace

// Each slot works in a fresh Dictionary folder that init() makes, and each data function gives one
// row per case.
class TestDictionaryFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void missingFileReadsEmpty_data();
    void missingFileReadsEmpty();
    void readsWithTheDetectedEncoding_data();
    void readsWithTheDetectedEncoding();
    void folderIsNoDictionary();
    void writeReplacesTheFile();
    void writeFailureIsReported();
    void writeWithoutFile();
    void saveCreatesWhatIsMissing_data();
    void saveCreatesWhatIsMissing();
    void saveFailureIsReported_data();
    void saveFailureIsReported();
    void placeableFrame_data();
    void placeableFrame();

private:
    // Held by pointer so that init() can replace it before every slot; destroying the previous
    // QTemporaryDir removes it along with whatever that slot left behind.
    std::unique_ptr<QTemporaryDir> dir_;
    // Names the Dictionary folder inside dir_, not dir_ itself, so "../x.dict" taken from here
    // reaches the x.dict that the slot writes into the temporary directory.
    FolderItem folder_;
};

// QtTest runs init() before every slot and every data row, so no case sees files from another.
void TestDictionaryFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("Dictionary"));
    folder_ = FolderItem::fromPath(dir_->path().toStdString() + "/Dictionary");
}

void TestDictionaryFile::missingFileReadsEmpty_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("no such file") << QByteArray("なし.dict");
    QTest::newRow("outside the folder") << QByteArray("../x.dict");
    QTest::newRow("the folder itself") << QByteArray(".");
    // The length 8 is given so the array keeps the bytes after the NUL; a name cut at the NUL
    // would be "x.dict", which the slot writes into the folder.
    QTest::newRow("a NUL inside") << QByteArray("x.dict\0y", 8);
}

void TestDictionaryFile::missingFileReadsEmpty()
{
    QFETCH(QByteArray, name);
    // Files a careless lookup would reach: one outside the folder, and one
    // whose name a NUL would cut the name down to.
    writeBytes(dir_->path().toStdString() + "/x.dict", "a\tb\r");
    // Both decoys hold one valid rule, so a read that reached either of them would leave d.rules
    // non-empty.
    writeBytes(folder_.path() + "/x.dict", "a\tb\r");
    // The name goes in with its full length, NUL included; building the string from the pointer
    // alone would stop at the NUL.
    EditorDictionary d = readDictionaryFile(folder_.Child(std::string(name.constData(), size_t(name.size()))), judge);
    QVERIFY(d.rules.empty());
    QVERIFY(!d.frame);
    // An unreadable name reads like an empty dictionary: no frame and no malformed line, so
    // nothing is reported as broken.
    QCOMPARE(d.malformedLines, 0);
}

void TestDictionaryFile::readsWithTheDetectedEncoding_data()
{
    // The file's bytes before its last line "no-separator", and its first
    // rule's search and replacement texts.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    // The slot appends "no-separator\r" to every row's bytes, so every case ends in exactly one
    // malformed line.
    QTest::newRow("Shift_JIS") << QByteArray("\x8d\x5a\x90\xb3\tx\r") << QStringLiteral("校正") << "x";
    // Judged on the whole file, as every text is read.
    QTest::newRow("UTF-8 without a header, kana that Shift_JIS reads too")
        << QByteArray("あい\tかき\r") << QStringLiteral("あい") << QStringLiteral("かき");
    // Each rule is 31 bytes, so forty of them come to 1240 bytes of plain ASCII before the first
    // non-ASCII byte; a detector that looked only at the start would see nothing but ASCII.
    const QByteArray asciiRules = QByteArray("colour\tcolor\t--------\tspelling\r").repeated(40);
    QTest::newRow("EUC-JP after a thousand bytes of ASCII rules")
        << asciiRules + "\xc0\xdf\xc4\xea\t\xa5\xbb\xa5\xc3\xa5\xc6\xa5\xa3\xa5\xf3\xa5\xb0\r"
        << "colour"
        << "color";
    // The first expected rule is the one after the header, so the header has to be recognised even
    // with the mark in front of it.
    QTest::newRow("UTF-8 mark before the header")
        << QByteArray("\xEF\xBB\xBFTesvora Dictionary,1,2,3,4,UTF8\r設定\tセッティング\r") << QStringLiteral("設定")
        << QStringLiteral("セッティング");
}

void TestDictionaryFile::readsWithTheDetectedEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    writeBytes(folder_.path() + "/sjis.dict", bytes.toStdString() + "no-separator\r");
    // The file is written as "sjis.dict" but asked for as "SJIS.DICT", and the checks below expect
    // its rules anyway, so the lookup has to find it despite the case.
    EditorDictionary d = readDictionaryFile(folder_.Child("SJIS.DICT")); // the real detector
    QCOMPARE(d.undecodedLines, 0);
    // The one malformed line is the appended "no-separator"; no row's own bytes may add another.
    QCOMPARE(d.malformedLines, 1);
    QVERIFY(!d.rules.empty());
    QCOMPARE(QString::fromStdString(d.rules[0].search), search);
    QCOMPARE(QString::fromStdString(d.rules[0].replacement), replacement);
    // The last rule but the malformed line: the Japanese one.
    const DictionaryRule& last = d.rules[d.rules.size() - 2];
    QVERIFY(isValidUtf8(last.search));
    // Only the row whose first rule is ASCII is compared in full; for the other rows the check
    // stops at the search text being valid UTF-8, which shows that it was converted.
    if (search == "colour")
        QCOMPARE(last, (DictionaryRule{"設定", "セッティング", "--------", ""}));
}

void TestDictionaryFile::folderIsNoDictionary()
{
    QVERIFY(QDir(QString::fromStdString(folder_.path())).mkdir("sub.dict"));
    // A folder with a dictionary's name throws instead of reading empty the way a missing file
    // does.
    QVERIFY_THROWS_EXCEPTION(IOException, readDictionaryFile(folder_.Child("sub.dict"), judge));
}

void TestDictionaryFile::writeReplacesTheFile()
{
    const FolderItem file = folder_.Child("新規辞書.dict");
    // An existing empty file means the write has to replace a file rather than create one.
    writeBytes(file.path(), ""); // as made for a new dictionary
    const std::vector<DictionaryRule> rules = {{"a", "b", "*-------", "c"}};
    // The frame {1, 2, 3, 4} goes into the header in that order, ahead of the rules, with UTF8
    // last.
    QVERIFY(writeDictionaryFile(file, {1, 2, 3, 4}, rules));
    QCOMPARE(readBytes(file.path()), std::string("Tesvora Dictionary,1,2,3,4,UTF8\ra\tb\t*-------\tc\r"));
    QCOMPARE(file.MacType(), std::string("dict"));
    // The temporary file is gone: the folder lists the dictionary alone.
    QCOMPARE(
        QDir(QString::fromStdString(folder_.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"新規辞書.dict"});
    EditorDictionary back = readDictionaryFile(file, judge);
    QCOMPARE(back.rules, rules);
    QCOMPARE(back.frame, std::optional<DictionaryFrame>(DictionaryFrame{1, 2, 3, 4}));
}

void TestDictionaryFile::writeFailureIsReported()
{
    // A folder where the file should be: it cannot be replaced, and stays.
    QVERIFY(QDir(QString::fromStdString(folder_.path())).mkdir("busy.dict"));
    writeBytes(folder_.path() + "/busy.dict/inside", "kept");
    // With the name taken by a non-empty folder the write throws, leaves the folder's contents as
    // they were, and leaves no temporary file beside it.
    QVERIFY_THROWS_EXCEPTION(IOException, writeDictionaryFile(folder_.Child("busy.dict"), {}, {}));
    QCOMPARE(readBytes(folder_.path() + "/busy.dict/inside"), std::string("kept"));
    QCOMPARE(
        QDir(QString::fromStdString(folder_.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"busy.dict"});
    // A folder that does not exist.
    QVERIFY_THROWS_EXCEPTION(IOException, writeDictionaryFile(folder_.Child("gone").Child("a.dict"), {}, {}));
}

void TestDictionaryFile::writeWithoutFile()
{
    // A name holding a slash makes the writer return false instead of throwing.
    QVERIFY(!writeDictionaryFile(folder_.Child("a/b"), {}, {}));
}

void TestDictionaryFile::saveCreatesWhatIsMissing_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("the file was deleted") << false;
    QTest::newRow("the folder was deleted") << true;
}

void TestDictionaryFile::saveCreatesWhatIsMissing()
{
    QFETCH(bool, removeFolder);
    const FolderItem file = folder_.Child("消えた.dict");
    writeBytes(file.path(), "old\tx\r");
    // The second rule is empty except for its flags, and it must survive the round trip as
    // "\t\t--------\t\r" rather than be dropped.
    const std::vector<DictionaryRule> rules = {{"a", "b", "--------", ""}, {"", "", "--------", ""}};
    // The editor was opened on it, then the file (or its folder) went away.
    file.Delete();
    if (removeFolder)
        QVERIFY(QDir(QString::fromStdString(folder_.path())).removeRecursively());
    // The negative x goes into the header as written, "-5".
    const DictionarySaveResult result = saveDictionaryFile(file, {-5, 30, 573, 502}, rules);
    QVERIFY2(result, result.error.c_str());
    QVERIFY(result.error.empty());
    QCOMPARE(readBytes(file.path()),
        std::string("Tesvora Dictionary,-5,30,573,502,UTF8\ra\tb\t--------\t\r\t\t--------\t\r"));
    EditorDictionary back = readDictionaryFile(file, judge);
    QCOMPARE(back.rules, rules);
}

void TestDictionaryFile::saveFailureIsReported_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in the way") << 0 << "同じ名前のフォルダがあります。";
    QTest::newRow("no folder to make the folder in") << 1 << "ファイルまたはフォルダが見つかりません。";
    QTest::newRow("no file for the name") << 2 << "この名前のファイルは作れません。";
    // Rows 1 and 3 expect the same reason, although one has no folder at all and the other has a
    // plain file where the folder should be.
    QTest::newRow("a file where the folder should be") << 3 << "ファイルまたはフォルダが見つかりません。";
}

void TestDictionaryFile::saveFailureIsReported()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    FolderItem file;
    switch (kind) {
    case 0:
        QVERIFY(QDir(QString::fromStdString(folder_.path())).mkdir("busy.dict"));
        file = folder_.Child("busy.dict");
        break;
    case 1: file = folder_.Child("gone").Child("deeper").Child("a.dict"); break;
    case 2: file = folder_.Child("a/b"); break;
    case 3:
        writeBytes(folder_.path() + "/plain", "kept");
        file = folder_.Child("plain").Child("a.dict");
        break;
    }
    DictionarySaveResult result;
    try {
        result = saveDictionaryFile(file, {1, 2, 3, 4}, {{"a", "b", "--------", ""}});
    } catch (...) {
        QFAIL("a failed save must come back as a result");
    }
    QVERIFY(!result);
    QVERIFY(!result.saved);
    // Why, as the user reads it under the editor's message.
    QCOMPARE(QString::fromStdString(result.error), reason);
    // Only kind 3 puts an existing file in the save's way, and that file must keep its bytes.
    if (kind == 3)
        QCOMPARE(readBytes(folder_.path() + "/plain"), std::string("kept"));
}

void TestDictionaryFile::placeableFrame_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("placeable");
    // A frame with a size places the window wherever it lies: held to the
    // screens, it keeps that size where it fits.
    QTest::newRow("on a screen") << QRect(40, 60, 573, 502) << true;
    QTest::newRow("partly above") << QRect(100, -400, 573, 502) << true;
    QTest::newRow("smaller than the minimum") << QRect(10, 10, 100, 50) << true;
    QTest::newRow("off every screen") << QRect(-30000, -30000, 573, 502) << true;
    // 2147483000 + 573 - 1 = 2147483572, below 2147483647, so QRect can hold this rectangle; the
    // conversions must carry both extremes through unchanged.
    QTest::newRow("at the ends of int") << QRect(2147483000, -2147483647 - 1, 573, 502) << true;
    QTest::newRow("no size (a 0-byte file's header)") << QRect(0, 0, 0, 0) << false;
    QTest::newRow("no height") << QRect(10, 10, 573, 0) << false;
    // Zero or negative sizes are not placeable, wherever the frame lies.
    QTest::newRow("negative width") << QRect(10, 10, -573, 502) << false;
}

void TestDictionaryFile::placeableFrame()
{
    QFETCH(QRect, frame);
    QFETCH(bool, placeable);
    const DictionaryFrame stored{frame.x(), frame.y(), frame.width(), frame.height()};
    QCOMPARE(hasFrameSize(stored), placeable);
    // Geometry is checked only for frames that have a size; for the others hasFrameSize is the
    // whole check.
    if (frame.width() > 0 && frame.height() > 0) {
        // Each conversion maps x, y, width and height one to one, in both directions.
        QCOMPARE(geometryOfFrame(stored), frame);
        QCOMPARE(frameOfGeometry(frame), stored);
    }
}

QTEST_GUILESS_MAIN(TestDictionaryFile)
#include "tst_dictionaryfile.moc"
