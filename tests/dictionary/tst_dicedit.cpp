// The dictionary editor driven through its named controls in a started
// shell: opening each file form, the fields, the option boxes, the list's
// keys and in-place editing, drag and drop within and between editors,
// saving, closing with each answer, a save that fails, and a large
// dictionary's opening and saving times.

#include "app/ShellFixture.h"
#include "support/Backslash.h"

#include "app/ui/SharedDialogs.h"
#include "dictionary/core/RuleDrag.h"
#include "dictionary/core/RuleListModel.h"
#include "dictionary/ui/dicEdit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>

using namespace tv;
using tv::test::readFile;
using tv::test::StartedShell;
using tv::test::writeFile;

namespace {

// The editor's content area, below its menu bar: what the header stores.
QRect contentOf(const tv::DocumentWindow& w)
{
    // Left and Top become the rectangle's x and y, so a frame stored in a dictionary header
    // compares directly with a QRect built from the same numbers.
    const tv::FrameBounds f = w.contentFrame();
    return QRect(f.Left, f.Top, f.Width, f.Height);
}

// The index order matters: field(i), the focus rows of returnMovesTheFocus and the column numbers
// in editInPlace all use 0 for search, 1 for replacement and 2 for the comment.
const char* const kFieldNames[3] = {"findField", "repField", "guideField"};

// The rules of an editor, one line each, cells joined by "|".
QStringList rows(dicEdit& e)
{
    // Options and comment are joined as they are stored, so a padded options string shows its
    // padding, for example "k|v|*-*-----|note".
    QStringList out;
    for (const DictionaryRule& r : e.rules().rules())
        out << QString::fromStdString(r.search + "|" + r.replacement + "|" + r.options + "|" + r.comment);
    return out;
}

// Opens an editor the way the menu does: it sets the current dictionary and chooses the edit
// command, then takes the newest entry of dicEditWin. e is null if that entry is not a dicEdit.
struct Editor {
    StartedShell& s;
    dicEdit* e = nullptr;

    Editor(StartedShell& shell, const std::string& name) : s(shell)
    {
        s.app->prefDefaultDic = name;
        s.choose("dicSelectedEdit");
        // Lets the menu command finish before dicEditWin is read.
        QApplication::processEvents();
        e = dynamic_cast<dicEdit*>(s.app->dicEditWin.back().get());
    }
    QPlainTextEdit* field(int i) const { return e->controlAs<QPlainTextEdit>(kFieldNames[i]); }
    QCheckBox* box(const char* name) const { return e->controlAs<QCheckBox>(name); }
    QTableView* list() const { return e->controlAs<QTableView>("dictList"); }
    // The static_cast relies on "dictList" being a RuleListView, which dragData and dropRowAt
    // need.
    RuleListView* view() const { return static_cast<RuleListView*>(list()); }
    QWidget* content() const { return list()->parentWidget(); }
    bool modified() const { return s.app->IsWindowModified(*e); }
    // QVERIFY inside this helper returns from activate only. A failed wait is recorded, but the
    // calling test goes on.
    void activate() const
    {
        e->widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e->widget()));
    }
    // A drop of the data at y in the list's viewport.
    void drop(const QMimeData* data, int y) const
    {
        // Sends enter, move and drop in that order to the viewport, offering both copy and move at
        // x 20. The events are handled synchronously, with no real drag loop.
        QWidget* vp = list()->viewport();
        const QPoint at(20, y);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &dropped);
    }
    // The y of a row's middle, or just below the last row.
    int rowY(int row) const
    {
        // For a row past the end it gives a point 3 pixels below the last row's bottom. With four
        // rules, rowY(4) is the last row's top plus one row height plus 3, which reads as a drop
        // after the last rule.
        if (row >= e->rules().ruleCount())
            return list()->rowViewportPosition(e->rules().ruleCount() - 1) + list()->rowHeight(0) + 3;
        return list()->rowViewportPosition(row) + list()->rowHeight(row) / 2;
    }
};

std::string rulesFile(const std::vector<std::string>& lines, const std::string& header = "")
{
    // An empty header adds no line. Every line, the header included, ends with a CR, so
    // rulesFile({"a\tb"}) is "a\tb\r".
    std::string out = header.empty() ? std::string() : header + "\r";
    for (const std::string& l : lines)
        out += l + "\r";
    return out;
}

// A dictionary of n rules "r0" to "r<n-1>", each replaced by "x".
std::string numberedRules(int n)
{
    // For n equal to 2 this gives "r0\tx\rr1\tx\r". The search texts, like "r25", let the drop
    // tests name a row by its number.
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("r" + std::to_string(i) + "\tx");
    return rulesFile(lines);
}

} // namespace

class TestDicEdit : public QObject {
    Q_OBJECT

private slots:
    void controlsAsLaidOut_data()
    {
        // Each row gives a named control's rectangle in the content area, its text (for labels and
        // buttons) and its tooltip, and an empty tooltip must really be empty.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("helpTag");
        QTest::newRow("findField") << "findField" << QRect(101, 12, 456, 50) << ""
                                   << "検索文字列を入力します。";
        QTest::newRow("repField") << "repField" << QRect(101, 75, 456, 50) << ""
                                  << "置換文字列を入力します。";
        QTest::newRow("guideField") << "guideField" << QRect(101, 138, 456, 23) << ""
                                    << "校正時に参照する注釈を入力します。";
        QTest::newRow("AddButton") << "AddButton" << QRect(10, 40, 79, 20) << "新規"
                                   << "新しい検索文字列・置換文字列をリストに追加します。";
        QTest::newRow("StaticText1") << "StaticText1" << QRect(13, 15, 82, 20) << "検索文字列："
                                     << "";
        QTest::newRow("StaticText2") << "StaticText2" << QRect(13, 78, 82, 20) << "置換文字列："
                                     << "";
        QTest::newRow("StaticText3") << "StaticText3" << QRect(13, 141, 82, 20) << "\u3000コメント："
                                     << "";
        QTest::newRow("StaticText4") << "StaticText4" << QRect(13, 175, 82, 20) << "オプション："
                                     << "";
        QTest::newRow("dictList") << "dictList" << QRect(0, 251, 573, 237) << ""
                                  << "";
        QTest::newRow("isGrepCheck") << "isGrepCheck" << QRect(39, 219, 125, 20) << "正規表現を使用"
                                     << "正規表現を利用するときはここにチェックを入れます。";
        QTest::newRow("isRepListCheck") << "isRepListCheck" << QRect(170, 195, 125, 20) << "置換候補から選択"
                                        << "";
        QTest::newRow("isConfirmCheck") << "isConfirmCheck" << QRect(301, 195, 125, 20) << "確認しながら置換"
                                        << "対話形式で置換するときはここにチェックを入れます。";
        QTest::newRow("isScriptCheck") << "isScriptCheck" << QRect(432, 195, 125, 20) << "スクリプトを実行"
                                       << "置換するときにスクリプトを実行するにはここにチェックを入れます。";
        QTest::newRow("isCaseSensitive") << "isCaseSensitive" << QRect(39, 195, 125, 20) << "英大小文字を区別"
                                         << "検索時に英大文字・小文字を区別するときはここにチェックを入れます。";
        QTest::newRow("isGreedy") << "isGreedy" << QRect(170, 219, 125, 20) << "貪欲な最長マッチ"
                                  << "正規表現で、なるべく長いマッチングを行うときはここにチェックを入れます。";
        QTest::newRow("isDotMatchAll") << "isDotMatchAll" << QRect(301, 219, 125, 20) << "改行を . にマッチ"
                                       << "正規表現で、. を改行にもマッチさせるときはここにチェックを入れます。";
        QTest::newRow("isMatchEmpty") << "isMatchEmpty" << QRect(432, 219, 125, 20) << "空文字列にマッチ"
                                      << "正規表現で、空文字列にもマッチさせるときはここにチェックを入れます。";
    }
    void controlsAsLaidOut()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, helpTag);
        StartedShell s;
        Editor ed(s, "a.dict");
        // The content area is checked at its opening size first, since every expected rectangle in
        // the data is laid out in a 573 by 502 area.
        QCOMPARE(ed.content()->size(), QSize(573, 502));
        QWidget* c = ed.e->control(name.toStdString());
        QVERIFY(c);
        QCOMPARE(c->geometry(), geometry);
        QCOMPARE(c->toolTip(), helpTag);
        if (auto* l = qobject_cast<QLabel*>(c))
            QCOMPARE(l->text(), text);
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            QCOMPARE(b->text(), text);
            // A click leaves the focus in the field being edited; Tab
            // reaches the button, and Space pushes it.
            QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        }
        // With no rule selected, every field and option box starts disabled.
        if (qobject_cast<QCheckBox*>(c) || qobject_cast<QPlainTextEdit*>(c))
            QVERIFY(!c->isEnabled());
    }

    // A pattern's backslash shows as a backslash in the search and
    // replacement fields, not as the yen sign some Japanese fonts draw for it:
    // a backslash's strokes mirrored left to right fall mostly where it has
    // none, a yen sign's on its own.
    void fieldsDrawABackslash()
    {
        StartedShell s;
        Editor ed(s, "a.dict");
        // Only the search and replacement fields are checked; the comment field takes no patterns.
        for (int i : {0, 1})
            QVERIFY2(test::drawsABackslash(ed.field(i)->font()), kFieldNames[i]);
    }

    void windowTitleSizeAndAnchors()
    {
        StartedShell s;
        Editor ed(s, "a.dict");
        QCOMPARE(ed.e->Title(), std::string("辞書 \"a.dict\" の編集"));
        QWidget* w = ed.e->widget();
        QCOMPARE(ed.content()->minimumSize(), QSize(573, 360));
        // Growing the window by 100 by 50 widens the fields and the list by 100 and makes only the
        // list 50 taller: 456 becomes 556, 573 becomes 673 and 237 becomes 287. Labels, the button
        // and the boxes keep their places.
        w->resize(w->width() + 100, w->height() + 50);
        QApplication::processEvents();
        QCOMPARE(ed.field(0)->geometry(), QRect(101, 12, 556, 50));
        QCOMPARE(ed.field(2)->geometry(), QRect(101, 138, 556, 23));
        QCOMPARE(ed.list()->geometry(), QRect(0, 251, 673, 287));
        QCOMPARE(ed.e->control("StaticText3")->geometry(), QRect(13, 141, 82, 20));
        QCOMPARE(ed.e->control("AddButton")->geometry(), QRect(10, 40, 79, 20));
        QCOMPARE(ed.e->control("isMatchEmpty")->geometry(), QRect(432, 219, 125, 20));
        // Shrinking below the minimum still leaves the content at least 573 by 360.
        w->resize(100, 100);
        QApplication::processEvents();
        QVERIFY(ed.content()->width() >= 573 && ed.content()->height() >= 360);
        // The list shows the search and replacement texts, half each.
        QVERIFY(ed.list()->isColumnHidden(OptionsColumn) && ed.list()->isColumnHidden(CommentColumn));
        QCOMPARE(ed.list()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("検索文字列"));
        QCOMPARE(ed.list()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("置換文字列"));
        // A double click must not start the list's own editor; in-place editing goes through
        // dictList_DoubleClick instead.
        QCOMPARE(ed.list()->editTriggers() & QAbstractItemView::DoubleClicked, QAbstractItemView::NoEditTriggers);
        QCOMPARE(ed.list()->selectionMode(), QAbstractItemView::SingleSelection);
    }

    void opensEachFileForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("notice");
        // Each row gives the file's bytes, the rules expected one per line as rows() joins them,
        // and whether the format notice appears. Short options are padded to eight dashes. Without
        // TABs, spaces and then commas split the cells, and the extras past four are dropped: "a b
        // c d e" gives a|b|c|d. A header after a rule is read as a rule. A line with one cell
        // becomes an empty rule with a notice.
        QTest::newRow("0 bytes") << QByteArray() << QStringList() << false;
        QTest::newRow("header and rules")
            << QByteArray("Tesvora Dictionary,10,20,600,400,UTF8\rk\tv\t*-*-----\tnote\rx\ty\t----\t\r")
            << QStringList{"k|v|*-*-----|note", "x|y|--------|"} << false;
        QTest::newRow("Shift_JIS without header")
            << QByteArray("\x8c\x9f\x8d\xf5\t\x92\x75\x8a\xb7\r") << QStringList{"検索|置換|--------|"} << false;
        QTest::newRow("spaces and commas")
            << QByteArray("a b c d e\rone,two\r") << QStringList{"a|b|c|d", "one|two|--------|"} << false;
        QTest::newRow("a header after a rule is a rule")
            << QByteArray("a\tb\rTesvora Dictionary,1,2,3,4,UTF8\r")
            << QStringList{"a|b|--------|", "Tesvora|Dictionary,1,2,3,4,UTF8|--------|"} << false;
        QTest::newRow("stored escapes stay")
            << QByteArray("a\\rb\tc\\td\r") << QStringList{"a\\rb|c\\td|--------|"} << false;
        QTest::newRow("malformed line") << QByteArray("a\tb\rjunk\r") << QStringList{"a|b|--------|", "||--------|"}
                                        << true;
    }
    void opensEachFileForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(bool, notice);
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", bytes.toStdString());
        Editor ed(s, "a.dict");
        QCOMPARE(rows(*ed.e), expected);
        // The notice appears exactly for the malformed row and stays away otherwise.
        QCOMPARE(notifySheet::isShown(), notice);
        if (notice) {
            QCOMPARE(notifySheet::instance().notifyMsg(), std::string("辞書のフォーマットが不正です。"));
            // It stands over the editor it is about, which it alone blocks.
            QCOMPARE(notifySheet::instance().widget()->parentWidget(), ed.e->widget());
        }
        // Nothing is selected and nothing is marked.
        QCOMPARE(ed.e->listIndex(), -1);
        QVERIFY(!ed.modified());
        QCOMPARE(s.app->editFieldNo, 0);
        // Dismissing the notice keeps the next row from starting with it already open, which would
        // change what that row sees.
        if (notice)
            notifySheet::instance().PushButton1_Action();
    }

    // A notice already open elsewhere (a pass's) takes the editor's texts and
    // moves over the editor: one notice, and a worker waiting on it still
    // waits.
    void aNoticeAlreadyOpenMovesOverTheEditor()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", "a\tb\rjunk\r");
        // A notice is opened before the editor so the editor must reuse it rather than make a
        // second one.
        notifySheet& open = notifySheet::instance();
        open.setNotifyMsg("辞書が見つかりません。");
        Editor ed(s, "a.dict");
        QVERIFY(notifySheet::isShown());
        QCOMPARE(&notifySheet::instance(), &open);
        // notifyClose stays false while the notice is shown and turns true only when its button is
        // pushed.
        QVERIFY(!s.app->notifyClose);
        QCOMPARE(open.notifyMsg(), std::string("辞書のフォーマットが不正です。"));
        QCOMPARE(open.widget()->parentWidget(), ed.e->widget());
        QVERIFY(open.widget()->isVisible());
        open.PushButton1_Action();
        QVERIFY(s.app->notifyClose);
    }

    // A line that does not decode stands in its place, greyed and beyond
    // editing, and a save writes it back as it was: the file loses nothing.
    void undecodableLinesAreKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QByteArray>("savedRules"); // the file after its header line
        // The second rule holds a byte that is not valid UTF-8. The saved rules must equal this
        // input after the header, kept line included.
        const QByteArray utf8Rules("ok\tOK\t--------\t\rcaf\xe9\tcafe\t--------\t\rmore\tMORE\t--------\t\r");
        QTest::newRow("UTF-8, one byte that is not")
            << "Tesvora Dictionary,100,120,573,502,UTF8\r" + utf8Rules
            << QStringList{"ok|OK|--------|", "caf\uFFFD|cafe|--------|", "more|MORE|--------|"} << 1 << utf8Rules;
        // 検索 TAB 置換, a stray lead byte, 検索 TAB q; the other lines are
        // saved in UTF-8.
        QTest::newRow("Shift_JIS, one stray byte")
            << QByteArray("\x8c\x9f\x8d\xf5\t\x92\x75\x8a\xb7\r\x82\tz\r\x8c\x9f\x8d\xf5\tq\r")
            << QStringList{"検索|置換|--------|", "\uFFFD|z||", "検索|q|--------|"} << 1
            << QByteArray("検索\t置換\t--------\t\r\x82\tz\r検索\tq\t--------\t\r");
    }
    void undecodableLinesAreKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, shown);
        QFETCH(int, kept);
        QFETCH(QByteArray, savedRules);
        StartedShell s;
        const std::string path = s.dictFolder() + "/a.dict";
        writeFile(path, bytes.toStdString());
        Editor ed(s, "a.dict");
        // The message argument is built only when there is a message, so the vector is never
        // indexed empty.
        QVERIFY2(s.seam.messages.empty(), s.seam.messages.empty() ? "" : s.seam.messages[0].c_str());
        QCOMPARE(ed.e->Title(), std::string("辞書 \"a.dict\" の編集"));
        QCOMPARE(rows(*ed.e), shown);
        QVERIFY(!ed.modified());
        QVERIFY(notifySheet::isShown());
        QCOMPARE(notifySheet::instance().notifyMsg(), std::string("辞書のフォーマットが不正です。"));
        QCOMPARE(notifySheet::instance().notifySum(),
            std::string("文字コードを変換できない 1 行は、元のまま保存されます。"));
        notifySheet::instance().PushButton1_Action();
        // The window manager gives the editor back the focus the notice took.
        ed.activate();

        // The kept line shows its texts, and nothing of it can be edited or
        // dragged away.
        ed.e->setListIndex(kept);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!ed.field(i)->isEnabled());
        QCOMPARE(ed.field(1)->toPlainText(), shown[kept].section(QLatin1Char('|'), 1, 1));
        for (const char* b : {"isGrepCheck", "isConfirmCheck", "isCaseSensitive"})
            QVERIFY(!ed.box(b)->isEnabled());
        const QModelIndex cell = ed.e->rules().index(kept, 0);
        QVERIFY(!(ed.e->rules().flags(cell) & (Qt::ItemIsDragEnabled | Qt::ItemIsEditable)));
        // A double click must not make either cell of the kept line editable.
        ed.e->dictList_DoubleClick(QPointF(20, 300));
        QVERIFY(!ed.e->rules().isCellEditable(kept, 0) && !ed.e->rules().isCellEditable(kept, 1));
        // Dragging the kept line onto row 0 must leave the order as it was.
        std::unique_ptr<QMimeData> dragged(ed.view()->dragData(kept));
        ed.drop(dragged.get(), ed.rowY(0));
        QCOMPARE(rows(*ed.e), shown);

        // The save writes a header line first and then the rules. Only the decoded lines may
        // change form; the kept line goes back byte for byte.
        s.choose("fileSave");
        const std::string saved = readFile(path);
        QVERIFY(saved.rfind("Tesvora Dictionary,", 0) == 0);
        QCOMPARE(QByteArray::fromStdString(saved.substr(saved.find('\r') + 1)), savedRules);
        QVERIFY(!ed.modified());
        QVERIFY(s.seam.messages.empty());
    }

    // A dictionary that cannot be read whole is told by its name, opens with
    // nothing to edit, and is never written over.
    void aDictionaryNotReadWholeIsNeverWrittenOver_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << true << QByteArray() << "同じ名前のフォルダがあります。";
        // The explicit length 5 keeps the bytes after the embedded zero byte; the one-argument
        // QByteArray constructor would stop at it.
        QTest::newRow("UTF-16 that does not decode")
            << false << QByteArray("\xff\xfe\x61\x00\x62", 5) << "文字コードを変換できない部分があります。";
    }
    void aDictionaryNotReadWholeIsNeverWrittenOver()
    {
        QFETCH(bool, folder);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        StartedShell s;
        const std::string path = s.dictFolder() + "/a.dict";
        if (folder) {
            // filesystem::remove returns false without throwing when there is no file, so a folder
            // can be put in place either way.
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        } else {
            writeFile(path, bytes.toStdString());
        }
        Editor ed(s, "a.dict");
        QVERIFY(ed.e->isOpen());
        QCOMPARE(ed.e->Title(), std::string("辞書 \"a.dict\" の編集"));
        QCOMPARE(s.seam.messages, std::vector<std::string>{"辞書 \"a.dict\" を読み込めませんでした。"});
        QCOMPARE(s.seam.informativeTexts[0], reason.toStdString() + "\nこの辞書は保存できません。");
        QCOMPARE(ed.e->rules().ruleCount(), 0);
        // The button is disabled, and calling its action directly still adds nothing, so the
        // action itself checks the state too.
        QVERIFY(!ed.e->control("AddButton")->isEnabled());
        ed.e->AddButton_Action();
        QCOMPARE(ed.e->rules().ruleCount(), 0);

        // The save is refused with a second message, and the folder or the original bytes stay
        // exactly as they were.
        s.choose("fileSave");
        QCOMPARE(s.seam.messages.size(), size_t(2));
        QCOMPARE(s.seam.messages[1], std::string("辞書 \"a.dict\" を保存できませんでした。"));
        QCOMPARE(s.seam.informativeTexts[1], std::string("読み込めなかった辞書には上書きしません。"));
        if (folder)
            QVERIFY(std::filesystem::is_directory(path));
        else
            QCOMPARE(QByteArray::fromStdString(readFile(path)), bytes);
        QVERIFY(!ed.modified());
        // Nothing was marked, so Close succeeds without a question.
        QVERIFY(ed.e->Close());
    }

    void selectingLoadsTheRule()
    {
        StartedShell s;
        // "*-*-----" ticks boxes 1 and 3, regular expressions and confirmation. The third rule's
        // "----" shows padded as "--------".
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"k\tv\t*-*-----\tnote", "x\ty\t--*-----\t", "p\tq\t----\tc"}));
        Editor ed(s, "a.dict");
        ed.e->setListIndex(0);
        QCOMPARE(ed.field(0)->toPlainText(), QStringLiteral("k"));
        QCOMPARE(ed.field(1)->toPlainText(), QStringLiteral("v"));
        QCOMPARE(ed.field(2)->toPlainText(), QStringLiteral("note"));
        QVERIFY(ed.box("isGrepCheck")->isChecked() && ed.box("isConfirmCheck")->isChecked());
        QVERIFY(!ed.box("isRepListCheck")->isChecked());
        // The regular-expression boxes are enabled only while box 1 is ticked; row 1's "--*-----"
        // leaves them disabled and case sensitivity enabled.
        for (const char* b : {"isGreedy", "isDotMatchAll", "isMatchEmpty", "isScriptCheck"})
            QVERIFY(ed.box(b)->isEnabled());
        ed.e->setListIndex(1);
        QVERIFY(ed.box("isConfirmCheck")->isChecked() && !ed.box("isGrepCheck")->isChecked());
        QVERIFY(!ed.box("isGreedy")->isEnabled() && ed.box("isCaseSensitive")->isEnabled());
        ed.e->setListIndex(2);
        QCOMPARE(ed.field(2)->toPlainText(), QStringLiteral("c"));
        // Loading changes no rule and marks nothing.
        QCOMPARE(rows(*ed.e)[0], QStringLiteral("k|v|*-*-----|note"));
        QCOMPARE(rows(*ed.e)[2], QStringLiteral("p|q|--------|c"));
        QVERIFY(!ed.modified());
        // Setting the same row again loads it again.
        ed.field(0)->blockSignals(true);
        ed.field(0)->setPlainText("changed");
        ed.field(0)->blockSignals(false);
        ed.e->setListIndex(2);
        QCOMPARE(ed.field(0)->toPlainText(), QStringLiteral("p"));
        // The arrow keys move the selection, each move loading its row.
        ed.activate();
        ed.list()->setFocus();
        // From row 2, Up selects row 1 and loads its "x" without marking the window.
        QTest::keyClick(ed.list(), Qt::Key_Up);
        QCOMPARE(ed.e->listIndex(), 1);
        QCOMPARE(ed.field(0)->toPlainText(), QStringLiteral("x"));
        QVERIFY(!ed.modified());
        // Index -1 empties and disables every field and box.
        ed.e->setListIndex(-1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(ed.field(i)->toPlainText().isEmpty() && !ed.field(i)->isEnabled());
        QVERIFY(!ed.box("isConfirmCheck")->isChecked() && !ed.box("isConfirmCheck")->isEnabled());
    }

    void fieldsWriteTheirCellAndMark()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"k\tv\t--------\t"}));
        Editor ed(s, "a.dict");
        ed.activate();
        ed.e->setListIndex(0);
        QPlainTextEdit* find = ed.field(0);
        // Mouse focus on the search field sets editFieldNo to 1, which the menu commands consult.
        find->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.app->editFieldNo, 1);
        find->moveCursor(QTextCursor::End);
        QTest::keyClick(find, Qt::Key_A);
        QCOMPARE(ed.e->rules().cell(0, 0), std::string("ka"));
        QVERIFY(ed.modified());
        // Typing and deleting again still leaves the mark.
        s.app->SetWindowModified(*ed.e, false);
        QTest::keyClick(find, Qt::Key_B);
        QTest::keyClick(find, Qt::Key_Backspace);
        QCOMPARE(ed.e->rules().cell(0, 0), std::string("ka"));
        QVERIFY(ed.modified());
        // A paste with a line break and a TAB stores them escaped, however the
        // line break came.
        s.app->SetWindowModified(*ed.e, false);
        QPlainTextEdit* rep = ed.field(1);
        rep->setFocus(Qt::MouseFocusReason);
        rep->selectAll();
        // CRLF, LF and U+2028 each become the two characters backslash-r, and the TAB becomes
        // backslash-t. The pasted backslash-r is already in that form and is stored as it is.
        QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\n3\u20284\t5\\r"));
        rep->paste();
        QCOMPARE(ed.e->rules().cell(0, 1), std::string("1\\r2\\r3\\r4\\t5\\r"));
        QVERIFY(ed.modified());
        // Text dropped into a field is an edit too.
        s.app->SetWindowModified(*ed.e, false);
        // Only enter and drop are sent, with no move event, and the text still reaches the comment
        // cell, column 3.
        QMimeData text;
        text.setText(QStringLiteral("drop"));
        QPlainTextEdit* guide = ed.field(2);
        const QPoint at = guide->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(guide->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(guide->viewport(), &dropped);
        QCOMPARE(ed.e->rules().cell(0, 3), std::string("drop"));
        QVERIFY(ed.modified());
        // Loading the rule again shows the stored form.
        ed.e->setListIndex(0);
        QCOMPARE(rep->toPlainText(), QStringLiteral("1\\r2\\r3\\r4\\t5\\r"));
    }

    void returnMovesTheFocus_data()
    {
        // Return and Enter, with or without Shift, move the focus from search to replacement and
        // from replacement to comment. In the comment field they stay, and Tab always moves on.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        QTest::newRow("find Return") << 0 << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("find keypad Enter") << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("find Shift Return") << 0 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("replacement Return") << 1 << int(Qt::Key_Return) << 0 << 2;
        QTest::newRow("replacement Shift Enter")
            << 1 << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << 2;
        QTest::newRow("comment Return stays") << 2 << int(Qt::Key_Return) << 0 << 2;
        QTest::newRow("comment Shift Return stays") << 2 << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 2;
        QTest::newRow("Tab moves on") << 0 << int(Qt::Key_Tab) << 0 << 1;
    }
    void returnMovesTheFocus()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        StartedShell s;
        Editor ed(s, "a.dict");
        ed.activate();
        // The button adds an empty rule and puts the focus in the search field, which the check
        // below confirms before the key is sent.
        QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
        QVERIFY(ed.field(0)->hasFocus());
        ed.field(from)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(ed.field(from), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(ed.field(to)->hasFocus());
        // The key only moves the focus: no line break enters a field, and the rule stays equal to
        // a new one.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ed.field(i)->toPlainText(), QString());
        QCOMPARE(ed.e->rules().rule(0), newDictionaryRule());
    }

    void lostFocusCollapsesTheSelection()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"keyword\tv\t--------\t"}));
        Editor ed(s, "a.dict");
        ed.activate();
        ed.e->setListIndex(0);
        QPlainTextEdit* find = ed.field(0);
        find->setFocus(Qt::MouseFocusReason);
        find->selectAll();
        // Opening a menu keeps the field's code and its selection, so Cut
        // and Copy still find it.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(find, &popup);
        QCOMPARE(s.app->editFieldNo, 1);
        QVERIFY(find->textCursor().hasSelection());
        // A real loss collapses it and frees Select All.
        QFocusEvent lost(QEvent::FocusOut, Qt::TabFocusReason);
        // A Tab-reason loss clears editFieldNo, collapses the selection to position 0 and marks
        // nothing.
        QApplication::sendEvent(find, &lost);
        QCOMPARE(s.app->editFieldNo, 0);
        QVERIFY(!find->textCursor().hasSelection());
        QCOMPARE(find->textCursor().position(), 0);
        QVERIFY(!ed.modified());
    }

    void selectAllActsOnTheFocusedField()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"k\tv\t--------\tcomment"}));
        Editor ed(s, "a.dict");
        ed.activate();
        ed.e->setListIndex(0);
        ed.field(2)->setFocus(Qt::MouseFocusReason);
        // Select All acts on the focused comment field only; the search field gains no selection.
        s.choose("selectAllMenu");
        QCOMPARE(ed.field(2)->textCursor().selectedText(), QStringLiteral("comment"));
        QVERIFY(!ed.field(0)->textCursor().hasSelection());
        // A click on a box keeps the field's focus.
        QTest::mouseClick(ed.box("isGrepCheck"), Qt::LeftButton);
        QVERIFY(ed.box("isGrepCheck")->isChecked());
        QVERIFY(ed.field(2)->hasFocus());
        QCOMPARE(s.app->editFieldNo, 7);
    }

    void addButtonAppendsARule()
    {
        StartedShell s;
        Editor ed(s, "a.dict");
        ed.activate();
        // Each click appends at the end and selects the new row, index n - 1. A new rule has box 1
        // off, so case sensitivity is enabled and greedy matching is not.
        for (int n = 1; n <= 2; ++n) {
            QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
            QCOMPARE(ed.e->rules().ruleCount(), n);
            QCOMPARE(ed.e->listIndex(), n - 1);
            QVERIFY(ed.modified());
            QVERIFY(ed.field(0)->hasFocus());
            QVERIFY(ed.box("isCaseSensitive")->isEnabled() && !ed.box("isGreedy")->isEnabled());
        }
        QCOMPARE(rows(*ed.e), (QStringList{"||--------|", "||--------|"}));
    }

    void optionBoxes_data()
    {
        // Each row gives the rule's stored options, the box to set, its wanted state, the options
        // expected after, and whether the window is marked and the greedy box enabled. Traced on
        // the last row: the options are bytes, so é takes bytes 2 and 3 of nine. Ticking box 3
        // yields "--*-----" in the first eight bytes, and the ninth "-" stays.
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("regexEnabled");
        QTest::newRow("tick 1") << "--------"
                                << "isGrepCheck" << true << "*-------" << true << true;
        QTest::newRow("untick 1 keeps 6") << "*----*--"
                                          << "isGrepCheck" << false << "-----*--" << true << false;
        QTest::newRow("tick 6 on four") << "----"
                                        << "isGreedy" << true << "-----*--" << true << false;
        QTest::newRow("tick 3 on two") << "**"
                                       << "isConfirmCheck" << true << "***-----" << true << true;
        QTest::newRow("untick 6 on four writes nothing") << "----"
                                                         << "isGreedy" << false << "----" << false << false;
        QTest::newRow("tick 2 keeps 9 and 10") << "--------xy"
                                               << "isRepListCheck" << true << "-*------xy" << true << false;
        QTest::newRow("multi-byte character") << "-é------"
                                              << "isConfirmCheck" << true << "--*------" << true << false;
    }
    void optionBoxes()
    {
        QFETCH(QString, options);
        QFETCH(QString, box);
        QFETCH(bool, tick);
        QFETCH(QString, stored);
        QFETCH(bool, marked);
        QFETCH(bool, regexEnabled);
        StartedShell s;
        Editor ed(s, "a.dict");
        // The rule goes straight into the model, so loading it with setListIndex is the first
        // thing the boxes see and nothing is marked yet.
        ed.e->rules().appendRule({"k", "v", options.toStdString(), ""});
        ed.e->setListIndex(0);
        QVERIFY(!ed.modified());
        QCheckBox* b = ed.box(box.toLatin1().constData());
        // The box's value changes to the state wanted (from the other one,
        // unseen, where it shows that state already).
        if (b->isChecked() == tick) {
            const QSignalBlocker block(b);
            b->setChecked(!tick);
        }
        b->setChecked(tick);
        QCOMPARE(QString::fromStdString(ed.e->rules().cell(0, OptionsColumn)), stored);
        QCOMPARE(ed.modified(), marked);
        // Greedy matching is enabled exactly when box 1 ends up ticked, as in "tick 1" and "**"
        // with box 3.
        QCOMPARE(ed.box("isGreedy")->isEnabled(), regexEnabled);
    }

    void foreignByteOnLoadingMarks()
    {
        StartedShell s;
        Editor ed(s, "a.dict");
        ed.e->rules().appendRule({"a", "", "*x------", ""});
        ed.e->rules().appendRule({"b", "", "--------", ""});
        // Box 2 was off already: the foreign byte under it stays.
        ed.e->setListIndex(0);
        QCOMPARE(ed.e->rules().cell(0, OptionsColumn), std::string("*x------"));
        QVERIFY(!ed.modified());
        ed.e->rules().appendRule({"c", "", "-*------", ""});
        // Row 2's "-*------" leaves box 2 ticked when row 0 is loaded, so loading row 0 must
        // change the box and rewrite its byte.
        ed.e->setListIndex(2);
        // Box 2 now ticked: loading row 0 unticks it and rewrites the byte.
        ed.e->setListIndex(0);
        QCOMPARE(ed.e->rules().cell(0, OptionsColumn), std::string("*-------"));
        QVERIFY(ed.modified());
        // With nothing selected the boxes change nothing.
        ed.e->setListIndex(-1);
        // With no row selected, ticking a box writes to no rule at all.
        ed.box("isGrepCheck")->setChecked(true);
        QCOMPARE(ed.e->rules().cell(1, OptionsColumn), std::string("--------"));
    }

    void backspaceRemovesDeleteDoesNot()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\t1", "L\t2", "M\t3"}));
        Editor ed(s, "a.dict");
        ed.activate();
        ed.list()->setFocus();
        ed.e->setListIndex(1);
        // Delete removes nothing and marks nothing; only Backspace removes the selected rule.
        QTest::keyClick(ed.list(), Qt::Key_Delete);
        QCOMPARE(ed.e->rules().ruleCount(), 3);
        QVERIFY(!ed.modified());
        // Removing row 1 clears the selection, with no current index left, and disables the
        // fields.
        QTest::keyClick(ed.list(), Qt::Key_Backspace);
        QCOMPARE(rows(*ed.e), (QStringList{"K|1|--------|", "M|3|--------|"}));
        QCOMPARE(ed.e->listIndex(), -1);
        QVERIFY(!ed.list()->currentIndex().isValid());
        QVERIFY(!ed.field(0)->isEnabled());
        QVERIFY(ed.modified());
        // With none selected: nothing removed, still marked.
        s.app->SetWindowModified(*ed.e, false);
        QTest::keyClick(ed.list(), Qt::Key_Backspace);
        QCOMPARE(ed.e->rules().ruleCount(), 2);
        QVERIFY(ed.modified());
        // Return goes to the search field.
        ed.e->setListIndex(0);
        ed.list()->setFocus();
        QTest::keyClick(ed.list(), Qt::Key_Return);
        QVERIFY(ed.field(0)->hasFocus());
    }

    void rowsTintedByTheirNumber()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", numberedRules(30));
        Editor ed(s, "a.dict");
        // Row 1 is scrolled to the top so that the tint must follow row numbers, not screen
        // positions. Even rows are tinted at both x 40 and x 400, and the column line shows at the
        // first column's right edge.
        ed.list()->scrollTo(ed.e->rules().index(1, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        QCOMPARE(ed.list()->rowAt(0), 1);
        const QImage shot = ed.list()->viewport()->grab().toImage();
        const int h = ed.list()->rowHeight(0);
        const QColor tint = QColor::fromRgb(rowTintRgb);
        const int lineX = ed.list()->columnViewportPosition(0) + ed.list()->columnWidth(0) - 1;
        for (int row = 1; row <= 4; ++row) {
            const int y = ed.list()->rowViewportPosition(row) + h / 2;
            QCOMPARE(shot.pixelColor(40, y) == tint, row % 2 == 0);
            QCOMPARE(shot.pixelColor(400, y) == tint, row % 2 == 0);
            QCOMPARE(shot.pixelColor(lineX, y), QColor::fromRgb(columnLineRgb));
        }
    }

    void selectionFollowsItsRow()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\t1", "L\t2", "M\t3"}));
        Editor ed(s, "a.dict");
        ed.e->setListIndex(1);
        // Two rules inserted before the selected row 1 move the selection to 3, and removing one
        // at 0 moves it to 2; the fields still show "L".
        ed.e->rules().insertRules(0, {newDictionaryRule(), newDictionaryRule()});
        QCOMPARE(ed.e->listIndex(), 3);
        ed.e->rules().removeRules(0, 1);
        QCOMPARE(ed.e->listIndex(), 2);
        QCOMPARE(ed.field(0)->toPlainText(), QStringLiteral("L"));
    }

    void editInPlace_data()
    {
        // x is in content coordinates. In the 573-wide list, 278 still falls in the search column
        // and 279 in the replacement column. The last row types nothing and expects the cell kept
        // but the window marked.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("x = 278: search") << 278 << 0 << "a\tb"
                                         << "a\\tb";
        QTest::newRow("x = 279: replacement") << 279 << 1 << "r"
                                              << "r";
        QTest::newRow("unchanged text still marks") << 100 << 0 << ""
                                                    << "";
    }
    void editInPlace()
    {
        QFETCH(int, x);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\t1", "L\t2"}));
        Editor ed(s, "a.dict");
        ed.activate();
        QCOMPARE(ed.list()->width(), 573);
        QWidget* vp = ed.list()->viewport();
        // Converts the content x to the viewport's own x by subtracting where the viewport starts
        // in the content area.
        const int vx = x - vp->mapTo(ed.content(), QPoint(0, 0)).x();
        const QPoint at(vx, ed.rowY(1));
        QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        QCOMPARE(ed.e->listIndex(), 1);
        // The double click remembers row 1 in lastInlineCell, clears the selection and makes only
        // the clicked column's cell editable, without marking.
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        QCOMPARE(ed.e->lastInlineCell, 1);
        QCOMPARE(ed.e->listIndex(), -1);
        QVERIFY(ed.e->rules().isCellEditable(1, column));
        QVERIFY(!ed.e->rules().isCellEditable(1, 1 - column));
        QVERIFY(!ed.modified());
        // A click on the editable cell opens the list's editor.
        const QRect cell = ed.list()->visualRect(ed.e->rules().index(1, column));
        QTest::mouseClick(vp, Qt::LeftButton, {}, cell.center());
        auto* editor = vp->findChild<QLineEdit*>();
        QVERIFY(editor);
        const std::string before = ed.e->rules().cell(1, column);
        if (!typed.isEmpty())
            editor->setText(typed);
        // Return commits the line edit. A typed TAB is stored escaped, so "a\tb" becomes "a\\tb".
        // Afterwards row 1 is selected again, the cell is no longer editable and the field shows
        // the stored text.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(QString::fromStdString(ed.e->rules().cell(1, column)),
            typed.isEmpty() ? QString::fromStdString(before) : stored);
        QVERIFY(ed.modified());
        QCOMPARE(ed.e->listIndex(), 1);
        QVERIFY(!ed.e->rules().isCellEditable(1, column));
        QCOMPARE(ed.field(column)->toPlainText(), QString::fromStdString(ed.e->rules().cell(1, column)));
    }

    void doubleClickWithoutSelection()
    {
        StartedShell s;
        Editor ed(s, "a.dict");
        // With no row selected, a double click resets lastInlineCell to -1 and marks nothing.
        ed.e->lastInlineCell = 5;
        ed.e->dictList_DoubleClick(QPointF(10, 300));
        QCOMPARE(ed.e->lastInlineCell, -1);
        QVERIFY(!ed.modified());
    }

    void dragAndDropReorders_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");
        QTest::addColumn<QString>("order");
        // Each row drags the rule at index from and drops it at rowY(onto), with the result
        // written as the search letters in order. Dropping before M moves K after L, giving LKMN.
        // Dropping K on itself or on the next row leaves KLMN, yet the window is still marked.
        QTest::newRow("K onto M") << 0 << 2 << "LKMN";
        QTest::newRow("N onto L") << 3 << 1 << "KNLM";
        QTest::newRow("L below the last") << 1 << 4 << "KMNL";
        QTest::newRow("K onto K") << 0 << 0 << "KLMN";
        QTest::newRow("K onto L") << 0 << 1 << "KLMN";
    }
    void dragAndDropReorders()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QString, order);
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\tk\t--------\tc", "L\tl", "M\tm", "N\tn"}));
        Editor ed(s, "a.dict");
        ed.e->setListIndex(from);
        std::unique_ptr<QMimeData> data(ed.view()->dragData(from));
        // The drag carries its own format alone.
        QCOMPARE(data->formats(), QStringList{QStringLiteral("application/x-tesvora-word")});
        ed.drop(data.get(), ed.rowY(onto));
        QString got;
        for (const DictionaryRule& r : ed.e->rules().rules())
            got += QString::fromStdString(r.search);
        QCOMPARE(got, order);
        QVERIFY(ed.modified());
        // After a move the selection is cleared; the moved K keeps all four cells.
        QCOMPARE(ed.e->listIndex(), -1);
        QCOMPARE(ed.e->rules().ruleCount(), 4);
        QVERIFY(rows(*ed.e).contains(QStringLiteral("K|k|--------|c")));
    }

    void dropRowFollowsTheRowsOnScreen()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", numberedRules(40));
        Editor ed(s, "a.dict");
        ed.list()->scrollTo(ed.e->rules().index(10, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        QCOMPARE(ed.list()->rowAt(0), 10);
        const int h = ed.list()->rowHeight(0);
        // dropRowAt adds the rows scrolled away: with row 10 on top, y 2h + 1 gives 12, y 0 gives
        // 10, and a negative y gives the row above, 9.
        QCOMPARE(ed.view()->dropRowAt(2 * h + 1), 12);
        QCOMPARE(ed.view()->dropRowAt(0), 10);
        QCOMPARE(ed.view()->dropRowAt(-5), 9);
    }

    // A drop on the heading, 5 pixels below its top, inserts before the row
    // just above the first one shown, or before row 0 with none above; as a
    // copy from another editor and as a move within this one.
    void dropsOnTheHeading_data()
    {
        QTest::addColumn<int>("scrolledTo");
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("at");
        QTest::newRow("not scrolled: a copy") << 0 << false << 0;
        QTest::newRow("scrolled: a copy") << 10 << false << 9;
        QTest::newRow("scrolled: a move from below") << 10 << true << 9;
    }
    void dropsOnTheHeading()
    {
        QFETCH(int, scrolledTo);
        QFETCH(bool, move);
        QFETCH(int, at);
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", numberedRules(40));
        Editor ed(s, "a.dict");
        std::unique_ptr<QMimeData> data;
        if (move) {
            ed.e->setListIndex(25);
            data.reset(ed.view()->dragData(25));
        } else {
            // The payload's first line is the source window's title and the rest are rules, so
            // this drop comes from a list other than this one and makes a copy.
            data.reset(makeWordMimeData("辞書 \"b.dict\" の編集\rnew\tNEW\t--------\t"));
        }
        ed.list()->scrollTo(ed.e->rules().index(scrolledTo, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        QCOMPARE(ed.list()->rowAt(0), scrolledTo);
        QWidget* heading = ed.list()->horizontalHeader()->viewport();
        const QPoint point(20, 5);
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(heading, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent over(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(heading, &over);
        QVERIFY(over.isAccepted());
        QDropEvent dropped(QPointF(point), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(heading, &dropped);
        QVERIFY(dropped.isAccepted());
        // A copy adds a 41st rule, while a move of r25 keeps 40 rules but puts r25 at index at.
        const std::string expected = move ? "r25" : "new";
        QCOMPARE(ed.e->rules().cell(at, 0), expected);
        QCOMPARE(ed.e->rules().ruleCount(), move ? 40 : 41);
        QVERIFY(ed.modified());
        // Other data is refused there too.
        QMimeData text;
        text.setText(QStringLiteral("plain"));
        QDragEnterEvent refused(point, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(heading, &refused);
        QVERIFY(!refused.isAccepted());
    }

    void copyBetweenEditors()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"X1\tx", "X2\tx"}));
        writeFile(s.dictFolder() + "/b.dict", rulesFile({"Y1\ty", "Y2\ty"}));
        Editor x(s, "a.dict");
        Editor y(s, "b.dict");
        x.e->setListIndex(1);
        y.e->setListIndex(0);
        std::unique_ptr<QMimeData> data(x.view()->dragData(1));
        // The copy from x goes before y's row 1. y's selected row 0 is unaffected and stays
        // selected, and x keeps both rules and its selection.
        y.drop(data.get(), y.rowY(1));
        QCOMPARE(rows(*y.e), (QStringList{"Y1|y|--------|", "X2|x|--------|", "Y2|y|--------|"}));
        QVERIFY(y.modified());
        QCOMPARE(y.e->listIndex(), 0);
        QCOMPARE(rows(*x.e), (QStringList{"X1|x|--------|", "X2|x|--------|"}));
        QVERIFY(!x.modified());
        QCOMPARE(x.e->listIndex(), 1);
    }

    void editorsOfTheSameTitleCopy()
    {
        // Two editors of one title (a drag names its list by its window's
        // title): only the drag's own list makes a move.
        StartedShell s(QStringList{});
        Editor x(s, "gone1.dict");
        Editor y(s, "gone2.dict");
        y.e->setTitle(x.e->Title());
        x.e->rules().appendRule({"X", "", "--------", ""});
        y.e->rules().appendRule({"Y", "", "--------", ""});
        x.e->setListIndex(0);
        y.e->setListIndex(0);
        std::unique_ptr<QMimeData> data(x.view()->dragData(0));
        // Although both editors share a title, the drop into y copies: x still has its rule.
        y.drop(data.get(), y.rowY(1));
        QCOMPARE(rows(*y.e), (QStringList{"Y||--------|", "X||--------|"}));
        QCOMPARE(x.e->rules().ruleCount(), 1);
    }

    void foreignDropsDoNothing()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\tk"}));
        Editor ed(s, "a.dict");
        QMimeData text;
        text.setText(QStringLiteral("plain"));
        // Plain text with file URLs carries no rule format and is ignored without marking.
        text.setUrls({QUrl::fromLocalFile(QString::fromStdString(s.dictFolder() + "/a.dict"))});
        ed.drop(&text, ed.rowY(0));
        QCOMPARE(ed.e->rules().ruleCount(), 1);
        QVERIFY(!ed.modified());
        // A payload from elsewhere is a copy of its rules, taken as they come.
        QMimeData word;
        // The payload's first line is skipped. "a\tb" becomes a rule with empty options, unpadded,
        // and the six-cell line keeps only its first four cells.
        word.setData(QStringLiteral("application/x-tesvora-word"), QByteArray("other\ra\tb\rc\td\te\tf\tg\th"));
        ed.drop(&word, ed.rowY(1));
        QCOMPARE(rows(*ed.e), (QStringList{"K|k|--------|", "a|b||", "c|d|e|f"}));
        QVERIFY(ed.modified());
    }

    void saveAndReopenByteForByte()
    {
        StartedShell s;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame sits inside the available area, so no clamping interferes. The header stores
        // it as left, top, width, height.
        const QRect frame(area.left() + 30, area.top() + 40, 600, 420);
        const std::string header
            = "Tesvora Dictionary," + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + ",600,420,UTF8";
        // The rules include escapes, an empty search and replacement, and the one-character
        // options "-", which must survive a save byte for byte.
        const std::string bytes = rulesFile({"a\\rb\tc\\td\t*-*-----\tnote", "\t\t--------\t", "x\ty\t-\t"}, header);
        writeFile(s.dictFolder() + "/a.dict", bytes);
        {
            Editor ed(s, "a.dict");
            QCOMPARE(contentOf(*ed.e), frame);
            s.choose("fileSave");
            QCOMPARE(readFile(s.dictFolder() + "/a.dict"), bytes);
            QVERIFY(!ed.modified());
            // Closing records the editor's frame in prefDicWinPos in the header's order.
            ed.e->Close();
        }
        QCOMPARE(s.app->prefDicWinPos, std::to_string(frame.x()) + "," + std::to_string(frame.y()) + ",600,420");
        Editor again(s, "a.dict");
        QCOMPARE(contentOf(*again.e), frame);
        QCOMPARE(again.e->rules().ruleCount(), 3);
        again.e->setListIndex(0);
        QCOMPARE(again.field(0)->toPlainText(), QStringLiteral("a\\rb"));
        s.choose("fileSave");
        QCOMPARE(readFile(s.dictFolder() + "/a.dict"), bytes);
    }

    // A frame without a size shows the minimum size; one off every screen
    // keeps its size, on the primary screen.
    void unplaceableFrameShowsTheMinimum_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QSize>("content"); // (0, 0): the minimum
        // A zero size shows the window at its minimum size. An origin far off every screen keeps
        // its size but moves onto the primary screen; QSize() in the data means the minimum.
        QTest::newRow("degenerate") << "10,10,0,0" << QSize();
        QTest::newRow("off every screen") << "-30000,-30000,600,400" << QSize(600, 400);
        QTest::newRow("off every screen, the default size") << "-30000,-30000,573,502" << QSize(573, 502);
    }
    void unplaceableFrameShowsTheMinimum()
    {
        QFETCH(QString, numbers);
        QFETCH(QSize, content);
        StartedShell s;
        const std::string bytes = rulesFile({"a\tb"}, "Tesvora Dictionary," + numbers.toStdString() + ",UTF8");
        writeFile(s.dictFolder() + "/a.dict", bytes);
        Editor ed(s, "a.dict");
        if (content.isEmpty())
            QCOMPARE(ed.e->widget()->size(), ed.e->widget()->minimumSize());
        else
            QCOMPARE(contentOf(*ed.e).size(), content);
        // Opening does not rewrite the header, so the file keeps the unplaceable numbers until a
        // save.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(ed.e->widget()->geometry()));
        // The file keeps its numbers until the next save.
        QCOMPARE(readFile(s.dictFolder() + "/a.dict"), bytes);
    }

    // A stored frame that reaches past the screen is held to it, as a
    // workspace's is: the title bar and the menus stay in reach, and the size
    // stays where it fits.
    void frameOffTheScreenIsHeldToIt_data()
    {
        QTest::addColumn<QPoint>("offset"); // from the available area's top left
        QTest::newRow("above the top") << QPoint(30, -300);
        QTest::newRow("just above the top") << QPoint(30, -1);
        QTest::newRow("left of the left edge") << QPoint(-400, 40);
        QTest::newRow("past the bottom right") << QPoint(600, 500);
    }
    void frameOffTheScreenIsHeldToIt()
    {
        QFETCH(QPoint, offset);
        StartedShell s;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint at = area.topLeft() + offset;
        writeFile(s.dictFolder() + "/a.dict",
            rulesFile({"a\tb"},
                "Tesvora Dictionary," + std::to_string(at.x()) + "," + std::to_string(at.y()) + ",573,380,UTF8"));
        Editor ed(s, "a.dict");
        const QRect window = ed.e->widget()->geometry();
        QVERIFY2(area.contains(window),
            qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                           .arg(window.x())
                           .arg(window.y())
                           .arg(window.width())
                           .arg(window.height())
                           .arg(area.x())
                           .arg(area.y())
                           .arg(area.width())
                           .arg(area.height())));
        // Whatever the offset, the window lies inside the available area and the content keeps its
        // 573 by 380.
        QCOMPARE(contentOf(*ed.e).size(), QSize(573, 380));
    }

    void smallFramePlacesTheWindow()
    {
        StartedShell s;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint at = area.topLeft() + QPoint(30, 40);
        writeFile(s.dictFolder() + "/a.dict",
            rulesFile({"a\tb"},
                "Tesvora Dictionary," + std::to_string(at.x()) + "," + std::to_string(at.y()) + ",573,360,UTF8"));
        Editor ed(s, "a.dict");
        QCOMPARE(contentOf(*ed.e).topLeft(), at);
        QCOMPARE(ed.e->widget()->size(), ed.e->widget()->minimumSize());
    }

    void closeWithEachAnswer_data()
    {
        // Each row names the button clicked in the close question and whether the window stays
        // open and the file is rewritten.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << "saveButton" << false << true;
        QTest::newRow("cancel") << "cancelButton" << true << false;
        QTest::newRow("don't save") << "docloseButton" << false << false;
    }
    void closeWithEachAnswer()
    {
        QFETCH(QString, button);
        QFETCH(bool, open);
        QFETCH(bool, written);
        StartedShell s;
        const std::string bytes = rulesFile({"K\tk"});
        writeFile(s.dictFolder() + "/a.dict", bytes);
        Editor ed(s, "a.dict");
        // Unmodified: closes without asking.
        {
            // An unmodified editor of another dictionary closes without the question; the scope
            // ends before the marked editor is tried.
            Editor plain(s, "b.dict");
            QVERIFY(plain.e->Close());
            QVERIFY(!isSaveSheet::isShown());
        }
        QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
        const std::string name = button.toStdString();
        bool asked = false;
        // The zero timer fires while Close waits for an answer. It records that the question is
        // shown and clicks the named button; asked being true proves the question came.
        QTimer::singleShot(0, [&] {
            asked = isSaveSheet::isShown();
            QTest::mouseClick(isSaveSheet::instance().control(name), Qt::LeftButton);
        });
        QCOMPARE(!ed.e->Close(), open);
        QVERIFY(asked);
        QCOMPARE(ed.e->isOpen(), open);
        const std::string now = readFile(s.dictFolder() + "/a.dict");
        QCOMPARE(now != bytes, written);
        if (written)
            QVERIFY(now.find("K\tk\t--------\t\r\t\t--------\t\r") != std::string::npos);
        if (open)
            QVERIFY(ed.modified());
    }

    void failedSaveKeepsTheChanges()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\tk"}));
        Editor ed(s, "a.dict");
        QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
        // A folder now stands where the file was.
        std::filesystem::remove(s.dictFolder() + "/a.dict");
        std::filesystem::create_directory(s.dictFolder() + "/a.dict");
        s.choose("fileSave");
        QVERIFY(ed.modified());
        QCOMPARE(s.seam.messages.size(), size_t(1));
        QCOMPARE(s.seam.messages[0], std::string("辞書 \"a.dict\" を保存できませんでした。"));
        QVERIFY(!s.seam.informativeTexts[0].empty());
        // From the close question too: the window stays, marked.
        QTimer::singleShot(0, [] { QTest::mouseClick(isSaveSheet::instance().control("saveButton"), Qt::LeftButton); });
        QVERIFY(!ed.e->Close());
        QVERIFY(ed.e->isOpen());
        QVERIFY(ed.modified());
        QCOMPARE(s.seam.messages.size(), size_t(2));
        // And it stops a quit.
        QTimer::singleShot(0, [] { QTest::mouseClick(isSaveSheet::instance().control("saveButton"), Qt::LeftButton); });
        QVERIFY(!s.app->quitCommand());
        QVERIFY(ed.e->isOpen());
        QVERIFY(ed.modified());
    }

    // A failed save names the dictionary and says why in Japanese, in a word
    // or leaves it out; nothing of the program's own account (the hidden
    // temporary file, a call, an errno) reaches the user.
    void saveFailuresAreToldInJapanese_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << "folder"
                                               << "同じ名前のフォルダがあります。";
        QTest::newRow("a file made read-only") << "read-only"
                                               << "アクセス権がありません。";
        QTest::newRow("a file of another name too") << "hard link"
                                                    << "ファイルに別の名前（ハードリンク）があります。";
    }
    void saveFailuresAreToldInJapanese()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, reason);
        StartedShell s;
        const std::string path = s.dictFolder() + "/a.dict";
        writeFile(path, rulesFile({"K\tk"}));
        Editor ed(s, "a.dict");
        QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
        if (obstacle == "folder") {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        } else if (obstacle == "read-only") {
            // Read-only for owner and group, with no write bit left.
            std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        } else {
            // A second name for the same file is also refused, with its own reason.
            std::filesystem::create_hard_link(path, s.root() + "/a copy.dict");
        }
        s.choose("fileSave");
        QVERIFY(ed.modified());
        QCOMPARE(s.seam.messages, std::vector<std::string>{"辞書 \"a.dict\" を保存できませんでした。"});
        QCOMPARE(QString::fromStdString(s.seam.informativeTexts[0]), reason);
    }

    // A dictionary that another program changed while its editor was open
    // is overwritten only when the user says so; one changed by nobody is
    // saved without a question. The question comes again until a save goes
    // through.
    void aFileChangedOnDiskAsksBeforeItIsOverwritten_data()
    {
        // Each row gives how the file was changed after opening and the answer to the overwrite
        // question, 0 for cancel and 1 for overwrite, or -1 when no question may come. Rewriting
        // the same bytes asks nothing, but other content, a renamed copy, or a file made where
        // there was none asks.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::newRow("unchanged") << "" << -1;
        QTest::newRow("written again the same") << "same" << -1;
        QTest::newRow("changed: cancel") << "other" << 0;
        QTest::newRow("changed: overwrite") << "other" << 1;
        QTest::newRow("replaced by a copy: cancel") << "copy" << 0;
        QTest::newRow("made where there was none: cancel") << "made" << 0;
        QTest::newRow("made where there was none: overwrite") << "made" << 1;
    }
    void aFileChangedOnDiskAsksBeforeItIsOverwritten()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        StartedShell s;
        const std::string path = s.dictFolder() + "/a.dict";
        const std::string bytes = rulesFile({"K\tk\t--------\t"}, "Tesvora Dictionary,0,0,573,502,UTF8");
        const std::string others = rulesFile({"O\to\t--------\t"}, "Tesvora Dictionary,0,0,573,502,UTF8");
        if (change == "made")
            std::filesystem::remove(path);
        else
            writeFile(path, bytes);
        Editor ed(s, "a.dict");
        QTest::mouseClick(ed.e->control("AddButton"), Qt::LeftButton);
        if (change == "same") {
            writeFile(path, bytes);
        } else if (change == "other" || change == "made") {
            writeFile(path, others);
        } else if (change == "copy") {
            writeFile(path + ".new", others);
            std::filesystem::rename(path + ".new", path);
        }
        // The answer is queued before the save so the question is answered without a dialog.
        if (answer >= 0)
            s.seam.questionAnswers = {answer};
        s.choose("fileSave");
        const bool written = answer != 0;
        QCOMPARE(int(s.seam.questions.size()), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(s.seam.questions[0], std::string("辞書 \"a.dict\" はほかで変更されています。上書きしますか？"));
            QCOMPARE(s.seam.questionTexts[0], std::string("上書きすると、ほかで加えられた変更は失われます。"));
            QCOMPARE(s.seam.questionButtons[0], (std::vector<std::string>{"キャンセル", "上書き"}));
        }
        // The empty rule added by the button shows whether the editor's content was written.
        QCOMPARE(readFile(path).find("\t\t--------\t\r") != std::string::npos, written);
        if (!written)
            QCOMPARE(readFile(path), others);
        QCOMPARE(ed.modified(), !written);
        QVERIFY(s.seam.messages.empty());
        // Once saved the file is the editor's own: no question. Refused, the
        // file still differs: the question again, also from the close
        // question's "save", which then keeps the window open.
        s.choose("fileSave");
        // The second save asks again only if the first was refused: a cancel gives 2 questions in
        // all, an overwrite 1.
        QCOMPARE(int(s.seam.questions.size()), answer >= 0 ? 1 + !written : 0);
        if (!written) {
            QTimer::singleShot(
                0, [] { QTest::mouseClick(isSaveSheet::instance().control("saveButton"), Qt::LeftButton); });
            QVERIFY(!ed.e->Close());
            QCOMPARE(int(s.seam.questions.size()), 3);
            QVERIFY(ed.e->isOpen() && ed.modified());
            QCOMPARE(readFile(path), others);
        }
    }

    void saveCreatesAMissingFile()
    {
        StartedShell s;
        writeFile(s.dictFolder() + "/a.dict", rulesFile({"K\tk"}));
        Editor ed(s, "a.dict");
        // The file vanishes after opening; the save recreates it with no question and no message.
        std::filesystem::remove(s.dictFolder() + "/a.dict");
        s.choose("fileSave");
        QVERIFY(!ed.modified());
        QVERIFY(readFile(s.dictFolder() + "/a.dict").find("K\tk\t--------\t\r") != std::string::npos);
        QVERIFY(s.seam.messages.empty());
    }

    void droppedWhileEditing()
    {
        StartedShell s;
        // editDic is set before the editor is built directly, without the menu command.
        s.app->editDic = "a.dict";
        auto editor = std::make_shared<dicEdit>();
        editor->widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor->widget()));
        QTest::mouseClick(editor->control("AddButton"), Qt::LeftButton);
        QCOMPARE(s.app->editFieldNo, 1);
        QPointer<QWidget> w = editor->widget();
        // Releasing the only shared pointer destroys the editor and its widget, and editFieldNo,
        // set to 1 by the button, goes back to 0.
        editor.reset();
        QVERIFY(w.isNull());
        QCOMPARE(s.app->editFieldNo, 0);
    }

    void tenThousandRules()
    {
        StartedShell s;
        std::vector<std::string> lines;
        for (int i = 0; i < 10000; ++i)
            lines.push_back(
                "検索" + std::to_string(i) + "\t置換" + std::to_string(i) + "\t*-*-----\t注釈" + std::to_string(i));
        const std::string bytes = rulesFile(lines, "Tesvora Dictionary,20,30,600,420,UTF8");
        writeFile(s.dictFolder() + "/big.dict", bytes);
        // The times are printed, not checked. Only the saved size, equal to the input's, is
        // asserted.
        QElapsedTimer t;
        t.start();
        Editor ed(s, "big.dict");
        QApplication::processEvents();
        const qint64 opened = t.elapsed();
        QCOMPARE(ed.e->rules().ruleCount(), 10000);
        t.restart();
        ed.list()->scrollToBottom();
        ed.list()->viewport()->repaint();
        ed.e->setListIndex(9999);
        const qint64 scrolled = t.elapsed();
        t.restart();
        s.choose("fileSave");
        const qint64 saved = t.elapsed();
        QCOMPARE(readFile(s.dictFolder() + "/big.dict").size(), bytes.size());
        std::printf("10000 rules (%zu bytes): open %lld ms, scroll to the end %lld ms, save %lld ms\n", bytes.size(),
            static_cast<long long>(opened), static_cast<long long>(scrolled), static_cast<long long>(saved));
    }
};

QTEST_MAIN(TestDicEdit)
#include "tst_dicedit.moc"
