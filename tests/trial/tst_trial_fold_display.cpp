// The trial palette folding and unfolding on a real screen with a window
// manager: however tall the palette is, wherever it stands and maximised
// too, unfolding keeps its frame on the screen with the guide buttons in
// reach, and folding again shows the triangle at the bottom edge.

#include <QApplication>
#include <QGroupBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/ShellFixture.h"
#include "support/Desktop.h"
#include "support/Wait.h"
#include "trial/ui/grepWizardWindow.h"

using tv::grepWizardWindow;
using tv::test::StartedShell;
using tv::test::waitFor;
using tv::test::xdotool;

namespace {

constexpr int kWait = 30000;

// A click where the user would click, on the control's middle.
void click(QWidget* control)
{
    QVERIFY(tv::test::clickAt(control->mapToGlobal(control->rect().center())));
}

QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint()), w->size());
}

// What lies outside the screen's free area or outside the window, named;
// empty when all is in reach.
QString outOfReach(grepWizardWindow& palette, bool unfolded)
{
    QWidget* window = palette.widget();
    const QRect area = window->screen()->availableGeometry();
    QString out;
    auto check = [&](const QString& what, const QWidget* w) {
        if (!area.contains(onScreen(w)) || !onScreen(window).contains(onScreen(w)))
            out += what + QLatin1Char(' ');
    };
    if (!area.contains(window->frameGeometry()))
        out += QStringLiteral("frame ");
    check(QStringLiteral("triangle"), palette.control("DisclosureTriangle1"));
    check(QStringLiteral("sample"), palette.control("source"));
    if (unfolded)
        for (int i = 0; i < 16; ++i)
            check(QStringLiteral("button%1").arg(i), palette.guideButton(i));
    return out;
}

} // namespace

class TestTrialFoldDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void unfoldKeepsToTheScreen_data();
    void unfoldKeepsToTheScreen();
};

void TestTrialFoldDisplay::initTestCase()
{
    QVERIFY(tv::test::waitForWindowManager());
}

void TestTrialFoldDisplay::unfoldKeepsToTheScreen_data()
{
    QTest::addColumn<int>("height");   // made so by the window manager; 0 maximised
    QTest::addColumn<int>("frameTop"); // where the frame stands, from the screen's top

    // 154 pixels more would pass the bottom of a 1024 pixel screen even with
    // the window at the top.
    QTest::newRow("tall, at the top") << 900 << 0;
    // Room enough on the screen, not below the window.
    QTest::newRow("low on the screen") << 342 << 600;
    QTest::newRow("maximised") << 0 << 0;
}

void TestTrialFoldDisplay::unfoldKeepsToTheScreen()
{
    QFETCH(int, height);
    QFETCH(int, frameTop);
    StartedShell s;
    s.choose("helpWizardMenu");
    grepWizardWindow& palette = grepWizardWindow::instance();
    QWidget* window = palette.widget();
    QVERIFY(QTest::qWaitForWindowExposed(window, kWait));
    const QString id = QString::number(window->winId());
    xdotool({"windowactivate", "--sync", id});
    QVERIFY(QTest::qWaitForWindowActive(window, kWait));
    const QRect area = window->screen()->availableGeometry();
    QVERIFY2(area.height() < 1100, "a screen of 1024 pixels is what the rows are made for");

    if (height > 0) {
        xdotool({"windowsize", "--sync", id, "778", QString::number(height)});
        QTRY_COMPARE_WITH_TIMEOUT(window->height(), height, kWait);
        window->move(100, area.top() + frameTop);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().top(), area.top() + frameTop, kWait);
    } else {
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(window->isMaximized() && window->height() > 600, kWait);
    }
    QTRY_COMPARE_WITH_TIMEOUT(outOfReach(palette, false), QString(), kWait);
    const int before = window->height();

    auto* triangle = palette.controlAs<QToolButton>("DisclosureTriangle1");
    click(triangle);
    QTRY_VERIFY_WITH_TIMEOUT(triangle->isChecked(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(palette.controlAs<QGroupBox>("GroupBox1")->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(outOfReach(palette, true), QString(), kWait);
    if (height == 0)
        QCOMPARE(window->height(), before);
    else
        QTRY_VERIFY_WITH_TIMEOUT(window->height() > before, kWait);

    // Folding again: the group goes, the triangle stays in reach at the
    // window's bottom edge.
    click(triangle);
    QTRY_VERIFY_WITH_TIMEOUT(!triangle->isChecked(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!palette.controlAs<QGroupBox>("GroupBox1")->isVisible(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(outOfReach(palette, false), QString(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(triangle->geometry().bottom() + 1, window->height(), kWait);
    palette.Close();
}

QTEST_MAIN(TestTrialFoldDisplay)
#include "tst_trial_fold_display.moc"
