// The lines kept of a text read: in a text changed after it was read, the
// lines changed take the forms the text used first and the others keep
// their bytes, in every encoding that writes a character in more than one
// way.

#include "encoding/core/TextEncoding.h"

#include "ConverterChecks.h"
#include "support/EncodingNames.h"

#include <QTest>

using tv::TextEncoding;
using namespace tv::test;

class TestLinesToKeep : public QObject {
    Q_OBJECT

private slots:
    void formsInChangedText_data();
    void formsInChangedText();
};

void TestLinesToKeep::formsInChangedText_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("before"); // a piece of the text read, changed
    QTest::addColumn<QByteArray>("after");  // into this
    QTest::addColumn<QByteArray>("written");

    // The lines changed take the form the text used first; the others keep
    // their bytes.
    QTest::newRow("SJIS because") << sjis() << hex("81e6 0d0a 879a 41 0d0a fa5b 0d0a") << QByteArray("∵A")
                                  << QByteArray("∵B") << hex("81e6 0d0a 81e6 42 0d0a fa5b 0d0a");
    QTest::newRow("SJIS because, another form first")
        << sjis() << hex("879a 0d0a 81e6 41 0d0a fa5b") << QByteArray("∵A") << QByteArray("A∵")
        << hex("879a 0d0a 41 879a 0d0a fa5b");
    QTest::newRow("SJIS a line added") << sjis() << hex("fa5c 0d0a ed40 0d0a") << QByteArray("纊\r\n纊\r\n")
                                       << QByteArray("纊\r\n纊\r\n纊纊\r\n")
                                       << hex("fa5c 0d0a ed40 0d0a fa5c fa5c 0d0a");
    QTest::newRow("SJIS a line taken out") << sjis() << hex("81e6 0d0a 41 0d0a 879a 0d0a") << QByteArray("A\r\n")
                                           << QByteArray() << hex("81e6 0d0a 879a 0d0a");
    QTest::newRow("EUC after a control byte")
        << euc() << hex("88 adfb 9b 0a 41 0a") << QByteArray("A") << QByteArray("∩") << hex("88 adfb 9b 0a adfb 0a");
    QTest::newRow("JIS controls in the two-byte set")
        << jis() << raw("\x1b$B$\"\0$\"\x1b(B\nx\n") << QByteArray("x") << QByteArray("い\tい")
        << raw("\x1b$B$\"\0$\"\x1b(B\n\x1b$B$$\t$$\x1b(B\n");
    QTest::newRow("JIS escapes of a line changed")
        << jis() << QByteArray("\x1b(Babc\n\x1b$B$\"\n$\"\x1b(B\n\x1b(Bxyz\n\x1b(B\x1b(B") << QByteArray("xyz")
        << QByteArray("XYZ") << QByteArray("\x1b(Babc\n\x1b$B$\"\n$\"\x1b(B\nXYZ\n");
    QTest::newRow("JIS line end in the two-byte set, changed")
        << jis() << QByteArray("a\n\x1b$B$\"\n$\"\x1b(B\nb\n") << QByteArray("あ\nあ") << QByteArray("あ\nい")
        << QByteArray("a\n\x1b$B$\"\x1b(B\n\x1b$B$$\x1b(B\nb\n");
    QTest::newRow("JIS controls in ASCII")
        << jis() << QByteArray("\x1b$B$\"\x1b(B \x1b$B$\"\x1b(B\nx\n") << QByteArray("x") << QByteArray("い い")
        << QByteArray("\x1b$B$\"\x1b(B \x1b$B$\"\x1b(B\n\x1b$B$$\x1b(B \x1b$B$$\x1b(B\n");
    QTest::newRow("JIS line ends in katakana, a line added at the end")
        << jis() << QByteArray("\x1b(I\r\x1b(B\r\r\x1b(I\r") << QByteArray("\r\r\r\r") << QByteArray("\r\r\r\r\rx")
        << QByteArray("\x1b(I\r\x1b(B\r\r\r\rx");
    QTest::newRow("UTF-7 plus sign") << utf7() << QByteArray("a+-$ b+ c\nx\n") << QByteArray("x") << QByteArray("d+ e")
                                     << QByteArray("a+-$ b+ c\nd+- e\n");
    QTest::newRow("UTF-7 lone plus") << utf7() << QByteArray("a+ b+-$\nx\n") << QByteArray("x") << QByteArray("d+ e")
                                     << QByteArray("a+ b+-$\nd+ e\n");
    QTest::newRow("UTF-7 encoded letters") << utf7() << QByteArray("+AGEAYg- c\n+AGE-\n") << QByteArray("a\n")
                                           << QByteArray("ab\n") << QByteArray("+AGEAYg- c\nab\n");
    QTest::newRow("EUC numero sign") << euc() << hex("8ff4ac 0a ade2 41 0a") << QByteArray("№A") << QByteArray("№№")
                                     << hex("8ff4ac 0a 8ff4ac 8ff4ac 0a");
}

// A text changed after it was read is written with the forms noted on
// reading.
void TestLinesToKeep::formsInChangedText()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, written);
    tv::TextForms forms;
    QByteArray text = ba(encoding->decode(sv(bytes), &forms));
    encoding->noteForms(sv(bytes), sv(text), forms);
    QVERIFY(text.contains(before));
    text.replace(text.indexOf(before), before.size(), after);
    QCOMPARE(ba(encoding->encode(sv(text), &forms)), written);
}

QTEST_GUILESS_MAIN(TestLinesToKeep)
#include "tst_linestokeep.moc"
