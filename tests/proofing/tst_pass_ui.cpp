// The pass with its real windows, headless: the compact confirmation window
// placed from its stored frame, its labels, its refusal to close while the
// pass runs, the notice, the cancel button, the cancel chord and Esc.

#include "app/ui/App.h"
#include "app/ui/SharedDialogs.h"
#include "platform/core/FolderItem.h"
#include "proofing/ui/PassWindows.h"
#include "proofing/ui/grepWindow.h"
#include "support/TestServices.h"

#include "support/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

using namespace tv;

namespace {

using tv::test::waitFor;

// Reads the whole file in binary mode, so line endings are compared byte for byte with the
// expected output.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// QtTest runs each private slot as one test, calling init before it and cleanup after it, so each
// test gets a fresh folder, dictionary and App.
class TestPassUi : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compactWindowThroughAPass();
    void refusesToCloseWhileWorking();
    void labelsAndCancelDuringANotice();
    void cancelChord();
    void theWindowWakesThePassAtOnce_data();
    void theWindowWakesThePassAtOnce();
    void formsAndExpandedHeight();
    void escapeIsTheCancelButton();
    void rulesSetUpInOneStep();

private:
    void dictionary(const std::string& rules);
    void queue(const std::string& name, const std::string& bytes);
    // Passes only once the pass has stopped working and its window has closed; the result is what
    // waitFor reports, which the tests wrap in QVERIFY.
    bool passEnded()
    {
        return waitFor([this] { return !app_->isWorking && !grepWindow::openInstance(); });
    }

    // One temporary folder per test; root_ holds its path and every file the test writes or reads
    // lives under it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::TestServices> seam_;
    std::unique_ptr<App> app_;
    std::string root_;
};

void TestPassUi::init()
{
    // The XXXXXX is replaced by unique characters, so runs never share a folder.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral(TV_BUILD_DIR "/tst_pass_ui-XXXXXX"));
    root_ = dir_->path().toStdString();
    QDir().mkpath(QString::fromStdString(root_ + "/app/Dictionary"));
    QDir().mkpath(QString::fromStdString(root_ + "/cfg"));
    QDir().mkpath(QString::fromStdString(root_ + "/in"));
    // The application folder now points into the temporary folder, so the dictionary and the
    // script lookup both resolve under root_/app.
    FolderItem::overrideApplicationFolder(root_ + "/app");
    // Keeps stored preferences inside the temporary folder rather than the user's configuration.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root_ + "/cfg"));
    seam_ = std::make_unique<test::TestServices>();
    // The dictionary must exist before the App opens; its one rule turns x into y, as the saved
    // outputs below show.
    dictionary("x\ty\t\t\r");
    app_ = std::make_unique<App>();
    app_->Event_Open();
    registerPassWindows();
    // Names the file that dictionary() writes; the alarm type is none so that no end-of-pass
    // notice appears unless a test asks for one with "dialog".
    app_->prefDefaultDic = "test.dict";
    app_->prefAlarmType = "none";
}

void TestPassUi::cleanup()
{
    // Teardown runs in reverse order: the App goes before the services it may use, and the folder
    // override is cleared before the folder is deleted.
    app_.reset();
    seam_.reset();
    FolderItem::overrideApplicationFolder("");
    dir_.reset();
}

void TestPassUi::dictionary(const std::string& rules)
{
    // Overwrites the dictionary on each call: a header record, then the rules, each a
    // tab-separated record ending in a carriage return.
    std::ofstream(root_ + "/app/Dictionary/test.dict", std::ios::binary)
        << "Tesvora Dictionary,100,100,573,502,UTF8\r" << rules;
}

void TestPassUi::queue(const std::string& name, const std::string& bytes)
{
    std::ofstream(root_ + "/in/" + name, std::ios::binary) << bytes;
    // The pass takes its files from dropItem, which a finished pass leaves empty.
    app_->dropItem.push_back(FolderItem::fromPath(root_ + "/in/" + name));
}

void TestPassUi::compactWindowThroughAPass()
{
    // The stored frame reads left,top,width,expanded height: the window opens at 100,80 and 400
    // wide, keeps 500 as wideWinSize, and still uses the compact height.
    app_->prefGrepWinPos = "100,80,400,500";
    app_->prefAlarmType = "dialog";
    queue("memo.txt", "x\n");
    app_->startProof();
    QVERIFY(app_->isWorking);
    QVERIFY(waitFor([] { return notifySheet::isShown(); }));
    grepWindow* w = grepWindow::openInstance();
    QVERIFY(w);
    QCOMPARE(w->Height(), grepWindow::compactHeight);
    QCOMPARE(w->Width(), 400);
    QCOMPARE(w->wideWinSize, 500);
    QCOMPARE(w->Left(), 100);
    QCOMPARE(w->Top(), 80);
    // Dismissing the notice is what lets the pass finish.
    QTest::mouseClick(notifySheet::instance().control("PushButton1"), Qt::LeftButton);
    QVERIFY(passEnded());
    // A compact pass leaves the stored frame exactly as it was.
    QCOMPARE(app_->prefGrepWinPos, std::string("100,80,400,500"));
    // The output goes beside the input with "[fixed]" added before the extension, and its bytes
    // carry the replacement.
    QCOMPARE(readBytes(root_ + "/in/memo[fixed].txt"), std::string("y\n"));
    QVERIFY(app_->dropItem.empty());
    QVERIFY(seam_->messages.empty());
    // The recent-documents menu follows at the next turn of the event loop.
    QVERIFY(waitFor([&] { return app_->MenuBar().item("resentListMenu", 1)->Text() == "memo.txt"; }));
    QVERIFY(app_->MenuBar().item("fileopen")->Enabled());
}

void TestPassUi::refusesToCloseWhileWorking()
{
    app_->prefAlarmType = "dialog";
    queue("memo.txt", "x");
    app_->startProof();
    QVERIFY(waitFor([] { return notifySheet::isShown(); }));
    // The result notice is up and the pass still runs.
    QVERIFY(app_->isWorking);
    grepWindow* w = grepWindow::openInstance();
    QVERIFY(w);
    // Close returns false while the pass runs, and the window stays open.
    QVERIFY(!w->Close());
    QVERIFY(grepWindow::openInstance());
    // flush brings the window's labels up to date before they are read.
    w->flush();
    QCOMPARE(w->Title(), std::string("校正終了"));
    QCOMPARE(w->progressValue(), 1);
    QCOMPARE(w->progressMaximum(), 1);
    // File opening stays disabled until the pass ends.
    QVERIFY(!app_->MenuBar().item("fileopen")->Enabled());
    notifySheet& sheet = notifySheet::instance();
    QCOMPARE(sheet.notifyMsg(), std::string("ファイルの校正を行いました。"));
    QCOMPARE(sheet.notifySum(), std::string("1 ファイル中 1 ファイルの 1 ヶ所を校正"));
    QTest::mouseClick(sheet.control("PushButton1"), Qt::LeftButton);
    QVERIFY(passEnded());
    QVERIFY(!notifySheet::isShown());
    QVERIFY(app_->MenuBar().item("fileopen")->Enabled());
}

void TestPassUi::labelsAndCancelDuringANotice()
{
    // The second rule runs a script whose name names no file: its notice
    // waits for the user, with the rule on show.
    dictionary("x\ty\t\t\ra\\tb\tmissing tool.sh\t---*\t\r");
    queue("memo.txt", "x");
    app_->startProof();
    QVERIFY(waitFor([] { return notifySheet::isShown(); }));
    notifySheet& sheet = notifySheet::instance();
    QCOMPARE(sheet.notifyMsg(), std::string("スクリプトが見つかりません。"));
    // The detail line says where the script was looked for, and the notice
    // is wide enough to show that path whole.
    const std::string where = root_ + "/app/Script/missing tool.sh";
    QCOMPARE(QString::fromStdString(sheet.notifySum()), QString::fromStdString(where));
    auto* sum = sheet.controlAs<QLabel>("notifySum");
    // A very tall rectangle means only the label's width limits the word-wrapped text, so
    // needed.height() is the height the full path takes.
    const QRect needed = sum->fontMetrics().boundingRect(
        QRect(0, 0, sum->width(), 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sum->text());
    QVERIFY(needed.width() > 264);
    QVERIFY(needed.width() <= sum->width());
    QVERIFY(needed.height() <= sum->height());
    QVERIFY(sheet.widget()->rect().contains(sum->geometry()));
    grepWindow* w = grepWindow::openInstance();
    QVERIFY(w);
    w->flush();
    QCOMPARE(w->Title(), std::string("\"memo.txt\" を校正中..."));
    QCOMPARE(w->searchText(), std::string("a\\tb"));
    QCOMPARE(w->replaceText(), std::string("missing tool.sh"));
    QCOMPARE(w->replaceCount(), std::string("0"));
    QCOMPARE(w->progressValue(), 1);
    QCOMPARE(w->progressMaximum(), 2);
    // Cancel, then close the notice: the pass ends without saving.
    QTest::mouseClick(w->control("cancelButton"), Qt::LeftButton);
    QVERIFY(app_->grepCancel);
    QTest::mouseClick(notifySheet::instance().control("PushButton1"), Qt::LeftButton);
    QVERIFY(passEnded());
    QVERIFY(!QFile::exists(QString::fromStdString(root_ + "/in/memo[fixed].txt")));
    QVERIFY(seam_->messages.empty());
}

void TestPassUi::cancelChord()
{
    // Between passes the chord latches nothing.
    QWidget* frame = app_->MDIWindow();
    // Outside a pass, Ctrl+. on the main frame must not set the latch.
    QTest::keyClick(frame, Qt::Key_Period, Qt::ControlModifier);
    QVERIFY(!cancelChordPressed());

    dictionary("x\ty\t\t\ra\t\t---*\t\r");
    queue("memo.txt", "x");
    app_->startProof();
    QVERIFY(waitFor([] { return notifySheet::isShown(); }));
    // The same chord sent to the notice sets the latch while the pass runs.
    QTest::keyClick(notifySheet::instance().widget(), Qt::Key_Period, Qt::ControlModifier);
    QVERIFY(cancelChordPressed());
    QVERIFY(notifySheet::isShown()); // the chord does not close the notice
    QTest::mouseClick(notifySheet::instance().control("PushButton1"), Qt::LeftButton);
    QVERIFY(passEnded());
    QVERIFY(!QFile::exists(QString::fromStdString(root_ + "/in/memo[fixed].txt")));

    // The next pass clears it at its set-up.
    dictionary("x\ty\t\t\r");
    queue("memo.txt", "x");
    app_->startProof();
    // With no notice, this pass runs straight through, and its saved output shows that the latch
    // left from before did not cancel it.
    QVERIFY(passEnded());
    QVERIFY(!cancelChordPressed());
    QVERIFY(QFile::exists(QString::fromStdString(root_ + "/in/memo[fixed].txt")));
}

void TestPassUi::theWindowWakesThePassAtOnce_data()
{
    // Each row names a control to click by its object name, or "chord" for Ctrl+.
    QTest::addColumn<QString>("act");
    QTest::newRow("replace button") << "replaceButton";
    QTest::newRow("skip button") << "skipButton";
    QTest::newRow("cancel button") << "cancelButton";
    QTest::newRow("cancel chord") << "chord";
}

void TestPassUi::theWindowWakesThePassAtOnce()
{
    // The pass sleeps while the window asks; what the user does there wakes
    // it: it goes on within a few turns of the event loop, none of them
    // waiting.
    QFETCH(QString, act);
    // With this third field, the window stops at each match and waits, as the wait for an enabled
    // replace button below shows.
    dictionary("x\ty\t--*-----\t\r");
    // Two matches, so an answer to the first leaves a second one to mark.
    queue("memo.txt", "x x\n");
    app_->startProof();
    QVERIFY(waitFor([] {
        grepWindow* w = grepWindow::openInstance();
        return w && w->control("replaceButton")->isVisible() && w->control("replaceButton")->isEnabled();
    }));
    grepWindow* w = grepWindow::openInstance();
    auto* box = qobject_cast<QPlainTextEdit*>(w->control("checkTextBox"));
    QVERIFY(box);
    // The selection start of the marked match moves once the pass marks the next one.
    const int marked = box->textCursor().selectionStart();
    auto wentOn = [&] { return !app_->isWorking || box->textCursor().selectionStart() != marked; };
    // Twenty idle turns with no answer must leave the pass where it is.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(!wentOn());

    if (act == "chord")
        QTest::keyClick(w->widget(), Qt::Key_Period, Qt::ControlModifier);
    else
        QTest::mouseClick(w->control(act.toStdString()), Qt::LeftButton);
    // An answer marks the next match; a cancel ends the pass.
    for (int turn = 0; turn < 20 && !wentOn(); ++turn)
        QCoreApplication::processEvents();
    QVERIFY(wentOn());
    // Replace the first match and skip the second: only the first x changes.
    if (act == "replaceButton") {
        QTest::mouseClick(w->control("skipButton"), Qt::LeftButton);
        QVERIFY(passEnded());
        QCOMPARE(readBytes(root_ + "/in/memo[fixed].txt"), std::string("y x\n"));
    } else {
        // Skipping both matches, or cancelling, leaves nothing changed, and no output file is
        // written.
        if (act == "skipButton")
            QTest::mouseClick(w->control("skipButton"), Qt::LeftButton);
        QVERIFY(passEnded());
        QVERIFY(!QFile::exists(QString::fromStdString(root_ + "/in/memo[fixed].txt")));
    }
}

void TestPassUi::formsAndExpandedHeight()
{
    // With no stored frame, the window takes its design width and compact height.
    app_->prefGrepWinPos.clear();
    grepWindow& w = grepWindow::instance();
    QCOMPARE(w.Height(), grepWindow::compactHeight);
    QCOMPARE(w.Width(), grepWindow::designWidth);
    QVERIFY(!w.control("checkTextBox")->isVisibleTo(w.widget()));
    QVERIFY(w.control("replaceText")->isVisibleTo(w.widget()));
    // The first argument chooses the expanded form, with the check box shown and the design
    // height; the second chooses which of replaceField and replaceText is visible.
    w.applyForm(true, false);
    QCOMPARE(w.Height(), grepWindow::designHeight);
    QVERIFY(w.control("checkTextBox")->isVisibleTo(w.widget()));
    QVERIFY(w.control("replaceField")->isVisibleTo(w.widget()));
    QVERIFY(!w.control("replaceText")->isVisibleTo(w.widget()));
    // Resizing the expanded window records the new height as wideWinSize.
    w.widget()->resize(w.Width(), 420);
    QCOMPARE(w.wideWinSize, 420);
    // Buttons keep their distance to the bottom edge.
    QCOMPARE(w.control("replaceButton")->geometry().top(), 301 + 420 - 338);
    w.applyForm(true, true); // already expanded: only the two fields swap
    QCOMPARE(w.Height(), 420);
    QVERIFY(w.control("replaceText")->isVisibleTo(w.widget()));
    QVERIFY(!w.control("replaceField")->isVisibleTo(w.widget()));
    // Going compact keeps wideWinSize, so expanding again restores 420.
    w.applyForm(false, false);
    QCOMPARE(w.Height(), grepWindow::compactHeight);
    QCOMPARE(w.wideWinSize, 420);
    w.applyForm(true, false);
    QCOMPARE(w.Height(), 420);
    w.applyForm(false, false);
    // frame() reports the expanded height 420 even while the window is compact.
    QCOMPARE(w.frame(), std::to_string(w.Left()) + "," + std::to_string(w.Top()) + ",351,420");
    QVERIFY(w.Close()); // no pass runs
}

void TestPassUi::escapeIsTheCancelButton()
{
    grepWindow& w = grepWindow::instance();
    // In the compact form, Esc acts as the cancel button and sets grepCancel.
    app_->grepCancel = false;
    QTest::keyClick(w.widget(), Qt::Key_Escape);
    QVERIFY(app_->grepCancel);
    w.applyForm(true, false);
    app_->grepCancel = false;
    app_->notifyClose = false;
    // In the expanded form, Esc instead sets manualCancel and notifyClose and leaves grepCancel
    // clear.
    QTest::keyClick(w.widget(), Qt::Key_Escape);
    QVERIFY(!app_->grepCancel);
    QVERIFY(app_->manualCancel);
    QVERIFY(app_->notifyClose);
    QVERIFY(w.Close());
}

void TestPassUi::rulesSetUpInOneStep()
{
    // Rules that are not searched are set up in one step: the window then
    // shows what the same set-ups one at a time leave, from any state.
    GrepWindowView view;
    view.openGrepWindow();
    grepWindow* w = grepWindow::openInstance();
    QVERIFY(w);
    // Three rules, one with an empty replacement, so the window must end on the last rule's texts.
    const std::vector<std::string> search{"a", "b+", "かな"}, replace{"x", "", "カナ"};
    struct Shown {
        std::string search, replace, count;
        int progress = 0;
        bool enabled = false, ticked = false;
        bool operator==(const Shown&) const = default;
    };
    // Takes a snapshot of the labels, progress and tick box after a flush, so both routes are
    // compared through the same code.
    auto shown = [&] {
        w->flush();
        auto* check = w->controlAs<QCheckBox>("manualCheck");
        return Shown{w->searchText(), w->replaceText(), w->replaceCount(), w->progressValue(), check->isEnabled(),
            check->isChecked()};
    };
    view.setProgressMaximum(100);
    // Both count strings are checked, each by one route and then the other, from the same starting
    // state.
    for (const std::string& count : {std::string("-"), std::string("0")}) {
        std::vector<Shown> after;
        for (bool oneStep : {false, true}) {
            view.setProgressValue(1);
            view.setSearchText("before");
            view.setReplaceText("before");
            view.setReplaceCount("12");
            // The box starts ticked, as the next line confirms, so the expectation that it ends
            // unticked shows the set-up cleared it.
            view.setManualCheck(false, true);
            QCOMPARE(shown().ticked, true);
            // The qualified call runs PassView's own setUpRules without virtual dispatch, so it
            // gives the one-at-a-time result that the override must match.
            if (oneStep)
                view.setUpRules(40, search, replace, count);
            else
                view.PassView::setUpRules(40, search, replace, count);
            after.push_back(shown());
        }
        QVERIFY(after[0] == after[1]);
        // Both routes end on the last rule's texts, the given count, progress 42, and an enabled
        // but unticked box.
        QVERIFY((after[1] == Shown{"かな", "カナ", count, 42, true, false}));
    }
    view.closeGrepWindow();
}

// QTEST_MAIN supplies a main that creates the QApplication and runs every test slot in turn.
QTEST_MAIN(TestPassUi)
#include "tst_pass_ui.moc"
