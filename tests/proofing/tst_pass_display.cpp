// The pass's windows on a real display, framed by a window manager: the
// candidate palette and its title bar stand clear of the line whose match it
// previews, a new palette placed before it was framed as well, so the
// previewed candidate stays in sight; the palette stays through the window
// manager's close and has the keys again after a restore; the real save
// dialog opens in the source's folder, and its close wakes a worker waiting
// for it at once; the progress bar without a maximum is an empty groove; a
// match of no characters shows where it stands.

#include "app/core/AppState.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtServices.h"
#include "proofing/core/PassOutput.h"
#include "proofing/core/SelectList.h"
#include "proofing/ui/CheckText.h"
#include "proofing/ui/PassWindows.h"
#include "proofing/ui/grepWindow.h"
#include "proofing/ui/selectPallete.h"
#include "support/ConfirmationWindows.h"
#include "support/Desktop.h"
#include "support/Files.h"
#include "support/Worker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <memory>

using namespace tv;
using tv::test::closeConfirmationWindows;
using tv::test::xdotool;

namespace {

// How long the window manager may take: every wait ends as soon as its
// condition holds.
constexpr int kWait = 20000;

// Whether the window manager's frame round a window is known.
bool framed(const QWidget* window)
{
    return window->frameGeometry().top() < window->geometry().top();
}

// Pixels across the middle of the bar in its highlight colour.
int filledPixels(QProgressBar* bar)
{
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    const QImage shown = bar->grab().toImage();
    int filled = 0;
    for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, shown.height() / 2);
        if (std::abs(c.hue() - highlight.hue()) < 20 && c.saturation() > 80)
            ++filled;
    }
    return filled;
}

// Where the characters of the pass's text from start, length long, stand on
// the screen in checkTextBox (on one line).
QRect matchOnScreen(QPlainTextEdit* box, int64_t start, int64_t length)
{
    const DocumentPositions::Range range = CheckText::of(box).documentRange(start, length);
    QTextCursor at(box->document());
    at.setPosition(static_cast<int>(range.start));
    const QRect first = box->cursorRect(at);
    at.setPosition(static_cast<int>(range.end));
    const QRect last = box->cursorRect(at);
    return QRect(box->viewport()->mapToGlobal(first.topLeft()), box->viewport()->mapToGlobal(last.bottomRight()));
}

// Pure red pixels in the widget as shown, within the rectangle (all of it
// when the rectangle is null).
int redPixels(QWidget* w, const QRect& within)
{
    const QImage shown = w->grab().toImage();
    const QRect area = within.isNull() ? shown.rect() : within.intersected(shown.rect());
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
        }
    return red;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestPassDisplay : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        state_ = std::make_unique<AppState>();
        state_->setDefaultSettings();
        registerAppState(state_.get());
        state_->isWorking = true;
        state_->isSelectRep = true;
        state_->prefGrepWinPos = "200,150,420,500";
    }

    void cleanup()
    {
        closeConfirmationWindows(*state_);
        view_.reset();
        registerAppState(nullptr);
        state_.reset();
    }

    void paletteLeavesThePreviewedLineInSight_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("candidates");
        QTest::newRow("palette below the line") << 2 << 3;
        QTest::newRow("second preview on a later line") << 6 << 2;
    }

    void paletteLeavesThePreviewedLineInSight()
    {
        QFETCH(int, line);
        QFETCH(int, candidates);
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += "line " + std::to_string(i) + " with a match\r";
        grepWindow& g = grepWindow::instance();
        g.Show();
        g.applyForm(true, true);
        QVERIFY(QTest::qWaitForWindowExposed(g.widget()));
        auto* box = g.controlAs<QPlainTextEdit>("checkTextBox");
        CheckText& shown = CheckText::of(box);
        shown.load(text, fontOfSlot(FontSlotConfirm));

        const std::string before = "line " + std::to_string(line) + " with a ";
        const int start = static_cast<int>(text.find(before)) + static_cast<int>(before.size());
        g.markMatch(start, "match");
        std::string list;
        for (int i = 0; i < candidates; ++i)
            list += (i ? "|候補" : "候補") + std::to_string(i);
        selectPallete::instance(g).fill(makeSelectRows(list, "match", ""));
        moveSelectList(g);
        selectPallete& palette = selectPallete::instance(g);
        QVERIFY(QTest::qWaitForWindowExposed(palette.widget()));
        // Once the window manager has framed both windows the palette's
        // frame is known, and the palette goes again where it belongs.
        QTRY_VERIFY_WITH_TIMEOUT(framed(g.widget()) && framed(palette.widget()), kWait);
        moveSelectList(g);

        // Previewing a candidate shows it on the match's line: that line's
        // bottom, on the screen, lies above the palette's whole frame.
        palette.setListIndex(1);
        QTextCursor at(box->document());
        at.setPosition(static_cast<int>(shown.documentRange(start, 1).start));
        const QRect lineRect = box->cursorRect(at);
        const int lineBottom = box->viewport()->mapToGlobal(lineRect.bottomLeft()).y();
        // (Waited for: the window manager moves the palette there.)
        QTRY_VERIFY2_WITH_TIMEOUT(palette.widget()->frameGeometry().top() > lineBottom,
            qPrintable(QStringLiteral("palette frame top %1, line bottom %2")
                           .arg(palette.widget()->frameGeometry().top())
                           .arg(lineBottom)),
            kWait);
        // The content's left edge stands beside the insertion point, as
        // the window's own left edge and the text before the match say.
        const int prefix
            = qRound(QFontMetricsF(fontOfSlot(FontSlotConfirm)).horizontalAdvance(QString::fromStdString(before)));
        QTRY_COMPARE_WITH_TIMEOUT(palette.widget()->geometry().left(), g.Left() + box->x() + 15 + prefix, kWait);
        QVERIFY(palette.widget()->isVisible());
    }

    void freshPaletteLeavesTheMatchInSight_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("line");
        QTest::newRow("line 2500 of 5000") << 5000 << 2500;
        QTest::newRow("line 4998 of 5000") << 5000 << 4998;
        QTest::newRow("line 11 of 30") << 30 << 11;
    }

    void freshPaletteLeavesTheMatchInSight()
    {
        // The first question of a candidate rule (or the next one after a
        // replacement), asked as the worker asks it: the palette is made,
        // filled and placed once, before the window manager has framed it.
        // Framed, neither its title bar nor its rows cover the match.
        QFETCH(int, lines);
        QFETCH(int, line);
        state_->prefGrepWinPos.clear();
        QVERIFY(!selectPallete::openInstance());
        const int start = ask(lines, line);
        QVERIFY(start >= 0);
        selectPallete* palette = selectPallete::openInstance();
        QVERIFY(palette);
        QWidget* w = palette->widget();
        // Framed: a title bar above its rows.
        QTRY_VERIFY_WITH_TIMEOUT(w->frameGeometry().top() < w->geometry().top(), 10000);
        auto* box = grepWindow::openInstance()->controlAs<QPlainTextEdit>("checkTextBox");
        const QRect match = matchOnScreen(box, start, 5);
        QVERIFY(box->viewport()->rect().contains(box->viewport()->mapFromGlobal(match.center())));
        QTRY_VERIFY2_WITH_TIMEOUT(!w->frameGeometry().intersects(match),
            qPrintable(QStringLiteral("palette %1, match %2").arg(describe(w->frameGeometry()), describe(match))),
            10000);
        QVERIFY(w->isVisible());
    }

    void paletteStaysThroughTheWindowManagersClose()
    {
        // The palette has no close box, but the window manager's close
        // command (Alt+F4 under openbox) asks it all the same. While the
        // question is open it stays, and answers as before.
        QVERIFY(ask(30, 3) >= 0);
        selectPallete& palette = *selectPallete::openInstance();
        QWidget* w = palette.widget();
        auto closeRequests = std::make_shared<int>(0);
        onEvent(w, QEvent::Close, [closeRequests](QEvent*) {
            ++*closeRequests;
            return false;
        });
        const QString id = QString::number(w->winId());
        QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow(), 10000);
        // Given again until it arrives: a key sent while the window manager
        // is still busy with the activation goes elsewhere.
        for (int i = 0; i < 5 && *closeRequests == 0; ++i) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
            test::waitFor([&] { return *closeRequests > 0; }, 3000);
        }
        QVERIFY(*closeRequests > 0);
        QCoreApplication::processEvents();
        QVERIFY(palette.isOpen());
        QVERIFY(w->isVisible());
        QCOMPARE(selectPallete::openInstance(), &palette);
        // The question goes on: the digit 2 chooses candidate 2.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow(), 10000);
        xdotool({QStringLiteral("key"), QStringLiteral("2")});
        QTRY_VERIFY_WITH_TIMEOUT(state_->notifyClose, 10000);
        QVERIFY(!state_->manualCancel);
        QCOMPARE(palette.ListIndex(), 2);
        QCOMPARE(palette.Text(), std::string("候補1"));
    }

    void paletteHasTheKeysAfterARestore()
    {
        // Minimised with the confirmation window and restored, the palette
        // has the keys again: a digit chooses its row.
        QVERIFY(ask(30, 3) >= 0);
        selectPallete& palette = *selectPallete::openInstance();
        QWidget* w = palette.widget();
        QWidget* window = grepWindow::openInstance()->widget();
        QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow(), 10000);
        const QString id = QString::number(window->winId());
        xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), id});
        QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeWindow(), 10000);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        QTRY_VERIFY_WITH_TIMEOUT(!window->isMinimized(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(w->isActiveWindow() && w->isVisible(),
            qPrintable(QStringLiteral("the keys went to %1")
                           .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("no widget"))),
            10000);
        xdotool({QStringLiteral("key"), QStringLiteral("2")});
        QTRY_VERIFY_WITH_TIMEOUT(state_->notifyClose, 10000);
        QVERIFY(!state_->manualCancel);
        QCOMPARE(palette.ListIndex(), 2);
    }

    void saveDialogOpensInTheSourcesFolder()
    {
        // The real save dialog of a pass whose outputs are placed by dialog
        // shows the source's folder, with the output's name proposed.
        QTemporaryDir dir(test::fixtureTemplate("tst_pass_display"));
        const QString source = sourceSavedByDialog(dir);
        QVERIFY(!source.isEmpty());
        QtServices real;
        setServices(&real);

        // Read once the dialog is on the screen, then cancelled.
        QString folder, file;
        QElapsedTimer guard;
        guard.start();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                const bool shown = dialog->windowHandle() && dialog->windowHandle()->isExposed();
                if (!shown && guard.elapsed() < 30000)
                    return;
                folder = dialog->directory().absolutePath();
                file = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        look.start(10);
        const FolderItem chosen = outputTarget(*state_, FolderItem::fromPath(source.toStdString()), "memo[fixed].txt");
        look.stop();
        setServices(nullptr);
        QVERIFY(!chosen);
        QCOMPARE(folder, dir.filePath(QStringLiteral("in")));
        QCOMPARE(file, dir.filePath(QStringLiteral("in/memo[fixed].txt")));
    }

    void saveDialogOnAWorkerWakesItWhenClosed()
    {
        // A pass's worker waits for the real save dialog asleep; the dialog's
        // close wakes it: it goes on within a few turns of the event loop,
        // none of them waiting.
        QTemporaryDir dir(test::fixtureTemplate("tst_pass_display"));
        const QString source = sourceSavedByDialog(dir);
        QVERIFY(!source.isEmpty());
        QtServices real;
        setServices(&real);
        bool returned = false;
        FolderItem chosen = FolderItem::fromPath(source.toStdString());
        auto worker = std::make_shared<test::FnWorker>([&] {
            chosen = outputTarget(*state_, FolderItem::fromPath(source.toStdString()), "memo[fixed].txt");
            returned = true;
        });
        worker->Run();
        QFileDialog* dialog = nullptr;
        auto shown = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w);
                    d && d->isVisible() && d->windowHandle() && d->windowHandle()->isExposed())
                    dialog = d;
            return dialog != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), kWait);
        auto turns = [&] {
            for (int turn = 0; turn < 20 && !returned; ++turn)
                QCoreApplication::processEvents();
        };
        turns();
        QVERIFY(!returned);
        dialog->reject();
        turns();
        QVERIFY(returned);
        QVERIFY(!chosen);
        QTRY_VERIFY(worker->isFinished());
        setServices(nullptr);
    }

    void emptyMatchShowsWhereItStands_data()
    {
        // The text and where the empty match stands in it, before that
        // character (0-based).
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::newRow("before Z, mid-line") << QStringLiteral("ABZCD\r") << 2;
        QTest::newRow("at the start of the text") << QStringLiteral("ZABC\r") << 0;
        QTest::newRow("at the end of a line") << QStringLiteral("ABC\rZZZ\r") << 3;
        QTest::newRow("on the second line") << QStringLiteral("日本語の文\r変なZです\r") << 8;
        QString lines;
        for (int i = 0; i < 60; ++i)
            lines += QStringLiteral("行 %1 の文\r").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("line 40 of 60, scrolled to") << lines << int(lines.indexOf(QStringLiteral("行 40")) + 2);
    }

    void emptyMatchShowsWhereItStands()
    {
        // A rule matching the empty string ((?=Z), option 8) asks about a
        // place with no characters to colour: a red mark stands there, in
        // the text box as the screen shows it, and goes with the next match.
        QFETCH(QString, text);
        QFETCH(int, at);
        state_->isSelectRep = false;
        view_ = std::make_unique<GrepWindowView>();
        view_->openGrepWindow();
        view_->showGrepWindow();
        grepWindow& g = *grepWindow::openInstance();
        QVERIFY(QTest::qWaitForWindowExposed(g.widget()));
        view_->loadCheckText(text.toStdString());
        view_->grepWindowOpen(true);
        auto* box = g.controlAs<QPlainTextEdit>("checkTextBox");
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(redPixels(box->viewport(), QRect()), 0);
        view_->markMatch(at, "");
        view_->offerReplacement("");
        // Where the place stands in the box: the mark lies there, and only
        // there.
        QTextCursor c(box->document());
        c.setPosition(static_cast<int>(CheckText::of(box).documentRange(at, 0).start));
        const QRect place = box->cursorRect(c).adjusted(-3, 0, 3, 0);
        QTRY_VERIFY2(redPixels(box->viewport(), place) >= place.height(),
            qPrintable(
                QStringLiteral("%1 red pixels at %2").arg(redPixels(box->viewport(), place)).arg(describe(place))));
        QCOMPARE(redPixels(box->viewport(), QRect()), redPixels(box->viewport(), place));
        // Scrolled by the user, the mark stays with its place.
        if (QScrollBar* bar = box->verticalScrollBar(); bar->maximum() > 0) {
            bar->setValue(bar->value() < bar->maximum() ? bar->value() + 1 : bar->value() - 1);
            const QRect moved = box->cursorRect(c).adjusted(-3, 0, 3, 0);
            QVERIFY(moved != place);
            QTRY_VERIFY(redPixels(box->viewport(), moved) >= moved.height());
            QCOMPARE(redPixels(box->viewport(), QRect()), redPixels(box->viewport(), moved));
        }
        // The next match, of characters elsewhere, is marked by its colour
        // alone: the mark has gone from the place.
        const int next = at == 0 ? 2 : 0;
        view_->markMatch(next, text.mid(next, 1).toStdString());
        QTRY_COMPARE(redPixels(box->viewport(), place), 0);
    }

    void progressWithoutAMaximumIsBusy()
    {
        // While the rules load the bar has no maximum: it shows the
        // toolkit's busy animation, and keeps its maximum 0.
        grepWindow& g = grepWindow::instance();
        g.Show();
        g.setProgressMaximum(0);
        g.setProgressValue(0);
        QVERIFY(QTest::qWaitForWindowExposed(g.widget()));
        auto* bar = g.controlAs<QProgressBar>("grepProgress");
        QCOMPARE(g.progressMaximum(), 0);
        QCOMPARE(g.progressValue(), 0);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        // With a maximum the bar fills as the value says.
        g.setProgressMaximum(4);
        g.setProgressValue(4);
        QCOMPARE(g.progressMaximum(), 4);
        QTRY_VERIFY(filledPixels(bar) > bar->width() / 2);
    }

private:
    // A question about "match" on line `line` (from 1) of a text of `lines`
    // lines, asked as the worker asks it: the confirmation window opened and
    // expanded with the text, the match marked, the palette made, filled
    // with three candidates, placed and given the keys. The match's start.
    int ask(int lines, int line)
    {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += "line " + std::to_string(i) + " with a match\r";
        const std::string before = "line " + std::to_string(line) + " with a ";
        const int start = static_cast<int>(text.find(before) + before.size());
        view_ = std::make_unique<GrepWindowView>();
        view_->openGrepWindow();
        view_->showGrepWindow();
        if (!QTest::qWaitForWindowExposed(grepWindow::openInstance()->widget()))
            return -1;
        view_->loadCheckText(text);
        view_->grepWindowOpen(true);
        view_->markMatch(start, "match");
        view_->makeSelectList(makeSelectRows("候補0|候補1|候補2", "match", ""));
        view_->showSelectList();
        state_->notifyClose = false;
        state_->manualCancel = true;
        return start;
    }

    // memo.txt in the folder's "in", whose output is placed by dialog;
    // empty where it cannot be made.
    QString sourceSavedByDialog(const QTemporaryDir& dir)
    {
        if (!QDir().mkpath(dir.filePath(QStringLiteral("in"))))
            return {};
        const QString source = dir.filePath(QStringLiteral("in/memo.txt"));
        test::writeFile(source.toStdString());
        state_->prefSaveType = "dialog";
        return source;
    }

    std::unique_ptr<AppState> state_;
    std::unique_ptr<GrepWindowView> view_;
};

QTEST_MAIN(TestPassDisplay)
#include "tst_pass_display.moc"
