// The notice and the unsaved-changes question: the notice grows to show its
// texts, every way it goes releases a waiting worker, the question is left
// only through its buttons, and a document window closes after "save" only
// when the save went through; the message box with its informative text.

#include "ShellFixture.h"

#include "app/ui/MenuItems.h"
#include "app/ui/SharedDialogs.h"
#include "dictionary/ui/dicEdit.h"
#include "platform/core/Thread.h"
#include "platform/ui/QtServices.h"
#include "workspace/ui/workSpace.h"

#include "support/Worker.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tv;
using tv::test::StartedShell;

namespace {

// The message box on screen, if one is.
QMessageBox* shownMessageBox()
{
    // Walks the top-level widgets and returns the first visible QMessageBox. Hidden boxes are
    // skipped, and nullptr means none is up yet, which callers poll for through pumpUntil.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

// A worker that shows a notice and waits for it as the pass does.
class NoticeWorker : public Thread {
public:
    // Set only after the wait loop ends, so true shows the notice let the worker go; the test
    // reads it once isFinished() holds.
    bool released = false;

protected:
    // Runs on the worker thread: fills and shows the shared notice, then loops until
    // appState().notifyClose turns true. Each turn sleeps on userActed for at most
    // kLongestUserWait and then yields, so a close between checks is still seen at the next
    // wake-up.
    void Event_Run() override
    {
        notifySheet& sheet = notifySheet::instance();
        sheet.setNotifyMsg("辞書が見つかりません。");
        sheet.setNotifySum("");
        sheet.Show();
        // The flag is the only way out of this loop, so every way of dismissing the notice tested
        // below must set it or the worker never ends.
        while (!appState().notifyClose) {
            appState().userActed.sleep(kLongestUserWait);
            yieldToOthers();
        }
        released = true;
    }
};

// Lets the event loop run, an event at a time, until the condition holds
// (bounded by turns, not by time).
template <class F>
bool pumpUntil(F done, int turns = 100000,
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents)
{
    // Each turn handles events once. With the default flags a turn blocks until an event arrives,
    // so the bound is in turns, not time. With only AllEvents a turn returns at once, which the
    // tests use to check that something does or does not happen within 20 quick turns.
    for (int i = 0; i < turns && !done(); ++i)
        QApplication::processEvents(flags);
    // Checked again after the loop so the result is the condition itself, not whether turns ran
    // out; a condition already true returns true after zero turns.
    return done();
}

// An editor whose save succeeds or fails as the test says.
class Editor : public dicEdit {
public:
    bool saveSucceeds = true;
    int saves = 0;
    // Counts each call and reports the chosen outcome without writing anything, so tests see how
    // often closing or the save command asked for a save.
    bool doDicSave() override
    {
        ++saves;
        return saveSucceeds;
    }
};

// Answers the question with a button once it is on screen.
void answerWith(const char* button)
{
    // A zero-delay timer fires only once an event loop runs, here the modal loop that ShowModal or
    // Close starts, so the click lands while the question is up. The name is captured by pointer
    // and must outlive that; literals and a QByteArray the caller holds do.
    QTimer::singleShot(0, [button] {
        QVERIFY(isSaveSheet::isShown());
        // "Escape" is not a control name: it sends the Esc key to the question instead of
        // clicking.
        if (std::string(button) == "Escape") {
            QTest::keyClick(isSaveSheet::instance().widget(), Qt::Key_Escape);
            return;
        }
        // The window manager's close leaves the question on screen.
        isSaveSheet::instance().widget()->close();
        // The close attempt must leave the question showing; only the click after it dismisses it.
        QVERIFY(isSaveSheet::isShown());
        QTest::mouseClick(isSaveSheet::instance().control(button), Qt::LeftButton);
    });
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void noticeShowsItselfWhenMade()
    {
        StartedShell s;
        // Set true first so the instance() call below can be seen clearing it when it makes and
        // shows a new notice.
        s.app->notifyClose = true;
        notifySheet& sheet = notifySheet::instance();
        QVERIFY(sheet.widget()->isVisible());
        QVERIFY(!s.app->notifyClose);
        QCOMPARE(sheet.widget()->size(), QSize(282, 88));
        QCOMPARE(sheet.Title(), std::string("Tesvora"));
        QCOMPARE(sheet.notifyMsg(), std::string());
        QCOMPARE(sheet.notifySum(), std::string());
        // OK is the default button, which is why Return dismisses the notice in the worker test's
        // "return" row.
        QVERIFY(sheet.controlAs<QPushButton>("PushButton1")->isDefault());
    }

    void noticeGrowsToFitItsTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("wider");
        QTest::addColumn<bool>("taller");
        // A long path in the detail widens the notice; alone on its line it does not make it
        // taller.
        const QString path = QStringLiteral("/home/someone/Documents/校正/Script/convert numbers.sh");
        QTest::newRow("short texts keep the table's size") << "スクリプトが見つかりません。"
                                                           << "" << false << false;
        QTest::newRow("a path in the detail line") << "スクリプトが見つかりません。" << path << true << false;
        // Four repeats are too long for one line even at the wider width, so the message both
        // widens the notice and wraps into more height.
        QTest::newRow("a long message wraps")
            << QStringLiteral("正規表現の表記、あるいはファイル関連のエラーです。").repeated(4) << "" << true << true;
        QTest::newRow("lines of detail") << "ファイルの校正を行いました。"
                                         << "3 ファイル中 2 ファイルの 5 ヶ所を校正\n" + path + "\n" + path << true
                                         << true;
    }
    void noticeGrowsToFitItsTexts()
    {
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(bool, wider);
        QFETCH(bool, taller);
        StartedShell s;
        notifySheet& sheet = notifySheet::instance();
        sheet.setNotifyMsg(message.toStdString());
        sheet.setNotifySum(detail.toStdString());
        const QSize size = sheet.widget()->size();
        // Compared strictly with the table size, so a row marked false must keep that exact
        // dimension.
        QCOMPARE(size.width() > 282, wider);
        QCOMPARE(size.height() > 88, taller);
        QVERIFY(size.width() >= 282 && size.height() >= 88);
        // Each text shows whole inside its label, the labels inside the
        // notice, and OK keeps its place below them at the right.
        QWidget* ok = sheet.control("PushButton1");
        int bottom = 0;
        for (const char* name : {"notifyMsg", "notifySum"}) {
            auto* label = sheet.controlAs<QLabel>(name);
            // Measures the text with word wrap at the label's width and a practically unbounded
            // height of 1 << 20 pixels, giving the smallest box it fits in; a box larger than the
            // label means the text is clipped.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(), name);
            // Message then detail: each label must start below the previous one's bottom edge.
            QVERIFY(label->geometry().top() >= bottom);
            QVERIFY(sheet.widget()->rect().contains(label->geometry()));
            bottom = label->geometry().bottom();
        }
        // QRect::bottom() is top plus height minus one, so bottom + 1 is the first row under the
        // detail label, and OK sits 6 rows below that. In the table layout checked at the end,
        // OK's top of 57 means the detail label ends at row 50.
        QCOMPARE(ok->geometry().top(), bottom + 1 + 6);
        // QRect::right() is left plus width minus one. For the table layout, OK at x 204 with
        // width 69 ends at 272, and 282 - 272 - 1 gives 9.
        QCOMPARE(size.width() - ok->geometry().right() - 1, 9);
        // Same for the bottom: OK at y 57 with height 20 ends at row 76, and 88 - 76 - 1 gives 11.
        QCOMPARE(size.height() - ok->geometry().bottom() - 1, 11);
        // Texts of the table's size again: the table's size again.
        sheet.setNotifyMsg("辞書が見つかりません。");
        sheet.setNotifySum("");
        // After a grown layout, texts that fit bring the notice back to exactly 282 by 88 instead
        // of keeping the larger size.
        QCOMPARE(sheet.widget()->size(), QSize(282, 88));
        QCOMPARE(ok->geometry(), QRect(204, 57, 69, 20));
        sheet.Close();
    }

    void messageBoxShowsItsInformativeText()
    {
        StartedShell s;
        // A real QtServices, not a test seam, so an actual QMessageBox appears among the top-level
        // widgets.
        QtServices real;
        bool closed = false;
        real.openInformativeMessageBox("校正を終了します。", "ファイル: /tmp/a.txt", [&] { closed = true; });
        QMessageBox* box = nullptr;
        // The box may appear only after the event loop turns, so the test pumps until one is
        // visible and keeps it in box.
        QVERIFY(pumpUntil([&] { return (box = shownMessageBox()) != nullptr; }));
        QCOMPARE(box->text(), QStringLiteral("校正を終了します。"));
        QCOMPARE(box->informativeText(), QStringLiteral("ファイル: /tmp/a.txt"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tesvora"));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        // The callback may run only after the event loop turns, so the test pumps until closed is
        // set.
        QVERIFY(pumpUntil([&] { return closed; }));
    }

    // The seam's question: its texts, its buttons, the first of them the
    // default and the answer to Esc; the answer is the button's index.
    void questionBoxAnswersWithTheButtonsIndex_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("the second button") << "上書き" << 1;
        QTest::newRow("the first button") << "キャンセル" << 0;
        QTest::newRow("Esc") << "Esc" << 0;
        QTest::newRow("Return, the default") << "Return" << 0;
    }
    void questionBoxAnswersWithTheButtonsIndex()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        StartedShell s;
        QtServices real;
        int answered = -1;
        // Buttons are given in order: "キャンセル" is index 0 and the default, "上書き" is index 1.
        real.openQuestionBox("辞書 \"a.dict\" はほかで変更されています。上書きしますか？", "詳しく",
            {"キャンセル", "上書き"}, [&](int chosen) { answered = chosen; });
        QMessageBox* box = nullptr;
        QVERIFY(pumpUntil([&] { return (box = shownMessageBox()) != nullptr; }));
        QCOMPARE(box->text(), QStringLiteral("辞書 \"a.dict\" はほかで変更されています。上書きしますか？"));
        QCOMPARE(box->informativeText(), QStringLiteral("詳しく"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tesvora"));
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("キャンセル"));
        // Still -1 while the box is up: the callback fires only on an answer.
        QCOMPARE(answered, -1);
        if (how == "Esc" || how == "Return") {
            // Both keys answer 0 here: Esc maps to the first button, and Return presses the
            // default, which is also the first.
            QTest::keyClick(box, how == "Esc" ? Qt::Key_Escape : Qt::Key_Return);
        } else {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == how)
                    QTest::mouseClick(b, Qt::LeftButton);
        }
        // answered starts at -1, so any index of 0 or above means the callback ran.
        QVERIFY(pumpUntil([&] { return answered >= 0; }));
        QCOMPARE(answered, answer);
    }

    void aSecondNoticeReplacesTheTexts()
    {
        StartedShell s;
        notifySheet& first = notifySheet::instance();
        first.setNotifyMsg("one");
        first.setNotifySum("detail");
        // Another caller's reference while it is open: same sheet, the flag
        // is not cleared again.
        s.app->notifyClose = true;
        notifySheet& again = notifySheet::instance();
        QCOMPARE(&again, &first);
        QVERIFY(s.app->notifyClose);
        // Writing the label directly and reading notifyMsg() back shows the getter reads what the
        // label displays.
        again.controlAs<QLabel>("notifyMsg")->setText(QStringLiteral("two"));
        again.setNotifySum("");
        QCOMPARE(first.notifyMsg(), std::string("two"));
        QCOMPARE(first.notifySum(), std::string());
    }

    void everyWayTheNoticeGoesReleasesTheWorker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "button";
        QTest::newRow("Return") << "return";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("window manager's close") << "close";
        QTest::newRow("the window it stands over closes") << "parent";
        QTest::newRow("the window it stands over goes") << "parentGone";
    }
    void everyWayTheNoticeGoesReleasesTheWorker()
    {
        QFETCH(QString, how);
        StartedShell s;
        // Opens a dictionary editor for the notice to stand over; processEvents lets it reach the
        // front.
        s.choose("dicSelectedEdit");
        QApplication::processEvents();
        Window* editor = Window::front();
        QVERIFY(editor && editor->className() == "dicEdit");
        // The shared_ptr keeps the worker alive while it runs on its own thread, through the waits
        // below.
        auto worker = std::make_shared<NoticeWorker>();
        worker->Run();
        QVERIFY(pumpUntil([] { return notifySheet::isShown(); }));
        notifySheet& sheet = notifySheet::instance();
        QCOMPARE(sheet.notifyMsg(), std::string("辞書が見つかりません。"));
        // The notice is parented to the front window, which is why closing or deleting that window
        // must also dismiss it.
        QCOMPARE(sheet.widget()->parentWidget(), editor->widget());
        QVERIFY(!s.app->notifyClose);
        QWidget* dialog = sheet.widget();
        if (how == "button")
            QTest::mouseClick(sheet.control("PushButton1"), Qt::LeftButton);
        else if (how == "return")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (how == "close")
            dialog->close();
        else if (how == "parent")
            editor->Close();
        else
            delete editor->widget();
        // Checked with no event loop turn in between: each way must hide the notice and set
        // notifyClose at once.
        QVERIFY(!notifySheet::isShown());
        QVERIFY(s.app->notifyClose);
        // The worker sleeps until the notice goes: a few turns of the event
        // loop, none of them waiting, let it end.
        QVERIFY(pumpUntil([&] { return worker->isFinished(); }, 20, QEventLoop::AllEvents));
        // released shows the wait loop itself ended, not merely that the thread finished.
        QVERIFY(worker->released);
        // The next reference makes a fresh notice.
        notifySheet& fresh = notifySheet::instance();
        // A fresh notice starts with empty texts and clears the flag again, as in the first test.
        QCOMPARE(fresh.notifyMsg(), std::string());
        QVERIFY(!s.app->notifyClose);
        fresh.Close();
    }

    void noticeWithoutAnyWindowStandsAlone()
    {
        StartedShell s;
        QVERIFY(!Window::front());
        notifySheet& sheet = notifySheet::instance();
        QVERIFY(sheet.widget()->isVisible());
        // The OK action called directly, without a click, is enough to set notifyClose.
        sheet.PushButton1_Action();
        QVERIFY(s.app->notifyClose);
    }

    void questionAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::newRow("保存") << "saveButton"
                              << "save";
        QTest::newRow("キャンセル") << "cancelButton"
                                    << "cancel";
        QTest::newRow("保存しない") << "docloseButton"
                                    << "";
        QTest::newRow("Esc is the cancel button") << "Escape"
                                                  << "cancel";
    }
    void questionAnswers()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        StartedShell s;
        // A leftover value that only an answer replaces, so the test can tell showing the question
        // does not reset it.
        s.app->isSaveResult = "stale";
        isSaveSheet& sheet = isSaveSheet::instance();
        QCOMPARE(sheet.widget()->size(), QSize(376, 114));
        // Showing it does not clear the last answer.
        QCOMPARE(s.app->isSaveResult, std::string("stale"));
        // The QByteArray lives until the test ends, so the pointer answerWith captures is still
        // valid when its timer fires inside ShowModal.
        QByteArray name = button.toLatin1();
        answerWith(name.constData());
        // ShowModal runs a nested loop and returns only after the scheduled answer dismisses the
        // question.
        sheet.ShowModal(nullptr);
        QVERIFY(!isSaveSheet::isShown());
        QCOMPARE(QString::fromStdString(s.app->isSaveResult), answer);
    }

    void questionOnAWorkerWakesItWhenAnswered()
    {
        StartedShell s;
        bool returned = false;
        auto worker = std::make_shared<test::FnWorker>([&] {
            // ShowModal runs on the worker thread, so returned turns true only once an answer
            // wakes the worker.
            isSaveSheet::instance().ShowModal(nullptr);
            returned = true;
        });
        worker->Run();
        QVERIFY(pumpUntil([] { return isSaveSheet::isShown(); }));
        // Asleep while the question is open.
        QVERIFY(!pumpUntil([&] { return returned; }, 20, QEventLoop::AllEvents));
        QTest::mouseClick(isSaveSheet::instance().control("saveButton"), Qt::LeftButton);
        QVERIFY(pumpUntil([&] { return returned; }, 20, QEventLoop::AllEvents));
        QCOMPARE(s.app->isSaveResult, std::string("save"));
        // returned is set before the thread body ends, so the test also waits for the thread
        // itself to finish.
        QVERIFY(pumpUntil([&] { return worker->isFinished(); }));
    }

    void closingADocumentWindow_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("closed");
        QTest::newRow("unmodified: closes without asking") << false << "" << true << false << 0 << true;
        QTest::newRow("save") << true << "saveButton" << true << true << 1 << true;
        QTest::newRow("save fails: stays open with its changes") << true << "saveButton" << false << true << 1 << false;
        QTest::newRow("cancel") << true << "cancelButton" << true << true << 0 << false;
        QTest::newRow("don't save") << true << "docloseButton" << true << true << 0 << true;
    }
    void closingADocumentWindow()
    {
        QFETCH(bool, modified);
        QFETCH(QString, button);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, asked);
        QFETCH(int, saves);
        QFETCH(bool, closed);
        StartedShell s;
        s.app->editDic = "a.dict";
        auto editor = std::make_shared<Editor>();
        editor->saveSucceeds = saveSucceeds;
        // The modified mark decides whether Close() asks at all; the unmodified row closes without
        // the question.
        s.app->SetWindowModified(*editor, modified);
        bool wasAsked = false;
        QByteArray name = button.toLatin1();
        // No button means no question is expected: no timer is set and wasAsked stays false.
        if (!button.isEmpty()) {
            // Fires inside the modal loop editor->Close() runs while the question is up; the
            // reference captures stay valid because Close() returns only after that.
            QTimer::singleShot(0, [&] {
                wasAsked = isSaveSheet::isShown();
                // The question stands over the window being closed.
                QCOMPARE(isSaveSheet::instance().widget()->parentWidget(), editor->widget());
                // Window-modal: it blocks input only to the window it stands over, not the whole
                // application.
                QCOMPARE(isSaveSheet::instance().widget()->windowModality(), Qt::WindowModal);
                QTest::mouseClick(isSaveSheet::instance().control(name.toStdString()), Qt::LeftButton);
            });
        }
        editor->Close();
        QCOMPARE(wasAsked, asked);
        QCOMPARE(editor->saves, saves);
        QCOMPARE(!editor->isOpen(), closed);
        // A window kept open must also keep its modified mark, so its changes are not lost.
        if (!closed)
            QVERIFY(s.app->IsWindowModified(*editor));
    }

    void aFailedSaveStopsTheQuit()
    {
        StartedShell s;
        s.app->editDic = "a.dict";
        auto editor = std::make_shared<Editor>();
        editor->saveSucceeds = false;
        s.app->SetWindowModified(*editor, true);
        answerWith("saveButton");
        // quitCommand() returns false when a window refuses to close, here because its save
        // failed; the preferences file is then not written either.
        QVERIFY(!s.app->quitCommand());
        QVERIFY(editor->isOpen());
        QVERIFY(!s.app->isQuitting());
        QVERIFY(!FolderItem::fromPath(s.prefsPath()).Exists());
    }

    void saveCommandKeepsTheMarkWhenTheSaveFails_data()
    {
        QTest::addColumn<bool>("saveSucceeds");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }
    void saveCommandKeepsTheMarkWhenTheSaveFails()
    {
        QFETCH(bool, saveSucceeds);
        StartedShell s;
        s.app->editDic = "a.dict";
        auto editor = std::make_shared<Editor>();
        editor->saveSucceeds = saveSucceeds;
        s.app->SetWindowModified(*editor, true);
        QApplication::processEvents();
        s.choose("fileSave");
        QCOMPARE(editor->saves, 1);
        // The mark is cleared only when doDicSave returns true; a failed save leaves the document
        // marked modified.
        QCOMPARE(s.app->IsWindowModified(*editor), !saveSucceeds);
    }

    void workspaceAsksToo()
    {
        StartedShell s;
        s.choose("newWorkspace");
        WorkspaceWindow& w = *s.app->workSpaceWin[0];
        s.app->SetWindowModified(w, true);
        answerWith("cancelButton");
        // Cancel makes Close() return false and keeps the window, so the same window can be closed
        // again below.
        QVERIFY(!w.Close());
        answerWith("docloseButton");
        QVERIFY(w.Close());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
