// The dictionary menu's commands, the editor registry, and the commands that
// open workspaces, preferences windows, the trial palette and the about box.

#include "ShellFixture.h"

#include "app/ui/AboutBox.h"
#include "app/ui/MenuItems.h"
#include "dictionary/ui/dicEdit.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Errors.h"
#include "preferences/ui/prefWindow.h"
#include "trial/ui/grepWizardWindow.h"
#include "workspace/ui/workSpace.h"

#include <QLabel>
#include <QTest>

#include <unistd.h>

using namespace tv;
using tv::test::StartedShell;

namespace {

// Walks the "dicList" menu array from index 1 until item() gives null, and collects the indexes of
// the checked items; just after start with the default three dictionaries this is {1}.
QList<int> checkedMembers(StartedShell& s)
{
    QList<int> out;
    for (int i = 1; MenuItem* it = s.app->MenuBar().item("dicList", i); ++i)
        if (it->Checked())
            out << i;
    return out;
}

// Collects the texts of a menu array's items, walking from index 1 until item() gives null, so
// that two arrays can be compared entry by entry.
QStringList names(StartedShell& s, const char* array)
{
    QStringList out;
    for (int i = 1; MenuItem* it = s.app->MenuBar().item(array, i); ++i)
        out << QString::fromStdString(it->Text());
    return out;
}

// Names d01.dict up to dNN.dict with two zero-padded digits, so that name order matches number
// order up to 99; for example, 3 gives d01.dict, d02.dict and d03.dict.
QStringList dictionaries(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::asprintf("d%02d.dict", i);
    return out;
}

// Counts the windows of the class that are open; windows still held in Window::all() after closing
// are left out.
int openWindowsOf(const char* className)
{
    int n = 0;
    for (Window* w : Window::all())
        if (w->className() == className && w->isOpen())
            ++n;
    return n;
}

} // namespace

// Each test starts its own StartedShell, so no menu, preference or window state carries from one
// test into the next.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // The chosen member is either one that is not checked yet, or member 1, which is checked at
    // start.
    void choosingTheCurrentDictionary_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::newRow("another one") << 3;
        QTest::newRow("the current one again") << 1;
    }
    // Choosing a "dicList" member moves the single check mark to it and makes its text the default
    // dictionary, whether or not it was already the current one.
    void choosingTheCurrentDictionary()
    {
        QFETCH(int, chosen);
        StartedShell s;
        QCOMPARE(checkedMembers(s), QList<int>{1});
        s.choose("dicList", chosen);
        QCOMPARE(checkedMembers(s), QList<int>{chosen});
        QCOMPARE(s.app->prefDefaultDic, dicList(chosen).Text());
        // No editor opens.
        QCOMPARE(openWindowsOf("dicEdit"), 0);
    }

    // Where a name sorts among dNN.dict decides its place: for example, "d015.dict" goes after
    // "d01.dict" because '.' sorts before '5', and before "d02.dict", so it is listed second.
    void newDictionary_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("answer"); // relative to the test folder; empty: cancelled
        QTest::addColumn<int>("place");      // where the new one is listed; 0: not listed
        QTest::newRow("cancelled") << 3 << "" << 0;
        QTest::newRow("an existing file is left alone") << 3 << "app/Dictionary/d02.dict" << 0;
        QTest::newRow("five listed: the new one gets Cmd+6") << 5 << "app/Dictionary/新規辞書.dict" << 6;
        QTest::newRow("nine listed: the tenth gets none") << 9 << "app/Dictionary/z.dict" << 10;
        QTest::newRow("in another folder, listed by its name") << 2 << "elsewhere.dict" << 3;
        QTest::newRow("first by name: the others move down") << 3 << "app/Dictionary/c.dict" << 1;
        QTest::newRow("between two") << 3 << "app/Dictionary/d015.dict" << 2;
        QTest::newRow("ninth of ten: the ninth key moves to it") << 9 << "app/Dictionary/d085.dict" << 9;
    }
    // Creating a dictionary through the save dialog either lists the new file by its name and
    // makes it current, or leaves the menu, the check and the existing file untouched.
    void newDictionary()
    {
        QFETCH(int, listed);
        QFETCH(QString, answer);
        QFETCH(int, place);
        // Choosing member 2 first makes a refused or cancelled answer visible, because the check
        // stays on d02.dict.
        StartedShell s(dictionaries(listed));
        s.choose("dicList", 2);
        // The contents before the command show that answering with an existing file never
        // overwrites it.
        std::string before = test::readFile(s.dictFolder() + "/d02.dict");
        // An empty answer queues an empty FolderItem for the save dialog; any other answer queues
        // the file at that path under the test folder.
        s.seam.saveAnswers.push_back(answer.isEmpty() ? FolderItem() : s.item(answer.toStdString()));
        s.choose("newdic");
        // The count grows by one only when the new dictionary is listed.
        QCOMPARE(s.app->dicMenuNo, listed + (place ? 1 : 0));
        // The edit menu keeps the same entries, in the same order, as the selection menu.
        QCOMPARE(names(s, "dicList"), names(s, "dicEditList"));
        if (!place) {
            QCOMPARE(checkedMembers(s), QList<int>{2});
            QCOMPARE(s.app->prefDefaultDic, std::string("d02.dict"));
            QCOMPARE(test::readFile(s.dictFolder() + "/d02.dict"), before);
            return;
        }
        // The new dictionary exists on disk and is empty.
        FolderItem file = s.item(answer.toStdString());
        QVERIFY(file.Exists());
        QCOMPARE(file.fileLength(), int64_t(0));
        // Listed where the next start lists it, with the keys of their places.
        QStringList expected = dictionaries(listed);
        expected.insert(place - 1, QString::fromStdString(file.DisplayName()));
        QCOMPARE(names(s, "dicList"), expected);
        // Only the first nine selection items carry a command key, the digit of their position;
        // edit items never carry one.
        for (int i = 1; i <= s.app->dicMenuNo; ++i) {
            QCOMPARE(QString::fromStdString(dicList(i).CommandKey()), i < 10 ? QString::number(i) : QString());
            QCOMPARE(dicEditList(i).CommandKey(), std::string());
        }
        QCOMPARE(checkedMembers(s), QList<int>{place});
        QCOMPARE(s.app->prefDefaultDic, file.DisplayName());
        // The creator code is checked only where setMacType succeeds.
        if (file.setMacType("dict")) { // the file system keeps codes
            QCOMPARE(file.MacCreator(), std::string("Tv9x"));
        }
        QCOMPARE(openWindowsOf("dicEdit"), 0);
        // Choosing by position reaches the dictionary shown there.
        s.choose("dicList", 1);
        QCOMPARE(s.app->prefDefaultDic, expected[0].toStdString());
    }

    // Commands whose file cannot be created, written or read say so in
    // Japanese, naming the file: what failed, why, and where.
    void failuresSayWhatAndWhy_data()
    {
        // The command is dispatched by its menu name; the answer is a path relative to the test
        // folder.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer"); // the file the dialog gives
        QTest::addColumn<QString>("message");
        QTest::newRow("a new dictionary in a folder that is not there") << "newdic"
                                                                        << "app/Dictionary/sub/y.dict"
                                                                        << "辞書 \"y.dict\" を作成できませんでした。";
        QTest::newRow("the clipboard saved in a folder that is not there") << "saveClip"
                                                                           << "gone/c.txt"
                                                                           << "ファイルの保存ができませんでした。";
        QTest::newRow("the clipboard loaded from a file that has gone") << "openclip"
                                                                        << "gone.txt"
                                                                        << "クリップボードに読み込めませんでした。";
    }
    // Each failing command shows one message with the reason and the path as its informative text,
    // and leaves the dictionaries and the clipboard as they were.
    void failuresSayWhatAndWhy()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        StartedShell s;
        // As the program reports what no command caught.
        installUserFailureReport();
        // The guard resets the reporter when the test ends, so the report installed here does not
        // reach later tests.
        const auto plain = qScopeGuard([] { setUnhandledExceptionReporter({}); });
        const FolderItem file = s.item(answer.toStdString());
        (command == "openclip" ? s.seam.openAnswers : s.seam.saveAnswers).push_back(file);
        // A known clipboard text shows that a failed load leaves it unchanged.
        s.seam.setClipboardText("held");
        s.choose(command.toUtf8().constData());
        QCOMPARE(s.seam.messages, std::vector<std::string>{message.toStdString()});
        // The informative text is the reason, a newline, then the full path of the file the dialog
        // gave.
        QCOMPARE(QString::fromStdString(s.seam.informativeTexts.at(0)),
            QStringLiteral("ファイルまたはフォルダが見つかりません。\n") + QString::fromStdString(file.path()));
        // Nothing changed: no dictionary listed, the clipboard as it was.
        QCOMPARE(s.app->dicMenuNo, 3);
        QCOMPARE(s.app->prefDefaultDic, std::string("a.dict"));
        QCOMPARE(s.seam.clipboardText(), std::string("held"));
    }

    // Exceptions that reach guarded with no handler all show the same generic message, whatever
    // their type.
    void unexpectedFailureIsSaidInJapanese()
    {
        // What no handler caught: the message and the reason in Japanese,
        // never the exception's type or its own English words.
        StartedShell s;
        installUserFailureReport();
        const auto plain = qScopeGuard([] { setUnhandledExceptionReporter({}); });
        guarded([] { throw IOException("cannot create the temporary file /x/.y.tvsave", ENOENT); });
        guarded([] { throw NilObjectException("no dictionary menu"); });
        QCOMPARE(s.seam.messages,
            (std::vector<std::string>{"予期しないエラーが発生しました。", "予期しないエラーが発生しました。"}));
        // An IOException carrying ENOENT gets the not-found reason; a NilObjectException gets an
        // empty informative text.
        QCOMPARE(s.seam.informativeTexts, (std::vector<std::string>{"ファイルまたはフォルダが見つかりません。", ""}));
    }

    // Judging by these checks, an editor action returns true when it raised a window already open
    // on that name, and false when it made a new one.
    void editorRegistry()
    {
        StartedShell s;
        // The current dictionary and its own item reach the same window.
        s.choose("dicSelectedEdit");
        QCOMPARE(int(s.app->dicEditWin.size()), 1);
        QCOMPARE(s.app->dicEditWin[0]->editDic, std::string("a.dict"));
        QVERIFY(s.app->_dicEditList_Action(1));
        QVERIFY(s.app->_dicSelectedEdit_Action());
        QCOMPARE(openWindowsOf("dicEdit"), 1);
        // A second dictionary gets a window of its own.
        QVERIFY(!s.app->_dicEditList_Action(2));
        QCOMPARE(int(s.app->dicEditWin.size()), 2);
        // A closed editor stays listed until the next editor command, which
        // drops it and makes a new window for its name.
        std::shared_ptr<DictionaryEditorWindow> first = s.app->dicEditWin[0];
        // Closing an editor clears its editDic, but the registry still holds it.
        first->Close();
        QCOMPARE(first->editDic, std::string());
        QCOMPARE(int(s.app->dicEditWin.size()), 2);
        // The next editor action drops the closed entry and appends a new window, so index 0 now
        // holds b.dict's editor and the size stays 2.
        QVERIFY(!s.app->_dicEditList_Action(1));
        QCOMPARE(int(s.app->dicEditWin.size()), 2);
        QVERIFY(s.app->dicEditWin[0]->editDic == "b.dict");
        QVERIFY(s.app->dicEditWin[1] != first);
        // After these calls the app's editDic is a.dict, the name the last editor action worked
        // on.
        QCOMPARE(s.app->editDic, std::string("a.dict"));
    }

    // Editor lookup compares names case-sensitively, so A.dict and a.dict each get their own
    // editor.
    void editorNamesCompareExactly()
    {
        // Two files whose names differ in case only are two dictionaries.
        StartedShell s({"a.dict", "A.dict"});
        s.app->prefDefaultDic = "A.dict";
        QVERIFY(!s.app->_dicSelectedEdit_Action());
        s.app->prefDefaultDic = "a.dict";
        QVERIFY(!s.app->_dicSelectedEdit_Action());
        QCOMPARE(int(s.app->dicEditWin.size()), 2);
        QCOMPARE(s.app->dicEditWin[0]->editDic, std::string("A.dict"));
        QCOMPARE(s.app->dicEditWin[1]->editDic, std::string("a.dict"));
        QCOMPARE(openWindowsOf("dicEdit"), 2);
        // Each name raises its own editor again.
        QVERIFY(s.app->_dicSelectedEdit_Action());
        s.app->prefDefaultDic = "A.dict";
        QVERIFY(s.app->_dicSelectedEdit_Action());
        QCOMPARE(int(s.app->dicEditWin.size()), 2);
    }

    // One file reached by two names (a link to it, another name of it) has
    // one editor: the second name raises the first name's editor, so that no
    // two editors of one file save over each other.
    void oneDictionaryUnderTwoNamesHasOneEditor_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("a symbolic link") << true;
        QTest::newRow("a hard link") << false;
    }
    // Two names of one file share one editor, whether the second name is a symbolic link or a hard
    // link.
    void oneDictionaryUnderTwoNamesHasOneEditor()
    {
        QFETCH(bool, symbolic);
        StartedShell s({"a.dict", "c.dict"});
        const std::string b = s.dictFolder() + "/b.dict";
        if (symbolic)
            QVERIFY(::symlink("a.dict", b.c_str()) == 0);
        else
            QVERIFY(::link((s.dictFolder() + "/a.dict").c_str(), b.c_str()) == 0);
        s.app->prefDefaultDic = "a.dict";
        QVERIFY(!s.app->_dicSelectedEdit_Action());
        s.app->prefDefaultDic = "b.dict";
        // b.dict raises the editor made for a.dict, and that editor keeps a.dict as its name.
        QVERIFY(s.app->_dicSelectedEdit_Action());
        QCOMPARE(int(s.app->dicEditWin.size()), 1);
        QCOMPARE(openWindowsOf("dicEdit"), 1);
        QCOMPARE(s.app->dicEditWin[0]->editDic, std::string("a.dict"));
        // Another file still has an editor of its own.
        s.app->prefDefaultDic = "c.dict";
        QVERIFY(!s.app->_dicSelectedEdit_Action());
        QCOMPARE(openWindowsOf("dicEdit"), 2);
    }

    // Raising one editor also drops the closed editors from the registry, leaving only the open
    // one.
    void raisingOneEditorDropsTheClosedOnes()
    {
        StartedShell s;
        s.app->_dicEditList_Action(1);
        s.app->_dicEditList_Action(2);
        std::shared_ptr<DictionaryEditorWindow> b = s.app->dicEditWin[1];
        s.app->dicEditWin[0]->Close();
        QVERIFY(s.app->_dicEditList_Action(2));
        QCOMPARE(int(s.app->dicEditWin.size()), 1);
        QCOMPARE(s.app->dicEditWin[0], b);
    }

    // A dictionary whose file is gone still gets an open editor, titled with its name and with an
    // empty filePath; an existing file gives its full path.
    void editorOfAMissingFileOpensEmpty()
    {
        StartedShell s;
        ::unlink((s.dictFolder() + "/b.dict").c_str());
        s.app->_dicEditList_Action(2);
        DictionaryEditorWindow& editor = *s.app->dicEditWin[0];
        QVERIFY(editor.isOpen());
        // Named after its dictionary, not titled as the frame window is.
        QCOMPARE(editor.Title(), std::string("辞書 \"b.dict\" の編集"));
        QCOMPARE(editor.filePath(), std::string());
        s.app->_dicEditList_Action(3);
        DictionaryEditorWindow& other = *s.app->dicEditWin[1];
        QCOMPARE(other.Title(), std::string("辞書 \"c.dict\" の編集"));
        QCOMPARE(other.filePath(), s.dictFolder() + "/c.dict");
    }

    // A workspace file handed over as a document (the command line, the bus)
    // raises the window already open on it, by whichever name it comes.
    void aWorkspaceHandedOverAgainRaisesItsWindow_data()
    {
        QTest::addColumn<QString>("again");
        QTest::newRow("the same name") << "job.work";
        QTest::newRow("a symbolic link") << "link.work";
        QTest::newRow("a hard link") << "same.work";
    }
    // Handing the same workspace file over again, by its own name or through either kind of link,
    // leaves one open window and one registry entry, titled with the first name.
    void aWorkspaceHandedOverAgainRaisesItsWindow()
    {
        QFETCH(QString, again);
        StartedShell s;
        // Both calls write the same text, and each workspace window is opened from it.
        test::writeFile(s.root() + "/job.work", "Tesvora Workspace,0,0,300,200\r\r");
        QVERIFY(::symlink("job.work", (s.root() + "/link.work").c_str()) == 0);
        QVERIFY(::link((s.root() + "/job.work").c_str(), (s.root() + "/same.work").c_str()) == 0);
        s.app->Event_OpenDocument(s.item("job.work"));
        QCOMPARE(openWindowsOf("workSpace"), 1);
        s.app->Event_OpenDocument(s.item(again.toStdString()));
        QCOMPARE(openWindowsOf("workSpace"), 1);
        QCOMPARE(int(s.app->workSpaceWin.size()), 1);
        QCOMPARE(s.app->workSpaceWin[0]->Title(), std::string("ワークスペース \"job.work\""));
    }

    // Untitled workspaces are numbered by how many are listed, and a closed one still counts while
    // it stays listed.
    void untitledWorkspacesAreNumbered()
    {
        StartedShell s;
        s.choose("newWorkspace");
        s.choose("newWorkspace");
        QCOMPARE(s.app->workSpaceWin[0]->Title(), std::string("新規ワークスペース 1"));
        QCOMPARE(s.app->workSpaceWin[1]->Title(), std::string("新規ワークスペース 2"));
        // A closed one still counts: it stays listed.
        s.app->workSpaceWin[0]->Close();
        s.choose("newWorkspace");
        QCOMPARE(s.app->workSpaceWin[2]->Title(), std::string("新規ワークスペース 3"));
    }

    // Opening a file replaces the untitled workspace's registry entry, although that window stays
    // open; a closed window's file gets a new window.
    void openingAWorkspaceFile()
    {
        StartedShell s;
        test::writeFile(s.root() + "/job.work", "Tesvora Workspace,0,0,300,200\r\r");
        QVERIFY(::link((s.root() + "/job.work").c_str(), (s.root() + "/same.work").c_str()) == 0);
        test::writeFile(s.root() + "/other.work", "Tesvora Workspace,0,0,300,200\r\r");
        s.choose("newWorkspace");
        s.seam.openAnswers.push_back(s.item("job.work"));
        // False here means a new window was made; true further on means an open one was raised.
        QVERIFY(!s.app->_openWorkspace_Action());
        // The untitled workspace is no longer listed, though still open.
        QCOMPARE(int(s.app->workSpaceWin.size()), 1);
        QCOMPARE(openWindowsOf("workSpace"), 2);
        WorkspaceWindow& job = *s.app->workSpaceWin[0];
        QCOMPARE(job.Title(), std::string("ワークスペース \"job.work\""));
        QCOMPARE(job.filePath(), s.root() + "/job.work");
        // The same file by another name raises the open window.
        s.seam.openAnswers.push_back(s.item("same.work"));
        QVERIFY(s.app->_openWorkspace_Action());
        QCOMPARE(int(s.app->workSpaceWin.size()), 1);
        s.seam.openAnswers.push_back(s.item("other.work"));
        QVERIFY(!s.app->_openWorkspace_Action());
        QCOMPARE(int(s.app->workSpaceWin.size()), 2);
        // A closed window's file makes a new window.
        job.Close();
        s.seam.openAnswers.push_back(s.item("job.work"));
        QVERIFY(!s.app->_openWorkspace_Action());
        QCOMPARE(int(s.app->workSpaceWin.size()), 3);
        // The next untitled workspace is numbered as if the first were gone.
        s.choose("newWorkspace");
        // Numbering restarts at 1 because no untitled workspace is listed any more.
        QCOMPARE(s.app->workSpaceWin[3]->Title(), std::string("新規ワークスペース 1"));
    }

    // No open answer is queued, so the dialog gives no file: the untitled workspace stays listed
    // and openFolderItem stays unset.
    void cancelledOpenDialogChangesNothing()
    {
        StartedShell s;
        s.choose("newWorkspace");
        QVERIFY(!s.app->_openWorkspace_Action());
        QCOMPARE(int(s.app->workSpaceWin.size()), 1);
        QVERIFY(!s.app->openFolderItem);
    }

    // The separator at index 0 of "dummy" opens the preferences window just as "prefMenu" does.
    void preferencesWindowsEachTime_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("index");
        QTest::newRow("環境設定...") << "prefMenu" << -1;
        QTest::newRow("the separator before it") << "dummy" << 0;
    }
    // Each dispatch opens another preferences window rather than raising the first one.
    void preferencesWindowsEachTime()
    {
        QFETCH(QString, item);
        QFETCH(int, index);
        StartedShell s;
        s.app->prefFileType = "TEXT";
        QByteArray name = item.toLatin1();
        s.app->dispatchMenu(name.toStdString(), index);
        s.app->dispatchMenu(name.toStdString(), index);
        QCOMPARE(openWindowsOf("prefWindow"), 2);
        prefWindow* w = nullptr;
        // The loop keeps the last open prefWindow it finds; closing any one of them is enough for
        // this check.
        for (Window* each : Window::all())
            if (each->className() == "prefWindow" && each->isOpen())
                w = static_cast<prefWindow*>(each);
        // Every close writes the preferences file.
        QVERIFY(!FolderItem::fromPath(s.prefsPath()).Exists());
        w->Close();
        QVERIFY(FolderItem::fromPath(s.prefsPath()).Exists());
    }

    // The trial palette is a single shared instance while it is open; once it is closed, the next
    // command makes a new one.
    void onePalette()
    {
        StartedShell s;
        s.choose("helpWizardMenu");
        grepWizardWindow* first = &grepWizardWindow::instance();
        s.choose("helpWizardMenu");
        QCOMPARE(&grepWizardWindow::instance(), first);
        QCOMPARE(openWindowsOf("grepWizardWindow"), 1);
        first->Close();
        s.choose("helpWizardMenu");
        QVERIFY(grepWizardWindow::existing() && grepWizardWindow::existing() != first);
    }

    // The about box is made hidden at start and shown by the command; hovering recolours the link,
    // and a click hands the web address to the test services.
    void aboutBox()
    {
        StartedShell s;
        aboutWin* box = aboutWin::existing();
        QVERIFY(box);
        QVERIFY(!box->widget()->isVisible());
        s.choose("About");
        QCOMPARE(aboutWin::existing(), box);
        QVERIFY(box->widget()->isVisible());
        QCOMPARE(box->Title(), std::string("Tesvora について"));
        QCOMPARE(box->widget()->size(), QSize(315, 207));
        auto* link = box->controlAs<QLabel>("StaticText2");
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor("#1822CD"));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(s.seam.urls, std::vector<std::string>{aboutWin::webAddress()});
        QVERIFY(box->isOpen());
        // "OK" closes it; the next command shows a freshly made box.
        QTest::mouseClick(box->controlAs<QWidget>("PushButton1"), Qt::LeftButton);
        QVERIFY(!box->isOpen());
        s.choose("About");
        aboutWin* fresh = aboutWin::existing();
        QVERIFY(fresh && fresh != box);
        QVERIFY(fresh->widget()->isVisible());
        QCOMPARE(fresh->controlAs<QLabel>("verStr1")->text().toStdString(), s.app->version);
        QCOMPARE(fresh->controlAs<QLabel>("verStr2")->text(), fresh->controlAs<QLabel>("verStr1")->text());
        QCOMPARE(fresh->controlAs<QLabel>("StaticText2")->palette().color(QPalette::WindowText), QColor("#1822CD"));
        QVERIFY(!s.app->version.empty());
    }
};

// QTEST_MAIN builds the QApplication that every StartedShell needs before it runs the test slots.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
