// Outputs written aside: saves to one file in the order they were started,
// no more under way than the limit, failures reported in their turn, and a
// file being written recognised by its path or as the same file under
// another name.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/FileCalls.h"
#include "platform/core/FolderItem.h"
#include "proofing/core/SavesAside.h"

using namespace tv;
using namespace std::chrono_literals;

namespace {

void napping()
{
    std::this_thread::sleep_for(1ms);
}

// A write that leaves no folder to sync.
template <typename F> SavesAside::Write writing(F f)
{
    return [f]() mutable {
        f();
        return std::string();
    };
}

// Holds the writes that pass it until it opens, on the way out at the
// latest.
class Gate {
public:
    ~Gate() { open(); }
    void open()
    {
        if (!opened_)
            promise_.set_value();
        opened_ = true;
    }
    void pass() const { opening_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> opening_ = promise_.get_future().share();
    bool opened_ = false;
};

// What the writes did, in the order they did it.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> lines;
    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
};

} // namespace

class TestSavesAside : public QObject {
    Q_OBJECT

private slots:
    void writesToOneFileKeepTheirOrder_data();
    void writesToOneFileKeepTheirOrder();
    void noMoreUnderWayThanTheLimit_data();
    void noMoreUnderWayThanTheLimit();
    void failuresComeBackInTheirTurn_data();
    void failuresComeBackInTheirTurn();
    void settlingCountsEverySaveWritten();
    void aFileBeingWrittenIsKnown();
    void endingWaitsForEverySave();
    void aSaveCountsOnceItsFolderIsSynced();
    void savesStartedTogetherAllGetUnderWay();
    void twinNamesSavedAtOnceEachGetTheirOwnBytes_data();
    void twinNamesSavedAtOnceEachGetTheirOwnBytes();
};

void TestSavesAside::writesToOneFileKeepTheirOrder_data()
{
    QTest::addColumn<QString>("secondTarget");
    QTest::addColumn<QString>("secondSource");
    QTest::addColumn<bool>("waits");
    // The first save writes /out/a from /in/a, and takes its time.
    QTest::newRow("the same output") << "/out/a"
                                     << "/in/b" << true;
    QTest::newRow("reads what the first writes") << "/out/b"
                                                 << "/out/a" << true;
    QTest::newRow("writes what the first reads") << "/in/a"
                                                 << "/in/b" << true;
    QTest::newRow("the same source") << "/out/b"
                                     << "/in/a" << false;
    QTest::newRow("other files") << "/out/b"
                                 << "/in/b" << false;
}

void TestSavesAside::writesToOneFileKeepTheirOrder()
{
    QFETCH(QString, secondTarget);
    QFETCH(QString, secondSource);
    QFETCH(bool, waits);
    Journal journal;
    SavesAside saves(4, 8);
    auto write = [&](const std::string& name, std::chrono::milliseconds time) {
        return [&journal, name, time] {
            journal.note("begin " + name);
            std::this_thread::sleep_for(time);
            journal.note("end " + name);
        };
    };
    saves.start("/out/a", "/in/a", "1", 0, writing(write("1", 80ms)), napping);
    saves.start(secondTarget.toStdString(), secondSource.toStdString(), "2", 0, writing(write("2", 0ms)), napping);
    QCOMPARE(saves.settle(napping, nullptr), 2);
    const auto at = [&](const std::string& line) {
        return std::find(journal.lines.begin(), journal.lines.end(), line) - journal.lines.begin();
    };
    QCOMPARE(journal.lines.size(), size_t(4));
    QCOMPARE(at("end 1") < at("begin 2"), waits);
}

void TestSavesAside::noMoreUnderWayThanTheLimit_data()
{
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<int>("inFlightBytes");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("most");
    QTest::newRow("by count") << 3 << 1000 << 1 << 3;
    QTest::newRow("by bytes") << 8 << 100 << 40 << 2;
    QTest::newRow("a text above the limit goes alone") << 8 << 100 << 150 << 1;
}

void TestSavesAside::noMoreUnderWayThanTheLimit()
{
    QFETCH(int, inFlight);
    QFETCH(int, inFlightBytes);
    QFETCH(int, bytes);
    QFETCH(int, most);
    std::atomic<int> underWay{0}, seenMost{0};
    SavesAside saves(8, size_t(inFlight), size_t(inFlightBytes));
    for (int i = 0; i < 12; ++i) {
        saves.start("/out/" + std::to_string(i), "/in/" + std::to_string(i), "", size_t(bytes), writing([&] {
            const int now = ++underWay;
            int seen = seenMost.load();
            while (now > seen && !seenMost.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(5ms);
            --underWay;
        }),
            napping);
        QVERIFY(underWay.load() <= most);
    }
    QCOMPARE(saves.settle(napping, nullptr), 12);
    QVERIFY(seenMost.load() <= most);
    QVERIFY(seenMost.load() >= std::min(most, 2)); // they did overlap where they may
}

void TestSavesAside::failuresComeBackInTheirTurn_data()
{
    // One letter a save, in the order they are started, each named by its
    // number: w is written, f fails; a capital one is held until the first
    // gathering has been made. A collect is made once every save not held
    // has ended; a settle waits for them itself, and a count is a settle that
    // asks for no failure. Each gives "written" or "written failed-save".
    // Then how many failed, each counted once.
    QTest::addColumn<QString>("saves");
    QTest::addColumn<QStringList>("gatherings");
    QTest::addColumn<int>("failed");
    QTest::newRow("a failure that has ended") << "wfw" << QStringList{"collect 1 2", "collect 1"} << 1;
    QTest::newRow("a failure first") << "fw" << QStringList{"collect 0 1", "collect 1"} << 1;
    QTest::newRow("failures one after another")
        << "wffw" << QStringList{"collect 1 2", "collect 0 3", "collect 1"} << 2;
    QTest::newRow("a failure still under way") << "wFw" << QStringList{"collect 1", "collect 0 2", "collect 1"} << 1;
    QTest::newRow("a failure behind a save under way")
        << "Wfw" << QStringList{"collect 0", "collect 1 2", "collect 1"} << 1;
    QTest::newRow("no failure") << "www" << QStringList{"collect 3"} << 0;
    QTest::newRow("settled after a failure still under way")
        << "wFw" << QStringList{"collect 1", "settle 0 2", "settle 1"} << 1;
    QTest::newRow("failures one after another, settled")
        << "wffw" << QStringList{"settle 1 2", "settle 0 3", "settle 1"} << 2;
    QTest::newRow("a failure, and the ones after it counted")
        << "wwfwFfw" << QStringList{"collect 2 3", "count 2"} << 3;
    QTest::newRow("a failure still under way, and the ones after it counted")
        << "wFffw" << QStringList{"collect 1", "settle 0 2", "count 1"} << 3;
    QTest::newRow("failures counted only") << "fwFf" << QStringList{"count 1"} << 3;
}

void TestSavesAside::failuresComeBackInTheirTurn()
{
    QFETCH(QString, saves);
    QFETCH(QStringList, gatherings);
    QFETCH(int, failed);
    SavesAside aside(4, 8);
    Gate gate; // opened before the saves' ending waits for what it holds
    size_t held = 0;
    for (qsizetype i = 0; i < saves.size(); ++i) {
        const bool fails = saves[i].toLower() == 'f';
        const bool holds = saves[i].isUpper();
        held += holds;
        const std::string place = std::to_string(i + 1);
        aside.start("/out/" + place, "/in/" + place, place, 0, writing([&gate, place, fails, holds] {
            if (holds)
                gate.pass();
            if (fails)
                throw std::runtime_error("disk full at " + place);
        }),
            napping);
    }
    for (const QString& expected : gatherings) {
        const bool collects = expected.startsWith("collect ");
        SavesAside::Failure failure;
        int written = 0;
        if (collects) {
            QTRY_COMPARE_WITH_TIMEOUT(aside.underWay(), held, 30000);
            written = aside.collect(failure);
        } else {
            gate.open();
            written = aside.settle(napping, expected.startsWith("count ") ? nullptr : &failure);
        }
        QString got = QString::number(written);
        if (failure.error) {
            got += " " + QString::fromStdString(failure.place);
            // The error is that save's own.
            try {
                std::rethrow_exception(failure.error);
            } catch (const std::runtime_error& e) {
                QCOMPARE(std::string(e.what()), "disk full at " + failure.place);
            }
        }
        QCOMPARE(got, expected.section(' ', 1));
        gate.open();
        held = 0;
    }
    QVERIFY(aside.empty());
    QCOMPARE(aside.failed(), size_t(failed));
}

void TestSavesAside::settlingCountsEverySaveWritten()
{
    SavesAside saves(2, 4);
    for (int i = 0; i < 6; ++i)
        saves.start("/out/" + std::to_string(i), "/in/" + std::to_string(i), "", 0, writing([i] {
            if (i % 2)
                throw std::runtime_error("failed");
        }),
            napping);
    QCOMPARE(saves.settle(napping, nullptr), 3);
    QCOMPARE(saves.failed(), size_t(3));
    QVERIFY(saves.empty());
}

void TestSavesAside::aFileBeingWrittenIsKnown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string root = dir.path().toStdString();
    std::ofstream(root + "/old.txt") << "old";
    std::ofstream(root + "/in.txt") << "in";
    QCOMPARE(::symlink((root + "/old.txt").c_str(), (root + "/link.txt").c_str()), 0);
    QCOMPARE(::link((root + "/old.txt").c_str(), (root + "/hard.txt").c_str()), 0);

    std::atomic<bool> release{false};
    SavesAside saves(2, 4);
    auto held = [&] {
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    // One save replaces a file that is there, one writes a new file.
    saves.start(root + "/old.txt", root + "/in.txt", "", 0, writing(held), napping);
    saves.start(root + "/new.txt", root + "/in.txt", "", 0, writing(held), napping);
    const struct {
        const char* name;
        bool touched;
    } cases[] = {
        {"/old.txt", true},    // an output replacing a file
        {"/new.txt", true},    // a new output
        {"/link.txt", true},   // the replaced file under a link
        {"/hard.txt", true},   // the replaced file under another name
        {"/in.txt", false},    // a source: only read
        {"/other.txt", false}, // no such file
    };
    for (const auto& c : cases)
        QVERIFY2(saves.touches(root + c.name) == c.touched, c.name);
    release = true;
    QCOMPARE(saves.settle(napping, nullptr), 2);
    QVERIFY(!saves.touches(root + "/old.txt"));
    QVERIFY(!saves.touches(root + "/new.txt"));
}

void TestSavesAside::endingWaitsForEverySave()
{
    std::atomic<int> written{0};
    {
        SavesAside saves(1, 8);
        for (int i = 0; i < 5; ++i)
            saves.start("/out/" + std::to_string(i), "/in/" + std::to_string(i), "", 0, writing([&] {
                std::this_thread::sleep_for(5ms);
                ++written;
            }),
                napping);
    }
    QCOMPARE(written.load(), 5);
}

void TestSavesAside::aSaveCountsOnceItsFolderIsSynced()
{
    // Saves into one folder that end together share a sync of it; none
    // counts as written before a sync that began after its write.
    struct HeldSyncs : FileCalls {
        std::mutex mutex;
        std::vector<std::string> journal;
        std::atomic<bool> release{false};
        HeldSyncs() { setFileCalls(this); }
        ~HeldSyncs() override { setFileCalls(nullptr); }
        int fsync(int fd) override
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                journal.push_back("sync");
            }
            while (!release)
                std::this_thread::sleep_for(1ms);
            return FileCalls::fsync(fd);
        }
    } disk;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    SavesAside saves(4, 8);
    for (int i = 0; i < 8; ++i)
        saves.start(
            folder + "/" + std::to_string(i), "/in/" + std::to_string(i), "", 0,
            [&, i] {
                std::this_thread::sleep_for(20ms);
                std::lock_guard<std::mutex> lock(disk.mutex);
                disk.journal.push_back("written " + std::to_string(i));
                return folder;
            },
            napping);
    // Every write has ended; the syncs are held.
    for (int tries = 0; tries < 2000; ++tries) {
        std::lock_guard<std::mutex> lock(disk.mutex);
        if (std::count_if(disk.journal.begin(), disk.journal.end(),
                [](const std::string& line) { return line.rfind("written", 0) == 0; })
            == 8)
            break;
        std::this_thread::sleep_for(1ms);
    }
    SavesAside::Failure failure;
    QCOMPARE(saves.collect(failure), 0);
    disk.release = true;
    QCOMPARE(saves.settle(napping, nullptr), 8);
    const auto syncs = std::count(disk.journal.begin(), disk.journal.end(), std::string("sync"));
    QVERIFY2(syncs >= 1 && syncs <= 4, qPrintable(QString::number(syncs)));
    QCOMPARE(disk.journal.back(), std::string("sync"));
}

void TestSavesAside::savesStartedTogetherAllGetUnderWay()
{
    // Every thread has written and gone to sleep; then one more save ends,
    // and its thread looks out for the next. Of the saves started meanwhile
    // the first is left to it, unwoken; the others must wake the sleeping
    // threads all the same, or they wait for its save to end.
    SavesAside saves(4, 8);
    int file = 0;
    auto startQuick = [&] { saves.start("/out/" + std::to_string(++file), "/in", "", 0, writing([] {}), napping); };
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 4; ++i)
            startQuick();
        QCOMPARE(saves.settle(napping, nullptr), 4);
        std::this_thread::sleep_for(20ms);
        startQuick();
        // Straight on, while that thread still looks out.
        QCOMPARE(saves.settle([] { std::this_thread::yield(); }, nullptr), 1);
        // Each of these waits until all four are under way, for five seconds at most.
        std::atomic<int> underWay{0}, alone{0};
        for (int i = 0; i < 4; ++i)
            saves.start("/out/" + std::to_string(++file), "/in", "", 0, writing([&] {
                ++underWay;
                const auto until = std::chrono::steady_clock::now() + 5s;
                while (underWay.load() < 4 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                if (underWay.load() < 4)
                    ++alone;
            }),
                napping);
        QCOMPARE(saves.settle(napping, nullptr), 4);
        QCOMPARE(alone.load(), 0);
    }
}

void TestSavesAside::twinNamesSavedAtOnceEachGetTheirOwnBytes_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("temporary files made unnamed") << true;
    QTest::newRow("temporary files made by their names") << false;
}

void TestSavesAside::twinNamesSavedAtOnceEachGetTheirOwnBytes()
{
    // Two outputs whose names are as long as a name may be and differ only in
    // their last bytes, each save holding its temporary file, whole and
    // named, until the other holds its own.
    QFETCH(bool, unnamedFiles);
    struct TwoAtOnce : FileCalls {
        bool unnamedFiles = true;
        std::mutex mutex;
        std::condition_variable arrived;
        int renames = 0;
        TwoAtOnce() { setFileCalls(this); }
        ~TwoAtOnce() override { setFileCalls(nullptr); }
        int open(const char* path, int flags, mode_t mode) override
        {
            if (!unnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return FileCalls::open(path, flags, mode);
        }
        int rename(const char* from, const char* to) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++renames;
            arrived.notify_all();
            arrived.wait_for(lock, 30s, [this] { return renames >= 2; });
            lock.unlock();
            return FileCalls::rename(from, to);
        }
    } disk;
    disk.unnamedFiles = unnamedFiles;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    auto name = [](char last) {
        std::string n(NAME_MAX - 5, 'n');
        return n + last + ".txt";
    };
    SavesAside saves(4, 8);
    for (char last : {'A', 'B'}) {
        const std::string target = folder + "/" + name(last);
        saves.start(
            target, "/in", std::string(1, last), 0,
            [target, last] {
                return writeFileSafely(FolderItem::fromPath(target), std::string("bytes of ") + last, {}, {},
                    std::nullopt, FolderSync::ByCaller);
            },
            napping);
    }
    SavesAside::Failure failure;
    QCOMPARE(saves.settle(napping, &failure), 2);
    QVERIFY(!failure.error);
    QCOMPARE(disk.renames, 2);
    for (char last : {'A', 'B'}) {
        std::ifstream in(folder + "/" + name(last));
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QCOMPARE(bytes, std::string("bytes of ") + last);
    }
    // Nothing else is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

QTEST_GUILESS_MAIN(TestSavesAside)
#include "tst_savesaside.moc"
