// The option check boxes over a rule's options text: what a change of one box
// writes, and what loading a row into the boxes shows and writes, depending on
// what the boxes showed for the previous row.

#include <QTest>

#include <array>
#include <string>

#include "dictionary/core/OptionBoxes.h"

using namespace tv;

namespace {

std::string str(const QByteArray& b)
{
    // Uses the explicit size so that no byte of the row's data is lost.
    return std::string(b.constData(), size_t(b.size()));
}

// Eight ticks or enabled states as "10000100".
QByteArray bits(const std::array<bool, optionBoxCount>& a)
{
    // The character for box 1 comes first, so "10000100" means boxes 1 and 6.
    QByteArray out;
    for (bool b : a)
        out += b ? '1' : '0';
    return out;
}

// Reads the first optionBoxCount characters, where only '1' counts as true; each row supplies
// exactly eight.
std::array<bool, optionBoxCount> fromBits(const QByteArray& s)
{
    std::array<bool, optionBoxCount> a{};
    for (int i = 0; i < optionBoxCount; ++i)
        a[size_t(i)] = s.at(i) == '1';
    return a;
}

// Sentinel value for the "stored" columns meaning that no text may be stored and no change marked.
const QByteArray unchanged("(unchanged)");

} // namespace

// Each *_data table drives the slot of the same name, which runs once per row.
class TestOptionBoxes : public QObject {
    Q_OBJECT

private slots:
    void names();
    void ticks_data();
    void ticks();
    void boxChanged_data();
    void boxChanged();
    void noRowSelected();
    void load_data();
    void load();
    void selectingBackAndForthWritesNothing();
};

void TestOptionBoxes::names()
{
    // Box names map to positions 1 to 8, and an unknown name gives 0. Positions 6 and above are
    // the only regex-only boxes.
    QCOMPARE(optionBoxPosition("isGrepCheck"), 1);
    QCOMPARE(optionBoxPosition("isCaseSensitive"), 5);
    QCOMPARE(optionBoxPosition("isMatchEmpty"), 8);
    QCOMPARE(optionBoxPosition("findField"), 0);
    for (int p = 1; p <= optionBoxCount; ++p)
        QCOMPARE(isRegexOnlyPosition(p), p >= 6);
}

void TestOptionBoxes::ticks_data()
{
    // Boxes go by byte position, not by character, and only a "*" byte ticks a box. In the
    // "multi-byte" row, あ takes three bytes in UTF-8, so the "*" is the fourth byte and ticks box
    // 4.
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("ticked");
    QTest::newRow("new rule") << QByteArray("--------") << QByteArray("00000000");
    QTest::newRow("1 and 3") << QByteArray("*-*-----") << QByteArray("10100000");
    QTest::newRow("3 only") << QByteArray("--*-----") << QByteArray("00100000");
    QTest::newRow("four bytes") << QByteArray("----") << QByteArray("00000000");
    QTest::newRow("short, on") << QByteArray("**") << QByteArray("11000000");
    QTest::newRow("beyond eight not shown") << QByteArray("--------**") << QByteArray("00000000");
    QTest::newRow("foreign bytes") << QByteArray("x+*?") << QByteArray("00100000");
    QTest::newRow("multi-byte") << QByteArray("あ*") << QByteArray("00010000");
}

void TestOptionBoxes::ticks()
{
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, ticked);
    std::array<bool, optionBoxCount> shown{};
    for (int p = 1; p <= optionBoxCount; ++p)
        shown[size_t(p) - 1] = optionBoxTicked(str(options), p);
    QCOMPARE(bits(shown), ticked);
}

void TestOptionBoxes::boxChanged_data()
{
    // A store pads a short text with "-" to eight bytes before setting the box's byte; for
    // example, "**" with box 3 ticked gives "***-----". Bytes past the eighth are kept. Only box 1
    // touches the regex boxes: ticking it enables them and unticking it disables them.
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QByteArray>("stored"); // unchanged: nothing written, nothing marked
    QTest::addColumn<int>("regexBoxes");    // -1 untouched, 0 disabled, 1 enabled

    QTest::newRow("tick 1 on a new rule") << QByteArray("--------") << 1 << true << QByteArray("*-------") << 1;
    // Unticking box 1 disables the regex boxes but leaves their bytes, so the "*" at 6 stays.
    QTest::newRow("untick 1, 6 stays") << QByteArray("*----*--") << 1 << false << QByteArray("-----*--") << 0;
    QTest::newRow("tick 6 on four bytes") << QByteArray("----") << 6 << true << QByteArray("-----*--") << -1;
    QTest::newRow("tick 3 on two stars") << QByteArray("**") << 3 << true << QByteArray("***-----") << -1;
    // With no byte at position 6, unticking already matches what the text shows, so nothing is
    // padded or written.
    QTest::newRow("untick 6 on four bytes") << QByteArray("----") << 6 << false << unchanged << -1;
    QTest::newRow("tick 2 on ten bytes") << QByteArray("--------xy") << 2 << true << QByteArray("-*------xy") << -1;
    QTest::newRow("untick 8 of seven bytes") << QByteArray("-------") << 8 << false << unchanged << -1;
    QTest::newRow("tick 8 of seven bytes") << QByteArray("-------") << 8 << true << QByteArray("-------*") << -1;
    QTest::newRow("tick 5 on empty") << QByteArray() << 5 << true << QByteArray("----*---") << -1;
    // Box 1 enables 6 to 8 before it finds its byte already in place.
    QTest::newRow("tick 1 already on") << QByteArray("*-------") << 1 << true << unchanged << 1;
    QTest::newRow("untick 1 already off") << QByteArray("-------*") << 1 << false << unchanged << 0;
    // A byte other than "*" shows as unticked yet is not "-", so unticking still rewrites it to
    // "-".
    QTest::newRow("untick a foreign byte") << QByteArray("-x------") << 2 << false << QByteArray("--------") << -1;
    QTest::newRow("tick a foreign byte") << QByteArray("-x------") << 2 << true << QByteArray("-*------") << -1;
    QTest::newRow("stars beyond eight kept") << QByteArray("*-------**") << 1 << false << QByteArray("--------**") << 0;

    // A character of more than one byte is never split: it becomes "-" bytes
    // first, and that alone is written when the box's byte needs no change.
    QTest::newRow("tick inside a character") << QByteArray("あ-----") << 2 << true << QByteArray("-*------") << -1;
    // "あ-----" is 3 + 5 = 8 bytes and box 2 lies on the second byte of あ. あ becomes "---", which
    // gives "--------", and that is written even though the byte then already shows unticked.
    QTest::newRow("untick inside a character") << QByteArray("あ-----") << 2 << false << QByteArray("--------") << -1;
    QTest::newRow("tick a character's lead byte")
        << QByteArray("-é------") << 2 << true << QByteArray("-*-------") << -1;
    QTest::newRow("character past the eighth byte")
        << QByteArray("-------あ") << 8 << true << QByteArray("-------*--") << -1;
    // Box 5 is the fifth byte, past the end of あ (bytes 1 to 3), so あ stays and only that byte
    // changes.
    QTest::newRow("character elsewhere stays") << QByteArray("あ-----") << 5 << true << QByteArray("あ-*---") << -1;
    // "é------" is eight bytes, so box 1 lies on é, which becomes "--"; unticking box 1 also
    // disables the regex boxes.
    QTest::newRow("box 1 inside a character") << QByteArray("é------") << 1 << false << QByteArray("--------") << 0;
    // A malformed byte is a character of its own.
    QTest::newRow("stray byte") << QByteArray("-\x80------") << 2 << true << QByteArray("-*------") << -1;
    // The stray byte becomes "-" even when unticking, just as a foreign byte does.
    QTest::newRow("stray byte, untick") << QByteArray("-\x80------") << 2 << false << QByteArray("--------") << -1;
}

void TestOptionBoxes::boxChanged()
{
    QFETCH(QByteArray, options);
    QFETCH(int, position);
    QFETCH(bool, ticked);
    QFETCH(QByteArray, stored);
    QFETCH(int, regexBoxes);
    const std::string text = str(options);
    // The text is passed as a view over the row's bytes; std::nullopt is the no-row case checked
    // in noRowSelected.
    const OptionBoxChange change = optionBoxChanged(std::string_view(text), position, ticked);
    // A store and the modified mark come together or not at all, in every row.
    if (stored == unchanged) {
        QVERIFY(!change.stored);
        QVERIFY(!change.marksModified);
    } else {
        QVERIFY(change.stored);
        QCOMPARE(QByteArray::fromStdString(*change.stored), stored);
        QVERIFY(change.marksModified);
    }
    QCOMPARE(change.regexBoxesEnabled.has_value(), regexBoxes >= 0);
    if (regexBoxes >= 0)
        QCOMPARE(*change.regexBoxesEnabled, regexBoxes == 1);
}

void TestOptionBoxes::noRowSelected()
{
    // Clearing the selection unticks every box; nothing is written, marked,
    // enabled or disabled.
    for (int p = 1; p <= optionBoxCount; ++p) {
        for (bool ticked : {false, true}) {
            const OptionBoxChange change = optionBoxChanged(std::nullopt, p, ticked);
            QVERIFY(!change.stored);
            QVERIFY(!change.marksModified);
            QVERIFY(!change.regexBoxesEnabled);
        }
    }
    // The cleared state unticks and disables all eight boxes.
    const OptionBoxStates cleared = clearedOptionBoxes();
    QCOMPARE(bits(cleared.ticked), QByteArray("00000000"));
    QCOMPARE(bits(cleared.enabled), QByteArray("00000000"));
}

void TestOptionBoxes::load_data()
{
    // Enabled is "11111111" only when box 1 ends up ticked; otherwise the regex boxes 6 to 8 are
    // disabled. "changed" lists the boxes whose tick differs from "before"; for example, 10100000
    // then 00100000 changes only box 1. A store happens only when a box that was ticked is
    // unticked over a foreign byte, which then becomes "-", with the text padded to eight.
    QTest::addColumn<QByteArray>("before"); // the ticks the previous row left
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("ticked");
    QTest::addColumn<QByteArray>("enabled");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<QByteArray>("stored"); // unchanged: nothing written, nothing marked

    QTest::newRow("1 and 3") << QByteArray("00000000") << QByteArray("*-*-----") << QByteArray("10100000")
                             << QByteArray("11111111") << QByteArray("10100000") << unchanged;
    QTest::newRow("3 only") << QByteArray("10100000") << QByteArray("--*-----") << QByteArray("00100000")
                            << QByteArray("11111000") << QByteArray("10000000") << unchanged;
    QTest::newRow("four bytes") << QByteArray("11111111") << QByteArray("----") << QByteArray("00000000")
                                << QByteArray("11111000") << QByteArray("11111111") << unchanged;
    QTest::newRow("short, nothing changes") << QByteArray("00000000") << QByteArray("-") << QByteArray("00000000")
                                            << QByteArray("11111000") << QByteArray("00000000") << unchanged;
    // A foreign byte is rewritten only when its box was on for the previous
    // row, since only then does loading untick it.
    QTest::newRow("foreign byte under a ticked box")
        << QByteArray("01000000") << QByteArray("-x------") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("01000000") << QByteArray("--------");
    QTest::newRow("foreign byte under an unticked box")
        << QByteArray("00000000") << QByteArray("-x------") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("00000000") << unchanged;
    QTest::newRow("two foreign bytes, both boxes on")
        << QByteArray("00010001") << QByteArray("---?---+") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("00010001") << QByteArray("--------");
    // Only the box that was ticked (4) rewrites its byte; the "+" under box 8, which was unticked,
    // stays.
    QTest::newRow("two foreign bytes, one box on")
        << QByteArray("00010000") << QByteArray("---?---+") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("00010000") << QByteArray("-------+");
    QTest::newRow("foreign byte in a short text")
        << QByteArray("10000000") << QByteArray("x") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("10000000") << QByteArray("--------");
    // Box 6 shows ticked but disabled because box 1 is off, and its "*" is left in place.
    QTest::newRow("regex box 6 on for a rule without regex")
        << QByteArray("10000100") << QByteArray("-----*--") << QByteArray("00000100") << QByteArray("11111000")
        << QByteArray("10000000") << unchanged;
    // The whole character goes, whichever of its bytes the box owns.
    QTest::newRow("character under a ticked box")
        << QByteArray("00100000") << QByteArray("-あ----") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("00100000") << QByteArray("--------");
    QTest::newRow("character under unticked boxes")
        << QByteArray("00000000") << QByteArray("-あ----") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("00000000") << unchanged;
    // The "x" under box 1, which was ticked, becomes "-", while the bytes "ab" past the eighth are
    // kept.
    QTest::newRow("bytes beyond eight kept")
        << QByteArray("10000000") << QByteArray("x-------ab") << QByteArray("00000000") << QByteArray("11111000")
        << QByteArray("10000000") << QByteArray("--------ab");
}

void TestOptionBoxes::load()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, ticked);
    QFETCH(QByteArray, enabled);
    QFETCH(QByteArray, changed);
    QFETCH(QByteArray, stored);
    // The previous row's ticks decide which boxes change and therefore which foreign bytes get
    // rewritten.
    const OptionBoxLoad load = loadOptionBoxes(str(options), fromBits(before));
    QCOMPARE(bits(load.boxes.ticked), ticked);
    QCOMPARE(bits(load.boxes.enabled), enabled);
    QCOMPARE(bits(load.changed), changed);
    if (stored == unchanged) {
        QVERIFY(!load.stored);
        QVERIFY(!load.marksModified);
    } else {
        QVERIFY(load.stored);
        QCOMPARE(QByteArray::fromStdString(*load.stored), stored);
        QVERIFY(load.marksModified);
    }
}

// Each load's ticks become the previous ticks for the next row, over two rounds. Rows made only of
// "*" and "-", short ones included, must never cause a store or mark the dictionary modified.
void TestOptionBoxes::selectingBackAndForthWritesNothing()
{
    // Rows of well-formed flags, visited in turn from an empty selection.
    const char* rows[] = {"*-*-----", "--------", "********", "-*-*-*-*", "*----***", "----", "*-*-"};
    std::array<bool, optionBoxCount> shown{};
    for (int round = 0; round < 2; ++round) {
        for (const char* row : rows) {
            const OptionBoxLoad load = loadOptionBoxes(row, shown);
            QVERIFY2(!load.stored, row);
            QVERIFY2(!load.marksModified, row);
            shown = load.boxes.ticked;
        }
    }
}

QTEST_GUILESS_MAIN(TestOptionBoxes)
#include "tst_optionboxes.moc"
