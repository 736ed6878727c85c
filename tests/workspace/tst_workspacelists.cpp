// The two workspace lists as models: the Backspace walk, reordering, the drop
// row, the payloads and desktop drops, and what each list takes.

#include "app/core/AppState.h"
#include "workspace/core/WorkspaceDrops.h"
#include "workspace/core/WorkspaceList.h"

#include "support/Files.h"
#include "support/TestServices.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tv;
using tv::test::fixtureTemplate;
using tv::test::writeFile;
using Kind = WorkspaceListModel::Kind;

Q_DECLARE_METATYPE(std::string)

namespace {

// Builds the array from the string's size rather than from a terminating zero, so payload text
// with CR, TAB or high bytes reaches the mime data whole.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Gives each test a mime object with the single format it names; the tests own it and pass it by
// reference to acceptsDrop and drop.
std::unique_ptr<QMimeData> mime(const char* format, const std::string& content)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(format), bytes(content));
    return data;
}

// Reads the row names in model order, which is what most tests compare after a drop, a move or a
// removal.
QStringList names(const WorkspaceListModel& m)
{
    QStringList out;
    for (const WorkspaceRow& r : m.rows())
        out << QString::fromStdString(r.name);
    return out;
}

// Replaces every row at once. For the dictionary kind each name goes through dictionaryRow;
// otherwise the row's path is "/rows/" plus its name with a File picture, which lets the move
// tests check that each path still travels with its name.
void fill(WorkspaceListModel& m, const QStringList& list)
{
    std::vector<WorkspaceRow> rows;
    for (const QString& n : list) {
        if (m.kind() == Kind::Dictionaries)
            rows.push_back(dictionaryRow(n.toStdString()));
        else
            rows.push_back({n.toStdString(), "/rows/" + n.toStdString(), RowPicture::File});
    }
    m.setRows(std::move(rows));
}

// Keeps order and duplicates, so the data tables can feed repeated or unsorted selections straight
// to the functions under test.
std::vector<int> toVector(const QList<int>& list)
{
    return {list.begin(), list.end()};
}

} // namespace

// Each slot is a Qt Test function; a slot ending in _data fills a table whose rows the slot of the
// same name runs one by one, reading them with QFETCH.
class TestWorkspaceLists : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so each one starts with a new temporary folder, fresh
    // collected messages and app state holding its default settings.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>(fixtureTemplate("tst_workspacelists"));
        QVERIFY(dir_->isValid());
        root_ = dir_->path().toStdString();
        services_ = std::make_unique<test::TestServices>();
        app_ = std::make_unique<AppState>();
        app_->setDefaultSettings();
    }
    // Drops the app state and services first and the temporary folder last, which deletes the
    // folder and whatever the test wrote into it.
    void cleanup()
    {
        app_.reset();
        services_.reset();
        dir_.reset();
    }

    // The order column gives the index to remove at each step, counted in the list as it stands
    // after the earlier removals. In "scattered rows" the selection {4, 0, 2} is taken as 0, 2, 4.
    // Removing 0 puts old row 2 at 1, and removing that puts old row 4 at 2, giving {0, 1, 2}.
    // Rows outside 0..count-1 and repeats give no step.
    void removalWalk_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("empty list") << 0 << QList<int>() << QList<int>();
        QTest::newRow("nothing selected") << 4 << QList<int>() << QList<int>();
        QTest::newRow("one row") << 4 << QList<int>{2} << QList<int>{2};
        QTest::newRow("last row") << 4 << QList<int>{3} << QList<int>{3};
        QTest::newRow("adjacent rows") << 5 << QList<int>{1, 2} << QList<int>{1, 1};
        QTest::newRow("scattered rows") << 6 << QList<int>{4, 0, 2} << QList<int>{0, 1, 2};
        QTest::newRow("every row") << 3 << QList<int>{0, 1, 2} << QList<int>{0, 0, 0};
        QTest::newRow("rows past the end are no rows") << 3 << QList<int>{1, 7, -1} << QList<int>{1};
        QTest::newRow("a row named twice") << 3 << QList<int>{1, 1} << QList<int>{1};
    }
    // Compares the walk as a whole, so both the number of steps and their order count.
    void removalWalk()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, order);
        const std::vector<int> got = tv::removalWalk(count, toVector(selected));
        QCOMPARE(QList<int>(got.begin(), got.end()), order);
    }

    // The left column holds the names expected to remain after removal. The order of the selection
    // does not matter, as "all" lists the rows from the last to the first.
    void backspaceRemovesTheSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("none") << QList<int>() << QStringList{"a", "b", "c", "d", "e"};
        QTest::newRow("one") << QList<int>{3} << QStringList{"a", "b", "c", "e"};
        QTest::newRow("several") << QList<int>{0, 2, 4} << QStringList{"b", "d"};
        QTest::newRow("all") << QList<int>{4, 3, 2, 1, 0} << QStringList();
    }
    // removeSelected is expected to return how many rows went; in "several", a, c and e go, so 5 -
    // 2 = 3.
    void backspaceRemovesTheSelectedRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, left);
        WorkspaceListModel m(Kind::Files);
        fill(m, {"a", "b", "c", "d", "e"});
        QCOMPARE(m.removeSelected(toVector(selected)), 5 - int(left.size()));
        QCOMPARE(names(m), left);
    }

    // dropRow is a gap in the list before the move, and firstAt is where the first moved row ends
    // up. In "down", b leaves row 1, so gap 4 (before e) becomes gap 3 and b lands at 3. Rows move
    // in list order, whatever order they were picked in ("two apart"). A drop at the gap just
    // above or just below the selection leaves the list as it was. An empty selection returns the
    // drop row itself.
    void moveRowsTo_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("firstAt");
        QTest::newRow("down") << QList<int>{1} << 4 << QStringList{"a", "c", "d", "b", "e"} << 3;
        QTest::newRow("to the top") << QList<int>{3} << 0 << QStringList{"d", "a", "b", "c", "e"} << 0;
        QTest::newRow("to the end") << QList<int>{0, 1} << 5 << QStringList{"c", "d", "e", "a", "b"} << 3;
        QTest::newRow("two apart, kept in order") << QList<int>{3, 1} << 0 << QStringList{"b", "d", "a", "c", "e"} << 0;
        QTest::newRow("around themselves") << QList<int>{1, 2} << 2 << QStringList{"a", "b", "c", "d", "e"} << 1;
        QTest::newRow("just below themselves") << QList<int>{1, 2} << 3 << QStringList{"a", "b", "c", "d", "e"} << 1;
        QTest::newRow("nothing") << QList<int>() << 2 << QStringList{"a", "b", "c", "d", "e"} << 2;
    }
    // The return value and the new order are checked together, then each row's path, so a move
    // that shifts names without their paths fails.
    void moveRowsTo()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, dropRow);
        QFETCH(QStringList, after);
        QFETCH(int, firstAt);
        WorkspaceListModel m(Kind::Files);
        fill(m, {"a", "b", "c", "d", "e"});
        QCOMPARE(m.moveRowsTo(toVector(rows), dropRow), firstAt);
        QCOMPARE(names(m), after);
        // Whole rows move: every name still has its own path.
        for (const WorkspaceRow& r : m.rows())
            QCOMPARE(r.path, "/rows/" + r.name);
    }

    // y is measured from the top of the list area, with firstTop the top of the first visible row
    // and a negative y lying on the heading. For example, in "scrolled, second row shown", 20 over
    // rows 17 high is one row past firstVisible 12, so 13. With firstTop at -8 and y at 2, the
    // point lies 10 into row 12. Any y past the last row gives rowCount, the gap after it, and an
    // empty list gives 0.
    void dropRow_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("firstVisible");
        QTest::addColumn<int>("firstTop");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("row");
        QTest::newRow("on the heading") << -10 << 5 << 0 << 0 << 17 << 0;
        QTest::newRow("top of row 0") << 0 << 5 << 0 << 0 << 17 << 0;
        QTest::newRow("bottom of row 0") << 16 << 5 << 0 << 0 << 17 << 0;
        QTest::newRow("top of row 1") << 17 << 5 << 0 << 0 << 17 << 1;
        QTest::newRow("last row") << 84 << 5 << 0 << 0 << 17 << 4;
        QTest::newRow("just below the last row") << 85 << 5 << 0 << 0 << 17 << 5;
        QTest::newRow("far below the last row") << 500 << 5 << 0 << 0 << 17 << 5;
        QTest::newRow("empty list") << 30 << 0 << 0 << 0 << 17 << 0;
        QTest::newRow("scrolled, on the heading") << -3 << 40 << 12 << 0 << 17 << 12;
        QTest::newRow("scrolled, second row shown") << 20 << 40 << 12 << 0 << 17 << 13;
        QTest::newRow("first row half scrolled away") << 2 << 40 << 12 << -8 << 17 << 12;
        QTest::newRow("taller rows") << 45 << 10 << 0 << 0 << 22 << 2;
    }
    // The ListGeometry fields are given in the order rowCount, firstVisible, firstTop, rowHeight.
    void dropRow()
    {
        QFETCH(int, y);
        QFETCH(int, rowCount);
        QFETCH(int, firstVisible);
        QFETCH(int, firstTop);
        QFETCH(int, rowHeight);
        QFETCH(int, row);
        QCOMPARE(tv::dropRow(y, ListGeometry{rowCount, firstVisible, firstTop, rowHeight}), row);
    }

    // A payload is CR-separated: the first field is the title and the rest are entries, with
    // fieldCount counting them all. "W\ra\rb" therefore has 3 fields. A trailing CR adds an empty
    // entry, empty text has no field at all, and TAB does not split at this level.
    void payloads_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("fields");
        QTest::newRow("empty") << std::string() << "" << QStringList() << 0;
        QTest::newRow("title only") << std::string("W") << "W" << QStringList() << 1;
        QTest::newRow("two entries") << std::string("W\ra\rb") << "W" << QStringList{"a", "b"} << 3;
        QTest::newRow("final CR gives an empty entry") << std::string("W\ra\r") << "W" << QStringList{"a", ""} << 3;
        QTest::newRow("lone CR") << std::string("\r") << "" << QStringList{""} << 2;
        QTest::newRow("TAB kept in an entry") << std::string("W\rn\t/p") << "W" << QStringList{"n\t/p"} << 2;
    }
    // Re-encoding the decoded title and entries must give back the original text; this is checked
    // for every row except the one with no fields.
    void payloads()
    {
        QFETCH(std::string, text);
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        QFETCH(int, fields);
        const Payload p = decodePayload(text);
        QCOMPARE(QString::fromStdString(p.title), title);
        QStringList got;
        for (const std::string& e : p.entries)
            got << QString::fromStdString(e);
        QCOMPARE(got, entries);
        QCOMPARE(int(p.fieldCount), fields);
        if (fields > 0)
            QCOMPARE(encodePayload(p.title, p.entries), text);
    }

    // An entry splits at its first TAB into a name and a path. A second TAB ends the path and what
    // follows is dropped, while an entry without a TAB has an empty path.
    void fileEntries_data()
    {
        QTest::addColumn<std::string>("entry");
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("path");
        QTest::newRow("name and path") << std::string("t.txt\t/home/u/t.txt") << std::string("t.txt")
                                       << std::string("/home/u/t.txt");
        QTest::newRow("no TAB") << std::string("t.txt") << std::string("t.txt") << std::string();
        QTest::newRow("third field ignored") << std::string("n\t/p\tmore") << std::string("n") << std::string("/p");
        QTest::newRow("empty name") << std::string("\t/p") << std::string() << std::string("/p");
        QTest::newRow("empty") << std::string() << std::string() << std::string();
    }
    void fileEntries()
    {
        QFETCH(std::string, entry);
        QFETCH(std::string, name);
        QFETCH(std::string, path);
        const FileEntry e = splitFileEntry(entry);
        QCOMPARE(e.name, name);
        QCOMPARE(e.path, path);
    }

    void uriLists_data()
    {
        QTest::addColumn<std::string>("list");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("usual form") << std::string("file:///home/u/a.txt\r\nfile:///home/u/b.txt\r\n")
                                    << QStringList{"/home/u/a.txt", "/home/u/b.txt"};
        QTest::newRow("localhost") << std::string("file://localhost/a\r\n") << QStringList{"/a"};
        QTest::newRow("short form") << std::string("file:/a\n") << QStringList{"/a"};
        QTest::newRow("scheme ignoring case") << std::string("FILE:///a") << QStringList{"/a"};
        QTest::newRow("other hosts and schemes skipped")
            << std::string("file://server/a\r\nhttp://x/b\r\nsmb://x/c\r\nfile:///d\r\n") << QStringList{"/d"};
        QTest::newRow("comments and blank lines")
            << std::string("# from somewhere\r\n\r\n  file:///e  \r\n") << QStringList{"/e"};
        QTest::newRow("escapes decoded") << std::string("file:///u/%E3%83%A1%E3%83%A2%20a.txt")
                                         << QStringList{"/u/メモ a.txt"};
        QTest::newRow("bad escape kept") << std::string("file:///u/100%zz") << QStringList{"/u/100%zz"};
        QTest::newRow("relative skipped") << std::string("file:a.txt") << QStringList();
        QTest::newRow("fragment dropped") << std::string("file:///u/a.txt#x") << QStringList{"/u/a.txt"};
    }
    // Collects each item's path in list order, so skipped lines show up as missing entries.
    void uriLists()
    {
        QFETCH(std::string, list);
        QFETCH(QStringList, paths);
        QStringList got;
        for (const FolderItem& f : localItemsOfUriList(list))
            got << QString::fromStdString(f.path());
        QCOMPARE(got, paths);
    }

    // Writing a list with uriListOf and reading it back keeps every byte of a path, even a TAB or
    // a line end that would otherwise split the list.
    void uriListKeepsThePathsBytes()
    {
        const std::string odd = "/u/\xff\x01 tab\tline\nend";
        const std::vector<FolderItem> items = localItemsOfUriList(uriListOf({odd, "/plain"}));
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[0].path(), odd);
        QCOMPARE(items[1].path(), std::string("/plain"));
    }

    // Only an absolute path to something that exists resolves. An empty path yields no item at
    // all.
    void pathsResolveOnlyWhenAbsoluteAndThere_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<int>("picture");
        QTest::newRow("empty path is no item, not the application folder")
            << std::string() << false << int(RowPicture::None);
        QTest::newRow("relative path") << std::string("t.txt") << false << int(RowPicture::None);
        QTest::newRow("dot") << std::string(".") << false << int(RowPicture::None);
        QTest::newRow("missing file") << std::string("/missing.txt") << false << int(RowPicture::None);
        QTest::newRow("file") << std::string("/t.txt") << true << int(RowPicture::File);
        QTest::newRow("folder") << std::string("/") << true << int(RowPicture::Folder);
    }
    // The current folder is set to the temporary folder, where "t.txt" and "." both exist. A
    // refusal there shows that these paths fail because of their form, not because nothing is
    // there.
    void pathsResolveOnlyWhenAbsoluteAndThere()
    {
        QFETCH(std::string, path);
        QFETCH(bool, resolves);
        QFETCH(int, picture);
        writeFile(root_ + "/t.txt");
        // Relative paths would be taken from the current folder: stand in it.
        const QString before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(root_));
        // Puts paths that start with a slash under the temporary folder, so "/" becomes the folder
        // itself and "/t.txt" the file written above.
        if (!path.empty() && path[0] == '/')
            path = root_ + path;
        const FolderItem item = resolveRowPath(path);
        // Restores the current folder before any comparison, because a failing QCOMPARE returns
        // from the test at once.
        QDir::setCurrent(before);
        QCOMPARE(bool(item), resolves);
        if (item)
            QCOMPARE(item.path(), path == root_ + "/" ? root_ : path);
        QCOMPARE(int(pictureForPath(path)), picture);
    }

    // The file list shows a name and a path column, and the dictionary list a single column. Extra
    // roles give the row's path and picture.
    void modelShowsItsRows()
    {
        WorkspaceListModel files(Kind::Files);
        WorkspaceListModel dicts(Kind::Dictionaries);
        QCOMPARE(files.columnCount(), 2);
        QCOMPARE(dicts.columnCount(), 1);
        QCOMPARE(files.headerData(0, Qt::Horizontal).toString(), QStringLiteral("校正待ちファイル／フォルダ"));
        QCOMPARE(dicts.headerData(0, Qt::Horizontal).toString(), QStringLiteral("校正に使う辞書"));
        files.appendRow({"メモ.txt", "/u/メモ.txt", RowPicture::File});
        files.appendRow({"gone", "/u/gone", RowPicture::None});
        QCOMPARE(files.rowCount(), 2);
        QCOMPARE(files.data(files.index(0, 0)).toString(), QStringLiteral("メモ.txt"));
        QCOMPARE(files.data(files.index(0, 1)).toString(), QStringLiteral("/u/メモ.txt"));
        QCOMPARE(files.data(files.index(0, 0), WorkspaceListModel::PathRole).toString(), QStringLiteral("/u/メモ.txt"));
        QCOMPARE(files.data(files.index(0, 0), WorkspaceListModel::PictureRole).toInt(), int(RowPicture::File));
        // No decoration exists until a picture provider is set.
        QVERIFY(!files.data(files.index(0, 0), Qt::DecorationRole).isValid());
        // The provider turns a picture into its number times ten, so the test can see that the
        // provider's output is what data returns.
        files.setPictureProvider([](RowPicture p) { return QVariant(int(p) * 10); });
        QCOMPARE(files.data(files.index(0, 0), Qt::DecorationRole).toInt(), int(RowPicture::File) * 10);
        // A row whose picture is None still has no decoration, even with a provider set.
        QVERIFY(!files.data(files.index(1, 0), Qt::DecorationRole).isValid());
        // Rows can be dragged, but drops land only on the root index, that is between rows, never
        // onto a row.
        QVERIFY(files.flags(files.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(files.flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
        QVERIFY(!files.flags(files.index(0, 0)).testFlag(Qt::ItemIsDropEnabled));
    }

    void desktopDropOnTheDictionaryListInsertsAtTheDropRow()
    {
        // The dictionaries stand in the folder "Dictionary", where a pass
        // finds them; so does a text, and a folder named like a dictionary.
        const std::string folder = root_ + "/app/Dictionary";
        // Makes the dictionary folder and, inside it, a folder whose name ends in ".dict".
        QDir().mkpath(QString::fromStdString(folder + "/folder.dict"));
        // The guard resets the application folder override even when a check fails and the test
        // returns early.
        FolderItem::overrideApplicationFolder(root_ + "/app");
        const auto noFolder = qScopeGuard([] { FolderItem::overrideApplicationFolder(""); });
        for (const char* n : {"x.dict", "y.dict", "z.dict", "memo.txt"})
            writeFile(folder + "/" + n);
        writeFile(root_ + "/elsewhere.dict");
        WorkspaceListModel m(Kind::Dictionaries);
        fill(m, {"a", "b", "c", "d"});
        const std::vector<std::string> paths = {folder + "/x.dict", folder + "/memo.txt", folder + "/folder.dict",
            folder + "/y.dict", root_ + "/elsewhere.dict", folder + "/missing.dict", folder + "/z.dict"};
        auto data = mime(kUriListMime, uriListOf(paths));
        QVERIFY(m.acceptsDrop(*data));
        // The arguments are the mime data, the drop row (1), whether the drag came from this list
        // (false), the selected rows (none) and the app state.
        const auto outcome = m.drop(*data, 1, false, {}, *app_);
        QVERIFY(outcome.accepted);
        // Of the seven paths, only x, y and z are regular dictionary files inside the folder, so
        // three rows are inserted at row 1 in the order they were dropped.
        QCOMPARE(outcome.added, 3);
        // Folders, texts and items that are not there are skipped; a
        // dictionary from another folder is refused, and the user told why.
        QCOMPARE(names(m), (QStringList{"a", "x.dict", "y.dict", "z.dict", "b", "c", "d"}));
        // The rows put in by fill also come from dictionaryRow, so every row, old or new, is
        // expected to carry the Dictionary picture.
        for (const WorkspaceRow& r : m.rows())
            QCOMPARE(r.picture, RowPicture::Dictionary);
        // outside lists only the path of the dictionary found outside the folder; missing, text
        // and folder items are not listed.
        QCOMPARE(outcome.outside, std::vector<std::string>{root_ + "/elsewhere.dict"});
        QCOMPARE(services_->messages, std::vector<std::string>{"この辞書はワークスペースに追加できません。"});
        QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
            QString::fromStdString("ワークスペースの校正には、フォルダ \"Dictionary\" にある辞書だけを使えます。\n"
                + root_ + "/elsewhere.dict"));
    }

    // Neither the model's own check nor Qt's canDropMimeData hook accepts a list that holds no
    // dictionary, and a drop of it is refused without adding any row.
    void dictionaryListRefusesDesktopItemsWithoutADictionary()
    {
        writeFile(root_ + "/memo.txt");
        WorkspaceListModel m(Kind::Dictionaries);
        auto data = mime(kUriListMime, uriListOf({root_ + "/memo.txt", root_}));
        QVERIFY(!m.acceptsDrop(*data));
        QVERIFY(!m.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        QVERIFY(!m.drop(*data, 0, false, {}, *app_).accepted);
        QCOMPARE(m.count(), 0);
    }

    // On the file list a desktop drop appends after the existing rows, even at drop row 0. Rows
    // keep the order they were dropped in, and the image file and the http line add no row.
    void desktopDropOnTheFileListAppends()
    {
        writeFile(root_ + "/one.txt");
        writeFile(root_ + "/two.htm");
        writeFile(root_ + "/picture.png");
        QDir().mkpath(QString::fromStdString(root_ + "/folder"));
        QDir().mkpath(QString::fromStdString(root_ + "/named.txt"));
        WorkspaceListModel m(Kind::Files);
        fill(m, {"a", "b"});
        const std::vector<std::string> paths
            = {root_ + "/one.txt", root_ + "/picture.png", root_ + "/folder", root_ + "/named.txt", root_ + "/two.htm"};
        auto data = mime(kUriListMime, uriListOf(paths) + "http://example.com/x.txt\r\n");
        const auto outcome = m.drop(*data, 0, false, {}, *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(names(m), (QStringList{"a", "b", "one.txt", "folder", "named.txt", "two.htm"}));
        QCOMPARE(m.row(2).path, root_ + "/one.txt");
        QCOMPARE(m.row(2).picture, RowPicture::File);
        QCOMPARE(m.row(3).picture, RowPicture::Folder);
        // The filter takes regular files only: a folder is a folder row,
        // whatever its name.
        QCOMPARE(m.row(4).picture, RowPicture::Folder);
        QCOMPARE(m.row(5).picture, RowPicture::File);
    }

    // The drop counts as accepted even though the filter leaves nothing to add.
    void desktopDropOfARefusedFileAddsNothingButIsTaken()
    {
        writeFile(root_ + "/picture.png");
        WorkspaceListModel m(Kind::Files);
        auto data = mime(kUriListMime, uriListOf({root_ + "/picture.png"}));
        const auto outcome = m.drop(*data, 0, false, {}, *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.added, 0);
        QCOMPARE(m.count(), 0);
    }

    // A payload from elsewhere is inserted at drop row 1, and since it is not from this list the
    // selection {0} removes nothing. Pictures come from what is on disk: a file, a folder, None
    // for a missing path, and None with an empty path for an entry without a TAB.
    void payloadOnTheFileListInsertsAtTheDropRowWithPicturesFromPaths()
    {
        writeFile(root_ + "/t.txt");
        QDir().mkpath(QString::fromStdString(root_ + "/f"));
        WorkspaceListModel m(Kind::Files);
        fill(m, {"a", "b", "c"});
        const std::string payload = encodePayload("ワークスペース \"other\"",
            {joinFileEntry("t", root_ + "/t.txt"), joinFileEntry("f", root_ + "/f"),
                joinFileEntry("gone", root_ + "/g"), "bare"});
        auto data = mime(kFilePayloadMime, payload);
        const auto outcome = m.drop(*data, 1, false, {0}, *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.added, 4);
        QCOMPARE(outcome.removed, 0);
        QCOMPARE(names(m), (QStringList{"a", "t", "f", "gone", "bare", "b", "c"}));
        QCOMPARE(m.row(1).picture, RowPicture::File);
        QCOMPARE(m.row(2).picture, RowPicture::Folder);
        QCOMPARE(m.row(3).picture, RowPicture::None);
        QCOMPARE(m.row(4).path, std::string());
        QCOMPARE(m.row(4).picture, RowPicture::None);
    }

    // Rows before: a b c d e. A copy inserts the entries and keeps every original. A move removes
    // the selected rows, then inserts at the drop row as it stands after the removal. In "move
    // down past the sources", a and b leave, so gap 4 becomes gap 2: c d a b e. When there is one
    // entry and several rows are selected, only the first selected row goes.
    void payloadIsAMoveOnlyFromThisList_data()
    {
        QTest::addColumn<bool>("fromThisList");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("after");
        // Rows before: a b c d e.
        QTest::newRow("copy from elsewhere, even with this title")
            << false << QStringList{"b", "d"} << QList<int>{1, 3} << 0
            << QStringList{"b", "d", "a", "b", "c", "d", "e"};
        QTest::newRow("move of two entries removes every selected row")
            << true << QStringList{"b", "d"} << QList<int>{1, 3} << 0 << QStringList{"b", "d", "a", "c", "e"};
        QTest::newRow("move down past the sources")
            << true << QStringList{"a", "b"} << QList<int>{0, 1} << 4 << QStringList{"c", "d", "a", "b", "e"};
        QTest::newRow("move of one entry removes the selected row")
            << true << QStringList{"e"} << QList<int>{4} << 1 << QStringList{"a", "e", "b", "c", "d"};
        QTest::newRow("one entry with several selected removes the first")
            << true << QStringList{"c"} << QList<int>{2, 3} << 0 << QStringList{"c", "a", "b", "d", "e"};
        QTest::newRow("title only from this list removes the selected row")
            << true << QStringList() << QList<int>{2} << 0 << QStringList{"a", "b", "d", "e"};
        QTest::newRow("title only with nothing selected")
            << true << QStringList() << QList<int>() << 0 << QStringList{"a", "b", "c", "d", "e"};
    }
    // Every case uses the same title, and only the flag and the selection decide between a copy
    // and a move.
    void payloadIsAMoveOnlyFromThisList()
    {
        QFETCH(bool, fromThisList);
        QFETCH(QStringList, entries);
        QFETCH(QList<int>, selected);
        QFETCH(int, dropRow);
        QFETCH(QStringList, after);
        WorkspaceListModel m(Kind::Dictionaries);
        fill(m, {"a", "b", "c", "d", "e"});
        std::vector<std::string> e;
        for (const QString& s : entries)
            e.push_back(s.toStdString());
        auto data = mime(kDictPayloadMime, encodePayload("新規ワークスペース 1", e));
        const auto outcome = m.drop(*data, dropRow, fromThisList, toVector(selected), *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(names(m), after);
    }

    // Each list accepts only its own payload format, and a drop of the other format is not
    // accepted and adds nothing.
    void eachListTakesOnlyItsOwnFlavour()
    {
        WorkspaceListModel dicts(Kind::Dictionaries);
        WorkspaceListModel files(Kind::Files);
        auto dictData = mime(kDictPayloadMime, "W\ra.dict");
        auto fileData = mime(kFilePayloadMime, "W\rt\t/t");
        QVERIFY(dicts.acceptsDrop(*dictData));
        QVERIFY(!dicts.acceptsDrop(*fileData));
        QVERIFY(files.acceptsDrop(*fileData));
        QVERIFY(!files.acceptsDrop(*dictData));
        QVERIFY(!files.drop(*dictData, 0, false, {}, *app_).accepted);
        QCOMPARE(files.count(), 0);
    }

    // Entries holding a TAB or a line end cannot be stored and are refused. The single message
    // shows them with that character turned into a space.
    void unstorableEntriesAreRefusedWithAMessage()
    {
        WorkspaceListModel m(Kind::Dictionaries);
        fill(m, {"a", "b"});
        auto data = mime(kDictPayloadMime, encodePayload("W", {"ok.dict", "tab\there.dict", "line\nend.dict"}));
        // A move that cannot carry every entry keeps its sources.
        const auto outcome = m.drop(*data, 0, true, {1}, *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.added, 1);
        QCOMPARE(int(outcome.refused.size()), 2);
        QCOMPARE(names(m), (QStringList{"ok.dict", "a", "b"}));
        QCOMPARE(services_->messages.size(), size_t(1));
        QVERIFY(QString::fromStdString(services_->messages[0]).contains(QStringLiteral("tab here.dict")));
        QVERIFY(QString::fromStdString(services_->messages[0]).contains(QStringLiteral("line end.dict")));

        // On the file list the refused value is the entry's path, not its name.
        WorkspaceListModel files(Kind::Files);
        auto fileData
            = mime(kFilePayloadMime, encodePayload("W", {joinFileEntry("n", "/p\nq"), joinFileEntry("m", "/r")}));
        QCOMPARE(files.drop(*fileData, 0, false, {}, *app_).refused, std::vector<std::string>{"/p\nq"});
        QCOMPARE(names(files), QStringList{"m"});
    }

    // For a desktop item, refused holds the file's name, not its full path, and the user gets one
    // message.
    void desktopItemWithALineEndInItsNameIsRefused()
    {
        const std::string odd = root_ + "/two\nlines.txt";
        writeFile(odd);
        writeFile(root_ + "/fine.txt");
        WorkspaceListModel m(Kind::Files);
        auto data = mime(kUriListMime, uriListOf({odd, root_ + "/fine.txt"}));
        const auto outcome = m.drop(*data, 0, false, {}, *app_);
        QCOMPARE(outcome.refused, std::vector<std::string>{"two\nlines.txt"});
        QCOMPARE(names(m), QStringList{"fine.txt"});
        QCOMPARE(services_->messages.size(), size_t(1));
    }

    // Row c keeps its None picture, which lets the test check that pictures move with their rows.
    void rowDragIsTakenOnlyByItsOwnList()
    {
        QDir().mkpath(QString::fromStdString(root_ + "/f"));
        WorkspaceListModel m(Kind::Files);
        m.setRows({{"a", "/rows/a", RowPicture::File}, {"f", root_ + "/f", RowPicture::Folder},
            {"c", "/rows/c", RowPicture::None}, {"d", "/rows/d", RowPicture::File}});
        // The drag holds two cells of row 1 and one of row 3; the drop below moves rows 1 and 3
        // using the selection it is given.
        std::unique_ptr<QMimeData> drag(m.mimeData({m.index(1, 0), m.index(1, 1), m.index(3, 0)}));
        QVERIFY(drag);
        // The drag carries no file payload, so other lists cannot read it as entries.
        QVERIFY(!drag->hasFormat(QString::fromLatin1(kFilePayloadMime)));

        WorkspaceListModel other(Kind::Files);
        fill(other, {"x"});
        // Another file list and the dictionary list both refuse the drag, and the other list keeps
        // its one row.
        QVERIFY(!other.acceptsDrop(*drag));
        QVERIFY(!other.drop(*drag, 0, false, {}, *app_).accepted);
        QCOMPARE(names(other), QStringList{"x"});
        WorkspaceListModel dicts(Kind::Dictionaries);
        QVERIFY(!dicts.acceptsDrop(*drag));

        QVERIFY(m.acceptsDrop(*drag));
        // Moving rows 1 and 3 to the top puts f and d first, in list order, ahead of a and c.
        const auto outcome = m.drop(*drag, 0, true, {1, 3}, *app_);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.moved, 2);
        QCOMPARE(names(m), (QStringList{"f", "d", "a", "c"}));
        // The whole row moves: its path and its picture go with it.
        QCOMPARE(m.row(0).path, root_ + "/f");
        QCOMPARE(m.row(0).picture, RowPicture::Folder);
        QCOMPARE(m.row(3).picture, RowPicture::None);
    }

private:
    // Created fresh in init for each test and deleted in cleanup together with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    std::string root_;
    // Holds the messages and informative texts that the drop tests read back after a refusal.
    std::unique_ptr<test::TestServices> services_;
    // Passed to every drop call.
    std::unique_ptr<AppState> app_;
};

// Runs the tests without a GUI application object; the moc include below is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestWorkspaceLists)
#include "tst_workspacelists.moc"
