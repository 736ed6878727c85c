// ISO-2022-JP beside its converters: plain ISO-2022-JP where the text
// allows, the -2 form and the Windows rows for the rest, and the escapes and
// controls a text wrote, kept where it still holds them.

#include "encoding/core/TextEncoding.h"

#include "ConverterChecks.h"
#include "support/EncodingNames.h"

#include <QTest>

#include <string>

using tv::TextEncoding;
using namespace tv::test;

class TestJisEscapes : public QObject {
    Q_OBJECT

private slots:
    void iso2022jpForms();
    void formsKept_data();
    void formsKept();
};

void TestJisEscapes::iso2022jpForms()
{
    // Plain ISO-2022-JP where the text allows.
    const std::string plain = jis()->encode("あいう ABC 漢字");
    QCOMPARE(ba(plain), QByteArray("\x1b$B$\"$$$&\x1b(B ABC \x1b$B4A;z\x1b(B"));
    // The -2 form for the rest; what it writes reads back.
    const std::string halfWidth = jis()->encode("ｱあ");
    QVERIFY(ba(halfWidth).contains("\x1b(I"));
    QCOMPARE(ba(jis()->decode(halfWidth)), QByteArray("ｱあ"));
    const std::string supplementary = jis()->encode("丂");
    QVERIFY(ba(supplementary).contains("\x1b$(D"));
    // What the detector calls ISO-2022-JP may use the older JIS X 0212 escape.
    QCOMPARE(ba(jis()->decode("\x1b$D0!\x1b(B")), ba(jis()->decode(supplementary)));
    // Windows characters in their Windows form, in a run of the two-byte set,
    // rather than in a Chinese or JIS X 0212 form.
    QCOMPARE(ba(jis()->encode("①")), QByteArray("\x1b$B-!\x1b(B"));
    QCOMPARE(ba(jis()->encode("あ①い丨")), QByteArray("\x1b$B$\"-!$$y-\x1b(B"));
    QCOMPARE(ba(jis()->encode("①\n②")), QByteArray("\x1b$B-!\x1b(B\n\x1b$B-\"\x1b(B"));
    // The -2 form only for what has none, with no escape that changes nothing.
    QCOMPARE(ba(jis()->encode("ｱｲ①ｳ")), QByteArray("\x1b(I12\x1b$B-!\x1b(I3\x1b(B"));
    const std::string mixed = jis()->encode("한①丂あ");
    QVERIFY(ba(mixed).contains("\x1b$(C"));
    QVERIFY(ba(mixed).contains("\x1b$B-!"));
    QCOMPARE(ba(jis()->decode(mixed)), QByteArray("한①丂あ"));
}

void TestJisEscapes::formsKept_data()
{
    formsKeptColumns();

    sameBytesRow("JIS Windows characters", jis(), "\x1b$B$\"-!y!\x1b(B");
    sameBytesRow("JIS controls in the two-byte set", jis(), raw("\x1b$B$\"\0$\" $\"\x1b(I1\t1\x1b(B\0"));
    // Escapes that the converter would place otherwise, in lines kept as
    // they were.
    sameBytesRow("JIS escape at the end", jis(), "\x1b$B$\"\x1b(B abc\r\nxyz\x1b(B");
    sameBytesRow("JIS escape alone", jis(), "\x1b(B");
    sameBytesRow("JIS escapes that change nothing", jis(), "\x1b(Babc\x1b(B\x1b$B$\"\x1b$B$\"\x1b(B\x1b(B\n");
    sameBytesRow("JIS Roman and the 1978 set", jis(), "\x1b(Jabc\x1b$@$\"\x1b(J\nx\n");
    sameBytesRow("JIS line end in the two-byte set", jis(), "a\n\x1b$B$\"\n$\"\x1b(B\nb\n$\"\n");
    sameBytesRow("JIS line ends in katakana after plain ones", jis(), "\r\r\x1b(I\r\r\x1b(B\r\r1\r");
    sameBytesRow("JIS other sets", jis(), "\x1b$(D0)\x1b(B\n\x1b$A$\"\x1b(B\n\x1b$B0)\x1b(B\n");
    sameBytesRow("JIS controls in ASCII", jis(), raw("\x1b$B$\"\x1b(B\0\x1b$B$\"\x1b(B \x1b$B$\"\x1b(B"));
}

void TestJisEscapes::formsKept()
{
    checkFormsKept();
}

QTEST_GUILESS_MAIN(TestJisEscapes)
#include "tst_jisescapes.moc"
