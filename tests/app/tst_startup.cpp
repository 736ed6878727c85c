// Start-up, the dictionary menus built from the folder "Dictionary", and the
// quit sequence.

#include "app/ui/AboutBox.h"
#include "app/ui/App.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Text.h"
#include "program/AllWindows.h"
#include "support/TestServices.h"

#include "support/Files.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace tv;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

// Writes a four-byte type code into the file's "user.tesvora.type" extended attribute and reports
// whether setxattr succeeded. The length is fixed at 4, so the code passed must have at least four
// bytes, as "TEXT" and "ttro" do. A false result is what typesDecideDictionaries turns into a
// skip.
bool setType(const std::string& path, const char* code)
{
    return ::setxattr(path.c_str(), "user.tesvora.type", code, 4, 0) == 0;
}

// A document window that answers its close question as the test says.
class DocWindow : public Window {
public:
    // The window gets a fresh QWidget and is shown at once, so the quit tests find it open without
    // any further step.
    explicit DocWindow(bool refuse) : Window("docWindow"), refuse_(refuse)
    {
        setWidget(new QWidget);
        Show();
    }
    // Counts every close question in asked and returns refuse_. A true answer is what keeps the
    // window open and stops a quit, as quitStopsAtAWindowThatStaysOpen checks.
    bool Event_CancelClose() override
    {
        ++asked;
        return refuse_;
    }
    // How many times the close question reached this window. The oldest of three windows must
    // still read 0 after a refused quit.
    int asked = 0;

private:
    bool refuse_;
};

// One start of the program in its own application and preferences folders.
struct Start {
    // A fresh application folder under the build folder for each Start. The XXXXXX template gives
    // each one a unique name, and QTemporaryDir removes it when the Start ends.
    QTemporaryDir appDir{QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_startup-XXXXXX")};
    // The preferences folder, kept apart from the application folder so that a test can write or
    // read the preferences file without touching the dictionaries.
    QTemporaryDir configDir{QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_startup-cfg-XXXXXX")};
    // Records the messages shown and supplies the system version, as systemCheck sets and
    // firstStart reads them.
    test::TestServices seam;

    // Both redirections must be in place before any App is built, which is why each test declares
    // its Start before its App.
    Start()
    {
        FolderItem::overrideApplicationFolder(appDir.path().toStdString());
        qputenv("XDG_CONFIG_HOME", configDir.path().toUtf8());
    }
    // Clearing the override keeps a later test from reaching this Start's folder after
    // QTemporaryDir has removed it.
    ~Start() { FolderItem::overrideApplicationFolder(""); }
    std::string app() const { return appDir.path().toStdString(); }
    std::string dict() const { return app() + "/Dictionary"; }
    // The path from which App reads its preferences and to which a quit writes them. Tests prepare
    // it before Event_Open and read it back after quitCommand.
    std::string prefs() const { return configDir.path().toStdString() + "/Tesvora Prefs"; }
    // The mkdir result is ignored, so calling this when the folder already exists is harmless.
    // Every file is written empty; an empty a.dict is what the "dictionary header without codes"
    // row relies on.
    void prepareDictionaries(const QStringList& names)
    {
        ::mkdir(dict().c_str(), 0777);
        for (const QString& n : names)
            writeFile(dict() + "/" + n.toStdString(), "");
    }
};

// Reads the item texts of a menu array from index 1 upward and stops at the first index with no
// item. An array with no item 1 gives an empty list.
QStringList texts(App& a, const char* array)
{
    QStringList out;
    for (int i = 1; MenuItem* it = a.MenuBar().item(array, i); ++i)
        out << QString::fromStdString(it->Text());
    return out;
}

// The 1-based positions of the checked items in "dicList". The tests expect exactly one entry, the
// current dictionary.
QList<int> checkedMembers(App& a)
{
    QList<int> out;
    for (int i = 1; MenuItem* it = a.MenuBar().item("dicList", i); ++i)
        if (it->Checked())
            out << i;
    return out;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // With no Dictionary folder at all, start-up makes the Script folder and one empty dictionary.
    // It lists that dictionary in both menus with key "1" and makes it current. It fills the
    // recent list with ten placeholder items and leaves the about box built but hidden, and it
    // shows no message.
    void firstStart()
    {
        Start s;
        App a;
        a.Event_Open();
        QVERIFY(FolderItem::fromPath(s.app() + "/Script").Directory());
        FolderItem empty = FolderItem::fromPath(s.dict() + "/新規辞書.dict");
        QVERIFY(empty.Exists());
        QCOMPARE(empty.fileLength(), int64_t(0));
        QCOMPARE(texts(a, "dicList"), QStringList{"新規辞書.dict"});
        QCOMPARE(texts(a, "dicEditList"), QStringList{"新規辞書.dict"});
        QCOMPARE(checkedMembers(a), QList<int>{1});
        QCOMPARE(a.MenuBar().item("dicList", 1)->CommandKey(), std::string("1"));
        QCOMPARE(a.prefDefaultDic, std::string("新規辞書.dict"));
        QCOMPARE(a.dicMenuNo, 1);
        QCOMPARE(texts(a, "resentListMenu"), QStringList(10, "(未使用)"));
        QVERIFY(aboutWin::existing() && !aboutWin::existing()->widget()->isVisible());
        QVERIFY(s.seam.messages.empty());
        // The type and creator are compared only when the file system kept a type attribute (a
        // size above 0 from getxattr). Elsewhere this part is skipped.
        if (::getxattr(empty.path().c_str(), "user.tesvora.type", nullptr, 0) > 0) {
            QCOMPARE(empty.MacType(), std::string("dict"));
            QCOMPARE(empty.MacCreator(), std::string("Tv9x"));
        }
        QVERIFY(a.quitCommand());
        std::string prefs = readFile(s.prefs());
        // A quit writes the preferences as 30 CR-ended lines. std::count yields a difference type,
        // so it is compared against a long literal.
        QCOMPARE(std::count(prefs.begin(), prefs.end(), '\r'), 30L);
        QVERIFY(prefs.rfind("新規辞書.dict\r") != std::string::npos);
    }

    // Columns: the files put in the folder, the current name stored in the preferences, the
    // expected order of both menus, and the expected checked item (1-based). The rows cover
    // several cases. Only .dict files are listed, sorted. A missing or empty current name falls
    // back to item 1. Names are compared ignoring case, but an exact byte match wins over an
    // earlier case-only match. A "._" copy is never listed.
    void dictionaryFolder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("checked");
        QTest::newRow("sorted, current found")
            << QStringList{"b.dict", "a.dict", "notes.txt"} << "b.dict" << QStringList{"a.dict", "b.dict"} << 2;
        QTest::newRow("current missing: first becomes current")
            << QStringList{"b.dict", "a.dict"} << "gone.dict" << QStringList{"a.dict", "b.dict"} << 1;
        QTest::newRow("current empty") << QStringList{"x.dict"} << "" << QStringList{"x.dict"} << 1;
        QTest::newRow("name compared ignoring case")
            << QStringList{"A.dict", "B.DICT"} << "b.dict" << QStringList{"A.dict", "B.DICT"} << 2;
        QTest::newRow("two names equal ignoring case: only the first is marked")
            << QStringList{"Memo.dict", "memo.dict"} << "MEMO.dict" << QStringList{"Memo.dict", "memo.dict"} << 1;
        QTest::newRow("the byte-exact name before one equal ignoring case")
            << QStringList{"Memo.dict", "memo.dict"} << "memo.dict" << QStringList{"Memo.dict", "memo.dict"} << 2;
        QTest::newRow("resource-fork copies are no dictionaries")
            << QStringList{"._a.dict", "a.dict"} << "a.dict" << QStringList{"a.dict"} << 1;
        QTest::newRow("dictionary header without codes")
            << QStringList{"a.dict"} << "a.dict" << QStringList{"a.dict"} << 1;
    }
    void dictionaryFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, current);
        QFETCH(QStringList, listed);
        QFETCH(int, checked);
        Start s;
        s.prepareDictionaries(files);
        // Nine empty lines and then the name make the name the tenth CR-ended line of the
        // preferences, which is where start-up reads the current dictionary from.
        writeFile(s.prefs(), std::string(9, '\r') + current.toStdString() + "\r");
        App a;
        a.Event_Open();
        QCOMPARE(texts(a, "dicList"), listed);
        QCOMPARE(texts(a, "dicEditList"), listed);
        QCOMPARE(checkedMembers(a), QList<int>{checked});
        // The current name stays as it was read where it equals the listed one.
        QVERIFY(textEquals(a.prefDefaultDic, listed[checked - 1].toStdString()));
        // The count of dictionary items always equals the number of listed files here; for
        // example, the first row gives 2.
        QCOMPARE(a.dicMenuNo, int(listed.size()));
        // When the folder already lists a dictionary, start-up makes no new empty one.
        QVERIFY(!FolderItem::fromPath(s.dict() + "/新規辞書.dict").Exists());
    }

    // A file name that is not UTF-8 is listed under a caption with U+FFFD,
    // and the entry still finds its file: as the current dictionary, in the
    // preferences file, through an event and through the editor command.
    void nameThatIsNotUtf8StaysUsable()
    {
        Start s;
        const std::string raw = "\xff\xfe\x83\x65.dict"; // Latin-1 and Shift_JIS bytes
        s.prepareDictionaries({"a.dict"});
        writeFile(s.dict() + "/" + raw, "");
        writeFile(s.prefs(), std::string(9, '\r') + raw + "\r");
        App a;
        a.Event_Open();
        // The raw name and a.dict make two entries, and the raw one, stored as current, is item 2
        // and checked.
        QCOMPARE(a.dicMenuNo, 2);
        QCOMPARE(checkedMembers(a), QList<int>{2});
        QCOMPARE(a.prefDefaultDic, raw);
        QVERIFY(a.dictionaryFolder().Child(a.prefDefaultDic).Exists());
        QVERIFY(a.MenuBar().item("dicList", 2)->action()->text().contains(QChar(0xFFFD)));

        // Choosing item 1 moves the check away, so the event naming the raw bytes has to find item
        // 2 again by its bytes.
        a._dicList_Action(1);
        QVERIFY(a.Event_HandleAppleEvent("Tv9x", "used", raw, FolderItem()));
        QCOMPARE(a.prefDefaultDic, raw);
        QCOMPARE(checkedMembers(a), QList<int>{2});

        registerAllWindows();
        a._dicSelectedEdit_Action();
        QCOMPARE(int(a.dicEditWin.size()), 1);
        QCOMPARE(a.dicEditWin[0]->editDic, raw);
        QCOMPARE(a.dicEditWin[0]->filePath(), s.dict() + "/" + raw);

        // The quit writes the raw bytes back unchanged between two CRs, so the next start finds
        // the same file.
        QVERIFY(a.quitCommand());
        const std::string prefs = readFile(s.prefs());
        QVERIFY(prefs.find("\r" + raw + "\r") != std::string::npos);
    }

    // Names that differ only in case are both listed, and an event marks
    // only the one it names, byte for byte where there is one.
    void caseVariantsEachReachable()
    {
        Start s;
        s.prepareDictionaries({"D1.dict", "d1.dict"});
        App a;
        a.Event_Open();
        // The event names "d1.dict" byte for byte, so item 2 is marked although item 1 equals it
        // ignoring case.
        QVERIFY(a.Event_HandleAppleEvent("Tv9x", "used", "d1.dict", FolderItem()));
        QCOMPARE(checkedMembers(a), QList<int>{2});
        QCOMPARE(a.prefDefaultDic, std::string("d1.dict"));
        QVERIFY(a.Event_HandleAppleEvent("Tv9x", "used", "D1.dict", FolderItem()));
        QCOMPARE(checkedMembers(a), QList<int>{1});
        // With no exact match for "D1.DICT", the first name equal ignoring case, item 1, is
        // marked.
        QVERIFY(a.Event_HandleAppleEvent("Tv9x", "used", "D1.DICT", FolderItem()));
        QCOMPARE(checkedMembers(a), QList<int>{1});
    }

    // Without a current dictionary the editor command opens nothing.
    void emptyCurrentNameOpensNoEditor()
    {
        Start s;
        s.prepareDictionaries({"a.dict"});
        App a;
        a.Event_Open();
        registerAllWindows();
        a.prefDefaultDic.clear();
        // Calling the command twice shows that neither a first call nor a repeated one opens an
        // editor for an empty name.
        a._dicSelectedEdit_Action();
        a._dicSelectedEdit_Action();
        QVERIFY(a.dicEditWin.empty());
    }

    void typesDecideDictionaries()
    {
        Start s;
        s.prepareDictionaries({"plain", "rules.ttro", "words.dict"});
        // Skipped rather than failed where the build folder's file system refuses user extended
        // attributes, since the test's premise then cannot be set up.
        if (!setType(s.dict() + "/plain", "TEXT") || !setType(s.dict() + "/rules.ttro", "ttro"))
            QSKIP("the build folder's file system has no extended attributes");
        ::mkdir((s.dict() + "/folder.dict").c_str(), 0777);
        // Expected: "plain" is listed by its TEXT type, "rules.ttro" is left out by its ttro type
        // despite no .dict suffix, and the folder named .dict is listed. The list is sorted.
        App a;
        a.Event_Open();
        // TEXT whatever its name; ".dict" whatever its type, folders too.
        QCOMPARE(texts(a, "dicList"), (QStringList{"folder.dict", "plain", "words.dict"}));
    }

    void saveCutShortIsNotListed()
    {
        // What a kill during a save leaves beside the dictionary: a
        // dictionary by its content, but never one of the menu's.
        Start s;
        s.prepareDictionaries({"新規辞書.dict"});
        // The temporary file holds a valid dictionary header and a rule, yet only the real
        // dictionary is listed and counted.
        writeFile(s.dict() + "/" + safeWriteTemporaryName("新規辞書.dict"), "Tesvora Dictionary,1,2,3,4,UTF8\ra\tb\r");
        App a;
        a.Event_Open();
        QCOMPARE(texts(a, "dicList"), QStringList{"新規辞書.dict"});
        QCOMPARE(a.dicMenuNo, 1);
    }

    void twelveDictionaries()
    {
        Start s;
        QStringList names;
        for (int i = 1; i <= 12; ++i)
            names << QString::asprintf("d%02d.dict", i);
        s.prepareDictionaries(names);
        App a;
        a.Event_Open();
        QCOMPARE(a.dicMenuNo, 12);
        for (int i = 1; i <= 12; ++i) {
            // Only the first nine dictionary items get a command key, "1" to "9". Items 10 to 12
            // and every editor item get the empty key.
            std::string key = i < 10 ? std::to_string(i) : std::string();
            QCOMPARE(a.MenuBar().item("dicList", i)->CommandKey(), key);
            QCOMPARE(a.MenuBar().item("dicEditList", i)->CommandKey(), std::string());
        }
    }

    // A version below 0x0A00, or a failed query, must show exactly one message; 0x0A00 itself
    // shows none.
    void systemCheck_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<bool>("fails");
        QTest::newRow("0x09FF") << qint64(0x09FF) << true;
        QTest::newRow("query fails") << qint64(-1) << true;
        QTest::newRow("0x0A00") << qint64(0x0A00) << false;
    }
    void systemCheck()
    {
        QFETCH(qint64, version);
        QFETCH(bool, fails);
        Start s;
        // A negative version in the data stands for a failed query, which the services report as
        // an empty optional.
        s.seam.systemVersion = version < 0 ? std::nullopt : std::optional<int64_t>(version);
        App a;
        a.Event_Open();
        QCOMPARE(s.seam.messages.size(), size_t(fails ? 1 : 0));
        if (fails)
            QCOMPARE(s.seam.messages[0], std::string("Mac OS X 上で実行して下さい"));
        // Start-up goes on after the message; the quit follows.
        QCOMPARE(a.dicMenuNo, 1);
        // Processing events lets a quit queued behind the message run, so isQuitting is read after
        // it; the exit status stays 0 either way.
        QCoreApplication::processEvents();
        QCOMPARE(a.isQuitting(), fails);
        QCOMPARE(a.exitStatus(), 0);
    }

    void quitRefusedWhileWorking()
    {
        Start s;
        App a;
        a.Event_Open();
        // While isWorking is set, EnableMenuItems disables Quit. quitCommand then returns false
        // and writes no preferences.
        a.isWorking = true;
        a.EnableMenuItems();
        QVERIFY(!a.MenuBar().item("FileQuit")->Enabled());
        QVERIFY(!a.quitCommand());
        QVERIFY(!FolderItem::fromPath(s.prefs()).Exists());
        a.isWorking = false;
        a.EnableMenuItems();
        QVERIFY(a.MenuBar().item("FileQuit")->Enabled());
    }

    void quitStopsAtAWindowThatStaysOpen()
    {
        Start s;
        App a;
        a.Event_Open();
        auto first = std::make_unique<DocWindow>(false);
        auto keeps = std::make_unique<DocWindow>(true);
        auto last = std::make_unique<DocWindow>(false);
        // The quit returns false, and no preferences file is written, because a window refused to
        // close.
        QVERIFY(!a.quitCommand());
        // Newest first: the last window closed, then the one that refused
        // stopped the quit; the oldest was never asked.
        QVERIFY(!last->isOpen());
        QVERIFY(keeps->isOpen());
        QCOMPARE(first->asked, 0);
        QVERIFY(first->isOpen());
        QVERIFY(!a.isQuitting());
        QVERIFY(!FolderItem::fromPath(s.prefs()).Exists());
    }

    void quitClosesEveryWindowThenWrites()
    {
        Start s;
        App a;
        a.Event_Open();
        auto one = std::make_unique<DocWindow>(false);
        auto two = std::make_unique<DocWindow>(false);
        // The title set before the quit is read again after the window has closed.
        one->setTitle("kept title");
        QVERIFY(a.quitCommand());
        QVERIFY(!one->isOpen() && !two->isOpen());
        // A closed window's title stays readable.
        QCOMPARE(one->Title(), std::string("kept title"));
        QVERIFY(FolderItem::fromPath(s.prefs()).Exists());
    }

    void framePlacedFromLastLine()
    {
        Start s;
        // The frame is the 30th line. Its numbers are read as top, left, width, height:
        // "40,30,500,150" places the window at x 30, y 40, 500 wide and 150 high.
        writeFile(s.prefs(), std::string(29, '\r') + "40,30,500,150\r");
        App a;
        a.Event_Open();
        QCOMPARE(a.MDIWindow()->geometry(), QRect(30, 40, 500, 150));
        QVERIFY(a.quitCommand());
        std::string prefs = readFile(s.prefs());
        // The size check guards the substr below; the last 14 bytes must be the same frame line
        // written back by the quit.
        QVERIFY(prefs.size() > 14);
        QCOMPARE(prefs.substr(prefs.size() - 14), std::string("40,30,500,150\r"));
    }

    // A place from another screen layout is held to the screen, so that the
    // window with the menus stays in reach.
    void staleFrameHeldToTheScreen_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("far up and left") << "-5000,-5000,400,120";
        QTest::newRow("far down and right") << "90000,90000,400,120";
        QTest::newRow("wider than any screen") << "0,0,99999,120";
        QTest::newRow("half off the right edge") << "10,100000,400,120";
    }
    void staleFrameHeldToTheScreen()
    {
        QFETCH(QString, line);
        Start s;
        writeFile(s.prefs(), std::string(29, '\r') + line.toStdString() + "\r");
        App a;
        a.Event_Open();
        // The window must lie wholly inside the primary screen's available area whatever the
        // stored numbers were.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect g = a.MDIWindow()->geometry();
        QVERIFY2(area.contains(g),
            qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(area.width())
                           .arg(area.height())));
    }

    void zeroSizeFrameIsKeptButNotApplied()
    {
        Start s;
        // A frame line with width and height 0 must not leave the window with no size.
        writeFile(s.prefs(), std::string(29, '\r') + "40,30,0,0\r");
        App a;
        a.Event_Open();
        QVERIFY(a.MDIWindow()->width() > 0 && a.MDIWindow()->height() > 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
