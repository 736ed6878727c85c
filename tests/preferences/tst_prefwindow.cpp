// The preferences window in a started shell: loading every control from the
// settings, the pages and their heights, the field handlers, storing on
// "終了" and the preferences file that every way of closing writes.

#include "preferences/PrefWindows.h"
#include "preferences/ui/prefWindow.h"

#include "app/ShellFixture.h"
#include "app/ui/MenuItems.h"
#include "platform/core/Date.h"
#include "platform/core/Text.h"
#include "support/Files.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

#include <limits>

using namespace tv;
using tv::test::newestPrefWindow;
using tv::test::readFile;
using tv::test::StartedShell;
using tv::test::writeFile;

// QTest data columns and QFETCH need std::string registered as a metatype.
Q_DECLARE_METATYPE(std::string)

namespace {

// Events are processed after choosing the menu item so that the new window exists before the
// search. The result is null if no preferences window opened.
prefWindow* openPrefs(StartedShell& s)
{
    s.choose("prefMenu");
    QApplication::processEvents();
    return newestPrefWindow();
}

// A missing control aborts the whole run with qFatal, so a renamed control fails loudly instead of
// being used through a null pointer.
template <class T> T* ctl(prefWindow* w, const char* name)
{
    T* c = w->controlAs<T>(name);
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The lines of the preferences file, without their CR.
std::vector<std::string> fileLines(const StartedShell& s)
{
    // Each CR ends a line, so a file ending in CR yields no trailing empty line. Any text after
    // the last CR is kept with a marker, so a missing final CR shows in comparisons and counts as
    // a line.
    std::vector<std::string> lines;
    std::string content = readFile(s.prefsPath());
    size_t start = 0;
    for (size_t i = 0; i < content.size(); ++i)
        if (content[i] == '\r') {
            lines.push_back(content.substr(start, i - start));
            start = i + 1;
        }
    if (start < content.size())
        lines.push_back(content.substr(start) + "<no CR at the end>");
    return lines;
}

// The first 29 lines of a preferences file as thirty-line text needs them;
// line 30 (the frame window's placement) is the shell's.
std::string first29(const StartedShell& s)
{
    std::vector<std::string> lines = fileLines(s);
    std::string out;
    // Each of the first 29 lines gets its CR back, so the result compares directly with the
    // expected texts below.
    for (size_t i = 0; i < lines.size() && i < 29; ++i)
        out += lines[i] + "\r";
    return out;
}

// In order: file type, extensions, template, creator, save type, an empty save place, the three
// alarm keywords and the dictionary name. Next come the settings kept empty here, including index
// 10, which closingWays fills with a window position. The text ends with four "name,size" font
// lines and three mode keywords, 29 lines in all.
const std::string kDefaults29 = "TEXT,ttro\rtxt,text,html,htm\r[fixed]\t\t\rttxt\rsameplace\r\rboth\rboth\rsystembeep\r"
                                "新規辞書.dict\r\r\r"
                                "\r\r\r\r\r\r\r\r\r\r"
                                "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\r"
                                "NormalProof\rmanualWorkFrow\rnoLogging\r";

// A hand-edited file: unknown keyword, empty save type, a huge size, a font
// no family bears, a template of four fields, fast mode with logging on.
const std::string kUnusual = "TEXT\rtxt\rA\tB\tC\tD\rR*ch\r\r/out/\rsometimes\rnochange\rnone\r"
                             "a.dict\r\r\r"
                             "\r\r\r\r\r\r\r\r\r\r"
                             "Osaka,99999999999\rNoSuchFont,16\rOsaka,0\rOsaka,-4\r"
                             "FastProof\rAutoWorkFrow\rLogging\r\r";

// Start-up makes the first listed dictionary current when the default one is
// missing.
std::string withDictionary(std::string lines, const std::string& dictionary)
{
    const std::string name = "新規辞書.dict";
    // The default dictionary name must be present. If find returns npos, replace throws
    // std::out_of_range.
    lines.replace(lines.find(name), name.size(), dictionary);
    return lines;
}

// The byte-for-byte file comparisons run only where no installed family bears this name, which is
// the case their expected texts assume.
bool osakaInstalled()
{
    return QFontDatabase::families().contains(QStringLiteral("Osaka"), Qt::CaseInsensitive);
}

// Returns null when no toolbar item has that name, so a misspelt name ends in a click on null.
QWidget* toolButton(prefWindow* w, const char* itemName)
{
    for (QAction* a : w->toolbar()->actions())
        if (a->objectName() == QLatin1String(itemName))
            return w->toolbar()->widgetForAction(a);
    return nullptr;
}

} // namespace

class TestPrefWindow : public QObject {
    Q_OBJECT

private slots:
    // This runs after every test, so a fixed clock from the preview tests never reaches a later
    // test.
    void cleanup() { Date::setFixedClock(std::nullopt); }

    void opensOnTheDefaults()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(w);
        QCOMPARE(w->Title(), std::string("環境設定"));
        QVERIFY(w->widget()->isVisible());
        QCOMPARE(ctl<QLineEdit>(w, "typeField")->text(), QString("TEXT,ttro"));
        QCOMPARE(ctl<QLineEdit>(w, "extensionField")->text(), QString("txt,text,html,htm"));
        QCOMPARE(ctl<QLineEdit>(w, "appendField")->text(), QString("[fixed]"));
        QCOMPARE(ctl<QLineEdit>(w, "preField")->text(), QString());
        QCOMPARE(ctl<QLineEdit>(w, "extField")->text(), QString());
        QCOMPARE(ctl<QLineEdit>(w, "creatorField")->text(), QString("ttxt"));
        // The first radio stands for the default save type "sameplace".
        QVERIFY(ctl<QRadioButton>(w, "saveRadio1")->isChecked());
        QVERIFY(!ctl<QRadioButton>(w, "saveRadio2")->isChecked());
        QVERIFY(!ctl<QRadioButton>(w, "saveRadio3")->isChecked());
        QCOMPARE(ctl<QLabel>(w, "savePlace")->text(), QString());
        QCOMPARE(ctl<QComboBox>(w, "fileMenu")->currentText(), QString("どちらも"));
        QCOMPARE(ctl<QComboBox>(w, "proofPointMenu")->currentText(), QString("どちらも"));
        QCOMPARE(ctl<QComboBox>(w, "alarmMenu")->currentText(), QString("システム警告音で通知"));
        const QStringList families = QFontDatabase::families();
        // Every slot lists each installed family in the font database's order. With no family
        // named Osaka, no row is selected (-1); the picker does not fall back to row 0.
        for (int k = 0; k < 4; ++k) {
            QComboBox* name = w->fontName(k);
            QCOMPARE(name->count(), families.size());
            for (int i = 0; i < families.size(); ++i)
                QCOMPARE(name->itemText(i), families[i]);
            if (!osakaInstalled())
                QCOMPARE(name->currentIndex(), -1);
            QComboBox* size = w->fontSize(k);
            QVERIFY(size->isEditable());
            // There are nine rows, as fontSizeRows gives. The text "12" is shown through the
            // editable field.
            QCOMPARE(size->count(), 9);
            QCOMPARE(size->currentText(), QString("12"));
        }
        QVERIFY(!ctl<QCheckBox>(w, "isFastProof")->isChecked());
        QVERIFY(!ctl<QCheckBox>(w, "isLogging")->isChecked());
        QVERIFY(ctl<QCheckBox>(w, "isLogging")->isEnabled());
        QVERIFY(!ctl<QCheckBox>(w, "isAutoWorkFrow")->isChecked());
        // The default template has only a suffix, so the preview shows "[fixed]" after the
        // placeholder and an empty extension.
        QCOMPARE(ctl<QLabel>(w, "filenameSample")->text(), QString("+[元ファイル名]+[fixed]."));
        // Page 0 in a page area 173 high, below the menus and the toolbar.
        QCOMPARE(w->currentPage(), 0);
        QCOMPARE(w->pageArea()->height(), 173);
        QCOMPARE(w->widget()->width(), 373);
        QVERIFY(w->pageArea()->geometry().top() >= w->toolbar()->geometry().bottom());
        // The y of 141 equals 173 - 32, the same rule pageHeights checks on every page.
        QCOMPARE(ctl<QPushButton>(w, "finishButton")->geometry(), QRect(294, 141, 69, 20));
        QCOMPARE(ctl<QPushButton>(w, "cancelButton")->geometry(), QRect(184, 141, 98, 20));
        // The buttons lie above the page panel.
        QWidget* panel = w->control("prefPagePanel");
        // Both the button and the panel cover this point, yet the lookup finds the button, so the
        // buttons are stacked above the panel.
        QCOMPARE(w->pageArea()->childAt(300, 150), ctl<QPushButton>(w, "finishButton"));
        QVERIFY(panel->geometry().contains(300, 150));
        // Not resizable, and without a minimise or zoom button.
        QCOMPARE(w->widget()->minimumSize(), w->widget()->maximumSize());
        QVERIFY(!(w->widget()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(w->widget()->windowFlags() & Qt::WindowCloseButtonHint);
        // The help tags.
        QCOMPARE(ctl<QLineEdit>(w, "typeField")->toolTip(),
            QString("校正の対象となるファイルのタイプをカンマ区切りで列挙します。"));
        QCOMPARE(ctl<QRadioButton>(w, "saveRadio3")->toolTip(), QString("常に下記のフォルダに保存します。"));
        QCOMPARE(
            ctl<QPushButton>(w, "saveplaceButton")->toolTip(), QString("校正結果ファイルの保存場所を選択します。"));

        // "終了" without a change: the fonts no family bears stay as stored.
        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        QVERIFY(!w->isOpen());
        // The slot's font name stays "Osaka", although no installed family bears it.
        QCOMPARE(s.app->fontName[0], std::string("Osaka"));
        QCOMPARE(s.app->prefExtension, std::string("[fixed]\t\t"));
        if (!osakaInstalled())
            QCOMPARE(first29(s), withDictionary(kDefaults29, s.app->prefDefaultDic));
        // Thirty lines: the window writes 29, and the 30th belongs to the shell.
        QCOMPARE(fileLines(s).size(), size_t(30));
    }

    void menusAndToolbarAboveThePageArea()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        // The window is waited for until exposed, so the geometry checked below is the laid-out
        // one.
        QVERIFY(QTest::qWaitForWindowExposed(w->widget()));
        auto* mw = static_cast<QMainWindow*>(w->widget());
        QVERIFY(mw->menuBar()->isVisible());
        QVERIFY(!mw->menuBar()->actions().isEmpty());
        QVERIFY(w->toolbar()->geometry().top() >= mw->menuBar()->geometry().bottom());
        QVERIFY(w->pageArea()->geometry().top() > w->toolbar()->geometry().bottom());
        QCOMPARE(w->pageArea()->height(), 173);
        // geometry().bottom() is inclusive, hence the +1. The window ends exactly where the page
        // area does.
        QCOMPARE(mw->height(), w->pageArea()->geometry().bottom() + 1);
        // Every page's button fits beside the others.
        for (QAction* a : w->toolbar()->actions())
            QVERIFY2(w->toolbar()->widgetForAction(a)->isVisible(), qPrintable(a->text()));
    }
    // The item order matches pages 0 to 4 of pageOfItem. The items are not checkable, and the
    // toolbar cannot be moved.
    void toolbarOfFivePages()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QList<QAction*> items = w->toolbar()->actions();
        QCOMPARE(items.size(), 5);
        const char* const names[] = {"grep", "filter", "save", "result", "font"};
        const char* const captions[] = {"校正の設定", "フィルタ", "保存時の設定", "結果通知", "フォント設定"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(items[i]->objectName(), QString(names[i]));
            QCOMPARE(items[i]->text(), QString::fromUtf8(captions[i]));
            QVERIFY(!items[i]->icon().isNull());
            QVERIFY(!items[i]->isCheckable());
        }
        QVERIFY(!w->toolbar()->isMovable());
    }

    // The heights match those of pageRule. Each page has its own heading label, found by object
    // name.
    void pageHeights_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("headingText");
        QTest::newRow("grep") << "grep" << 0 << 173 << "StaticText22"
                              << "校正の設定";
        QTest::newRow("filter") << "filter" << 1 << 151 << "StaticText16"
                                << "校正対象書類のフィルタ";
        QTest::newRow("save") << "save" << 2 << 245 << "StaticText17"
                              << "保存時の設定";
        QTest::newRow("result") << "result" << 3 << 169 << "StaticText18"
                                << "校正結果の通知方法";
        QTest::newRow("font") << "font" << 4 << 208 << "StaticText19"
                              << "表示フォントの設定";
    }
    void pageHeights()
    {
        QFETCH(QString, item);
        QFETCH(int, page);
        QFETCH(int, height);
        QFETCH(QString, heading);
        QFETCH(QString, headingText);
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(QTest::qWaitForWindowExposed(w->widget()));
        // Away from the page first, so that the click is what brings it.
        QTest::mouseClick(toolButton(w, page == 2 ? "font" : "save"), Qt::LeftButton);
        QTest::mouseClick(toolButton(w, item.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(w->pageArea()->height(), height);
        QCOMPARE(w->widget()->width(), 373);
        // On every page the buttons sit 32 above the page area's bottom; for example, the save
        // page's 245 puts them at 213.
        QCOMPARE(ctl<QPushButton>(w, "finishButton")->y(), height - 32);
        QCOMPARE(ctl<QPushButton>(w, "cancelButton")->y(), height - 32);
        auto* label = ctl<QLabel>(w, heading.toLatin1().constData());
        QCOMPARE(label->text(), headingText);
        QVERIFY(label->isVisible());
        // Each page's heading sits in the same place.
        QCOMPARE(label->geometry(), QRect(20, 14, 222, 20));
        // The same page again keeps it and its height.
        QTest::mouseClick(toolButton(w, item.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(w->pageArea()->height(), height);
        // An item of another name keeps the page and sets its height again.
        QAction stranger(QStringLiteral("?"));
        stranger.setObjectName(QStringLiteral("fonts"));
        w->prefToolbar_Action(&stranger);
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(w->pageArea()->height(), height);
    }

    void opensOnUnusualSettings()
    {
        StartedShell s;
        // The file is written and read back into the settings before the window opens, so the
        // window loads the hand-edited values.
        writeFile(s.prefsPath(), kUnusual);
        s.app->readPreferences();
        prefWindow* w = openPrefs(s);
        // Of the four template fields only the first three are shown, and "D" is lost.
        QCOMPARE(ctl<QLineEdit>(w, "appendField")->text(), QString("A"));
        QCOMPARE(ctl<QLineEdit>(w, "preField")->text(), QString("B"));
        QCOMPARE(ctl<QLineEdit>(w, "extField")->text(), QString("C"));
        // An empty save type checks no radio.
        for (const char* r : {"saveRadio1", "saveRadio2", "saveRadio3"})
            QVERIFY(!ctl<QRadioButton>(w, r)->isChecked());
        QCOMPARE(ctl<QLabel>(w, "savePlace")->text(), QString("/out/"));
        // The unknown "sometimes" selects row 0, "nochange" selects row 1 and "none" selects row
        // 2.
        QCOMPARE(ctl<QComboBox>(w, "fileMenu")->currentIndex(), 0);
        QCOMPARE(ctl<QComboBox>(w, "proofPointMenu")->currentIndex(), 1);
        QCOMPARE(ctl<QComboBox>(w, "alarmMenu")->currentIndex(), 2);
        // "NoSuchFont" is not an installed family, so no row is selected.
        QCOMPARE(w->fontName(1)->currentIndex(), -1);
        // The file's 99999999999 shows as int32's maximum.
        QCOMPARE(w->fontSize(0)->currentText(), QString("2147483647"));
        QCOMPARE(w->fontSize(1)->currentText(), QString("16"));
        QCOMPARE(w->fontSize(2)->currentText(), QString("0"));
        QCOMPARE(w->fontSize(3)->currentText(), QString("-4"));
        QVERIFY(ctl<QCheckBox>(w, "isFastProof")->isChecked());
        QVERIFY(ctl<QCheckBox>(w, "isLogging")->isChecked());
        // With fast mode on, logging is disabled but keeps its tick.
        QVERIFY(!ctl<QCheckBox>(w, "isLogging")->isEnabled());
        QVERIFY(ctl<QCheckBox>(w, "isAutoWorkFrow")->isChecked());
        // B is the prefix, A the suffix and C the extension.
        QCOMPARE(ctl<QLabel>(w, "filenameSample")->text(), QString("B+[元ファイル名]+A.C"));
        QCOMPARE(w->pageArea()->height(), 173);

        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        // "終了" rewrites the four-field template with its first three fields. No radio stores
        // "absolutepath", and row 0 stores "one".
        QCOMPARE(s.app->prefExtension, std::string("A\tB\tC"));
        QCOMPARE(s.app->prefSaveType, std::string("absolutepath"));
        QCOMPARE(s.app->prefAlarmFile, std::string("one"));
        // The unmatched font name is kept as read, not cleared.
        QCOMPARE(s.app->fontName[1], std::string("NoSuchFont"));
        QCOMPARE(s.app->fontSize[0], std::numeric_limits<int32_t>::max());
        const std::string expected = "TEXT\rtxt\rA\tB\tC\rR*ch\rabsolutepath\r/out/\rone\rnochange\rnone\r"
                                     "a.dict\r\r\r"
                                     "\r\r\r\r\r\r\r\r\r\r"
                                     "Osaka,2147483647\rNoSuchFont,16\rOsaka,0\rOsaka,-4\r"
                                     "FastProof\rAutoWorkFrow\rLogging\r";
        if (!osakaInstalled())
            QCOMPARE(first29(s), expected);
    }

    void everyControlStored()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(QTest::qWaitForWindowActive(w->widget()));
        // The lambda clears a field by selecting all of it and deleting, then types the new text.
        auto retype = [](QLineEdit* f, const QString& text) {
            f->setFocus(Qt::TabFocusReason);
            f->selectAll();
            QTest::keyClick(f, Qt::Key_Backspace);
            // QTest types Latin-1 only; the rest comes as an input method's would.
            bool latin1 = true;
            for (QChar c : text)
                latin1 = latin1 && c.unicode() < 0x80;
            if (latin1)
                QTest::keyClicks(f, text);
            else
                f->insert(text);
        };
        // The page holding the fields is brought up before typing into them.
        QTest::mouseClick(toolButton(w, "filter"), Qt::LeftButton);
        retype(ctl<QLineEdit>(w, "typeField"), "TEXT,utxt");
        // The leading and trailing blanks typed here are stored unchanged.
        retype(ctl<QLineEdit>(w, "extensionField"), " txt, md ");
        QTest::mouseClick(toolButton(w, "save"), Qt::LeftButton);
        retype(ctl<QLineEdit>(w, "preField"), "校正_");
        retype(ctl<QLineEdit>(w, "appendField"), "_済");
        retype(ctl<QLineEdit>(w, "extField"), "txt");
        retype(ctl<QLineEdit>(w, "creatorField"), "R*ch");
        // The second radio stands for "dialog", and clicking it clears the first.
        QTest::mouseClick(ctl<QRadioButton>(w, "saveRadio2"), Qt::LeftButton);
        QVERIFY(!ctl<QRadioButton>(w, "saveRadio1")->isChecked());
        // The folder picker's answer is queued before the click, so the picker returns the shell's
        // root.
        s.seam.folderAnswers.push_back(FolderItem::fromPath(s.root()));
        QTest::mouseClick(ctl<QPushButton>(w, "saveplaceButton"), Qt::LeftButton);
        QCOMPARE(ctl<QLabel>(w, "savePlace")->text(), QString::fromStdString(s.root() + "/"));
        // Choosing the folder leaves the buttons as they were.
        QVERIFY(ctl<QRadioButton>(w, "saveRadio2")->isChecked());
        QTest::mouseClick(toolButton(w, "result"), Qt::LeftButton);
        ctl<QComboBox>(w, "fileMenu")->setFocus();
        // The key moves the selection up from row 2 to row 1, which stores as "many".
        QTest::keyClick(ctl<QComboBox>(w, "fileMenu"), Qt::Key_Up); // どちらも -> 複数の時
        ctl<QComboBox>(w, "proofPointMenu")->setCurrentIndex(0);
        ctl<QComboBox>(w, "alarmMenu")->setCurrentIndex(2);
        QTest::mouseClick(toolButton(w, "font"), Qt::LeftButton);
        const QStringList families = QFontDatabase::families();
        QVERIFY(!families.isEmpty());
        w->fontName(2)->setCurrentIndex(int(families.size()) - 1);
        // These store as 16, 0 (empty), 0 ("abc") and int32's maximum.
        const char* const sizes[] = {"16", "", "abc", "99999999999"};
        for (int k = 0; k < 4; ++k) {
            QComboBox* box = w->fontSize(k);
            box->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, sizes[k]);
        }
        QTest::mouseClick(toolButton(w, "grep"), Qt::LeftButton);
        // Logging is ticked first and fast mode after it, so logging ends ticked but disabled.
        QTest::mouseClick(ctl<QCheckBox>(w, "isLogging"), Qt::LeftButton);
        QTest::mouseClick(ctl<QCheckBox>(w, "isFastProof"), Qt::LeftButton);
        QTest::mouseClick(ctl<QCheckBox>(w, "isAutoWorkFrow"), Qt::LeftButton);
        // Nothing reaches the settings before "終了".
        QCOMPARE(s.app->prefFileType, std::string("TEXT,ttro"));
        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        QVERIFY(!w->isOpen());

        const std::string family = families.last().toStdString();
        QCOMPARE(s.app->prefFileType, std::string("TEXT,utxt"));
        QCOMPARE(s.app->prefFileExtension, std::string(" txt, md "));
        // The template is stored as suffix, prefix, extension, the reverse of the prefix and
        // suffix order in which they were typed.
        QCOMPARE(s.app->prefExtension, std::string("_済\t校正_\ttxt"));
        QCOMPARE(s.app->prefCreator, std::string("R*ch"));
        QCOMPARE(s.app->prefSaveType, std::string("dialog"));
        QCOMPARE(s.app->prefSavePlace, s.root() + "/");
        QCOMPARE(s.app->prefAlarmFile, std::string("many"));
        QCOMPARE(s.app->prefAlarmChange, std::string("changed"));
        QCOMPARE(s.app->prefAlarmType, std::string("none"));
        QCOMPARE(s.app->fontName[2], family);
        QCOMPARE(s.app->fontSize[0], 16);
        QCOMPARE(s.app->fontSize[1], 0);
        QCOMPARE(s.app->fontSize[2], 0);
        QCOMPARE(s.app->fontSize[3], std::numeric_limits<int32_t>::max());
        // Logging ticked, then disabled by fast mode, is stored ticked.
        QVERIFY(s.app->isFastProof && s.app->isLogging && s.app->isAutoWorkFrow);
        // Slots without a chosen font keep "Osaka" with their new sizes, and slot 2 carries the
        // chosen family.
        const std::string expected = "TEXT,utxt\r txt, md \r_済\t校正_\ttxt\rR*ch\rdialog\r" + s.root() + "/\r"
            + "many\rchanged\rnone\r" + s.app->prefDefaultDic + "\r\r\r" + std::string(10, '\r') + "Osaka,16\rOsaka,0\r"
            + family + ",0\rOsaka,2147483647\rFastProof\rAutoWorkFrow\rLogging\r";
        if (!osakaInstalled())
            QCOMPARE(first29(s), expected);
    }

    // The expected texts follow the fixed clock set in preview(): 2008-03-05 13:07:09, a
    // Wednesday. For example, "[00年][00月][00日]_" becomes "080305_". Brackets that are not tokens,
    // and the placeholder typed as text, are shown unchanged.
    void preview_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "+[元ファイル名]+.";
        QTest::newRow("no extension") << "前"
                                      << "後"
                                      << ""
                                      << "前+[元ファイル名]+後.";
        QTest::newRow("year in the suffix") << ""
                                            << "_[年]"
                                            << "txt"
                                            << "+[元ファイル名]+_2008.txt";
        QTest::newRow("date in every field") << "[00年][00月][00日]_"
                                             << "_[hour][min][sec]"
                                             << "[mon]"
                                             << "080305_+[元ファイル名]+_130709.Mar";
        QTest::newRow("weekday and half day") << "[曜]"
                                              << "[day][ampm][12hour]"
                                              << "[longday]"
                                              << "水+[元ファイル名]+WedPM01.Wednesday";
        QTest::newRow("no token") << "[fixed]"
                                  << "[元ファイル名]"
                                  << "x"
                                  << "[fixed]+[元ファイル名]+[元ファイル名].x";
    }
    void preview()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, extension);
        QFETCH(QString, shown);
        // The clock is fixed before the shell starts, so the window reads this time, and cleanup()
        // clears it afterwards.
        Date::setFixedClock(Date{2008, 3, 5, 13, 7, 9, Date::dayOfWeekFor(2008, 3, 5)});
        StartedShell s;
        prefWindow* w = openPrefs(s);
        ctl<QLineEdit>(w, "appendField")->clear();
        ctl<QLineEdit>(w, "preField")->setText(prefix);
        ctl<QLineEdit>(w, "appendField")->setText(suffix);
        ctl<QLineEdit>(w, "extField")->setText(extension);
        QCOMPARE(ctl<QLabel>(w, "filenameSample")->text(), shown);
        // Typed keys follow live, and the preview is never stored.
        ctl<QLineEdit>(w, "extField")->setFocus();
        // The cursor is moved to the end, so the typed "Z" is appended to the extension and the
        // preview must follow it key by key.
        ctl<QLineEdit>(w, "extField")->end(false);
        QTest::keyClicks(ctl<QLineEdit>(w, "extField"), "Z");
        QCOMPARE(ctl<QLabel>(w, "filenameSample")->text(), shown + "Z");
        // The settings keep their loaded template while the window is still open.
        QCOMPARE(s.app->prefExtension, std::string("[fixed]"));
    }

    void previewOfTheLoadedTemplate()
    {
        Date::setFixedClock(Date{2008, 3, 5, 0, 0, 0, Date::dayOfWeekFor(2008, 3, 5)});
        StartedShell s;
        // The template is set before the window opens. At midnight "[ampm][12hour]" gives "AM00",
        // so the extension reads "AM00", the prefix "03" and the suffix "2008".
        s.app->prefExtension = "[年]\t[00月]\t[ampm][12hour]";
        prefWindow* w = openPrefs(s);
        QCOMPARE(ctl<QLabel>(w, "filenameSample")->text(), QString("03+[元ファイル名]+2008.AM00"));
    }

    // Only "終了", Return and Enter store the values. Every way of closing still writes the file, as
    // closingWays checks.
    void closingWays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stores");
        QTest::newRow("終了") << "finish" << true;
        QTest::newRow("Return") << "return" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("キャンセル") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("close box") << "closebox" << false;
        QTest::newRow("Ctrl+W") << "ctrlw" << false;
        QTest::newRow("閉じる") << "winclose" << false;
    }
    void closingWays()
    {
        QFETCH(QString, way);
        QFETCH(bool, stores);
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(QTest::qWaitForWindowActive(w->widget()));
        QTest::mouseClick(toolButton(w, "filter"), Qt::LeftButton);
        auto* type = ctl<QLineEdit>(w, "typeField");
        type->setFocus();
        type->selectAll();
        QTest::keyClicks(type, "EDIT");
        s.app->prefDicWinPos = "1,2,3,4"; // changed elsewhere meanwhile: the file takes it all the same
        // No preferences file exists yet, so the file read afterwards can only come from this
        // close.
        QVERIFY(!FolderItem::fromPath(s.prefsPath()).Exists());
        QWidget* top = w->widget();
        // The window object goes at the next turn of the event loop once
        // it has closed.
        const QPointer<Window> alive(w);
        if (way == "finish")
            QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        else if (way == "return")
            QTest::keyClick(type, Qt::Key_Return);
        else if (way == "enter")
            QTest::keyClick(type, Qt::Key_Enter, Qt::KeypadModifier);
        else if (way == "cancel")
            QTest::mouseClick(ctl<QPushButton>(w, "cancelButton"), Qt::LeftButton);
        else if (way == "escape")
            QTest::keyClick(type, Qt::Key_Escape);
        else if (way == "closebox")
            top->close();
        else if (way == "ctrlw")
            QTest::keyClick(type, Qt::Key_W, Qt::ControlModifier);
        else
            s.choose("winclose");
        // Events are processed so that the close, and any deletion it schedules, take place.
        QApplication::processEvents();
        QVERIFY(!alive || !alive->isOpen());
        QCOMPARE(s.app->prefFileType, std::string(stores ? "EDIT" : "TEXT,ttro"));
        std::vector<std::string> lines = fileLines(s);
        QCOMPARE(lines.size(), size_t(30));
        // The first line holds the file type, stored or not.
        QCOMPARE(lines[0], s.app->prefFileType);
        QCOMPARE(lines[10], std::string("1,2,3,4"));
        // The file holds exactly what the settings produce.
        QCOMPARE(readFile(s.prefsPath()), s.app->preferencesContent());
    }

    // An editable QComboBox, by default, completes typed text from its rows and inserts the typed
    // text as a new row on Return. The test expects neither: no row is inserted, and Return closes
    // the window and stores 17.
    void returnInASizeBoxAddsNoRow()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(QTest::qWaitForWindowActive(w->widget()));
        QTest::mouseClick(toolButton(w, "font"), Qt::LeftButton);
        QComboBox* box = w->fontSize(1);
        int inserted = 0;
        connect(box->model(), &QAbstractItemModel::rowsInserted, this, [&] { ++inserted; });
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, "1");
        // No completion to "10" from the rows.
        QCOMPARE(box->currentText(), QString("1"));
        QTest::keyClicks(box, "7");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(inserted, 0);
        QVERIFY(!w->isOpen());
        QCOMPARE(s.app->fontSize[1], 17);
    }

    // Fast mode only disables logging; the tick survives both turning fast mode on and turning it
    // off again.
    void fastModeDisablesLogging()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        auto* fast = ctl<QCheckBox>(w, "isFastProof");
        auto* logging = ctl<QCheckBox>(w, "isLogging");
        QTest::mouseClick(logging, Qt::LeftButton);
        QTest::mouseClick(fast, Qt::LeftButton);
        QVERIFY(!logging->isEnabled());
        QVERIFY(logging->isChecked());
        QTest::mouseClick(fast, Qt::LeftButton);
        QVERIFY(logging->isEnabled());
        QVERIFY(logging->isChecked());
    }

    // An empty save type opens with every radio off. Clicking one radio unchecks the others, and
    // the last one clicked, the third, stores "absolutepath".
    void saveButtonsAreOneGroup()
    {
        StartedShell s;
        s.app->prefSaveType = "";
        prefWindow* w = openPrefs(s);
        QTest::mouseClick(toolButton(w, "save"), Qt::LeftButton);
        QRadioButton* r[] = {
            ctl<QRadioButton>(w, "saveRadio1"), ctl<QRadioButton>(w, "saveRadio2"), ctl<QRadioButton>(w, "saveRadio3")};
        for (QRadioButton* b : r)
            QVERIFY(!b->isChecked());
        QTest::mouseClick(r[2], Qt::LeftButton);
        QTest::mouseClick(r[0], Qt::LeftButton);
        QVERIFY(r[0]->isChecked() && !r[1]->isChecked() && !r[2]->isChecked());
        QTest::mouseClick(r[2], Qt::LeftButton);
        QVERIFY(!r[0]->isChecked() && !r[1]->isChecked() && r[2]->isChecked());
        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        QCOMPARE(s.app->prefSaveType, std::string("absolutepath"));
    }

    // The text is set with setText, not typed, so TAB, CR and LF reach the window and are removed
    // on storing while blanks stay. 40000 characters exceed QLineEdit's default maximum length of
    // 32767, yet the whole text is expected back.
    void textsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("stored"); // the whole template for the three name fields
        QTest::newRow("TAB in the suffix") << "appendField"
                                           << "a\tb" << std::string("ab\t\t");
        QTest::newRow("TAB in the prefix") << "preField"
                                           << "\t前" << std::string("[fixed]\t前\t");
        QTest::newRow("TAB in the extension") << "extField"
                                              << "t\txt" << std::string("[fixed]\t\ttxt");
        QTest::newRow("LF in the suffix") << "appendField"
                                          << "a\nb" << std::string("ab\t\t");
        QTest::newRow("CR LF in the type") << "typeField"
                                           << "TEXT\r\n"
                                           << std::string("TEXT");
        QTest::newRow("LF in the extensions") << "extensionField"
                                              << "txt,\nmd" << std::string("txt,md");
        QTest::newRow("CR in the creator") << "creatorField"
                                           << "ab\rcd" << std::string("abcd");
        QTest::newRow("blanks kept") << "typeField"
                                     << " TEXT , " << std::string(" TEXT , ");
        QTest::newRow("empty creator") << "creatorField"
                                       << "" << std::string();
        QTest::newRow("long creator") << "creatorField"
                                      << "abcdefgh" << std::string("abcdefgh");
        QTest::newRow("longer than a line edit's default limit")
            << "extensionField" << QString(40000, QLatin1Char('t')) << std::string(40000, 't');
    }
    void textsStoredAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(std::string, stored);
        StartedShell s;
        prefWindow* w = openPrefs(s);
        const QByteArray name = field.toLatin1();
        ctl<QLineEdit>(w, name.constData())->setText(typed);
        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        // The three name fields share one setting, the whole template, so any other field name
        // falls to prefExtension.
        const std::string& setting = field == "typeField" ? s.app->prefFileType
            : field == "extensionField"                   ? s.app->prefFileExtension
            : field == "creatorField"                     ? s.app->prefCreator
                                                          : s.app->prefExtension;
        QCOMPARE(setting, stored);
        // The settings hold what the file holds.
        QCOMPARE(readFile(s.prefsPath()), s.app->preferencesContent());
        std::vector<std::string> lines = fileLines(s);
        QCOMPARE(lines.size(), size_t(30));
    }

    // A path with CR or LF is refused like a cancel, so the label keeps "/before/".
    void folderPicker_data()
    {
        QTest::addColumn<std::string>("folder"); // empty: cancelled
        QTest::addColumn<std::string>("shown");
        QTest::newRow("a folder") << std::string("/srv/出力") << std::string("/srv/出力/");
        QTest::newRow("the root") << std::string("/") << std::string("/");
        QTest::newRow("LF in the path") << std::string("/srv/a\nb") << std::string("/before/");
        QTest::newRow("CR in the path") << std::string("/srv/a\rb") << std::string("/before/");
        QTest::newRow("cancelled") << std::string() << std::string("/before/");
    }
    void folderPicker()
    {
        QFETCH(std::string, folder);
        QFETCH(std::string, shown);
        StartedShell s;
        s.app->prefSavePlace = "/before/";
        s.app->prefSaveType = "sameplace";
        prefWindow* w = openPrefs(s);
        // An empty folder name queues an item with no path, which the window takes as cancelled.
        s.seam.folderAnswers.push_back(folder.empty() ? FolderItem() : FolderItem::fromPath(folder));
        QTest::mouseClick(ctl<QPushButton>(w, "saveplaceButton"), Qt::LeftButton);
        QCOMPARE(ctl<QLabel>(w, "savePlace")->text().toStdString(), shown);
        // Picking a folder leaves the radio buttons alone.
        QVERIFY(ctl<QRadioButton>(w, "saveRadio1")->isChecked());
        // The settings change only on "終了".
        QCOMPARE(s.app->prefSavePlace, std::string("/before/"));
        QTest::mouseClick(ctl<QPushButton>(w, "finishButton"), Qt::LeftButton);
        QCOMPARE(s.app->prefSavePlace, shown);
        QCOMPARE(s.app->prefSaveType, std::string("sameplace"));
    }

    void creatorPicker()
    {
        StartedShell s;
        const std::string editor = s.root() + "/editor";
        const std::string plain = s.root() + "/plain";
        writeFile(editor, "x");
        writeFile(plain, "x");
        // The code may fail to be set; the skip is delayed until after the checks that need no
        // code.
        const bool codes = FolderItem::fromPath(editor).setMacCreator("R*ch");
        prefWindow* w = openPrefs(s);
        auto* field = ctl<QLineEdit>(w, "creatorField");
        auto* button = ctl<QPushButton>(w, "creatorButton");
        QCOMPARE(button->text(), QString("参照"));
        // Cancelled, and a file without a code: the field stays.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString("ttxt"));
        s.seam.openAnswers.push_back(FolderItem::fromPath(plain));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString("ttxt"));
        if (!codes)
            QSKIP("no extended attributes here");
        s.seam.openAnswers.push_back(FolderItem::fromPath(editor));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(field->text(), QString("R*ch"));
        // The field changed, but the setting waits for "終了".
        QCOMPARE(s.app->prefCreator, std::string("ttxt"));
    }

    void focusCodesAndSelectAll()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QVERIFY(QTest::qWaitForWindowActive(w->widget()));
        QTest::mouseClick(toolButton(w, "save"), Qt::LeftButton);
        auto* suffix = ctl<QLineEdit>(w, "appendField");
        suffix->setText("日本語の接尾辞");
        suffix->setFocus(Qt::MouseFocusReason);
        // Focusing the suffix field sets editFieldNo to 5. The creator field sets 6, the
        // extensions field 4 and the type field 3.
        QCOMPARE(s.app->editFieldNo, 5);
        suffix->deselect();
        // The menu selects the focused field's whole text, and here that text is not ASCII.
        s.choose("selectAllMenu");
        QCOMPARE(suffix->selectedText(), suffix->text());
        QCOMPARE(suffix->selectionStart(), 0);
        // The prefix and extension fields report no focus.
        for (const char* silent : {"preField", "extField"}) {
            ctl<QLineEdit>(w, silent)->setFocus(Qt::MouseFocusReason);
            QCOMPARE(s.app->editFieldNo, 0);
            QVERIFY(!selectAllMenu().Enabled());
        }
        ctl<QLineEdit>(w, "creatorField")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.app->editFieldNo, 6);
        // From one reporting field to another: the code ends as the new one's.
        QTest::mouseClick(toolButton(w, "filter"), Qt::LeftButton);
        ctl<QLineEdit>(w, "extensionField")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.app->editFieldNo, 4);
        ctl<QLineEdit>(w, "typeField")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(s.app->editFieldNo, 3);
        QVERIFY(selectAllMenu().Enabled());
        // "閉じる" is usable while the window is in front.
        s.app->EnableMenuItems();
        QVERIFY(winclose().Enabled());
    }

    // Each window holds the values it loaded, and "終了" stores all of them. So the first window's
    // later store overwrites the second's file type, in the settings and in the file alike.
    void twoWindowsTheLastStoredWins()
    {
        StartedShell s;
        prefWindow* first = openPrefs(s);
        prefWindow* second = openPrefs(s);
        QVERIFY(first != second);
        ctl<QLineEdit>(first, "typeField")->setText("FIRST");
        ctl<QLineEdit>(second, "typeField")->setText("SECOND");
        QTest::mouseClick(ctl<QPushButton>(second, "finishButton"), Qt::LeftButton);
        QCOMPARE(s.app->prefFileType, std::string("SECOND"));
        // The first still shows what it loaded, and its own "終了" stores that.
        QCOMPARE(ctl<QLineEdit>(first, "creatorField")->text(), QString("ttxt"));
        QTest::mouseClick(ctl<QPushButton>(first, "finishButton"), Qt::LeftButton);
        QCOMPARE(s.app->prefFileType, std::string("FIRST"));
        QCOMPARE(fileLines(s)[0], std::string("FIRST"));
    }

    // The page is not remembered between windows: a new window opens on page 0 with its height.
    void opensOnPageZeroAgain()
    {
        StartedShell s;
        prefWindow* w = openPrefs(s);
        QTest::mouseClick(toolButton(w, "save"), Qt::LeftButton);
        w->Close();
        prefWindow* again = openPrefs(s);
        QCOMPARE(again->currentPage(), 0);
        QCOMPARE(again->pageArea()->height(), 173);
    }
};

// These tests show widgets, so a full application main is used.
QTEST_MAIN(TestPrefWindow)
#include "tst_prefwindow.moc"
