// The literal counter: every occurrence of every literal counted as a search
// for each in turn finds them, whether the text comes whole, in pieces, in
// lanes side by side, or as a tail read after two texts.

#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "proofing/core/LiteralCounter.h"

using namespace tv;

namespace {

// A word of `length` letters drawn from `letters`.
std::string randomWord(std::mt19937& random, const std::vector<std::string>& letters, size_t length)
{
    std::string word;
    for (size_t k = 0; k < length; ++k)
        word += letters[random() % letters.size()];
    return word;
}

// Up to `count` words of 1 to `longest` letters, sorted, each once.
std::vector<std::string> randomLiterals(
    std::mt19937& random, const std::vector<std::string>& letters, int count, int longest)
{
    std::vector<std::string> set;
    for (int i = 0; i < count; ++i)
        set.push_back(randomWord(random, letters, 1 + random() % static_cast<unsigned>(longest)));
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

// How often each literal of `set` occurs in `text`, overlapping ones too.
std::vector<int64_t> searched(const std::vector<std::string>& set, const std::string& text)
{
    std::vector<int64_t> counts;
    for (const std::string& literal : set) {
        int64_t n = 0;
        for (size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, at + 1))
            ++n;
        counts.push_back(n);
    }
    return counts;
}

} // namespace

class TestLiteralCounter : public QObject {
    Q_OBJECT

private slots:
    void counterCountsEveryOccurrence();
    void counterCountsAsASearchDoes_data();
    void counterCountsAsASearchDoes();
    void lanesCountAsEachReadAlone_data();
    void lanesCountAsEachReadAlone();
    void aTailReadWhileApartCountsAsBothTexts();
};

void TestLiteralCounter::counterCountsEveryOccurrence()
{
    const LiteralCounter counter({"aa", "a", "ab", "あい", "い", "xyz"});
    std::vector<int64_t> counts(6, 0);
    counter.count("aaab あいい xy", counts, 1);
    QCOMPARE(counts, (std::vector<int64_t>{2, 3, 1, 1, 2, 0}));
    counter.count("aa", counts, -1);
    QCOMPARE(counts, (std::vector<int64_t>{1, 1, 1, 1, 2, 0}));
    QCOMPARE(counter.longest(), size_t(6));
}

// The counter finds what a search for each literal in turn finds, for a
// small set and for one whose automaton has well over 65,535 states.
void TestLiteralCounter::counterCountsAsASearchDoes_data()
{
    QTest::addColumn<int>("literals");
    QTest::addColumn<int>("longest");
    QTest::newRow("small set") << 200 << 12;
    QTest::newRow("large set") << 6000 << 40;
}

void TestLiteralCounter::counterCountsAsASearchDoes()
{
    QFETCH(int, literals);
    QFETCH(int, longest);
    std::mt19937 random(11);
    const std::vector<std::string> letters = {"a", "b", "c", "の", "\r"};
    const std::vector<std::string> set = randomLiterals(random, letters, literals, longest);
    const LiteralCounter counter(set);
    const std::string text = randomWord(random, letters, 6000);
    std::vector<int64_t> counts(set.size(), 0);
    int32_t state = 0;
    // In two pieces, the second going on from where the first ended.
    counter.count(std::string_view(text).substr(0, 2501), counts, 1, state);
    counter.count(std::string_view(text).substr(2501), counts, 1, state);
    for (size_t i = 0; i < set.size(); ++i) {
        int64_t expected = 0;
        for (size_t at = text.find(set[i]); at != std::string::npos; at = text.find(set[i], at + 1))
            ++expected;
        if (counts[i] != expected)
            QFAIL(qPrintable(QStringLiteral("literal %1: %2 against %3").arg(i).arg(counts[i]).arg(expected)));
    }
}

// Lanes read side by side give what each lane read alone gives: its counts,
// its occurrences at their places and the state it ends in, also when the
// lanes differ in length and the longer ones go on alone.
void TestLiteralCounter::lanesCountAsEachReadAlone_data()
{
    QTest::addColumn<std::vector<size_t>>("lengths");
    const size_t k = LiteralCounter::kSideBySide;
    std::vector<size_t> equal(k, 300), unequal, oneEmpty(k, 300);
    for (size_t j = 0; j < k; ++j)
        unequal.push_back(300 + (j * 37) % 11);
    unequal[k / 2] = 700;
    oneEmpty[1] = 0;
    QTest::newRow("equal lanes") << equal;
    QTest::newRow("lanes of several lengths") << unequal;
    QTest::newRow("an empty lane") << oneEmpty;
    QTest::newRow("fewer lanes") << std::vector<size_t>{300, 200, 100};
}

void TestLiteralCounter::lanesCountAsEachReadAlone()
{
    QFETCH(std::vector<size_t>, lengths);
    std::mt19937 random(23);
    const std::vector<std::string> letters = {"a", "b", "の", "\r"};
    auto word = [&](size_t length) { return randomWord(random, letters, length); };
    const std::vector<std::string> set = randomLiterals(random, letters, 300, 8);
    const LiteralCounter counter(set);
    std::vector<uint8_t> wanted(set.size());
    for (uint8_t& w : wanted)
        w = random() % 2;
    std::vector<std::string> pieces;
    std::vector<std::vector<LiteralCounter::Occurrence>> found(lengths.size()), alone(lengths.size());
    std::vector<LiteralCounter::Lane> lanes;
    std::vector<int64_t> counts(set.size(), 0), expected(set.size(), 0);
    std::vector<int32_t> ends;
    size_t base = 0;
    for (size_t j = 0; j < lengths.size(); ++j) {
        pieces.push_back(word(lengths[j]));
        // Each lane goes on from where some text before it left the automaton.
        const int32_t start = counter.advance(word(12), 0);
        int32_t state = start;
        counter.count(pieces.back(), expected, 1, state, wanted, base, alone[j]);
        ends.push_back(state);
        lanes.push_back({{}, start, base, &found[j]});
        base += pieces.back().size();
    }
    for (size_t j = 0; j < lanes.size(); ++j)
        lanes[j].piece = pieces[j];
    counter.countSideBySide(lanes, counts, 1, &wanted);
    QCOMPARE(counts, expected);
    for (size_t j = 0; j < lanes.size(); ++j) {
        QCOMPARE(lanes[j].state, ends[j]);
        QCOMPARE(found[j].size(), alone[j].size());
        for (size_t n = 0; n < found[j].size(); ++n) {
            QCOMPARE(found[j][n].literal, alone[j][n].literal);
            QCOMPARE(found[j][n].start, alone[j][n].start);
        }
    }
}

// Reading the same tail after two texts, the counts move from the one text's
// to the other's, and the two readings meet within a literal's length.
void TestLiteralCounter::aTailReadWhileApartCountsAsBothTexts()
{
    std::mt19937 random(5);
    const std::vector<std::string> letters = {"a", "b", "の", "\r"};
    const std::vector<std::string> set = randomLiterals(random, letters, 120, 6);
    const LiteralCounter counter(set);
    for (int round = 0; round < 50; ++round) {
        const std::string was = randomWord(random, letters, 1 + random() % 20);
        const std::string now = randomWord(random, letters, 1 + random() % 20);
        const std::string tail = randomWord(random, letters, random() % 40);
        std::vector<int64_t> counts = searched(set, was + tail);
        int32_t wasState = 0, nowState = 0;
        counter.count(was, counts, -1, wasState);
        counter.count(now, counts, 1, nowState);
        const size_t read = counter.countWhileApart(tail, wasState, nowState, counts, nullptr, 0, nullptr);
        if (read != std::string_view::npos) {
            QVERIFY(read <= counter.longest());
            QCOMPARE(wasState, nowState);
        } else {
            QVERIFY(tail.size() < counter.longest());
        }
        QCOMPARE(counts, searched(set, now + tail));
    }
}

QTEST_APPLESS_MAIN(TestLiteralCounter)
#include "tst_literalcounter.moc"
