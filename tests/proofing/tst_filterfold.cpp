// The rule filter's folding: every code point of its table folds alike on
// the text's side and on the pattern's, its spellings give back every code
// point that folds to it, nothing outside the table changes, and bytes that
// are no whole code point of the table stay as they are.

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "proofing/core/FilterFold.h"

using namespace tv;

namespace {

std::string utf8(uint32_t cp)
{
    std::string s;
    appendCodePoint(s, cp);
    return s;
}

QString hex(uint32_t cp)
{
    return QStringLiteral("U+%1").arg(cp, 4, 16, QChar('0'));
}

// The run of the table that folds cp, or nothing.
const FoldRun* runOf(uint32_t cp)
{
    for (const FoldRun& run : kFoldRuns)
        if (run.folds(cp))
            return &run;
    return nullptr;
}

bool isFoldedForm(uint32_t cp)
{
    for (const FoldRun& run : kFoldRuns)
        for (uint32_t from = run.first; from <= run.last; ++from)
            if (run.folded(from) == cp)
                return true;
    return false;
}

} // namespace

class TestFilterFold : public QObject {
    Q_OBJECT

private slots:
    void everyFoldedCodePointFoldsAlikeOnBothSides();
    void nothingOutsideTheTableFolds();
    void bytesThatAreNoCodePointOfTheTableStay_data();
    void bytesThatAreNoCodePointOfTheTableStay();
};

// The whole table: the text's side and the pattern's fold each code point to
// the same form, which is folded already and whose spellings hold it.
void TestFilterFold::everyFoldedCodePointFoldsAlikeOnBothSides()
{
    size_t walked = 0;
    for (const FoldRun& run : kFoldRuns)
        for (uint32_t cp = run.first; cp <= run.last; ++cp, ++walked) {
            const uint32_t folded = run.folded(cp);
            const QByteArray at = hex(cp).toUtf8();
            QVERIFY2(folded != cp, at);
            QVERIFY2(filterFold(utf8(cp)) == utf8(folded), at);
            QVERIFY2(filterFold("x" + utf8(cp) + "あ") == "x" + utf8(folded) + "あ", at);
            QVERIFY2(foldLetter(cp) == folded, at);
            QVERIFY2(filterFoldClass(cp) == FoldClass::Folded, at);
            QVERIFY2(filterFoldClass(folded) == FoldClass::Folded, at);
            QVERIFY2(foldLetter(folded) == folded && filterFold(utf8(folded)) == utf8(folded), at);
            const std::vector<uint32_t> spellings = spellingsOf(folded);
            QVERIFY2(!spellings.empty() && spellings.front() == folded, at);
            QVERIFY2(std::count(spellings.begin(), spellings.end(), cp) == 1, at);
            for (uint32_t spelling : spellings)
                QVERIFY2(filterFold(utf8(spelling)) == utf8(folded), at);
        }
    QCOMPARE(walked, size_t(26 + 26 + 1 + 1));
}

// Every other code point stays as it is on both sides, has no spelling but
// itself, and is called folded only when it is a folded form.
void TestFilterFold::nothingOutsideTheTableFolds()
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || runOf(cp))
            continue;
        const std::string s = utf8(cp);
        if (filterFold(s) != s || foldLetter(cp) != cp)
            QFAIL(qPrintable(hex(cp) + " is folded"));
        const bool foldedForm = isFoldedForm(cp);
        if ((filterFoldClass(cp) == FoldClass::Folded) != foldedForm)
            QFAIL(qPrintable(hex(cp) + " has the wrong class"));
        if (!foldedForm && spellingsOf(cp) != std::vector<uint32_t>{cp})
            QFAIL(qPrintable(hex(cp) + " has spellings"));
    }
}

void TestFilterFold::bytesThatAreNoCodePointOfTheTableStay_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("full-width capital cut short") << QByteArray("A\xEF\xBC") << QByteArray("a\xEF\xBC");
    QTest::newRow("full-width lead before ASCII") << QByteArray("\xEF\xBC"
                                                                "A")
                                                  << QByteArray("\xEF\xBC"
                                                                "a");
    QTest::newRow("KELVIN SIGN cut short") << QByteArray("\xE2\x84") << QByteArray("\xE2\x84");
    QTest::newRow("LONG S lead before a letter") << QByteArray("\xC5"
                                                               "S")
                                                 << QByteArray("\xC5"
                                                               "s");
    QTest::newRow("lead before a whole code point") << QByteArray("\xEF\xC5\xBF\xE2\xE2\x84\xAA")
                                                    << QByteArray("\xEF"
                                                                  "s\xE2k");
    QTest::newRow("lone continuations") << QByteArray("\xBC\xA1\x84\xAA") << QByteArray("\xBC\xA1\x84\xAA");
}

void TestFilterFold::bytesThatAreNoCodePointOfTheTableStay()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);
    QCOMPARE(QByteArray::fromStdString(filterFold(text.toStdString())), folded);
}

QTEST_APPLESS_MAIN(TestFilterFold)
#include "tst_filterfold.moc"
