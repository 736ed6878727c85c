// The preferences window in this process on a real display, its keys and
// clicks coming from the X server (xdotool): Return and Escape in an open
// pop-up list act on the list alone, whichever pop-up of whichever page it
// is and however it was opened; and the focus code follows the field that
// has the focus through a menu, a pop-up and a page switch.

#include "preferences/PrefWindows.h"
#include "preferences/core/PreferenceValues.h"
#include "preferences/ui/prefWindow.h"

#include "app/ShellFixture.h"
#include "app/ui/MenuItems.h"
#include "support/Desktop.h"
#include "support/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolBar>

using namespace tv;
using tv::test::newestPrefWindow;
using tv::test::StartedShell;
using tv::test::waitFor;
using tv::test::xdotool;

namespace {

// How long a change may take to come back from the X server: every wait ends
// as soon as its state holds.
constexpr int kWait = 30000;

// A click where the user would click, at that point of the widget.
void click(QWidget* widget, QPoint at, int button = 1)
{
    QVERIFY(tv::test::clickAt(widget->mapToGlobal(at), button));
}

void key(const QString& keys)
{
    xdotool({"key", keys});
}

QWidget* toolButton(prefWindow* w, const char* itemName)
{
    for (QAction* a : w->toolbar()->actions())
        if (a->objectName() == QLatin1String(itemName))
            return w->toolbar()->widgetForAction(a);
    return nullptr;
}

// The window in front, as the window manager sees it, with its own focus.
bool bringToFront(QWidget* window)
{
    xdotool({"windowactivate", "--sync", QString::number(window->winId())});
    return QTest::qWaitForWindowActive(window, kWait);
}

// A new preferences window in front, showing the page of that toolbar item;
// nullptr when it did not get there.
prefWindow* openOnPage(StartedShell& s, const char* itemName)
{
    s.choose("prefMenu");
    prefWindow* w = newestPrefWindow();
    if (!w || !QTest::qWaitForWindowExposed(w->widget(), kWait) || !bringToFront(w->widget()))
        return nullptr;
    // The toolbar's items stand in page order.
    const QList<QAction*> items = w->toolbar()->actions();
    qsizetype page = 0;
    while (page < items.size() && items[page]->objectName() != QLatin1String(itemName))
        ++page;
    QWidget* button = toolButton(w, itemName);
    click(button, button->rect().center());
    return waitFor([&] { return w->currentPage() == page; }, kWait) ? w : nullptr;
}

bool listShown(QComboBox* box)
{
    return box->view() && box->view()->isVisible() && QApplication::activePopupWidget() != nullptr;
}

// Opens the box's list with a click on its arrow or with its key; true once
// it is shown. A click whose release comes late, on a loaded machine, shuts
// the list it opened (choosing nothing): then the click is given again.
bool openList(QComboBox* box, bool byClick)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (byClick) {
            // The arrow at the right end: in an editable box the rest is
            // the text.
            click(box, QPoint(box->width() - 6, box->height() / 2));
        } else {
            box->setFocus(Qt::TabFocusReason);
            if (!waitFor([box] { return box->hasFocus(); }, kWait))
                return false;
            key(box->isEditable() ? QStringLiteral("alt+Down") : QStringLiteral("space"));
        }
        if (waitFor([box] { return listShown(box); }, kWait / 3))
            return true;
    }
    return false;
}

} // namespace

class TestPrefWindowKeysDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(tv::test::waitForWindowManager()); }

    void keysInAnOpenList_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("keyName");
        struct PopUp {
            const char* page;
            const char* name;
            int index;
        };
        const PopUp popUps[]
            = {{"result", "fileMenu", -1}, {"result", "proofPointMenu", -1}, {"result", "alarmMenu", -1},
                {"font", "fontName", 0}, {"font", "fontName", 1}, {"font", "fontName", 2}, {"font", "fontName", 3},
                {"font", "fontSize", 0}, {"font", "fontSize", 1}, {"font", "fontSize", 2}, {"font", "fontSize", 3}};
        for (const PopUp& p : popUps)
            for (const char* opening : {"click", "keys"})
                for (const char* keyName : {"Escape", "Return"}) {
                    const QString name
                        = p.index < 0 ? QString::fromLatin1(p.name) : QStringLiteral("%1(%2)").arg(p.name).arg(p.index);
                    QTest::addRow("%s by %s, %s", qPrintable(name), opening, keyName)
                        << p.page << p.name << p.index << opening << keyName;
                }
    }
    // The list closes, Return chooses its highlighted row, and the window
    // stays open with nothing stored.
    void keysInAnOpenList()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(int, index);
        QFETCH(QString, opening);
        QFETCH(QString, keyName);
        StartedShell s;
        QPointer<prefWindow> w = openOnPage(s, page.toLatin1().constData());
        QVERIFY(w);
        QPointer<QComboBox> box;
        if (index < 0)
            box = w->controlAs<QComboBox>(control.toStdString());
        else
            box = control == QLatin1String("fontName") ? w->fontName(index) : w->fontSize(index);
        QVERIFY(box);
        QVERIFY(box->count() > 2);

        QVERIFY(openList(box, opening == QLatin1String("click")));
        if (opening == QLatin1String("click")) {
            // The pointer off the list, where it highlights no row.
            const QRect list = box->view()->window()->geometry();
            QVERIFY(tv::test::movePointer(QPoint(list.left() - 40, list.top() + 4)));
        }
        // What the box holds with its list open (an editable box takes the
        // row of its text as its own when the list opens).
        const int before = box->currentIndex();
        const QString textBefore = box->currentText();
        // Another row than the box's own, highlighted with the keys.
        const int highlighted = box->view()->currentIndex().row();
        key(highlighted + 1 < box->count() ? QStringLiteral("Down") : QStringLiteral("Up"));
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->currentIndex().row() != highlighted, kWait);
        const int row = box->view()->currentIndex().row();
        key(keyName);
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isOpen() || !listShown(box), kWait);
        QVERIFY2(w && w->isOpen(), "the key closed the window");
        QVERIFY(!box->view()->isVisible());
        if (keyName == QLatin1String("Return")) {
            QCOMPARE(box->currentIndex(), row);
            QCOMPARE(box->currentText(), box->itemText(row));
        } else {
            QCOMPARE(box->currentIndex(), before);
            QCOMPARE(box->currentText(), textBefore);
        }
        QVERIFY(!FolderItem::fromPath(s.prefsPath()).Exists());
        w->Close();
    }

    void keysTurnThePages_data()
    {
        // Keys given in turn (xdotool's names), from page 0, and the page
        // each one leaves shown.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("Ctrl+Tab through every page and round")
            << QStringList(6, QStringLiteral("ctrl+Tab")) << QList<int>{1, 2, 3, 4, 0, 1};
        QTest::newRow("Ctrl+Shift+Tab back round")
            << QStringList{"ctrl+shift+Tab", "ctrl+shift+Tab", "ctrl+Tab"} << QList<int>{4, 3, 4};
        QTest::newRow("Ctrl+PageDown and Ctrl+PageUp") << QStringList{"ctrl+Next", "ctrl+Next", "ctrl+Prior",
            "ctrl+Prior", "ctrl+Prior"} << QList<int>{1, 2, 1, 0, 4};
    }
    // Each page as its toolbar button shows it, the window's height by the
    // page rule, whichever control has the focus.
    void keysTurnThePages()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, shown);
        StartedShell s;
        QPointer<prefWindow> w = openOnPage(s, "grep");
        QVERIFY(w);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            key(keys[i]);
            QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), shown[i], kWait);
            QTRY_COMPARE_WITH_TIMEOUT(w->pageArea()->height(), pageHeight(shown[i]), kWait);
            // A control of the page shown takes the focus, a field or a
            // pop-up: the keys are the window's wherever the focus is.
            for (QWidget* c : w->pageArea()->findChildren<QWidget*>())
                if (c->isVisible() && (c->focusPolicy() & Qt::TabFocus)
                    && (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c))) {
                    c->setFocus(Qt::TabFocusReason);
                    break;
                }
        }
        QVERIFY(w->isOpen());
        w->Close();
    }

    void focusCodeFollowsTheField_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("selectsField");
        struct Row {
            const char* name;
            const char* page;
            const char* field;
            const char* away;
            const char* then;
            int code;
            bool selectsField;
        };
        // A menu opened with a click and shut with Escape leaves the keyboard
        // focus in the menu bar; the last two rows are what the menu is for:
        // the field keeps its code while the focus is in the menu, and gets
        // it back.
        const Row rows[] = {
            {"menu, then another page", "filter", "typeField", "menu", "page", 0, false},
            {"menu, then the prefix field", "save", "appendField", "menu", "preField", 0, false},
            {"menu, then the extension field", "save", "creatorField", "menu", "extField", 0, false},
            {"menu, then another reporting field", "filter", "typeField", "menu", "extensionField", 4, false},
            {"pop-up, then another page", "filter", "typeField", "popup", "page", 0, false},
            {"menu, then back", "filter", "typeField", "menu", "typeField", 3, true},
            {"menu item chosen", "save", "appendField", "menu", "item", 5, true},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.page << r.field << r.away << r.then << r.code << r.selectsField;
    }

    // The focus code names the field that has the focus, or the one the
    // focus comes back to from a menu or a pop-up; すべてを選択 acts on that
    // field alone, and on none when it is 0.
    void focusCodeFollowsTheField()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, away);
        QFETCH(QString, then);
        QFETCH(int, code);
        QFETCH(bool, selectsField);
        StartedShell s;
        QPointer<prefWindow> w = openOnPage(s, page.toLatin1().constData());
        QVERIFY(w);
        QWidget* window = w->widget();
        auto* start = w->controlAs<QLineEdit>(field.toStdString());
        QVERIFY(start);
        start->setText(QStringLiteral("始めのフィールド"));
        start->deselect();
        click(start, start->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(start->hasFocus(), kWait);
        const int startCode = s.app->editFieldNo;
        QVERIFY(startCode != 0);

        if (away == QLatin1String("menu")) {
            QMenuBar* bar = static_cast<QMainWindow*>(window)->menuBar();
            QAction* edit = nullptr;
            for (QAction* a : bar->actions())
                if (a->text() == QStringLiteral("編集"))
                    edit = a;
            QVERIFY(edit);
            click(bar, bar->actionGeometry(edit).center());
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == edit->menu(), kWait);
        } else {
            click(start, start->rect().center(), 3);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), kWait);
        }
        QCOMPARE(s.app->editFieldNo, startCode);
        start->deselect();
        if (then == QLatin1String("item")) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QTRY_VERIFY_WITH_TIMEOUT(selectAllMenu().Enabled(), kWait);
            click(menu, menu->actionGeometry(selectAllMenu().action()).center());
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(start->selectedText(), start->text(), kWait);
        } else {
            key(QStringLiteral("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
            if (then == QLatin1String("page")) {
                QWidget* other = toolButton(w, "result");
                click(other, other->rect().center());
                QTRY_COMPARE_WITH_TIMEOUT(w->currentPage(), 3, kWait);
            } else {
                auto* next = w->controlAs<QLineEdit>(then.toStdString());
                QVERIFY(next);
                click(next, next->rect().center());
                QTRY_VERIFY_WITH_TIMEOUT(next->hasFocus(), kWait);
            }
            QCOMPARE(s.app->editFieldNo, code);
            s.app->EnableMenuItems();
            QCOMPARE(selectAllMenu().Enabled(), code != 0);
            for (QLineEdit* f : window->findChildren<QLineEdit*>())
                f->deselect();
            s.choose("selectAllMenu");
            QCOMPARE(start->hasSelectedText(), selectsField);
        }
        QCOMPARE(s.app->editFieldNo, code);
        w->Close();
    }
};

QTEST_MAIN(TestPrefWindowKeysDisplay)
#include "tst_prefwindow_keys_display.moc"
