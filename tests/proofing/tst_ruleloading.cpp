// Rule loading of a pass: the dictionary queue, several dictionaries into one
// list with each rule's dictionary, the progress maximum, and the ways a
// dictionary can be missing.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "proofing/core/RuleLoading.h"

using namespace tv;

namespace {

// Stands in for the detector: UTF-8 when the sample is, else Shift_JIS.
TextEncodingRef judge(std::string_view sample)
{
    // A.dict, B.dict and default.dict hold only ASCII and so come out as UTF-8, while the
    // sjis.dict bytes are not valid UTF-8 and so go to Shift_JIS.
    return isValidUtf8(sample) ? Encodings::UTF8() : Encodings::ShiftJIS();
}

// Keeps only the search texts, in load order, as a QStringList so that QCOMPARE can match them
// against the expected rows.
QStringList searches(const PassRuleList& rules)
{
    QStringList out;
    for (const auto& s : rules.searchList)
        out << QString::fromStdString(s);
    return out;
}

} // namespace

// init runs before every slot, so each test gets a new temporary folder with all the fixture
// dictionaries written again.
class TestRuleLoading : public QObject {
    Q_OBJECT

private slots:
    void init();
    void queue_data();
    void queue();
    void namesAppendedWhileLoading();
    void missingFile_data();
    void missingFile();
    void noItemForTheName();
    void textsStayAsStored();

private:
    void write(const std::string& name, const std::string& bytes);
    RuleLoadingInput input(std::deque<std::string>& queue, std::string defaultDic = "default.dict");

    // Replaced in init, which deletes the previous test's folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    // The Dictionary subfolder; outside.dict sits one level above it.
    FolderItem folder_;
    // Every value handed to the progress callback, in call order. It is cleared in init so that
    // rows do not add to each other.
    std::vector<int> maxima_;
};

void TestRuleLoading::write(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the \r line ends exactly as written.
    std::ofstream(folder_.path() + "/" + name, std::ios::binary) << bytes;
}

RuleLoadingInput TestRuleLoading::input(std::deque<std::string>& queue, std::string defaultDic)
{
    // The queue is taken by reference, and the tests check the caller's deque afterwards to see
    // which names the loader used up. The progress callback only records each maximum.
    return {queue, std::move(defaultDic), folder_, judge, [this](int max) { maxima_.push_back(max); }};
}

void TestRuleLoading::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(dir_->path()).mkdir("Dictionary"));
    folder_ = FolderItem::fromPath(dir_->path().toStdString() + "/Dictionary");
    maxima_.clear();
    // Only a1 and a2 are expected from this file, so the first line does not become a rule.
    write("A.dict", "Tesvora Dictionary,0,0,573,502,UTF8\ra1\tx\t*---**--\t\ra2\ty\r");
    // The line with an empty search text and the empty line add no rule, so only b1 comes out.
    write("B.dict", "b1\tz\r\tskipped\r\r");
    write("empty.dict", "");
    write("sjis.dict", "\x8d\x5a\x90\xb3\t\x8c\xeb\x82\xe8\r"); // 校正 TAB 誤り
    write("default.dict", "d1\r");
    // Written into the parent folder, so it can be reached only as "../outside.dict", which
    // missingFile expects to fail.
    std::ofstream(dir_->path().toStdString() + "/outside.dict", std::ios::binary) << "o1\r";
}

void TestRuleLoading::queue_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("maxima");
    QTest::addColumn<QStringList>("sources"); // each rule's dictionary

    // With nothing queued the default dictionary is loaded: one rule, and a maximum of 1.
    QTest::newRow("empty queue: the current dictionary")
        << QStringList{} << QStringList{"d1"} << QList<int>{1} << QStringList{"default.dict"};
    // The maxima are running totals over the whole pass: 2 after A, 2+1=3 after B, and 3+2=5 after
    // A again.
    QTest::newRow("A, B and A again") << QStringList{"A.dict", "B.dict", "A.dict"}
                                      << QStringList{"a1", "a2", "b1", "a1", "a2"} << QList<int>{2, 3, 5}
                                      << QStringList{"A.dict", "A.dict", "B.dict", "A.dict", "A.dict"};
    // empty.dict adds no rule, so the maximum stays at 2, and no rule lists it as a source.
    QTest::newRow("an empty dictionary between")
        << QStringList{"A.dict", "empty.dict", "B.dict"} << QStringList{"a1", "a2", "b1"} << QList<int>{2, 2, 3}
        << QStringList{"A.dict", "A.dict", "B.dict"};
    // The file is found as A.dict, but each rule's source is the name as it was queued.
    QTest::newRow("name ignoring case") << QStringList{"a.DICT"} << QStringList{"a1", "a2"} << QList<int>{2}
                                        << QStringList{"a.DICT", "a.DICT"};
    QTest::newRow("Shift_JIS") << QStringList{"sjis.dict"} << QStringList{"校正"} << QList<int>{1}
                               << QStringList{"sjis.dict"};
}

void TestRuleLoading::queue()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, maxima);
    QFETCH(QStringList, sources);
    std::deque<std::string> queue;
    for (const QString& n : names)
        queue.push_back(n.toStdString());
    PassRuleList rules;
    QCOMPARE(loadPassRules(input(queue), rules), RuleLoadingOutcome::Loaded);
    QCOMPARE(searches(rules), expected);
    QCOMPARE(QList<int>(maxima_.begin(), maxima_.end()), maxima);
    // Every queued name was used up.
    QVERIFY(queue.empty());
    QStringList from;
    for (size_t i = 0; i < rules.size(); ++i)
        from << QString::fromStdString(rules.dictionaryOf(i));
    QCOMPARE(from, sources);
}

// A workspace that starts while the rules load appends its names: this pass
// loads them too.
void TestRuleLoading::namesAppendedWhileLoading()
{
    std::deque<std::string> queue{"A.dict"};
    RuleLoadingInput in = input(queue);
    bool appended = false;
    // The first progress report queues B.dict, and the same call still loads it, so the loader
    // keeps taking names until the queue is empty.
    in.setProgressMaximum = [&](int) {
        if (!appended)
            queue.push_back("B.dict");
        appended = true;
    };
    PassRuleList rules;
    QCOMPARE(loadPassRules(in, rules), RuleLoadingOutcome::Loaded);
    QCOMPARE(searches(rules), (QStringList{"a1", "a2", "b1"}));
}

void TestRuleLoading::missingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << "none.dict";
    QTest::newRow("outside the folder") << "../outside.dict";
    QTest::newRow("an absolute path") << "/etc/passwd";
    QTest::newRow("the folder itself") << ".";
    QTest::newRow("the folder above") << "..";
    QTest::newRow("a NUL inside") << QString("A.dict") + QChar(0) + "x";
    QTest::newRow("a folder") << "sub";
}

// A dictionary file that does not exist goes to the pass's catch-all; the
// names after it stay queued for the next pass.
void TestRuleLoading::missingFile()
{
    QFETCH(QString, name);
    // Gives the "sub" row a directory to name.
    QVERIFY(QDir(QString::fromStdString(folder_.path())).mkdir("sub"));
    // A.dict loads before the bad name is reached; B.dict is never taken.
    std::deque<std::string> queue{"A.dict", name.toStdString(), "B.dict"};
    PassRuleList rules;
    // A missing file is thrown as IOException, not returned as an outcome, and A's rules stay in
    // the list.
    QVERIFY_THROWS_EXCEPTION(IOException, loadPassRules(input(queue), rules));
    QCOMPARE(searches(rules), (QStringList{"a1", "a2"}));
    QCOMPARE(queue, (std::deque<std::string>{"B.dict"}));
    // The last dictionary taken up is the one that failed.
    QCOMPARE(QString::fromStdString(rules.dictionaries.back().first), name);
}

// No item can be formed for an empty name: the pass's notice.
void TestRuleLoading::noItemForTheName()
{
    std::deque<std::string> queue;
    PassRuleList rules;
    // An empty default name with an empty queue gives DictionaryMissing and loads nothing.
    QCOMPARE(loadPassRules(input(queue, ""), rules), RuleLoadingOutcome::DictionaryMissing);
    QCOMPARE(rules.size(), size_t(0));

    // An empty name in the middle stops the pass after A and leaves B.dict queued.
    std::deque<std::string> later{"A.dict", "", "B.dict"};
    QCOMPARE(loadPassRules(input(later), rules), RuleLoadingOutcome::DictionaryMissing);
    QCOMPARE(searches(rules), (QStringList{"a1", "a2"}));
    QCOMPARE(later, (std::deque<std::string>{"B.dict"}));
}

void TestRuleLoading::textsStayAsStored()
{
    // "\\t" and "\\r" in the source are a backslash followed by a letter; they must stay that way,
    // not turn into a tab or a line end. The fields are search, replace, option and comment; the
    // fifth field is not kept, and a line with only a search text gets empty strings for the other
    // three.
    write("stored.dict", "a\\tb\tx\\ry\t*-*-\tnote\tfifth\rword only\r");
    std::deque<std::string> queue{"stored.dict"};
    PassRuleList rules;
    QCOMPARE(loadPassRules(input(queue), rules), RuleLoadingOutcome::Loaded);
    QCOMPARE(rules.searchList, (std::vector<std::string>{"a\\tb", "word only"}));
    QCOMPARE(rules.replaceList, (std::vector<std::string>{"x\\ry", ""}));
    QCOMPARE(rules.optionList, (std::vector<std::string>{"*-*-", ""}));
    QCOMPARE(rules.commentList, (std::vector<std::string>{"note", ""}));
}

QTEST_GUILESS_MAIN(TestRuleLoading)
#include "tst_ruleloading.moc"
