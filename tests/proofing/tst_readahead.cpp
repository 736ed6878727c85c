// Files read ahead on threads of their own: a read left for a later wake
// of those threads is begun once the pass asks for it, and every read comes
// back for its own file only.

#include "encoding/core/detectKanji.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"
#include "proofing/core/ReadAhead.h"

#include "support/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <string>

using namespace tv;
using tv::test::writeFile;

namespace {

// Whether every thread that reads ahead is asleep, as the system sees it.
bool readersAsleep()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int readers = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != ReadAhead::kThreadName)
            continue;
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the name, which is in parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || line.mid(close + 2, 1) != "S")
            return false;
        ++readers;
    }
    return readers > 0;
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT

private slots:
    void aReadLeftForALaterWakeIsBegunWhenAskedFor();
};

void TestReadAhead::aReadLeftForALaterWakeIsBegunWhenAskedFor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string root = dir.path().toStdString();
    for (const char* name : {"a", "b", "c"})
        writeFile(root + "/" + name + ".txt", std::string(name) + "'s text");
    auto at = [&](const char* name) { return FolderItem::fromPath(root + "/" + name + ".txt"); };
    detectKanji detector;
    CrossWake ended;
    QElapsedTimer clock;
    clock.start();
    auto wait = [&] {
        if (clock.elapsed() > 30000)
            throw std::runtime_error("a read asked for was never begun");
        ended.wait();
    };
    ReadAhead reads(16, &ended);
    QVERIFY(reads.start(at("a"), detector, nullptr, {}, true));
    QCOMPARE(reads.take(at("a"), wait)->taken.text, std::string("a's text"));
    // With the threads asleep, two reads, fewer than a quarter of the
    // slots, wait for a wake; the pass asks for the second first.
    QTRY_VERIFY_WITH_TIMEOUT(readersAsleep(), 30000);
    QVERIFY(reads.start(at("b"), detector, nullptr, {}, false));
    QVERIFY(reads.start(at("c"), detector, nullptr, {}, false));
    QCOMPARE(reads.kept(), size_t(2));
    QVERIFY(!reads.take(at("a"), wait)); // read once, then forgotten
    QCOMPARE(reads.take(at("c"), wait)->taken.text, std::string("c's text"));
    QCOMPARE(reads.take(at("b"), wait)->taken.text, std::string("b's text"));
    QCOMPARE(reads.kept(), size_t(0));
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
