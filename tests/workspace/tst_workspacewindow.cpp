// The workspace window driven as the user drives it: its buttons, keys and
// menu commands, synthetic drops on its lists, the close question, saving,
// reopening and the pass it starts.

#include "app/ShellFixture.h"

#include "app/ui/MenuItems.h"
#include "app/ui/SharedDialogs.h"
#include "platform/ui/QtServices.h"
#include "proofing/ui/grepWindow.h"
#include "workspace/core/WorkspaceDrops.h"
#include "workspace/ui/workSpace.h"

#include "support/Wait.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

using namespace tv;
using tv::test::readFile;
using tv::test::StartedShell;
using tv::test::writeFile;

namespace {

// Every dictionary written by these tests starts with this line; its rules follow, each ending in
// CR.
const char* const kDictHeader = "Tesvora Dictionary,100,100,573,502,UTF8\r";

// Schedules a click on the named button of the save sheet for the next pass of the event loop.
// That click runs while the following Close or quitCommand waits on the sheet, so this must be
// called before that call. If no sheet is shown by then, the QVERIFY fails the test.
void answerWith(const std::string& button)
{
    QTimer::singleShot(0, [button] {
        QVERIFY(isSaveSheet::isShown());
        QTest::mouseClick(isSaveSheet::instance().control(button), Qt::LeftButton);
    });
}

// Two lowercase hex digits per byte, with spaces between them. For example "A\r" gives "41 0d". A
// failed compare then shows the exact byte that differs, tabs, CRs and UTF-8 names included.
std::string hexBytes(const std::string& bytes)
{
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (!out.empty())
            out += ' ';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// A drop as the desktop or another window delivers it, at a row of a list
// (the row count: below the last row). True when the list took the drag.
bool dropAt(QTreeView* list, const QByteArray& format, const QByteArray& bytes, int row)
{
    QMimeData data;
    data.setData(QString::fromLatin1(format), bytes);
    // Used only when the list is empty: a point near the top of the viewport.
    QPoint at(10, 2);
    const int rows = list->model()->rowCount();
    // A row that exists is hit at its centre. A row equal to the row count is hit four pixels
    // below the bottom of the last row, which is below every row.
    if (row < rows)
        at = list->visualRect(list->model()->index(row, 0)).center();
    else if (rows > 0)
        at = list->visualRect(list->model()->index(rows - 1, 0)).bottomLeft() + QPoint(10, 4);
    // The enter event comes first. A list that does not accept it never gets the drop, and false
    // is returned.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    // Whether the drop was taken, as the view reports it.
    return drop.isAccepted();
}

// Shorthand for the row names of a list, so QCOMPARE can compare them with a vector.
std::vector<std::string> names(const WorkspaceListModel& m)
{
    return m.names();
}

} // namespace

class TestWorkspaceWindow : public QObject {
    Q_OBJECT

private:
    // Built for each test in init, and destroyed in cleanup once no pass runs.
    std::unique_ptr<StartedShell> s;

    // The new window comes to the front, where its menu commands reach it,
    // once a pass its opening started has ended: until then the pass's own
    // window may come and go in front of it.
    workSpace& front(Window& w)
    {
        // QVERIFY returns without a value, so inside this function, which returns a reference, it
        // is wrapped in a lambda returning void.
        [&] { QVERIFY(test::waitFor([this] { return !s->app->isWorking; })); }();
        w.widget()->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(w.widget())); }();
        // Only given windows taken from workSpaceWin, which holds workspace windows.
        return static_cast<workSpace&>(w);
    }
    workSpace& newWorkspace()
    {
        // A new window is appended to workSpaceWin, so back() is the one this command made.
        s->choose("newWorkspace");
        return front(*s->app->workSpaceWin.back());
    }
    workSpace& openWorkspaceFile(const std::string& path)
    {
        // The open dialog returns this path, and the command opens it as a workspace.
        s->seam.openAnswers = {FolderItem::fromPath(path)};
        s->choose("openWorkspace");
        return front(*s->app->workSpaceWin.back());
    }
    // Controls are found by object name: "dicListBox" and "fileListBox" are the two lists.
    QTreeView* dicList(workSpace& w) { return w.controlAs<QTreeView>("dicListBox"); }
    QTreeView* fileList(workSpace& w) { return w.controlAs<QTreeView>("fileListBox"); }
    void click(workSpace& w, const char* button)
    {
        QTest::mouseClick(w.controlAs<QToolButton>(button), Qt::LeftButton);
    }
    void select(QTreeView* list, int row)
    {
        // ClearAndSelect with Rows replaces any selection with the whole given row.
        list->selectionModel()->select(
            list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // A window's modified mark is kept by the AppState, not by the window.
    bool marked(workSpace& w) { return s->app->IsWindowModified(w); }
    std::string dictPath(const std::string& name) { return s->dictFolder() + "/" + name; }

private slots:
    void init()
    {
        // The dictionary names given to the shell. Tests that need rules write a.dict or b.dict
        // again with writeFile.
        s = std::make_unique<StartedShell>(QStringList{"a.dict", "b.dict", "辞書.dict"});
        s->app->prefAlarmType = "none";
        ::mkdir((s->root() + "/in").c_str(), 0777);
        ::mkdir((s->root() + "/in/sub").c_str(), 0777);
    }
    void cleanup()
    {
        // A pass still running could reach windows the shell is about to destroy, so cleanup waits
        // for it first.
        QVERIFY(test::waitFor([this] { return !s->app->isWorking; }));
        s.reset();
    }

    void theWindowAsLaidOut()
    {
        workSpace& w = newWorkspace();
        QVERIFY(w.isOpen());
        QCOMPARE(w.Title(), std::string("新規ワークスペース 1"));
        QVERIFY(!marked(w));
        QVERIFY(!w.workSpaceItem);
        QCOMPARE(dicList(w)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("校正に使う辞書"));
        QCOMPARE(fileList(w)->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("校正待ちファイル／フォルダ"));
        QVERIFY(!fileList(w)->header()->isHidden());
        // The file list's second column exists but is hidden, while the dictionary list has one
        // column.
        QVERIFY(fileList(w)->header()->isSectionHidden(1));
        QCOMPARE(dicList(w)->model()->columnCount(), 1);
        const std::pair<const char*, const char*> buttons[] = {{"doProofButton", "校正開始"},
            {"addDictButton", "辞書追加"}, {"addFileButton", "ファイル追加"}, {"addFolderButton", "フォルダ追加"}};
        for (const auto& [name, caption] : buttons) {
            auto* b = w.controlAs<QToolButton>(name);
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromUtf8(caption));
            // With NoFocus, clicking a button does not take keyboard focus away from the list, so
            // keys such as Backspace still reach it.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        // A new window's frame is 490 by 200.
        QCOMPARE(w.workspaceFrame().Width, 490);
        QCOMPARE(w.workspaceFrame().Height, 200);
    }

    // Two dictionaries by dialog and a file row dropped from another window,
    // saved: the file is the 72 bytes below; reopened it gives the same rows,
    // and a second save the same bytes.
    void builtSavedAndReopened()
    {
        workSpace& w = newWorkspace();
        s->seam.openAnswers = {FolderItem::fromPath(dictPath("a.dict")), FolderItem::fromPath(dictPath("辞書.dict"))};
        // The button and the menu command add in the same way, each taking the next open answer.
        click(w, "addDictButton");
        s->choose("addDictionary");
        QCOMPARE(names(w.document().dicList()), (std::vector<std::string>{"a.dict", "辞書.dict"}));
        QVERIFY(marked(w));
        // The payload's first line is a window title, here one that is not this window's. Each
        // line after it is name, tab, path. The row is kept as given even though the path does not
        // exist.
        dropAt(fileList(w), kFilePayloadMime, QByteArray("other\rt.txt\t/home/u/t.txt"), 0);
        QCOMPARE(w.document().fileList().count(), 1);
        QCOMPARE(w.document().fileList().row(0).path, std::string("/home/u/t.txt"));
        // The frame the save writes; reopening reads 30 and 40 back as Left and Top.
        w.applyWorkspaceFrame({.Left = 30, .Top = 40, .Width = 490, .Height = 200});

        const std::string path = s->root() + "/job";
        // The chosen path has no extension, and the title quotes the name "job" as it is.
        s->seam.saveAnswers = {FolderItem::fromPath(path)};
        s->choose("fileSave");
        // Compared as hex, so a difference in the UTF-8 dictionary name or in a TAB or CR
        // separator shows byte by byte.
        QCOMPARE(hexBytes(readFile(path)),
            std::string("54 65 73 76 6f 72 61 20 57 6f 72 6b 73 70 61 63 65 2c 33 30 2c 34 30 2c 34 39 30 2c 32 30 "
                        "30 0d 61 2e 64 69 63 74 09 e8 be 9e e6 9b b8 2e 64 69 63 74 09 0d 74 2e 74 78 74 09 2f 68 "
                        "6f 6d 65 2f 75 2f 74 2e 74 78 74 0d"));
        QCOMPARE(w.Title(), std::string("ワークスペース \"job\""));
        QVERIFY(!marked(w));
        QCOMPARE(w.workSpaceItem.path(), path);
        const FolderItem saved = FolderItem::fromPath(path);
        // storedMacType is empty where no codes could be stored, and then the code checks are
        // skipped.
        if (!saved.storedMacType().empty()) {
            QCOMPARE(saved.storedMacType(), std::string("wksp"));
            QCOMPARE(saved.MacCreator(), std::string("Tv9x"));
        }
        const std::string first = readFile(path);
        s->choose("fileSave");
        QCOMPARE(readFile(path), first);
        // The save cleared the mark, so Close asks nothing and returns true.
        QVERIFY(w.Close());

        workSpace& again = openWorkspaceFile(path);
        // Reopening makes a new window object rather than reusing the closed one.
        QVERIFY(&again != &w);
        QCOMPARE(again.Title(), std::string("ワークスペース \"job\""));
        QVERIFY(!marked(again));
        QCOMPARE(again.filePath(), path);
        QCOMPARE(names(again.document().dicList()), (std::vector<std::string>{"a.dict", "辞書.dict"}));
        QCOMPARE(again.document().fileList().count(), 1);
        QCOMPARE(again.document().fileList().row(0).name, std::string("t.txt"));
        QCOMPARE(again.workspaceFrame().Left, 30);
        QCOMPARE(again.workspaceFrame().Top, 40);
        s->choose("fileSave");
        QCOMPARE(readFile(path), first);
    }

    // The first save asks in the application folder, whatever folder the last
    // dialog was in, also after a cancelled dialog; a titled workspace asks
    // nothing.
    void theSaveDialogStartsInTheApplicationFolder()
    {
        workSpace& w = newWorkspace();
        // No save answer is queued, so the dialog comes back as cancelled and the window stays
        // untitled.
        s->choose("fileSave");
        QVERIFY(!w.workSpaceItem);
        const std::string path = s->appFolder() + "/job.work";
        s->seam.saveAnswers = {FolderItem::fromPath(path)};
        s->choose("fileSave");
        s->choose("fileSave");
        QCOMPARE(w.workSpaceItem.path(), path);
        // The cancelled save and the accepted one each opened the dialog in the application
        // folder. The third save asked nothing, so two entries were recorded.
        QCOMPARE(s->seam.saveFolders, (std::vector<std::string>{s->appFolder(), s->appFolder()}));
    }

    void aLaterSaveKeepsTheFilesCodes()
    {
        const std::string path = s->root() + "/keep.work";
        writeFile(path, "Tesvora Workspace,30,40,490,200\ra.dict\t\r");
        const FolderItem file = FolderItem::fromPath(path);
        // setMacType returns false where the file system cannot keep the codes; the test is
        // skipped then.
        if (!file.setMacType("TEXT"))
            QSKIP("the build folder's file system has no extended attributes");
        file.setMacCreator("ttxt");
        workSpace& w = openWorkspaceFile(path);
        s->seam.openAnswers = {FolderItem::fromPath(dictPath("b.dict"))};
        click(w, "addDictButton");
        s->choose("fileSave");
        // The new row is saved: a.dict and b.dict.
        QCOMPARE(readFile(path), std::string("Tesvora Workspace,30,40,490,200\ra.dict\tb.dict\t\r"));
        // The codes set before opening are still there after the save.
        QCOMPARE(file.storedMacType(), std::string("TEXT"));
        QCOMPARE(file.MacCreator(), std::string("ttxt"));
    }

    // A workspace file that another program changed while the window was
    // open is overwritten only when the user says so.
    void aFileChangedOnDiskAsksBeforeItIsOverwritten_data()
    {
        // 0 and 1 are the indexes of the answers to the question: cancel and overwrite.
        QTest::addColumn<int>("answer"); // -1: the file is left alone, no question
        QTest::newRow("unchanged") << -1;
        QTest::newRow("changed: cancel") << 0;
        QTest::newRow("changed: overwrite") << 1;
    }
    void aFileChangedOnDiskAsksBeforeItIsOverwritten()
    {
        QFETCH(int, answer);
        const std::string path = s->root() + "/job.work";
        writeFile(path, "Tesvora Workspace,30,40,490,200\ra.dict\t\r");
        workSpace& w = openWorkspaceFile(path);
        s->seam.openAnswers = {FolderItem::fromPath(dictPath("b.dict"))};
        // Adding b.dict gives the save something to write and marks the window.
        click(w, "addDictButton");
        const std::string others = "Tesvora Workspace,30,40,490,200\ra.dict\t辞書.dict\t\r";
        if (answer >= 0) {
            // Written after the window opened the file, as another program would change it.
            writeFile(path, others);
            s->seam.questionAnswers = {answer};
        }
        s->choose("fileSave");
        // The question comes only when the file changed on disk after the window read it.
        QCOMPARE(int(s->seam.questions.size()), answer >= 0 ? 1 : 0);
        if (answer >= 0)
            QCOMPARE(s->seam.questions[0],
                std::string("ワークスペース \"job.work\" はほかで変更されています。上書きしますか？"));
        // Both the unchanged row and the overwrite row write the file; only cancel leaves the
        // other program's bytes in place.
        const bool written = answer != 0;
        QCOMPARE(readFile(path).find("a.dict\tb.dict\t\r") != std::string::npos, written);
        if (!written)
            QCOMPARE(readFile(path), others);
        // A cancelled save leaves the window marked.
        QCOMPARE(marked(w), !written);
        // Saved, the file is the window's own: no question again.
        s->choose("fileSave");
        // After an overwrite, the file is the window's own, so the second save asks nothing and
        // the total stays at 1. After a cancel, the file is still the other program's, so the
        // second save asks again, giving 2. The unchanged row never asks.
        QCOMPARE(int(s->seam.questions.size()), answer >= 0 ? 1 + !written : 0);
    }

    void backspace_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<bool>("markedAfter");
        // Backspace marks the window even when it removes nothing; any other key leaves the list
        // and the mark alone.
        QTest::newRow("empty list: marked all the same") << 0 << -1 << int(Qt::Key_Backspace) << 0 << true;
        QTest::newRow("nothing selected: nothing removed, marked") << 3 << -1 << int(Qt::Key_Backspace) << 3 << true;
        QTest::newRow("one selected: removed") << 3 << 1 << int(Qt::Key_Backspace) << 2 << true;
        QTest::newRow("forward delete: nothing") << 3 << 1 << int(Qt::Key_Delete) << 3 << false;
        QTest::newRow("a letter: nothing") << 3 << 1 << int(Qt::Key_A) << 3 << false;
        QTest::newRow("an arrow: nothing") << 3 << 1 << int(Qt::Key_Up) << 3 << false;
    }
    void backspace()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, rowsAfter);
        QFETCH(bool, markedAfter);
        // The same keys go through both lists, each in a fresh window that is closed at the end of
        // its turn.
        for (bool files : {false, true}) {
            workSpace& w = newWorkspace();
            QTreeView* list = files ? fileList(w) : dicList(w);
            WorkspaceListModel& model = files ? w.document().fileList() : w.document().dicList();
            for (int i = 0; i < rows; ++i)
                model.appendRow({"r" + std::to_string(i), files ? "/p/r" + std::to_string(i) : "", RowPicture::None});
            if (selected >= 0)
                select(list, selected);
            if (files)
                QCOMPARE(list->toolTip().isEmpty(), selected < 0);
            QTest::keyClick(list, Qt::Key(key));
            QCOMPARE(model.count(), rowsAfter);
            QCOMPARE(marked(w), markedAfter);
            if (key == Qt::Key_Backspace) {
                // After Backspace nothing is selected, so the file list's help tag is empty again.
                QVERIFY(selectedRows(list).empty());
                if (files)
                    QVERIFY(list->toolTip().isEmpty());
            }
            // Removing row 1 of r0, r1, r2 leaves r0 and r2.
            if (rowsAfter == 2)
                QCOMPARE(model.names(), (std::vector<std::string>{"r0", "r2"}));
            // The mark is cleared so Close shows no save sheet.
            s->app->SetWindowModified(w, false);
            QVERIFY(w.Close());
        }
    }

    void theHelpTagShowsTheSelectedRowsPath()
    {
        workSpace& w = newWorkspace();
        const std::string path = s->root() + "/in/t.txt";
        writeFile(path, "x");
        s->seam.openAnswers = {FolderItem::fromPath(path)};
        click(w, "addFileButton");
        select(fileList(w), 0);
        // The file list's help tag is the selected row's full path, and it goes empty again once
        // nothing is selected.
        QCOMPARE(fileList(w)->toolTip(), QString::fromStdString(path));
        fileList(w)->selectionModel()->clearSelection();
        QVERIFY(fileList(w)->toolTip().isEmpty());
        // The dictionary list shows no help tag.
        QVERIFY(dicList(w)->toolTip().isEmpty());
    }

    void addingThroughDialogs_data()
    {
        QTest::addColumn<QString>("command");
        // The answer path is relative to the test's folder, and the empty answer stands for a
        // cancelled dialog. row is the expected new row's name, and told says whether a message is
        // expected.
        QTest::addColumn<QString>("answer"); // relative to the test's folder; empty: cancelled
        QTest::addColumn<QString>("row");    // empty: no row
        QTest::addColumn<bool>("told");
        QTest::newRow("dictionary") << "addDictionary"
                                    << "app/Dictionary/a.dict"
                                    << "a.dict" << false;
        // A pass would not find it by its name: refused, and said why.
        QTest::newRow("dictionary outside the folder") << "addDictionary"
                                                       << "in/own.dict"
                                                       << "" << true;
        QTest::newRow("not a dictionary") << "addDictionary"
                                          << "in/t.txt"
                                          << "" << false;
        QTest::newRow("dictionary cancelled") << "addDictionary"
                                              << ""
                                              << "" << false;
        QTest::newRow("file") << "addFile"
                              << "in/t.txt"
                              << "t.txt" << false;
        QTest::newRow("file the filter refuses") << "addFile"
                                                 << "in/t.bak"
                                                 << "" << false;
        QTest::newRow("file cancelled") << "addFile"
                                        << ""
                                        << "" << false;
        QTest::newRow("file with a TAB in its name") << "addFile"
                                                     << "in/a\tb.txt"
                                                     << "" << true;
        QTest::newRow("folder") << "addFolder"
                                << "in/sub"
                                << "sub" << false;
        QTest::newRow("folder cancelled") << "addFolder"
                                          << ""
                                          << "" << false;
    }
    void addingThroughDialogs()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QString, row);
        QFETCH(bool, told);
        // Files for the dialogs to return, one of them with a TAB in its name, which the workspace
        // file cannot keep.
        for (const char* name : {"t.txt", "t.bak", "own.dict", "a\tb.txt"})
            writeFile(s->root() + "/in/" + name, "x");
        workSpace& w = newWorkspace();
        // The new row goes to the end, whatever row is selected.
        w.document().dicList().appendRow(dictionaryRow("z.dict"));
        w.document().fileList().appendRow({"z", "/z", RowPicture::None});
        select(dicList(w), 0);
        select(fileList(w), 0);
        // A default-constructed item is returned as a cancelled dialog.
        FolderItem item = answer.isEmpty() ? FolderItem() : s->item(answer.toStdString());
        if (command == "addFolder")
            s->seam.folderAnswers = {item};
        else
            s->seam.openAnswers = {item};
        s->choose(command.toLatin1().constData());
        WorkspaceListModel& list = command == "addDictionary" ? w.document().dicList() : w.document().fileList();
        // Only the preset row when nothing was added, or that row plus the new one.
        QCOMPARE(list.count(), row.isEmpty() ? 1 : 2);
        // Only a command that added a row marks the window.
        QCOMPARE(marked(w), !row.isEmpty());
        QCOMPARE(s->seam.messages.size(), size_t(told ? 1 : 0));
        // The dictionary dialog opens in the folder "Dictionary".
        if (command == "addDictionary")
            QCOMPARE(s->seam.openFolders, std::vector<std::string>{s->dictFolder()});
        if (command == "addDictionary" && told) {
            QCOMPARE(s->seam.messages[0], std::string("この辞書はワークスペースに追加できません。"));
            // The reason ends with a newline and the refused dictionary's path.
            QCOMPARE(s->seam.informativeTexts[0],
                "ワークスペースの校正には、フォルダ \"Dictionary\" にある辞書だけを使えます。\n" + item.path());
        }
        if (!row.isEmpty()) {
            QCOMPARE(QString::fromStdString(list.row(1).name), row);
            if (command != "addDictionary")
                QCOMPARE(list.row(1).path, item.path());
            // The picture comes from the command that added the row.
            const RowPicture picture = command == "addDictionary" ? RowPicture::Dictionary
                : command == "addFile"                            ? RowPicture::File
                                                                  : RowPicture::Folder;
            QCOMPARE(list.row(1).picture, picture);
        }
    }

    void desktopDropsOnTheDictionaryList()
    {
        workSpace& w = newWorkspace();
        for (const char* n : {"w.dict", "x.dict", "y.dict", "z.dict"})
            w.document().dicList().appendRow(dictionaryRow(n));
        const std::string in = s->root() + "/in/";
        const std::string folder = s->dictFolder() + "/";
        for (const char* n : {"p.dict", "q.dict"})
            writeFile(folder + n, "x");
        for (const char* n : {"o.dict", "t.txt"})
            writeFile(in + n, "x");
        // A folder and a text are no dictionaries: passed over. A dictionary
        // from another folder is refused, with a message that says why.
        const std::string uris
            = uriListOf({folder + "p.dict", in + "sub", in + "t.txt", in + "o.dict", folder + "q.dict"});
        // Dropped at row 1, before x.dict. p.dict and q.dict go in there in the order dropped; the
        // folder and the text are skipped without a word, and o.dict is refused with one message.
        dropAt(dicList(w), kUriListMime, QByteArray::fromStdString(uris), 1);
        QCOMPARE(names(w.document().dicList()),
            (std::vector<std::string>{"w.dict", "p.dict", "q.dict", "x.dict", "y.dict", "z.dict"}));
        QVERIFY(marked(w));
        QCOMPARE(s->seam.messages, std::vector<std::string>{"この辞書はワークスペースに追加できません。"});
        QVERIFY(s->seam.informativeTexts[0].ends_with("\n" + in + "o.dict"));
        // Below the last row: appended.
        dropAt(dicList(w), kUriListMime, QByteArray::fromStdString(uriListOf({folder + "p.dict"})), 6);
        QCOMPARE(w.document().dicList().row(6).name, std::string("p.dict"));
    }

    // A drop on the heading goes before the first row shown.
    void dropsOnTheHeading()
    {
        workSpace& w = newWorkspace();
        WorkspaceListModel& model = w.document().dicList();
        // Forty rows, so the list can scroll.
        for (int i = 0; i < 40; ++i)
            model.appendRow(dictionaryRow("d" + std::to_string(i) + ".dict"));
        QTreeView* list = dicList(w);
        QMimeData data;
        data.setData(QString::fromLatin1(kDictPayloadMime), QByteArray("other\rnew.dict"));
        // Both events go to the heading's viewport, not to the list's.
        auto dropOnHeading = [&] {
            const QPoint at(10, list->header()->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->header()->viewport(), &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->header()->viewport(), &drop);
        };
        dropOnHeading();
        // Unscrolled, the first row shown is row 0, so new.dict goes in at the top.
        QCOMPARE(model.row(0).name, std::string("new.dict"));
        // Scrolled so that row 30 is at the top; indexAt near the top-left corner then gives the
        // first row shown.
        list->scrollTo(model.index(30, 0), QAbstractItemView::PositionAtTop);
        const int first = list->indexAt(QPoint(1, 1)).row();
        QVERIFY(first > 0);
        dropOnHeading();
        QCOMPARE(model.row(first).name, std::string("new.dict"));
        // Forty rows plus the two dropped on the heading.
        QCOMPARE(model.count(), 42);
    }

    void desktopDropsOnTheFileListGoToTheEnd()
    {
        workSpace& w = newWorkspace();
        w.document().fileList().appendRow({"first", "/first", RowPicture::None});
        w.document().fileList().appendRow({"second", "/second", RowPicture::None});
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x");
        writeFile(in + "t.bak", "x");
        ::mkdir((in + "dir.txt").c_str(), 0777);
        const std::string uris
            = uriListOf({in + "t.txt", in + "t.bak", in + "sub", in + "dir.txt"}) + "http://example.org/x.txt\r\n";
        // Dropped at row 0, yet every row taken goes after the two existing ones.
        dropAt(fileList(w), kUriListMime, QByteArray::fromStdString(uris), 0);
        const std::vector<WorkspaceRow>& rows = w.document().fileList().rows();
        // Three rows are added: t.bak is refused by the filter, and the http URI is not a local
        // file, so it is skipped.
        QCOMPARE(int(rows.size()), 5);
        QCOMPARE(rows[2], (WorkspaceRow{"t.txt", in + "t.txt", RowPicture::File}));
        QCOMPARE(rows[3], (WorkspaceRow{"sub", in + "sub", RowPicture::Folder}));
        // The filter takes regular files only: a folder is a folder row,
        // whatever its name.
        QCOMPARE(rows[4], (WorkspaceRow{"dir.txt", in + "dir.txt", RowPicture::Folder}));
        QVERIFY(marked(w));
    }

    void dropsRefuseTextsTheFileCannotKeep()
    {
        workSpace& w = newWorkspace();
        const std::string in = s->root() + "/in/";
        writeFile(in + "a\tb.txt", "x");
        writeFile(in + "ok.txt", "x");
        // The TAB-named file is refused with a message; ok.txt in the same drop is still taken.
        dropAt(fileList(w), kUriListMime, QByteArray::fromStdString(uriListOf({in + "a\tb.txt", in + "ok.txt"})), 0);
        QCOMPARE(names(w.document().fileList()), (std::vector<std::string>{"ok.txt"}));
        QCOMPARE(s->seam.messages.size(), size_t(1));
        // A payload path holding a newline is refused as well: no row is added, and a second
        // message is shown.
        dropAt(fileList(w), kFilePayloadMime, QByteArray("other\rn\t/p\nq"), 0);
        QCOMPARE(w.document().fileList().count(), 1);
        QCOMPARE(s->seam.messages.size(), size_t(2));
    }

    void payloadDrops()
    {
        workSpace& w = newWorkspace();
        for (const char* n : {"a.dict", "b.dict", "c.dict"})
            w.document().dicList().appendRow(dictionaryRow(n));
        // Selecting row 2 shows that a payload from elsewhere does not remove the selected rows.
        select(dicList(w), 2);
        // From another window, even one of the same title: copied in at the
        // drop row, never moved (the drag did not start in this list).
        dropAt(dicList(w), kDictPayloadMime, QByteArray::fromStdString(w.Title() + "\rx.dict\ry.dict"), 1);
        QCOMPARE(names(w.document().dicList()),
            (std::vector<std::string>{"a.dict", "x.dict", "y.dict", "b.dict", "c.dict"}));
        QVERIFY(marked(w));
        // A "file" payload makes rows whose pictures come from their paths;
        // an empty or relative path names nothing.
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x");
        // The first line names the source window. Fields after name and path ("more") are ignored,
        // a relative path gives no picture, and "gone" with an empty path is kept with no path.
        dropAt(fileList(w), kFilePayloadMime,
            QByteArray::fromStdString("other\rt.txt\t" + in + "t.txt\tmore\rsub\t" + in + "sub\rrel\tin/t.txt\rgone\t"),
            0);
        const std::vector<WorkspaceRow>& rows = w.document().fileList().rows();
        QCOMPARE(int(rows.size()), 4);
        QCOMPARE(rows[0], (WorkspaceRow{"t.txt", in + "t.txt", RowPicture::File}));
        QCOMPARE(rows[1], (WorkspaceRow{"sub", in + "sub", RowPicture::Folder}));
        QCOMPARE(rows[2].picture, RowPicture::None);
        QCOMPARE(rows[3], (WorkspaceRow{"gone", "", RowPicture::None}));
        // A list takes no payload of the other list.
        QVERIFY(!dropAt(dicList(w), kFilePayloadMime, QByteArray("other\rn\t/p"), 0));
        QCOMPARE(w.document().dicList().count(), 5);
    }

    void reorderingCarriesWholeRowsInsideItsOwnList()
    {
        workSpace& w = newWorkspace();
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x");
        WorkspaceListModel& files = w.document().fileList();
        files.appendRow(fileRow(FolderItem::fromPath(in + "t.txt")));
        files.appendRow(folderRow(FolderItem::fromPath(in + "sub")));
        files.appendRow({"gone", "/gone", RowPicture::None});
        // The rows format the model itself makes for a drag of row 0, t.txt.
        std::unique_ptr<QMimeData> drag(files.mimeData({files.index(0, 0)}));
        QVERIFY(drag);
        const QByteArray rowsFormat = QByteArray(kListRowsMime);
        // Row 3 is below the last row: t.txt moves to the end, giving sub, gone, t.txt, and the
        // window is marked.
        QVERIFY(dropAt(fileList(w), rowsFormat, drag->data(QString::fromLatin1(kListRowsMime)), 3));
        QCOMPARE(files.rows()[2], (WorkspaceRow{"t.txt", in + "t.txt", RowPicture::File}));
        QCOMPARE(files.rows()[0].name, std::string("sub"));
        QVERIFY(marked(w));

        // Another list, of this window or another, takes none of its rows.
        s->app->SetWindowModified(w, false);
        QVERIFY(!dropAt(dicList(w), rowsFormat, drag->data(QString::fromLatin1(kListRowsMime)), 0));
        workSpace& other = newWorkspace();
        QVERIFY(!dropAt(fileList(other), rowsFormat, drag->data(QString::fromLatin1(kListRowsMime)), 0));
        QCOMPARE(w.document().dicList().count(), 0);
        QCOMPARE(other.document().fileList().count(), 0);
        QVERIFY(!marked(w));
        QVERIFY(!marked(other));
    }

    void closing_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("button");
        // saveAs is relative to the test's folder. "locked/new.work" fails because locked is a
        // file.
        QTest::addColumn<QString>("saveAs"); // "": cancelled; "locked": a folder that cannot be written
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("unmodified: no question") << false << true << ""
                                                 << "" << true << false;
        QTest::newRow("cancel") << true << true << "cancelButton"
                                << "" << false << false;
        QTest::newRow("don't save") << true << true << "docloseButton"
                                    << "" << true << false;
        QTest::newRow("save") << true << true << "saveButton"
                              << "" << true << true;
        QTest::newRow("save, untitled") << true << false << "saveButton"
                                        << "new.work" << true << true;
        QTest::newRow("save, dialog cancelled") << true << false << "saveButton"
                                                << "" << false << false;
        QTest::newRow("save fails") << true << false << "saveButton"
                                    << "locked/new.work" << false << false;
    }
    void closing()
    {
        QFETCH(bool, modified);
        QFETCH(bool, titled);
        QFETCH(QString, button);
        QFETCH(QString, saveAs);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        // The file as first written. A titled window's row checks whether the file was written
        // over.
        const std::string original = "Tesvora Workspace,30,40,490,200\ra.dict\t\r";
        const std::string path = s->root() + "/job.work";
        writeFile(path, original);
        // A file stands where the folder of the chosen path would be.
        writeFile(s->root() + "/locked", "x");
        workSpace& w = titled ? openWorkspaceFile(path) : newWorkspace();
        const std::string title = w.Title();
        if (modified) {
            s->seam.openAnswers = {FolderItem::fromPath(s->dictFolder() + "/b.dict")};
            // Adding b.dict marks the window, so Close shows the save sheet.
            s->choose("addDictionary");
        }
        if (!saveAs.isEmpty())
            s->seam.saveAnswers = {s->item(saveAs.toStdString())};
        // Scheduled before Close, which waits on the sheet until the click.
        if (!button.isEmpty())
            answerWith(button.toStdString());
        QCOMPARE(w.Close(), closed);
        QCOMPARE(!w.isOpen(), closed);
        if (titled) {
            QCOMPARE(readFile(path) != original, written);
        } else {
            // For an untitled window, the test folder is searched for new entries. Only the chosen
            // saveAs name may appear, and only when the save wrote it.
            QStringList made = QDir(s->dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
            for (const char* there : {"app", "config", "in", "job.work", "locked"})
                made.removeAll(QString::fromUtf8(there));
            QCOMPARE(made, written ? QStringList{saveAs} : QStringList{});
        }
        if (!closed) {
            // Kept open with its changes, its title and its file as they were.
            QVERIFY(marked(w));
            QCOMPARE(w.Title(), title);
            QCOMPARE(bool(w.workSpaceItem), titled);
            // Only the write into "locked" reports a failure. A cancelled dialog shows no message.
            QCOMPARE(s->seam.messages.size(), size_t(saveAs.startsWith("locked") ? 1 : 0));
            if (button == "saveButton") {
                // And a quit stops there too.
                answerWith("saveButton");
                QVERIFY(!s->app->quitCommand());
                QVERIFY(w.isOpen());
            }
            // Cleared so no later close or teardown asks about this window.
            s->app->SetWindowModified(w, false);
        }
    }

    void untitledWindowsAreNumberedInOneWalk()
    {
        workSpace& one = newWorkspace();
        workSpace& two = newWorkspace();
        QCOMPARE(two.Title(), std::string("新規ワークスペース 2"));
        // Closed windows still count.
        QVERIFY(one.Close());
        QCOMPARE(newWorkspace().Title(), std::string("新規ワークスペース 3"));
        // A single walk in list order: 2 and then 1 give 2 again.
        std::swap(s->app->workSpaceWin[0], s->app->workSpaceWin[1]);
        s->app->workSpaceWin.pop_back();
        QCOMPARE(newWorkspace().Title(), std::string("新規ワークスペース 2"));
    }

    void aShellStartedWholeProofreadsWithThePassWindows()
    {
        // registerAllWindows alone gives the shell its pass: a document
        // handed over is proofread, asking in the confirmation window.
        writeFile(dictPath("a.dict"), std::string(kDictHeader) + "x\ty\t--*-----\t\r");
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x1");
        // The document goes to the shell as if opened from the desktop, with no workspace
        // involved.
        s->app->Event_OpenDocument(FolderItem::fromPath(in + "t.txt"));
        QVERIFY(test::waitFor([] { return grepWindow::openInstance() != nullptr; }));
        QVERIFY(test::waitFor([] { return grepWindow::openInstance()->control("replaceButton")->isVisible(); }));
        QTest::mouseClick(grepWindow::openInstance()->control("replaceButton"), Qt::LeftButton);
        // Both are awaited: the written text and the end of the pass.
        QVERIFY(test::waitFor([&] { return readFile(in + "t[fixed].txt") == "y1" && !s->app->isWorking; }));
    }

    void theStartButtonStartsAPassWithTheWorkspacesDictionaries()
    {
        writeFile(dictPath("a.dict"), std::string(kDictHeader) + "x\ty\t--------\t\r");
        writeFile(dictPath("b.dict"), std::string(kDictHeader) + "y\tz\t--------\t\r");
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x1");
        writeFile(in + "sub/u.txt", "x2");
        // u.bak is in the walked folder but refused by the filter, so no "[fixed]" copy of it is
        // written.
        writeFile(in + "sub/u.bak", "x3");
        workSpace& w = newWorkspace();
        s->seam.openAnswers = {FolderItem::fromPath(dictPath("a.dict")), FolderItem::fromPath(dictPath("b.dict")),
            FolderItem::fromPath(in + "t.txt")};
        s->seam.folderAnswers = {FolderItem::fromPath(in + "sub")};
        click(w, "addDictButton");
        click(w, "addDictButton");
        click(w, "addFileButton");
        click(w, "addFolderButton");
        // Cleared so the check below shows that starting a pass does not mark the window.
        s->app->SetWindowModified(w, false);
        click(w, "doProofButton");
        QVERIFY(w.lastStart() && w.lastStart()->started);
        QVERIFY(test::waitFor([this] { return !s->app->isWorking; }));
        // The dictionaries are applied in list order: a turns x into y, then b turns y into z.
        QCOMPARE(readFile(in + "t[fixed].txt"), std::string("z1"));
        QCOMPARE(readFile(in + "sub/u[fixed].txt"), std::string("z2"));
        QVERIFY(!FolderItem::fromPath(in + "sub/u[fixed].bak").Exists());
        QVERIFY(s->app->dicChangeList.empty());
        QVERIFY(!marked(w));
        QVERIFY(s->seam.messages.empty());
    }

    void aStartWaitsForThePassThatRuns()
    {
        // The first workspace's pass asks about its match, and so runs on
        // until it is answered.
        writeFile(dictPath("a.dict"), std::string(kDictHeader) + "x\ty\t--*-----\t\r");
        writeFile(dictPath("b.dict"), std::string(kDictHeader) + "x\tq\t--------\t\r");
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x1");
        writeFile(in + "u.txt", "x2");
        workSpace& first = newWorkspace();
        first.document().dicList().appendRow(dictionaryRow("a.dict"));
        first.document().fileList().appendRow({"t.txt", in + "t.txt", RowPicture::File});
        auto* button = first.controlAs<QToolButton>("doProofButton");
        QVERIFY(button->isEnabled());
        // Set here; the test waits for the shell to clear it before going on.
        s->app->notifyClose = true;
        click(first, "doProofButton");
        QVERIFY(first.lastStart() && first.lastStart()->started);
        QVERIFY(test::waitFor([this] { return !s->app->notifyClose; }));

        // Neither the button nor Ctrl+R starts it again: its file is not
        // queued twice.
        QVERIFY(!button->isEnabled());
        click(first, "doProofButton");
        first.widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first.widget()));
        s->choose("doProofread");
        QVERIFY(!doProofread().Enabled());
        // Still the one file of the first start.
        QCOMPARE(s->app->dropItem.size(), size_t(1));

        // A workspace opened with automatic start meanwhile waits, and gives
        // the running pass neither its files nor its dictionary.
        const std::string path = s->root() + "/second.work";
        writeFile(path, "Tesvora Workspace,30,40,490,200\rb.dict\t\ru.txt\t" + in + "u.txt\r");
        s->app->isAutoWorkFrow = true;
        s->seam.openAnswers = {FolderItem::fromPath(path)};
        s->choose("openWorkspace");
        auto& second = static_cast<workSpace&>(*s->app->workSpaceWin.back());
        // The second window's start waits, and its button is off while the first pass runs.
        QVERIFY(second.startWaits());
        QVERIFY(!second.controlAs<QToolButton>("doProofButton")->isEnabled());
        QCOMPARE(s->app->dropItem.size(), size_t(1));
        QVERIFY(s->app->dicChangeList.empty());

        // Answered: the first pass ends with its own dictionary, then the
        // second workspace's pass runs with its own.
        grepWindow* asking = grepWindow::openInstance();
        QVERIFY(asking);
        // Answering lets the first pass finish with a.dict, giving "y1". The waiting start then
        // goes ahead with b.dict alone, giving "q2", without being asked again.
        QTest::mouseClick(asking->control("replaceButton"), Qt::LeftButton);
        QVERIFY(test::waitFor([&] { return readFile(in + "u[fixed].txt") == "q2" && !s->app->isWorking; }));
        QCOMPARE(readFile(in + "t[fixed].txt"), std::string("y1"));
        QVERIFY(!second.startWaits());
        QVERIFY(second.lastStart() && second.lastStart()->started);
        // Both start buttons are on again once no pass runs.
        QVERIFY(button->isEnabled());
        QVERIFY(second.controlAs<QToolButton>("doProofButton")->isEnabled());
        QVERIFY(s->app->dicChangeList.empty());
        QVERIFY(s->seam.messages.empty());
    }

    void aStartThatStartsNothingLeavesNoNames()
    {
        workSpace& w = newWorkspace();
        w.document().dicList().appendRow(dictionaryRow("a.dict"));
        w.document().fileList().appendRow({"gone", s->root() + "/in/gone.txt", RowPicture::None});
        w.document().fileList().appendRow({"empty", "", RowPicture::None});
        // Neither file row names an existing file, so the start queues nothing and leaves no name
        // behind.
        click(w, "doProofButton");
        QVERIFY(w.lastStart() && !w.lastStart()->started);
        QVERIFY(!s->app->isWorking);
        QVERIFY(s->app->dicChangeList.empty());
        QVERIFY(s->app->dropItem.empty());
        // With a list empty nothing happens at all.
        workSpace& empty = newWorkspace();
        // A dictionary but no file rows: the start reports that nothing started.
        empty.document().dicList().appendRow(dictionaryRow("a.dict"));
        click(empty, "doProofButton");
        QVERIFY(empty.lastStart() && !empty.lastStart()->started);
        QVERIFY(s->app->dicChangeList.empty());
    }

    void openingStartsAPassWhenAutomatic_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("automatic") << true << true;
        QTest::newRow("automatic, no file rows") << true << false;
        QTest::newRow("manual") << false << true;
    }
    void openingStartsAPassWhenAutomatic()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, withFile);
        writeFile(dictPath("a.dict"), std::string(kDictHeader) + "x\ty\t--------\t\r");
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x1");
        const std::string path = s->root() + "/auto.work";
        writeFile(path, "Tesvora Workspace,30,40,490,200\ra.dict\t\r" + (withFile ? "t.txt\t" + in + "t.txt\r" : ""));
        s->app->isAutoWorkFrow = automatic;
        workSpace& w = openWorkspaceFile(path);
        // A pass starts only when the start is automatic and the file has file rows.
        QCOMPARE(w.lastStart() && w.lastStart()->started, automatic && withFile);
        // lastStart is set whenever an automatic start was tried, even one that started nothing.
        QCOMPARE(bool(w.lastStart()), automatic);
        // Opening, with or without a pass, leaves the window unmarked.
        QVERIFY(!marked(w));
        QVERIFY(test::waitFor([this] { return !s->app->isWorking; }));
        QCOMPARE(FolderItem::fromPath(in + "t[fixed].txt").Exists(), automatic && withFile);
        if (automatic && withFile)
            QCOMPARE(readFile(in + "t[fixed].txt"), std::string("y1"));
        QVERIFY(s->app->dicChangeList.empty());
    }

    void aWorkspaceFileThatCannotBeReadOpensNoWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("no read permission") << "unreadable";
        // Where permissions do not stop reading (as root): a folder, and a
        // file gone between the dialog and the reading.
        QTest::newRow("folder") << "folder";
        QTest::newRow("gone") << "gone";
    }
    // The message alone: no window, none listed, and the next new workspace
    // is the first.
    void aWorkspaceFileThatCannotBeReadOpensNoWindow()
    {
        QFETCH(QString, kind);
        const std::string path = s->root() + "/job.work";
        if (kind == "pipe") {
            // A pipe with nothing writing to it, where a plain read would block.
            QCOMPARE(::mkfifo(path.c_str(), 0666), 0);
        } else if (kind == "unreadable") {
            if (::geteuid() == 0)
                QSKIP("running as root, where no permission stops reading");
            writeFile(path, "Tesvora Workspace,0,0,490,200\ra.dict\t\r");
            // Mode 0 takes away read permission; the root case is skipped above.
            QCOMPARE(::chmod(path.c_str(), 0), 0);
        } else if (kind == "folder") {
            QCOMPARE(::mkdir(path.c_str(), 0777), 0);
        }
        s->seam.openAnswers = {FolderItem::fromPath(path)};
        s->choose("openWorkspace");
        QCOMPARE(s->seam.messages, std::vector<std::string>{"ワークスペース \"job.work\" を読み込めませんでした。"});
        // The failed file leaves no entry in workSpaceWin and no open workspace window.
        QVERIFY(s->app->workSpaceWin.empty());
        for (Window* w : Window::all())
            QVERIFY2(w->className() != "workSpace" || !w->isOpen(), w->Title().c_str());
        s->choose("newWorkspace");
        QCOMPARE(s->app->workSpaceWin.size(), size_t(1));
        // The failed open took no number, so the next new workspace is number 1.
        QCOMPARE(s->app->workSpaceWin[0]->Title(), std::string("新規ワークスペース 1"));
    }

    // The real open dialog: workspace files by extension or by their type,
    // and folders; nothing else.
    void theOpenDialogOffersWorkspaceFilesByTheirType()
    {
        const std::string in = s->root() + "/in/";
        writeFile(in + "a.work", "");
        writeFile(in + "untyped", "Tesvora Workspace,0,0,490,200\r\r");
        writeFile(in + "notes.txt", "x");
        // The platform services for real, so the real file dialog opens; getOpenFolderItem blocks
        // until this lambda accepts or closes it.
        QtServices real;
        QStringList shown;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                    dialog = d;
            QVERIFY(dialog);
            const QString folder = QString::fromStdString(s->root() + "/in");
            // The dialog is moved to the folder holding the three fixtures and the folder sub.
            dialog->setDirectory(folder);
            auto* proxy = qobject_cast<QAbstractProxyModel*>(dialog->proxyModel());
            QVERIFY(proxy);
            auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
            QVERIFY(files);
            // The dialog goes whatever is found, so that the call returns.
            struct Closer {
                QFileDialog* d;
                ~Closer()
                {
                    QTimer::singleShot(0, d, [d = d] {
                        if (d->isVisible())
                            QMetaObject::invokeMethod(d, "reject");
                    });
                }
            } closer{dialog};
            // Every entry of the folder read (hidden ones are not listed),
            // each one offered or left out by the filter.
            const qsizetype entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
            // The file system model loads in the background, so the test waits up to ten seconds
            // until it holds every entry.
            QTRY_COMPARE_WITH_TIMEOUT(files->rowCount(files->index(folder)), int(entries), 10000);
            // Rows are read through the proxy, which applies the dialog's filter: only what the
            // dialog offers is listed.
            const QModelIndex parent = proxy->mapFromSource(files->index(folder));
            for (int r = 0; r < proxy->rowCount(parent); ++r)
                shown << proxy->index(r, 0, parent).data().toString();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("untyped"));
            // Typing the name and pressing Return accepts "untyped", which the call then returns.
            QTest::keyClick(name, Qt::Key_Return);
        });
        const FolderItem chosen = real.getOpenFolderItem("Tesvora ワークスペース");
        shown.sort();
        // a.work is offered by its extension and untyped without one, sub as a folder; notes.txt
        // is left out.
        QCOMPARE(shown, (QStringList{"a.work", "sub", "untyped"}));
        QVERIFY(chosen);
        QCOMPARE(chosen.path(), in + "untyped");
    }

    void theStartCommandActsOnlyForAFrontWorkspace()
    {
        writeFile(dictPath("a.dict"), std::string(kDictHeader) + "x\ty\t--------\t\r");
        const std::string in = s->root() + "/in/";
        writeFile(in + "t.txt", "x1");
        workSpace& w = newWorkspace();
        w.document().dicList().appendRow(dictionaryRow("a.dict"));
        w.document().fileList().appendRow(fileRow(FolderItem::fromPath(in + "t.txt")));
        w.widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.widget()));
        QCOMPARE(Window::front(), &w);
        s->app->EnableMenuItems();
        // The start command is on with a workspace in front and no pass running.
        QVERIFY(s->menu("doProofread").Enabled());
        // Ctrl+R reaches the command and starts the front workspace's pass.
        QTest::keyClick(w.widget(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(w.lastStart() && w.lastStart()->started);
        QVERIFY(test::waitFor([this] { return !s->app->isWorking; }));
        QCOMPARE(readFile(in + "t[fixed].txt"), std::string("y1"));
        // The pass window has just closed; which window the system activates
        // next, and when, is up to it. Bring the workspace to the front again.
        w.widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.widget()));
        QCOMPARE(Window::front(), &w);
        // While a pass runs the command is off; the others stay on.
        s->app->isWorking = true;
        s->app->EnableMenuItems();
        QVERIFY(!s->menu("doProofread").Enabled());
        // Only the start command turns off while a pass runs.
        for (const char* name : {"winclose", "fileSave", "addDictionary", "addFile", "addFolder"})
            QVERIFY2(s->menu(name).Enabled(), name);
        s->app->isWorking = false;
        // The output is removed, so a pass started by mistake below would leave a file.
        QFile::remove(QString::fromStdString(in + "t[fixed].txt"));
        QVERIFY(w.Close());
        s->app->EnableMenuItems();
        // With no workspace in front, the command is off, and choosing it starts nothing.
        QVERIFY(!s->menu("doProofread").Enabled());
        s->choose("doProofread");
        QVERIFY(!s->app->isWorking);
    }
};

// Needs a full QApplication, since real windows, dialogs and events are driven.
QTEST_MAIN(TestWorkspaceWindow)
#include "tst_workspacewindow.moc"
