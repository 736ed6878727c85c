// A workspace without its window: titles and their numbering, opening,
// saving, the add commands and handing the lists to a pass.

#include "app/core/AppState.h"
#include "platform/core/FolderItem.h"
#include "workspace/core/Workspace.h"
#include "workspace/core/WorkspaceFile.h"
#include "workspace/core/WorkspaceStart.h"

#include "support/Files.h"
#include "support/Frame.h"
#include "support/TestServices.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tv;
using tv::test::fixtureTemplate;
using tv::test::frame;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

// QStringList lets QCOMPARE print both lists on failure; order and duplicates are kept.
QStringList toList(const std::deque<std::string>& names)
{
    QStringList out;
    for (const std::string& n : names)
        out << QString::fromStdString(n);
    return out;
}

// Copies into a deque and uses the overload above, so both kinds of list print the same way.
QStringList toList(const std::vector<std::string>& names)
{
    return toList(std::deque<std::string>(names.begin(), names.end()));
}

// What a pass found when it was started.
struct StartedPass {
    // What dicChangeList held at the moment the starter ran.
    QStringList dictionaries;
    // Queued paths with root_ cut off the front, so expected values read "/in/x.txt".
    QStringList files;
};

} // namespace

class TestWorkspaceStart : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>(fixtureTemplate("tst_workspacestart"));
        QVERIFY(dir_->isValid());
        root_ = dir_->path().toStdString();
        // Files beside the program must never be queued by a row naming no path.
        appDir_ = root_ + "/app";
        QDir().mkpath(QString::fromStdString(appDir_));
        writeFile(appDir_ + "/beside the program.txt");
        FolderItem::overrideApplicationFolder(appDir_);
        services_ = std::make_unique<test::TestServices>();
        app_ = std::make_unique<AppState>();
        app_->setDefaultSettings();
        passes_.clear();
        // This starter runs no pass. It records what was queued at that moment, and each call adds
        // one entry to passes_, so an empty passes_ means no pass started.
        AppState::setPassStarter([this](AppState& state) {
            StartedPass p;
            p.dictionaries = toList(state.dicChangeList);
            for (const FolderItem& f : state.dropItem)
                p.files << QString::fromStdString(f.path().substr(root_.size()));
            passes_.push_back(p);
        });
    }
    void cleanup()
    {
        // The starter captures this, so it is cleared before the test object's state is torn down.
        AppState::setPassStarter(nullptr);
        app_.reset();
        services_.reset();
        FolderItem::overrideApplicationFolder("");
        dir_.reset();
    }

    // The rows fit a single walk over the titles in list order. The number starts at 1 and goes up
    // by one each time a title equals the untitled title with the current number. Trace for {2,
    // 1}: 2 does not match 1; then 1 matches, giving 2, even though 3 is also free.
    void untitledNumber_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("number");
        QTest::newRow("none listed") << QStringList() << 1;
        QTest::newRow("one listed") << QStringList{"新規ワークスペース 1"} << 2;
        QTest::newRow("in order") << QStringList{"新規ワークスペース 1", "新規ワークスペース 2"} << 3;
        QTest::newRow("2 then 1: one walk, not the lowest free")
            << QStringList{"新規ワークスペース 2", "新規ワークスペース 1"} << 2;
        QTest::newRow("a gap") << QStringList{"新規ワークスペース 2"} << 1;
        QTest::newRow("titled windows in between")
            << QStringList{"新規ワークスペース 1", "ワークスペース \"a.work\"", "新規ワークスペース 2"} << 3;
        QTest::newRow("closed windows count as listed")
            << QStringList{"新規ワークスペース 1", "新規ワークスペース 1"} << 2;
        // The untitled title without a number never equals the title with 1, so the count stays at
        // 1.
        QTest::newRow("layout title is no number") << QStringList{"新規ワークスペース"} << 1;
    }
    void untitledNumber()
    {
        QFETCH(QStringList, titles);
        QFETCH(int, number);
        std::vector<std::string> t;
        for (const QString& s : titles)
            t.push_back(s.toStdString());
        // Checks the free function first, then that openUntitled names the window with the same
        // number. An untitled workspace has no file item.
        QCOMPARE(tv::untitledNumber(t), int64_t(number));
        Workspace w(*app_);
        w.openUntitled(t);
        QCOMPARE(w.title(), "新規ワークスペース " + std::to_string(number));
        QVERIFY(!w.workSpaceItem());
    }

    void titles()
    {
        // An untitled title is the fixed text, a space and the number. A file's title quotes the
        // file name as given.
        QCOMPARE(untitledTitle(12), std::string("新規ワークスペース 12"));
        QCOMPARE(workspaceFileTitle("作業.work"), std::string("ワークスペース \"作業.work\""));
    }

    void startQueuesAndStarts()
    {
        fixtureFiles();
        // The seven row paths give four queued files. The folder /in is walked, skip.doc is
        // dropped by the filter, picture.png is refused, missing.txt does not exist, the empty and
        // relative rows name nothing, and one.txt is queued once for each of its two rows. The
        // walk gives sub/y.txt before x.txt.
        const auto start = startPass(*app_, {"a.dict", "b.dict"}, rowPaths());
        QVERIFY(start.started);
        // isWorking is set by startPass itself, since this starter sets nothing.
        QVERIFY(app_->isWorking);
        QCOMPARE(passes_.size(), size_t(1));
        QCOMPARE(passes_[0].dictionaries, (QStringList{"a.dict", "b.dict"}));
        // Folder walked, accepted file queued, twice when listed twice; refused,
        // missing, empty and relative rows skipped.
        QCOMPARE(passes_[0].files, (QStringList{"/in/sub/y.txt", "/in/x.txt", "/one.txt", "/one.txt"}));
    }

    // Each row leaves one of the two lists empty, while the other is full.
    void nothingHappensWithAnEmptyList_data()
    {
        QTest::addColumn<bool>("noDictionaries");
        QTest::newRow("no dictionaries") << true;
        QTest::newRow("no files") << false;
    }
    void nothingHappensWithAnEmptyList()
    {
        QFETCH(bool, noDictionaries);
        fixtureFiles();
        // Filled beforehand to show that a start with an empty list neither clears dicChangeList
        // nor appends to it.
        app_->dicChangeList = {"old.dict"};
        const std::vector<std::string> names
            = noDictionaries ? std::vector<std::string>() : std::vector<std::string>{"a.dict"};
        const std::vector<std::string> paths = noDictionaries ? rowPaths() : std::vector<std::string>();
        const auto start = startPass(*app_, names, paths);
        QVERIFY(!start.started);
        QCOMPARE(toList(app_->dicChangeList), QStringList{"old.dict"});
        QVERIFY(app_->dropItem.empty());
        QVERIFY(passes_.empty());
    }

    void namesAreTakenBackWhenNothingStarts()
    {
        fixtureFiles();
        app_->dicChangeList = {"left by someone.dict"};
        // Every one of the four paths is dropped: a refused type, a missing file, an empty path
        // and a relative one. After the names are appended no file is queued, so startPass takes
        // them off again.
        const auto start
            = startPass(*app_, {"a.dict", "b.dict"}, {root_ + "/picture.png", root_ + "/missing.txt", "", "one.txt"});
        QVERIFY(!start.started);
        // namesTakenBack counts the names this start removed, one for each name it appended: two
        // here.
        QCOMPARE(int(start.namesTakenBack), 2);
        // Exactly what this start appended comes off; what was there stays.
        QCOMPARE(toList(app_->dicChangeList), QStringList{"left by someone.dict"});
        QVERIFY(!app_->isWorking);
        QVERIFY(passes_.empty());
    }

    void aStartWaitsWhileAPassRuns_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("a pass runs") << true;
        // No pass runs, but dropItem already holds a file queued by another start. Such a start
        // also waits.
        QTest::newRow("files others queued wait for their pass") << false;
    }
    void aStartWaitsWhileAPassRuns()
    {
        // Nothing of this workspace goes to another pass: neither its names
        // nor its files are queued, and the start is to be made again.
        QFETCH(bool, running);
        fixtureFiles();
        // Set directly, so the start sees a pass running without one being started.
        app_->isWorking = running;
        if (!running)
            app_->dropItem.push_back(FolderItem::fromPath(root_ + "/in/x.txt"));
        const size_t queued = app_->dropItem.size();
        const auto start = startPass(*app_, {"a.dict", "b.dict"}, {root_ + "/one.txt"});
        QVERIFY(start.waits);
        QVERIFY(!start.started);
        QVERIFY(passes_.empty());
        QVERIFY(app_->dicChangeList.empty());
        // Neither list grows, and isWorking keeps the value set above.
        QCOMPARE(app_->dropItem.size(), queued);
        QCOMPARE(app_->isWorking, running);
    }

    void noPassStartsOnceQuitting()
    {
        fixtureFiles();
        // Once a quit is requested no start goes through, and nothing is queued or started.
        app_->quitRequested = true;
        const auto start = startPass(*app_, {"a.dict"}, {root_ + "/one.txt"});
        QVERIFY(!start.started);
        QVERIFY(passes_.empty());
        QVERIFY(!app_->isWorking);
        QVERIFY(app_->dicChangeList.empty());
    }

    void aNameListedTwiceGoesInTwice()
    {
        fixtureFiles();
        // Names are passed on as given: no duplicate is removed and case is not folded, so a, B, a
        // arrive in that order.
        const auto start = startPass(*app_, {"a.dict", "B.dict", "a.dict"}, {root_ + "/one.txt"});
        QVERIFY(start.started);
        QCOMPARE(passes_.size(), size_t(1));
        QCOMPARE(passes_[0].dictionaries, (QStringList{"a.dict", "B.dict", "a.dict"}));
    }

    void commandsBuildTheLists()
    {
        fixtureFiles();
        QDir().mkpath(QString::fromStdString(appDir_ + "/Dictionary"));
        // a.dict has the dictionary header, while 辞書.dict is empty and "plain" has no extension.
        // The commands below accept the first two and refuse the third.
        writeFile(appDir_ + "/Dictionary/a.dict", "Tesvora Dictionary,0,0,1,1,UTF8\r");
        writeFile(appDir_ + "/Dictionary/辞書.dict");
        writeFile(appDir_ + "/Dictionary/plain");
        writeFile(root_ + "/plain");
        Workspace w(*app_);
        w.openUntitled({});
        // Cancelled dialogs change nothing.
        QVERIFY(!w.addDicToList());
        QVERIFY(!w.addFileToList());
        QVERIFY(!w.addFolderToList());
        const std::string dictionaries = appDir_ + "/Dictionary/";
        // Each addDicToList call takes the next answer: a.dict, 辞書.dict, plain (refused), then
        // a.dict again.
        services_->openAnswers
            = {FolderItem::fromPath(dictionaries + "a.dict"), FolderItem::fromPath(dictionaries + "辞書.dict"),
                FolderItem::fromPath(dictionaries + "plain"), FolderItem::fromPath(dictionaries + "a.dict")};
        QVERIFY(w.addDicToList());
        QVERIFY(w.addDicToList());
        // Neither a dictionary by type nor by extension.
        QVERIFY(!w.addDicToList());
        // The same dictionary twice gives two rows.
        QVERIFY(w.addDicToList());
        QCOMPARE(toList(w.dicList().names()), (QStringList{"a.dict", "辞書.dict", "a.dict"}));

        services_->openAnswers
            = {FolderItem::fromPath(root_ + "/one.txt"), FolderItem::fromPath(root_ + "/picture.png")};
        // one.txt is taken; picture.png is refused by the file filter, so the command returns
        // false and adds no row.
        QVERIFY(w.addFileToList());
        QVERIFY(!w.addFileToList());
        services_->folderAnswers = {FolderItem::fromPath(root_ + "/in")};
        // A folder row is named by the folder's last path part. Each row's picture comes from what
        // the path is on disk, file or folder.
        QVERIFY(w.addFolderToList());
        QCOMPARE(w.fileList().count(), 2);
        QCOMPARE(w.fileList().row(0), (WorkspaceRow{"one.txt", root_ + "/one.txt", RowPicture::File}));
        QCOMPARE(w.fileList().row(1), (WorkspaceRow{"in", root_ + "/in", RowPicture::Folder}));
        // These refusals show no message.
        QVERIFY(services_->messages.empty());
    }

    void commandsRefuseTextsThatCannotBeStored()
    {
        // Tab, newline and CR are the field and line separators of the workspace file, as the
        // saved bytes in these tests show, so names holding them are refused.
        const std::string folder = root_ + "/tab\there";
        QDir().mkpath(QString::fromStdString(folder));
        writeFile(root_ + "/new\nline.txt");
        writeFile(root_ + "/cr\rname.dict");
        Workspace w(*app_);
        services_->folderAnswers = {FolderItem::fromPath(folder)};
        services_->openAnswers
            = {FolderItem::fromPath(root_ + "/new\nline.txt"), FolderItem::fromPath(root_ + "/cr\rname.dict")};
        QVERIFY(!w.addFolderToList());
        QVERIFY(!w.addFileToList());
        QVERIFY(!w.addDicToList());
        QCOMPARE(w.fileList().count(), 0);
        QCOMPARE(w.dicList().count(), 0);
        // One message for each refused command. The first one names the folder, with its tab shown
        // as a space.
        QCOMPARE(services_->messages.size(), size_t(3));
        QVERIFY(QString::fromStdString(services_->messages[0]).contains(QStringLiteral("tab here")));
    }

    void savingUntitledAsksThenTitlesOnlyAfterWriting()
    {
        Workspace w(*app_);
        w.openUntitled({});
        w.dicList().appendRow(dictionaryRow("a.dict"));
        w.dicList().appendRow(dictionaryRow("辞書.dict"));
        // The file row's path need not exist: save writes the rows as they are.
        w.fileList().appendRow({"t.txt", "/home/u/t.txt", RowPicture::None});

        // Cancelled: nothing written, still untitled.
        QVERIFY(!w.save(frame(30, 40, 490, 200)));
        QCOMPARE(w.title(), std::string("新規ワークスペース 1"));
        QVERIFY(!w.workSpaceItem());

        // The dialog's folder is gone: a failed save, reported, still untitled.
        services_->saveAnswers = {FolderItem::fromPath(root_ + "/no such folder/w.work")};
        QVERIFY(!w.save(frame(30, 40, 490, 200)));
        QCOMPARE(services_->messages.size(), size_t(1));
        QCOMPARE(w.title(), std::string("新規ワークスペース 1"));
        QVERIFY(!w.workSpaceItem());

        const std::string path = root_ + "/作業.work";
        services_->saveAnswers = {FolderItem::fromPath(path)};
        // Only after the file is written does the window take the file's title and item.
        QVERIFY(w.save(frame(30, 40, 490, 200)));
        QCOMPARE(w.title(), std::string("ワークスペース \"作業.work\""));
        QCOMPARE(w.workSpaceItem().path(), path);
        const std::string expected = "Tesvora Workspace,30,40,490,200\ra.dict\t辞書.dict\t\rt.txt\t/home/u/t.txt\r";
        QCOMPARE(readFile(path), expected);
        const FolderItem file = FolderItem::fromPath(path);
        // setMacCreator returns false where the file system cannot keep the codes, and then the
        // code checks are skipped. The first save gives the file its codes.
        if (file.setMacCreator("Tv9x")) {
            QCOMPARE(file.MacType(), std::string("wksp"));
            QCOMPARE(file.MacCreator(), std::string("Tv9x"));
            // A later save keeps the codes the file has; it asks nothing.
            file.setMacType("TEXT");
            file.setMacCreator("ttxt");
        }
        // The later save writes the same bytes and keeps the codes set just above. It shows no
        // dialog or message, so the message count stays at 1.
        QVERIFY(w.save(frame(30, 40, 490, 200)));
        QCOMPARE(readFile(path), expected);
        if (file.MacCreator() == "ttxt")
            QCOMPARE(file.MacType(), std::string("TEXT"));
        QCOMPARE(services_->messages.size(), size_t(1));
    }

    void failedLaterSaveIsReported()
    {
        const std::string folder = root_ + "/place";
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = folder + "/w.work";
        // Opened from an existing file, the window is titled. Its folder is then removed, so the
        // later save cannot write.
        writeFile(path, "Tesvora Workspace,0,0,490,200\ra.dict\t\r");
        Workspace w(*app_);
        w.openFile(FolderItem::fromPath(path), {});
        QDir(QString::fromStdString(folder)).removeRecursively();
        QVERIFY(!w.save(frame(0, 0, 490, 200)));
        // The message names the file. informativeTexts holds the reason as a second text.
        QCOMPARE(services_->messages, std::vector<std::string>{"ワークスペース \"w.work\" を保存できませんでした。"});
        // Why, in a word the user reads; nothing of the program's own account.
        QCOMPARE(services_->informativeTexts, std::vector<std::string>{"ファイルまたはフォルダが見つかりません。"});
        // The failed save leaves the window's file item as it was.
        QCOMPARE(w.workSpaceItem().path(), path);
    }

    void openingReadsTheFile()
    {
        fixtureFiles();
        const std::string path = root_ + "/w.work";
        writeFile(path,
            "Tesvora Workspace,10,20,600,300\ra.dict\tb.dict\t\rin\t" + root_ + "/in\rone.txt\t" + root_
                + "/one.txt\rgone\t" + root_ + "/gone.txt\r");
        Workspace w(*app_);
        // The titles passed in matter only for an untitled fallback; a file that was read gives
        // the window its own title.
        const auto opened = w.openFile(FolderItem::fromPath(path), {"新規ワークスペース 1"});
        QVERIFY(!opened.readFailed);
        QVERIFY(opened.frame);
        QCOMPARE(opened.frame->Left, 10);
        QCOMPARE(opened.frame->Height, 300);
        // With the default settings, opening makes no start, and passes_ stays empty.
        QVERIFY(!opened.start);
        QCOMPARE(w.title(), std::string("ワークスペース \"w.work\""));
        QCOMPARE(w.workSpaceItem().path(), path);
        QCOMPARE(toList(w.dicList().names()), (QStringList{"a.dict", "b.dict"}));
        QCOMPARE(w.dicList().row(0).picture, RowPicture::Dictionary);
        QCOMPARE(w.fileList().count(), 3);
        QCOMPARE(w.fileList().row(0).picture, RowPicture::Folder);
        QCOMPARE(w.fileList().row(1).picture, RowPicture::File);
        // A row whose path is missing on disk gets no picture, but it is still kept.
        QCOMPARE(w.fileList().row(2).picture, RowPicture::None);
        QVERIFY(passes_.empty());

        // Saving what was read gives the same bytes.
        QVERIFY(w.save(*opened.frame));
        const std::string first = readFile(path);
        QVERIFY(w.save(*opened.frame));
        QCOMPARE(readFile(path), first);
        Workspace again(*app_);
        again.openFile(FolderItem::fromPath(path), {});
        QVERIFY(again.dicList().rows() == w.dicList().rows());
        QVERIFY(again.fileList().rows() == w.fileList().rows());
    }

    void openingStartsAPassWhenAutomatic_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("starts");
        // ROOT is replaced by root_ before the file is written. A leading "DURING " marks the row
        // where a pass is already running.
        QTest::newRow("both lists") << QStringLiteral("Tesvora Workspace,0,0,490,200\ra.dict\t\rone\tROOT/one.txt\r")
                                    << true;
        QTest::newRow("no dictionary") << QStringLiteral("Tesvora Workspace,0,0,490,200\r\rone\tROOT/one.txt\r")
                                       << false;
        QTest::newRow("no file") << QStringLiteral("Tesvora Workspace,0,0,490,200\ra.dict\t\r") << false;
        QTest::newRow("during a pass") << QStringLiteral(
            "DURING Tesvora Workspace,0,0,490,200\ra.dict\t\rone\tROOT/one.txt\r")
                                       << false;
    }
    void openingStartsAPassWhenAutomatic()
    {
        QFETCH(QString, content);
        QFETCH(bool, starts);
        fixtureFiles();
        app_->isAutoWorkFrow = true;
        // The marker is only read here; it is removed before the content is written.
        const bool during = content.startsWith(QStringLiteral("DURING "));
        content.remove(QStringLiteral("DURING "));
        app_->isWorking = during;
        const std::string path = root_ + "/w.work";
        writeFile(path, content.replace(QStringLiteral("ROOT"), QString::fromStdString(root_)).toStdString());
        Workspace w(*app_);
        const auto opened = w.openFile(FolderItem::fromPath(path), {});
        // With isAutoWorkFrow set, every opened file reports a start, even one that starts
        // nothing. waits is true only when a pass was already running.
        QVERIFY(opened.start);
        QCOMPARE(opened.start->started, starts);
        QCOMPARE(opened.start->waits, during);
        QCOMPARE(passes_.size(), size_t(starts ? 1 : 0));
        if (starts)
            QCOMPARE(passes_[0].files, QStringList{"/one.txt"});
        QVERIFY(services_->messages.empty());
    }

    void unreadableFileIsReportedAndNotTaken()
    {
        Workspace w(*app_);
        // The titles passed in hold untitled window 1, so the window that failed to read takes
        // number 2.
        const auto opened = w.openFile(FolderItem::fromPath(root_ + "/missing.work"), {"新規ワークスペース 1"});
        QVERIFY(opened.readFailed);
        QVERIFY(!opened.frame);
        // The window takes neither a file item nor the file's title.
        QVERIFY(!w.workSpaceItem());
        QCOMPARE(w.title(), std::string("新規ワークスペース 2"));
        QCOMPARE(
            services_->messages, std::vector<std::string>{"ワークスペース \"missing.work\" を読み込めませんでした。"});
        QCOMPARE(services_->informativeTexts, std::vector<std::string>{"ファイルまたはフォルダが見つかりません。"});
    }

    void doProofHandsTheListsToAPass()
    {
        fixtureFiles();
        Workspace w(*app_);
        w.dicList().appendRow(dictionaryRow("a.dict"));
        // The folder row is walked to its two texts. The row with an empty path adds nothing and
        // does not lead to the application folder.
        w.fileList().appendRow(rowFromEntry("in", root_ + "/in"));
        w.fileList().appendRow(rowFromEntry("no path", ""));
        const auto start = w.doProof();
        QVERIFY(start.started);
        QCOMPARE(passes_.size(), size_t(1));
        QCOMPARE(passes_[0].dictionaries, QStringList{"a.dict"});
        QCOMPARE(passes_[0].files, (QStringList{"/in/sub/y.txt", "/in/x.txt"}));
        // The lists stay as they were.
        QCOMPARE(w.fileList().count(), 2);
    }

private:
    // one.txt, picture.png, in/x.txt, in/sub/y.txt, in/skip.doc; app/ holds
    // a text that a row without a path must not reach.
    void fixtureFiles()
    {
        // skip.doc is dropped by the filter, so walking /in gives only x.txt and sub/y.txt.
        writeFile(root_ + "/one.txt");
        writeFile(root_ + "/picture.png");
        QDir().mkpath(QString::fromStdString(root_ + "/in/sub"));
        writeFile(root_ + "/in/x.txt");
        writeFile(root_ + "/in/sub/y.txt");
        writeFile(root_ + "/in/skip.doc");
    }
    std::vector<std::string> rowPaths() const
    {
        // One path of each kind, in order: a folder, a refused type, a missing file, an empty
        // path, the relative "app", and an accepted file listed twice.
        return {root_ + "/in", root_ + "/picture.png", root_ + "/missing.txt", "", "app", root_ + "/one.txt",
            root_ + "/one.txt"};
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::string root_, appDir_;
    std::unique_ptr<test::TestServices> services_;
    std::unique_ptr<AppState> app_;
    // One entry per call to the starter; cleared in init.
    std::vector<StartedPass> passes_;
};

// No widgets are needed: the workspace here has no window.
QTEST_GUILESS_MAIN(TestWorkspaceStart)
#include "tst_workspacestart.moc"
