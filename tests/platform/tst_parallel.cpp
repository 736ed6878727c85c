// Work run in parts on threads of their own: where each part runs, what the
// calling thread does meanwhile, how failures come back, and the way through
// when the system gives no thread.

#include "platform/core/Dispatch.h"
#include "platform/core/Parallel.h"
#include "platform/core/Thread.h"
#include "support/NoThreads.h"
#include "support/Worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tv::test::NoThreads;

// Where each part ran.
struct Places {
    std::mutex mutex;
    std::vector<std::thread::id> of;
    explicit Places(size_t parts) : of(parts) {}
    void note(size_t k)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        of[k] = std::this_thread::get_id();
    }
};

// Whether the thread `tid` of this process sleeps (state S in its stat line):
// a thread that spins or yields in a loop stays runnable (R).
bool threadSleeps(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

// Waits on the calling thread, yielding, until `holds` or a few seconds have
// passed; whether it came to hold.
template <class Condition> bool cameToHold(Condition holds)
{
    QElapsedTimer clock;
    clock.start();
    while (!holds()) {
        if (clock.elapsed() > 10000)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Restores the default report of unhandled failures.
struct ReporterGuard {
    explicit ReporterGuard(tv::UnhandledExceptionReporter r) { tv::setUnhandledExceptionReporter(std::move(r)); }
    ~ReporterGuard() { tv::setUnhandledExceptionReporter({}); }
    ReporterGuard(const ReporterGuard&) = delete;
    ReporterGuard& operator=(const ReporterGuard&) = delete;
};

// A worker whose body is a function.
} // namespace

class TestParallel : public QObject {
    Q_OBJECT
private slots:
    void partsRunOnceEach_data();
    void partsRunOnceEach();
    void callerAnswersBetweenWhileAPartRuns();
    void firstFailureByPartComesBackAfterAll();
    void failingBetweenStillWaitsForTheParts();
    void withoutThreadsEveryPartRunsHere_data();
    void withoutThreadsEveryPartRunsHere();
    void asideWorkRunsBesideTheCallerUntilJoined();
    void asideWorkEndsBeforeItsOwner();
    void withoutThreadsAsideWorkRunsHere();
    void asideFailureComesBackAtJoinOrIsReported_data();
    void asideFailureComesBackAtJoinOrIsReported();
    void joinSleepsWhileTheWorkRuns();
    void joinOnTheWorkerLetsTheEventLoopRun();
};

void TestParallel::partsRunOnceEach_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("withBetween");
    for (int parts : {1, 2, 7})
        for (bool withBetween : {false, true})
            QTest::addRow("%d parts, %s", parts, withBetween ? "with between" : "without") << parts << withBetween;
}

// Without `between` the caller takes part 0 and threads the rest; with it,
// every part has a thread and the caller is left free.
void TestParallel::partsRunOnceEach()
{
    QFETCH(int, parts);
    QFETCH(bool, withBetween);
    Places places(static_cast<size_t>(parts));
    std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
    const auto here = std::this_thread::get_id();
    tv::runInParts(
        static_cast<size_t>(parts),
        [&](size_t k) {
            ++runs[k];
            places.note(k);
        },
        withBetween ? std::function<void()>([] { std::this_thread::yield(); }) : std::function<void()>());
    std::set<std::thread::id> threads;
    for (int k = 0; k < parts; ++k) {
        QCOMPARE(runs[static_cast<size_t>(k)].load(), 1);
        const std::thread::id where = places.of[static_cast<size_t>(k)];
        QCOMPARE(where == here, k == 0 && !withBetween);
        threads.insert(where);
    }
    QCOMPARE(threads.size(), size_t(parts));
}

// The caller's `between` runs for as long as the part does, not after it.
void TestParallel::callerAnswersBetweenWhileAPartRuns()
{
    std::atomic<bool> release{false};
    std::atomic<bool> partEnded{false};
    int answeredWhileRunning = 0;
    tv::runAside(
        [&] {
            while (!release.load())
                std::this_thread::yield();
            partEnded = true;
        },
        [&] {
            if (!partEnded.load())
                ++answeredWhileRunning;
            // The part is let go only once the caller has answered a few
            // times: it sleeps in between, but answers on.
            if (answeredWhileRunning == 5)
                release = true;
        });
    QVERIFY(partEnded.load());
    QVERIFY(answeredWhileRunning >= 5);
}

void TestParallel::firstFailureByPartComesBackAfterAll()
{
    std::atomic<int> ended{0};
    std::atomic<bool> slowPartEnded{false};
    try {
        tv::runInParts(4, [&](size_t k) {
            if (k == 3) {
                // The slowest part still ends before the failure is given back.
                for (int i = 0; i < 1000; ++i)
                    std::this_thread::yield();
                slowPartEnded = true;
            }
            ++ended;
            if (k == 1 || k == 2)
                throw std::runtime_error("part " + std::to_string(k));
        });
        QFAIL("no failure came back");
    } catch (const std::runtime_error& e) {
        QCOMPARE(std::string(e.what()), std::string("part 1"));
    }
    QVERIFY(slowPartEnded.load());
    QCOMPARE(ended.load(), 4);
}

void TestParallel::failingBetweenStillWaitsForTheParts()
{
    std::atomic<bool> partEnded{false};
    std::atomic<bool> thrown{false};
    try {
        tv::runAside(
            [&] {
                while (!thrown.load())
                    std::this_thread::yield();
                partEnded = true;
            },
            [&] {
                thrown = true;
                throw std::logic_error("between");
            });
        QFAIL("no failure came back");
    } catch (const std::logic_error& e) {
        QCOMPARE(std::string(e.what()), std::string("between"));
    }
    QVERIFY(partEnded.load());
}

void TestParallel::withoutThreadsEveryPartRunsHere_data()
{
    QTest::addColumn<bool>("withBetween");
    QTest::newRow("without between") << false;
    QTest::newRow("with between") << true;
}

// A system that gives no thread still gets the work done, on the caller.
void TestParallel::withoutThreadsEveryPartRunsHere()
{
    QFETCH(bool, withBetween);
    // The probe: under the limit, a thread really cannot be had.
    {
        const NoThreads none;
        bool refused = false;
        try {
            std::thread probe([] {});
            probe.join();
        } catch (const std::system_error&) {
            refused = true;
        }
        QVERIFY2(refused, "a thread was had under the address-space limit");
    }
    std::vector<std::thread::id> places(4);
    std::vector<int> runs(4, 0);
    {
        const NoThreads none;
        tv::runInParts(
            4,
            [&](size_t k) {
                ++runs[k];
                places[k] = std::this_thread::get_id();
            },
            withBetween ? std::function<void()>([] {}) : std::function<void()>());
    }
    for (size_t k = 0; k < 4; ++k) {
        QCOMPARE(runs[k], 1);
        QCOMPARE(places[k], std::this_thread::get_id());
    }
}

// The caller goes on while the work runs on a thread of its own, and finds
// its result once join() has returned.
void TestParallel::asideWorkRunsBesideTheCallerUntilJoined()
{
    std::atomic<bool> callerWentOn{false};
    bool sawCallerGoOn = false;
    std::thread::id where;
    tv::AsideWork work = tv::startAside([&] {
        where = std::this_thread::get_id();
        sawCallerGoOn = cameToHold([&] { return callerWentOn.load(); });
    });
    callerWentOn = true;
    work.join();
    QVERIFY(sawCallerGoOn);
    QVERIFY(where != std::this_thread::get_id());
    // Joined once: a second join has nothing left to wait for.
    work.join();
}

// An owner that ends without join() still waits for the work, moved or not.
void TestParallel::asideWorkEndsBeforeItsOwner()
{
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    auto slow = [&] {
        cameToHold([&] { return release.load(); });
        ++ended;
    };
    {
        std::vector<tv::AsideWork> owners;
        owners.push_back(tv::startAside(slow));
        owners.push_back(tv::startAside(slow));
        tv::AsideWork replaced = tv::startAside(slow);
        release = true;
        replaced = tv::startAside(slow);
        QVERIFY(ended.load() >= 1);
    }
    QCOMPARE(ended.load(), 4);
}

// A system that gives no thread still gets the work done, here, before
// startAside returns.
void TestParallel::withoutThreadsAsideWorkRunsHere()
{
    std::thread::id where;
    int runs = 0;
    {
        const NoThreads none;
        tv::AsideWork work = tv::startAside([&] {
            ++runs;
            where = std::this_thread::get_id();
        });
        QCOMPARE(runs, 1);
        work.join();
    }
    QCOMPARE(runs, 1);
    QCOMPARE(where, std::this_thread::get_id());
}

void TestParallel::asideFailureComesBackAtJoinOrIsReported_data()
{
    QTest::addColumn<bool>("withThreads");
    QTest::addColumn<bool>("joined");
    for (bool withThreads : {true, false})
        for (bool joined : {true, false})
            QTest::addRow("%s, %s", withThreads ? "on a thread" : "here", joined ? "joined" : "left to its owner")
                << withThreads << joined;
}

// join() gives the work's failure back as runInParts does; an owner that
// ends without join() cannot, and reports it as unhandled.
void TestParallel::asideFailureComesBackAtJoinOrIsReported()
{
    QFETCH(bool, withThreads);
    QFETCH(bool, joined);
    std::vector<std::string> reported;
    const ReporterGuard guard([&](const std::string&, const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    std::string caught;
    {
        std::unique_ptr<NoThreads> none = withThreads ? nullptr : std::make_unique<NoThreads>();
        tv::AsideWork work = tv::startAside([] { throw std::runtime_error("aside"); });
        none.reset();
        if (joined) {
            try {
                work.join();
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        }
    }
    QCOMPARE(caught, joined ? std::string("aside") : std::string());
    QCOMPARE(reported, joined ? std::vector<std::string>() : std::vector<std::string>{"aside"});
}

// The caller waits for the work asleep: the work itself looks at the
// caller's state while it waits, and ends once it has seen it asleep.
void TestParallel::joinSleepsWhileTheWorkRuns()
{
    const pid_t caller = ::gettid();
    std::atomic<bool> joining{false};
    bool sawCallerAsleep = false;
    tv::AsideWork work = tv::startAside([&] {
        if (cameToHold([&] { return joining.load(); }))
            sawCallerAsleep = cameToHold([&] { return threadSleeps(caller); });
    });
    joining = true;
    work.join();
    QVERIFY(sawCallerAsleep);
}

// On the pass's worker, a join that lasts gives the event loop its turn.
void TestParallel::joinOnTheWorkerLetsTheEventLoopRun()
{
    std::atomic<bool> loopAnswered{false};
    bool sawLoopAnswer = false;
    bool joined = false;
    auto worker = std::make_shared<tv::test::FnWorker>([&] {
        tv::AsideWork work = tv::startAside([&] {
            // Answered only by the event loop of the thread that joins.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { loopAnswered = true; }, Qt::QueuedConnection);
            sawLoopAnswer = cameToHold([&] { return loopAnswered.load(); });
        });
        work.join();
        joined = true;
    });
    worker->Run();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
    QVERIFY(joined);
    QVERIFY(sawLoopAnswer);
}

int main(int argc, char** argv)
{
    tv::test::startWithoutStackCache(argv);
    QCoreApplication app(argc, argv);
    TestParallel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_parallel.moc"
