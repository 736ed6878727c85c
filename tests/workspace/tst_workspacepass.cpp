// A workspace built through its commands, saved, reopened and proofread by a
// real pass (its windows faked).

#include "proofing/tst_pass_fake.h"

#include "app/core/AppState.h"
#include "platform/core/FolderItem.h"
#include "workspace/core/Workspace.h"

#include "support/Files.h"
#include "support/Frame.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tv;
using tv::test::FakePassView;
using tv::test::frame;
using tv::test::readFile;
using tv::test::writeFile;

class TestWorkspacePass : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets its own temporary folder; root_ holds its path, and every fixture,
        // dictionary and output file lives beneath it.
        dir_ = std::make_unique<QTemporaryDir>(test::fixtureTemplate("tst_workspacepass"));
        QVERIFY(dir_->isValid());
        root_ = dir_->path().toStdString();
        const std::string appDir = root_ + "/app";
        QDir().mkpath(QString::fromStdString(appDir + "/Dictionary"));
        QDir().mkpath(QString::fromStdString(root_ + "/in/sub"));
        // Points the application folder at root_/app so that dictionaries are looked up in
        // root_/app/Dictionary, where dictionary() writes them; cleanup sets it back to the empty
        // path.
        FolderItem::overrideApplicationFolder(appDir);
        services_ = std::make_unique<test::TestServices>();
        app_ = std::make_unique<AppState>();
        // The AppState is registered here and unregistered in cleanup before it is destroyed, so
        // the registration never outlives the object.
        registerAppState(app_.get());
        app_->setDefaultSettings();
        app_->prefAlarmType = "none";
        // default.dict is the current dictionary, and a pass started outside a workspace uses it.
        // Its rule turns x into d, so a "d" in an output file shows that no workspace dictionary
        // carried over into that pass.
        app_->prefDefaultDic = "default.dict";
        view_ = std::make_shared<FakePassView>(*app_);
        // The starter captures this and reads view_ only when a pass starts; cleanup clears the
        // starter before view_ is reset, so it never sees a dead view.
        AppState::setPassStarter([this](AppState& state) { startProof(state, view_); });
        // Each dictionary holds one rule that rewrites its first field into its second: a turns x
        // into y, b turns y into z, c turns x into q, default turns x into d. Applied in order, a
        // then b turn "x1" into "z1".
        dictionary("a.dict", "x\ty\t--------\t\r");
        dictionary("b.dict", "y\tz\t--------\t\r");
        dictionary("c.dict", "x\tq\t--------\t\r");
        dictionary("default.dict", "x\td\t--------\t\r");
        // Each text starts with x, so the letter in its "[fixed]" copy tells which dictionaries
        // ran on it; the digit tells the texts apart.
        writeFile(root_ + "/in/t.txt", "x1");
        writeFile(root_ + "/in/sub/u.txt", "x2");
        writeFile(root_ + "/in/v.txt", "x3");
    }
    void cleanup()
    {
        // Teardown runs in reverse order of init: the starter before the view it captures, the
        // registration before the AppState, and the folder last.
        AppState::setPassStarter(nullptr);
        view_.reset();
        registerAppState(nullptr);
        app_.reset();
        services_.reset();
        FolderItem::overrideApplicationFolder("");
        dir_.reset();
    }

    void builtSavedReopenedAndProofread()
    {
        {
            // This Workspace lives only inside the block, so the one below is built from nothing
            // but the saved file.
            Workspace w(*app_);
            w.openUntitled({});
            // Answers are used in order, one per dialog: the two addDicToList calls take a.dict
            // and b.dict, addFileToList takes t.txt, and addFolderToList takes the folder from
            // folderAnswers.
            services_->openAnswers
                = {dictionaryItem("a.dict"), dictionaryItem("b.dict"), FolderItem::fromPath(root_ + "/in/t.txt")};
            services_->folderAnswers = {FolderItem::fromPath(root_ + "/in/sub")};
            QVERIFY(w.addDicToList());
            QVERIFY(w.addDicToList());
            QVERIFY(w.addFileToList());
            QVERIFY(w.addFolderToList());
            services_->saveAnswers = {FolderItem::fromPath(root_ + "/job.work")};
            QVERIFY(w.save(frame(30, 40, 490, 200)));
        }
        // The saved file is a header with the four frame numbers, one line of tab-ended dictionary
        // names, then one line per file row as name, tab, path; every line ends in CR.
        QCOMPARE(readFile(root_ + "/job.work"),
            "Tesvora Workspace,30,40,490,200\ra.dict\tb.dict\t\rt.txt\t" + root_ + "/in/t.txt\rsub\t" + root_
                + "/in/sub\r");

        Workspace w(*app_);
        w.openFile(FolderItem::fromPath(root_ + "/job.work"), {});
        const PassStart start = w.doProof();
        QVERIFY(start.started);
        // The pass goes on after doProof returns, so the checks wait until isWorking drops.
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        // Both of the workspace's dictionaries, in order; not the current one.
        QCOMPARE(readFile(root_ + "/in/t[fixed].txt"), std::string("z1"));
        QCOMPARE(readFile(root_ + "/in/sub/u[fixed].txt"), std::string("z2"));
        // The names the workspace handed to the pass are gone once it ends.
        QVERIFY(app_->dicChangeList.empty());
        QVERIFY(services_->messages.empty());
    }

    void aStartDuringAPassLeavesThatPassAndTheNextAlone()
    {
        // The second workspace's start, made while the first one's pass runs,
        // queues nothing for it and leaves no dictionary for the next pass.
        Workspace first(*app_);
        first.dicList().appendRow(dictionaryRow("a.dict"));
        first.fileList().appendRow(fileRow(FolderItem::fromPath(root_ + "/in/t.txt")));
        Workspace second(*app_);
        second.dicList().appendRow(dictionaryRow("c.dict"));
        second.fileList().appendRow(fileRow(FolderItem::fromPath(root_ + "/in/v.txt")));

        std::optional<PassStart> during;
        // The fake view reports each title it is given. The second start is made when the first
        // pass shows its title for t.txt, which is while it runs. The check on during makes this
        // happen only once.
        view_->onTitle = [&](const std::string& title) {
            if (!during && title == "\"t.txt\" を校正中...")
                during = second.doProof();
        };
        QVERIFY(first.doProof().started);
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        QVERIFY(during);
        // waits means the start was turned down because a pass was running. "y1" shows the first
        // pass used a.dict alone, and the missing v[fixed].txt shows v.txt was never queued.
        QVERIFY(during->waits);
        QCOMPARE(readFile(root_ + "/in/t[fixed].txt"), std::string("y1"));
        QVERIFY(!QFile::exists(QString::fromStdString(root_ + "/in/v[fixed].txt")));
        QVERIFY(app_->dicChangeList.empty());

        // The next pass started elsewhere uses the current dictionary.
        app_->dropItem.push_back(FolderItem::fromPath(root_ + "/in/sub/u.txt"));
        app_->startProof();
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        QCOMPARE(readFile(root_ + "/in/sub/u[fixed].txt"), std::string("d2"));

        // Made again once nothing runs, the second workspace's start goes through, and c.dict
        // turns "x3" into "q3".
        QVERIFY(second.doProof().started);
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        QCOMPARE(readFile(root_ + "/in/v[fixed].txt"), std::string("q3"));
        QVERIFY(app_->dicChangeList.empty());
    }

    void aFailedPassLeavesNoDictionaryForTheNext()
    {
        // The pass ends at the workspace's first dictionary, which is gone:
        // its other one is not applied to the next pass.
        Workspace w(*app_);
        // gone.dict has no file, so the pass stops there before it reaches c.dict, and v.txt gets
        // no "[fixed]" copy.
        w.dicList().appendRow(dictionaryRow("gone.dict"));
        w.dicList().appendRow(dictionaryRow("c.dict"));
        w.fileList().appendRow(fileRow(FolderItem::fromPath(root_ + "/in/v.txt")));
        QVERIFY(w.doProof().started);
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        QVERIFY(!QFile::exists(QString::fromStdString(root_ + "/in/v[fixed].txt")));
        QVERIFY(app_->dicChangeList.empty());
        app_->dropItem.push_back(FolderItem::fromPath(root_ + "/in/t.txt"));
        app_->startProof();
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        // "d1" comes from default.dict. c.dict, which the failed pass never reached, is not left
        // queued for this pass.
        QCOMPARE(readFile(root_ + "/in/t[fixed].txt"), std::string("d1"));
    }

    void aStartThatQueuesNothingLeavesNothingForTheNextPass()
    {
        Workspace w(*app_);
        w.dicList().appendRow(dictionaryRow("c.dict"));
        // The only file row names a file that does not exist, so doProof queues nothing and
        // reports started as false.
        w.fileList().appendRow(rowFromEntry("gone", root_ + "/in/gone.txt"));
        QVERIFY(!w.doProof().started);
        // The next pass, started elsewhere, uses the current dictionary.
        app_->dropItem.push_back(FolderItem::fromPath(root_ + "/in/t.txt"));
        app_->startProof();
        QVERIFY(test::waitFor([this] { return !app_->isWorking; }));
        // "d1" again: c.dict from the start that queued nothing does not reach this pass.
        QCOMPARE(readFile(root_ + "/in/t[fixed].txt"), std::string("d1"));
    }

private:
    // Writes a dictionary into the application's Dictionary folder: the header line used by every
    // dictionary in these tests, followed by the given rules.
    void dictionary(const std::string& name, const std::string& rules)
    {
        writeFile(root_ + "/app/Dictionary/" + name, "Tesvora Dictionary,100,100,573,502,UTF8\r" + rules);
    }
    // The item the open dialog returns when the user picks that dictionary in the application's
    // Dictionary folder.
    FolderItem dictionaryItem(const std::string& name) const
    {
        return FolderItem::fromPath(root_ + "/app/Dictionary/" + name);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::string root_;
    std::unique_ptr<test::TestServices> services_;
    std::unique_ptr<AppState> app_;
    // Shared with the pass starter lambda, which reads it through this.
    std::shared_ptr<FakePassView> view_;
};

// No widgets are needed, since the pass's windows are faked.
QTEST_GUILESS_MAIN(TestWorkspacePass)
#include "tst_workspacepass.moc"
