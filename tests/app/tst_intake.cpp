// The input filter and the folder walk.

#include "app/core/AppState.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"

#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tv;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

// Folder template for QTemporaryDir, which replaces the trailing XXXXXX with a unique suffix. The
// folders sit under the build folder, so the type tests run on that file system's extended
// attributes.
QString fixture()
{
    return QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_intake-XXXXXX");
}

// Strips root and the slash after it from each queued path, keeping queue order; every queued path
// must start with root plus "/". For example, with root "/t/x", the path "/t/x/b/x.txt" gives
// "b/x.txt".
QStringList queuedNames(const AppState& s, const std::string& root)
{
    QStringList out;
    for (const FolderItem& f : s.dropItem)
        out << QString::fromStdString(f.path().substr(root.size() + 1));
    return out;
}

// Saves a file into a folder each time it runs, as a pass saving its outputs
// "sameplace" would while the walk goes on.
class Saver : public Thread {
public:
    explicit Saver(std::string folder) : folder_(std::move(folder)) {}
    // Count of files written so far, also used in each file's name; the test reads it only after
    // the thread has finished.
    int saved = 0;
    // Set by the test once the walk is over, to end the loop before 50 files.
    bool stop = false;

protected:
    void Event_Run() override
    {
        // Writes at most 50 files, yielding after each so the walk on the other thread runs
        // between the writes. Each name ends in .txt like the inputs and carries "[fixed]" so the
        // test can tell them apart.
        while (!stop && saved < 50) {
            writeFile(folder_ + "/out" + std::to_string(saved++) + "[fixed].txt");
            yieldToOthers();
        }
    }

private:
    std::string folder_;
};

} // namespace

class TestIntake : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the type list and the extension list (comma-separated), a file name, the type
    // stored on the file (empty for none) and whether fileFilter must take it. The extension rows
    // pin that a blank after a comma belongs to the next field and that an empty field matches a
    // name ending in a dot. They also pin that case is ignored and that extensions are compared by
    // characters.
    void filter_data()
    {
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("type without extension") << "TEXT,ttro"
                                                << "txt,text,html,htm"
                                                << "readme"
                                                << "TEXT" << true;
        QTest::newRow("other type, .htm") << "TEXT,ttro"
                                          << "txt,text,html,htm"
                                          << "page.htm"
                                          << "XXXX" << true;
        // Rejected although "html" is listed: only the text after the final dot, "bak", is
        // expected to count.
        QTest::newRow(".html.bak") << "TEXT,ttro"
                                   << "txt,text,html,htm"
                                   << "page.html.bak"
                                   << "" << false;
        // With both lists empty nothing is taken, not even a .txt file of type TEXT.
        QTest::newRow("both settings empty") << ""
                                             << ""
                                             << "memo.txt"
                                             << "TEXT" << false;
        QTest::newRow("blank after comma is part of the field") << ""
                                                                << "txt, html"
                                                                << "a.html"
                                                                << "" << false;
        QTest::newRow("blank field kept") << ""
                                          << "txt, html"
                                          << "a. html"
                                          << "" << true;
        // "txt," has a second, empty field; "name." has nothing after its final dot and so matches
        // it.
        QTest::newRow("empty extension field matches a final dot") << ""
                                                                   << "txt,"
                                                                   << "name."
                                                                   << "" << true;
        // A file with no stored type and no dot is expected to be taken because the type list
        // holds an empty field.
        QTest::newRow("empty type field matches no code") << "TEXT,"
                                                          << ""
                                                          << "plain"
                                                          << "" << true;
        QTest::newRow("extension compared ignoring case") << ""
                                                          << "txt"
                                                          << "MEMO.TXT"
                                                          << "" << true;
        QTest::newRow("Japanese name by characters") << ""
                                                     << "txt"
                                                     << "日本語のメモ.txt"
                                                     << "" << true;
        QTest::newRow("Japanese extension") << ""
                                            << "テキスト"
                                            << "メモ.テキスト"
                                            << "" << true;
        // "t" is shorter than "text" and must be rejected, not matched by comparing past its
        // start.
        QTest::newRow("name shorter than the extension") << ""
                                                         << "text"
                                                         << "t"
                                                         << "" << false;
        QTest::newRow("type compared ignoring case") << "text"
                                                     << ""
                                                     << "x"
                                                     << "TEXT" << true;
    }
    // Writes an empty file of the row's name in a fresh folder and stores the row's type on it, if
    // any. It then asks a fresh AppState that has only the two lists set.
    void filter()
    {
        QFETCH(QString, types);
        QFETCH(QString, extensions);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, accepted);
        QTemporaryDir dir(fixture());
        // toStdString gives UTF-8, so the Japanese rows create real multi-byte file names.
        std::string path = dir.path().toStdString() + "/" + name.toStdString();
        writeFile(path);
        FolderItem item = FolderItem::fromPath(path);
        // Storing a type needs extended attributes; where setMacType fails, the row is skipped
        // rather than failed.
        if (!type.isEmpty() && !item.setMacType(type.toStdString()))
            QSKIP("the build folder's file system has no extended attributes");
        AppState s;
        s.prefFileType = types.toStdString();
        s.prefFileExtension = extensions.toStdString();
        QCOMPARE(s.fileFilter(item), accepted);
    }

    // The walk must enter "folder.txt" despite its .txt name and drop skip.doc and ._c.txt. The
    // empty folder adds nothing, and b/inner/y.text is expected before b/x.txt, so a subfolder is
    // walked where it falls in b's listing.
    void walkIsDepthFirstInListingOrder()
    {
        QTemporaryDir dir(fixture());
        std::string root = dir.path().toStdString();
        ::mkdir((root + "/b").c_str(), 0777);
        ::mkdir((root + "/b/inner").c_str(), 0777);
        ::mkdir((root + "/empty").c_str(), 0777);
        ::mkdir((root + "/folder.txt").c_str(), 0777);
        writeFile(root + "/a.txt");
        writeFile(root + "/b/x.txt");
        writeFile(root + "/b/inner/y.text");
        writeFile(root + "/b/skip.doc");
        writeFile(root + "/c.htm");
        writeFile(root + "/folder.txt/z.txt");
        writeFile(root + "/._c.txt");
        AppState s;
        // The default lists are expected to take .txt, .text and .htm names, as the expected queue
        // shows.
        s.setDefaultSettings();
        s.openFolder(FolderItem::fromPath(root));
        // Folders are walked, never queued, whatever their names.
        QCOMPARE(
            queuedNames(s, root), (QStringList{"a.txt", "b/inner/y.text", "b/x.txt", "c.htm", "folder.txt/z.txt"}));
    }

    void onlyRegularFilesAreInput()
    {
        // A pipe, links to devices and a device node, named as input files:
        // neither queued by the walk nor accepted by the filter, and never
        // opened (the pipe would wait for a writer for ever).
        tv::test::HangGuard guard;
        QTemporaryDir dir(fixture());
        std::string root = dir.path().toStdString();
        writeFile(root + "/a.txt");
        ::mkfifo((root + "/pipe.txt").c_str(), 0666);
        QVERIFY(::symlink("/dev/zero", (root + "/zero.txt").c_str()) == 0);
        QVERIFY(::symlink("/dev/null", (root + "/null.txt").c_str()) == 0);
        QVERIFY(::symlink("a.txt", (root + "/link.txt").c_str()) == 0);
        ::mknod((root + "/device.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)); // where we may
        // A file under safeWriteTemporaryName's name for b.txt, given type TEXT as well, must stay
        // out of the queue.
        writeFile(root + "/" + safeWriteTemporaryName("b.txt"), "cut short");
        ::setxattr((root + "/" + safeWriteTemporaryName("b.txt")).c_str(), "user.tesvora.type", "TEXT", 4, 0);
        AppState s;
        s.setDefaultSettings();
        s.openFolder(FolderItem::fromPath(root));
        // Only the regular file and the link to it are queued, the link under its own name.
        QCOMPARE(queuedNames(s, root), (QStringList{"a.txt", "link.txt"}));
        for (const char* name : {"pipe.txt", "zero.txt", "null.txt", "device.txt"})
            QVERIFY2(!s.fileFilter(FolderItem::fromPath(root + "/" + name)), name);
        // A folder is walked by its callers, never accepted as a file; a file
        // that is gone still is, by its name.
        QVERIFY(!s.fileFilter(FolderItem::fromPath(root)));
        // gone.txt does not exist, yet its extension alone makes fileFilter take it.
        QVERIFY(s.fileFilter(FolderItem::fromPath(root + "/gone.txt")));
    }

    void aFileTakenByItsNameIsNotOpened()
    {
        // A folder of many files is walked without reading each one: a file
        // its name takes is not opened for its type; one its name does not
        // take is, and a dictionary among them is known by its head.
        QTemporaryDir dir(fixture());
        std::string root = dir.path().toStdString();
        // Twenty files taken by their .txt extension, none of which may be opened.
        for (int i = 0; i < 20; ++i)
            writeFile(root + "/" + std::to_string(i) + ".txt", "text");
        // "rules" has no extension, and its content begins with a dictionary head; "dict" is added
        // to the type list below so it can be taken by that head.
        writeFile(root + "/rules", "Tesvora Dictionary,10,10,400,300,UTF8\r");
        // "notes" has no extension and no dictionary head: it is opened and then rejected.
        writeFile(root + "/notes", "text");
        // Non-blocking, so the read loop below ends once the queued events are used up instead of
        // waiting.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(watch >= 0);
        // IN_OPEN on the folder reports each open of an entry by name; opens of the folder itself
        // come with len 0 and are skipped below.
        QVERIFY(::inotify_add_watch(watch, root.c_str(), IN_OPEN) >= 0);
        AppState s;
        s.setDefaultSettings();
        s.prefFileType = "TEXT,dict";
        s.openFolder(FolderItem::fromPath(root));
        // The 20 .txt files plus "rules" make 21.
        QCOMPARE(s.dropItem.size(), size_t(21));
        QCOMPARE(queuedNames(s, root).last(), QStringLiteral("rules"));
        QStringList opened;
        char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                // Events are packed back to back: a fixed header followed by len bytes of name, so
                // the next one starts sizeof(inotify_event) + len further on.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    opened << QString::fromUtf8(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        ::close(watch);
        // Sorted because the order of opens is not checked; a file opened twice would appear twice
        // and fail the compare.
        opened.sort();
        QCOMPARE(opened, (QStringList{"notes", "rules"}));
    }

    void walkEndsOnLinksThatLoop()
    {
        QTemporaryDir dir(fixture());
        std::string root = dir.path().toStdString();
        ::mkdir((root + "/d").c_str(), 0777);
        writeFile(root + "/d/a.txt");
        // "up" leads back to the root and "self" to d itself; followed as folders, they would
        // repeat the walk without end.
        QVERIFY(::symlink("..", (root + "/d/up").c_str()) == 0);
        QVERIFY(::symlink(".", (root + "/d/self").c_str()) == 0);
        AppState s;
        s.setDefaultSettings();
        s.openFolder(FolderItem::fromPath(root));
        QCOMPARE(queuedNames(s, root), QStringList{"d/a.txt"});
        // Each walk starts afresh.
        s.openFolder(FolderItem::fromPath(root + "/d"));
        // The queue is not cleared between walks: it keeps the first walk's d/a.txt, and the
        // second walk takes d/a.txt again, giving 2.
        QCOMPARE(s.dropItem.size(), size_t(2));
    }

    void outputsSavedDuringTheWalkAreNotTaken()
    {
        QTemporaryDir dir(fixture());
        std::string root = dir.path().toStdString();
        for (int i = 0; i < 20; ++i)
            writeFile(root + "/memo" + std::to_string(i) + ".txt");
        // Started before the walk, so files keep appearing in the folder while it is listed.
        auto saver = std::make_shared<Saver>(root);
        saver->Run();
        AppState s;
        s.setDefaultSettings();
        s.openFolder(FolderItem::fromPath(root));
        saver->stop = true;
        // Waits, running doEvents, until the thread has ended, so saved is read only after the
        // last write.
        while (saver->isRunning())
            doEvents(5);
        QVERIFY(saver->saved > 0);
        // Exactly the 20 memo files are expected, and none of the saved files.
        QCOMPARE(s.dropItem.size(), size_t(20));
        for (const FolderItem& f : s.dropItem)
            QVERIFY(f.Name().find("[fixed]") == std::string::npos);
    }

    void startProofMarksThePassAndStartsIt()
    {
        AppState s;
        int started = 0;
        // The starter is what startProof calls; the lambda checks isWorking is already true when
        // it runs, so the flag must be set before the pass starts.
        AppState::setPassStarter([&](AppState& state) {
            QVERIFY(state.isWorking);
            ++started;
        });
        s.startProof();
        QVERIFY(s.isWorking);
        QCOMPARE(started, 1);
        // The starter is static; resetting it keeps later tests from calling a lambda that holds
        // references to this test's locals.
        AppState::setPassStarter(nullptr);
    }
};

// Runs on a QCoreApplication; the tests show no widgets.
QTEST_GUILESS_MAIN(TestIntake)
#include "tst_intake.moc"
