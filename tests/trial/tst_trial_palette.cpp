// The trial search palette as the user meets it: its preview through the
// real fields and boxes, the fold and unfold of its guide group, the guide
// menus and the wildcard inserting into the focused field, Select All and
// Close, and a change that arrives in the middle of a run.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/ShellFixture.h"
#include "app/ui/MenuItems.h"
#include "platform/ui/Controls.h"
#include "proofing/core/RegEx.h"
#include "support/PaletteMarks.h"
#include "support/Wait.h"
#include "trial/core/PatternGuides.h"
#include "trial/ui/grepWizardWindow.h"

using tv::grepWizardWindow;
using tv::test::StartedShell;

namespace {

// The palette opened from its menu, its controls by name.
struct Palette {
    // The shell the palette was opened from, held by reference, so a Palette must never outlive
    // the StartedShell it was built on; every test declares the shell first, so it is destroyed
    // last.
    StartedShell& s;
    // The window that grepWizardWindow::instance() handed back. closeAndOpenAgain shows that a
    // later opening may give back this same object.
    grepWizardWindow& w;

    // The palette is opened in the initializer, so every accessor below finds a shown window.
    // Tests that change s.app's font settings do it before building a Palette, so the opening
    // already sees them.
    explicit Palette(StartedShell& shell) : s(shell), w(open(shell)) {}

    // Chooses the Help command by its menu name, then handles the events it queued before the
    // instance is fetched, so the window has been shown by the time the controls are looked up.
    static grepWizardWindow& open(StartedShell& shell)
    {
        shell.choose("helpWizardMenu");
        QApplication::processEvents();
        return grepWizardWindow::instance();
    }

    // Looks up a control by name and type. A null result stops the whole run with the control's
    // name, rather than letting a later call crash on a null pointer.
    template <class T> T* c(const char* name) const
    {
        T* control = w.controlAs<T>(name);
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    // Each accessor looks its control up again on every call, so no pointer is kept across the
    // window's life.
    QPlainTextEdit* source() const { return c<QPlainTextEdit>("source"); }
    QPlainTextEdit* result() const { return c<QPlainTextEdit>("result"); }
    QLineEdit* find() const { return c<QLineEdit>("find"); }
    QLineEdit* replace() const { return c<QLineEdit>("replace"); }
    QCheckBox* box(const char* name) const { return c<QCheckBox>(name); }
    // The label the tests compare with "検索対象：N件ヒット" after a run, "検索対象：-件ヒット" for an empty search,
    // and the bare "検索対象：" before any run.
    QString caption() const { return c<QLabel>("searchCaption")->text(); }
    QToolButton* triangle() const { return c<QToolButton>("DisclosureTriangle1"); }
    // The top-level widget, used for size, title, geometry and activation checks.
    QWidget* window() const { return w.widget(); }

    // Ticks or clears a box as the user does, by clicking it.
    void set(const char* name, bool on) const
    {
        // Ticking goes through a real click, so the palette reacts as it would to the user,
        // including asking for a run.
        QCheckBox* b = box(name);
        // Nothing happens when the box already shows the wanted state, so a click can never toggle
        // it the wrong way. The click lands 4 pixels in from the left, halfway down, on the
        // indicator.
        if (b->isChecked() != on) {
            // A hidden box (in the folded group) takes no clicks.
            if (b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
            else
                b->setChecked(on);
        }
        // A failed compare here returns from set only. The calling test goes on but is recorded as
        // failed.
        QCOMPARE(b->isChecked(), on);
    }
    // Focus given to a widget whose window is not active does not show in hasFocus, so the wait
    // comes first. The mouse reason makes it look like a click.
    void focus(QWidget* field) const
    {
        // Fails this helper, and marks the test failed, if the palette never becomes the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        field->setFocus(Qt::MouseFocusReason);
        QVERIFY(field->hasFocus());
    }
    // The user clicks the triangle.
    void toggleFold() const { QTest::mouseClick(triangle(), Qt::LeftButton); }
    // The run that a change asked for has come.
    void ran() const
    {
        // Waits until no run is pending. It does not prove that a run took place; tests that care
        // about that compare previewRuns before and after.
        QVERIFY(tv::test::waitFor([this] { return !w.previewPending(); }));
    }
};

using tv::test::paletteMarks;

// Reads UTF-8 bytes so the ¥ sign in the literals arrives as U+00A5. The rows write patterns with
// ¥ where a regex backslash would go, and "yen as backslash" shows ¥d acting as \d.
QString yen(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Each slot builds its own StartedShell and Palette. Only the window instance itself can carry
// over between slots, and closeAndOpenAgain checks what a new opening holds.
class TestTrialPalette : public QObject {
    Q_OBJECT

private slots:
    void opensCollapsed();
    // Each _data slot fills QTest's table; QtTest then calls the matching slot once for each row,
    // with QFETCH reading that row's columns.
    void slotFont_data();
    void slotFont();
    void preview_data();
    void preview();
    void typedIntoTheFields();
    void emptyOrInvalidSearchKeepsTheResult_data();
    void emptyOrInvalidSearchKeepsTheResult();
    void selectionCollapsesToItsStart_data();
    void selectionCollapsesToItsStart();
    void autoUpdateOff();
    void optionBoxes();
    void marksAreNoEdits();
    void marksMoveWithEdits_data();
    void marksMoveWithEdits();
    void changeDuringRunGivesOneFreshRun();
    void changesThatComeTogetherMakeOneRun();
    void foldAndUnfold_data();
    void foldAndUnfold();
    void userResizeStopsAtTheMinimums();
    void guideRowsGoIntoTheFocusedField_data();
    void guideRowsGoIntoTheFocusedField();
    void guideRowChosenFromItsMenu_data();
    void guideRowChosenFromItsMenu();
    void guideRowsShowTheirTexts();
    void guideInsertionAtTheCaret();
    void nothingGoesIntoTheSampleOrNowhere();
    void wildcard_data();
    void wildcard();
    void selectAll_data();
    void selectAll();
    void closeAndOpenAgain();
};

// Checks the palette as the Help command first opens it: folded, with its default boxes, with no
// run yet, and with its controls in their places.
void TestTrialPalette::opensCollapsed()
{
    StartedShell s;
    Palette p(s);
    QWidget* w = p.window();
    QCOMPARE(w->windowTitle(), QStringLiteral("お試し検索パレット"));
    // 778 by 342 is the folded size; foldAndUnfold grows it to 496 when the group opens.
    QCOMPARE(w->size(), QSize(778, 342));
    // Equal minimum and maximum widths fix the width at 778, which userResizeStopsAtTheMinimums
    // confirms by trying 900. Only the height can be dragged, down to 300.
    QCOMPARE(w->minimumHeight(), 300);
    QCOMPARE(w->minimumWidth(), 778);
    QCOMPARE(w->maximumWidth(), 778);
    QCOMPARE(w->maximumHeight(), 32000);
    QVERIFY(!p.triangle()->isChecked());
    QVERIFY(!p.c<QGroupBox>("GroupBox1")->isVisible());
    // Sixteen guide buttons, captioned in the order of tv::guideMenus() and hidden while the group
    // is folded.
    for (int i = 0; i < 16; ++i) {
        QVERIFY(p.w.guideButton(i));
        QVERIFY(!p.w.guideButton(i)->isVisible());
        QCOMPARE(p.w.guideButton(i)->text().toStdString(), tv::guideMenus()[size_t(i)].caption);
    }
    // An index past the last button gives null rather than a button.
    QVERIFY(!p.w.guideButton(16));
    // The regular-expression-only boxes sit in the folded group, so they start hidden.
    for (const char* name : {"isGreedy", "isDotMatchAll", "isMatchEmpty"})
        QVERIFY(!p.box(name)->isVisible());
    // Auto update starts ticked, so each change of a field asks for a run; autoUpdateOff covers
    // the other case.
    QVERIFY(p.box("isAutoUpdate")->isChecked());
    for (const char* name : {"isGrep", "isCaseSensitive", "isGreedy", "isDotMatchAll", "isMatchEmpty"})
        QVERIFY(!p.box(name)->isChecked());
    // The wildcard button stays disabled until the regular-expression box is ticked (see
    // typedIntoTheFields).
    QVERIFY(!p.c<QToolButton>("insWildCard")->isEnabled());
    // Opening runs no preview.
    QCOMPARE(p.caption(), QStringLiteral("検索対象："));
    // previewRuns counts runs; later tests take it before a change and expect exact increments.
    QCOMPARE(p.w.previewRuns(), 0);
    // The fields' places in the layout.
    QCOMPARE(p.source()->geometry(), QRect(20, 33, 361, 202));
    QCOMPARE(p.result()->geometry(), QRect(395, 33, 359, 202));
    QCOMPARE(p.triangle()->geometry(), QRect(20, 324, 18, 18));
    // mapTo gives window coordinates for a button that lives inside the group. Its y of 448 lies
    // below the folded height of 342, so the group sits past the bottom edge.
    QCOMPARE(p.w.guideButton(15)->mapTo(w, QPoint()), QPoint(664, 448));
    QCOMPARE(p.box("isMatchEmpty")->mapTo(w, QPoint()), QPoint(297, 377));
    // Neither the buttons nor the triangle take the focus.
    QCOMPARE(p.w.guideButton(0)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(p.triangle()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(p.c<QToolButton>("insWildCard")->focusPolicy(), Qt::NoFocus);
}

// Sizes of 0, -3 and 100000 all end up shown at 12 pixels. Only 12 and 17 are taken as given.
void TestTrialPalette::slotFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("shown");
    QTest::newRow("default") << QStringLiteral("Osaka") << 12 << 12;
    QTest::newRow("other font") << QStringLiteral("Courier") << 17 << 17;
    QTest::newRow("size 0") << QStringLiteral("Courier") << 0 << 12;
    QTest::newRow("negative size") << QStringLiteral("Courier") << -3 << 12;
    QTest::newRow("absurd size") << QStringLiteral("Courier") << 100000 << 12;
}

void TestTrialPalette::slotFont()
{
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(int, shown);
    StartedShell s;
    // Slot 3 of the app's font arrays is the one these boxes read; the family is stored as a
    // std::string.
    s.app->fontName[3] = family.toStdString();
    s.app->fontSize[3] = size;
    Palette p(s);
    // The sample and the result both take the configured family and pixel size.
    for (QWidget* box : {static_cast<QWidget*>(p.source()), static_cast<QWidget*>(p.result())}) {
        QCOMPARE(box->font().family(), family);
        QCOMPARE(box->font().pixelSize(), shown);
    }
    // The search fields keep the layout's font.
    QCOMPARE(p.find()->font().families(), tv::familiesOf(tv::Faces::Pattern));
    QCOMPARE(p.find()->font().pixelSize(), 12);
    QCOMPARE(p.replace()->font().pixelSize(), 12);

    // A change of the setting shows at the next move of the sample's caret.
    s.app->fontName[3] = "Monospace";
    s.app->fontSize[3] = 21;
    p.source()->setPlainText("abc");
    QTextCursor c = p.source()->textCursor();
    c.setPosition(1);
    p.source()->setTextCursor(c);
    QCOMPARE(p.source()->font().family(), QStringLiteral("Monospace"));
    QCOMPARE(p.source()->font().pixelSize(), 21);
}

// Each row runs one preview through the real fields: hits lists the marked pieces of the sample,
// inserted lists the marked pieces of the result.
void TestTrialPalette::preview_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("flags"); // r regular expression, c case, g greedy, d dot matches all, e match empty
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("inserted");

    // Marks are read back with U+2029 for a line break, as QTextDocument stores it, so hits that
    // cross a line are written with ps.
    const QString ps = QString(QChar::ParagraphSeparator);
    // An empty replacement deletes the three a's and leaves nothing to mark in the result, so
    // inserted is empty.
    QTest::newRow("a out of banana") << "banana"
                                     << "a"
                                     << ""
                                     << "r"
                                     << "検索対象：3件ヒット" << QStringList{"a", "a", "a"} << "bnn" << QStringList{};
    // With greedy ticked, \d+ takes whole runs: "12" and "345", two hits.
    QTest::newRow("digit runs, greedy") << "a12b345" << yen("(¥d+)") << "[$1]"
                                        << "rg"
                                        << "検索対象：2件ヒット" << QStringList{"12", "345"} << "a[12]b[345]"
                                        << QStringList{"[12]", "[345]"};
    // With greedy unticked, \d+ stops after one digit, so "12" and "345" give five one-digit hits,
    // each wrapped on its own.
    QTest::newRow("digit runs, lazy") << "a12b345" << yen("(¥d+)") << "[$1]"
                                      << "r"
                                      << "検索対象：5件ヒット" << QStringList{"1", "2", "3", "4", "5"}
                                      << "a[1][2]b[3][4][5]" << QStringList{"[1]", "[2]", "[3]", "[4]", "[5]"};
    // Lazy .* stops at the first b: "aXb" becomes R and "Yb" stays.
    QTest::newRow("a.*b lazy") << "aXbYb"
                               << "a.*b"
                               << "R"
                               << "r"
                               << "検索対象：1件ヒット" << QStringList{"aXb"} << "RYb" << QStringList{"R"};
    // Greedy .* runs to the last b, so the whole sample becomes one R.
    QTest::newRow("a.*b greedy") << "aXbYb"
                                 << "a.*b"
                                 << "R"
                                 << "rg"
                                 << "検索対象：1件ヒット" << QStringList{"aXbYb"} << "R" << QStringList{"R"};
    // An empty first hit: not counted, replaced once. Match empty stays the
    // engine's own, whatever the box says.
    QTest::newRow("x* on abc") << "abc"
                               << "x*"
                               << "R"
                               << "r"
                               << "検索対象：0件ヒット" << QStringList{} << "Rabc" << QStringList{"R"};
    // Ticking match empty gives the same result as the row above: zero counted hits and one R at
    // the front.
    QTest::newRow("x* on abc, match empty ticked")
        << "abc"
        << "x*"
        << "R"
        << "re"
        << "検索対象：0件ヒット" << QStringList{} << "Rabc" << QStringList{"R"};
    // The x is counted and replaced. The empty match of $ at the end adds no second R.
    QTest::newRow("x|$ on x") << "x"
                              << "x|$"
                              << "R"
                              << "r"
                              << "検索対象：1件ヒット" << QStringList{"x"} << "R" << QStringList{"R"};
    QTest::newRow("look-ahead") << "ab"
                                << "a(?=b)"
                                << "R"
                                << "r"
                                << "検索対象：1件ヒット" << QStringList{"a"} << "ab" << QStringList{"a"};
    QTest::newRow("look-behind") << "ab"
                                 << "(?<=a)b"
                                 << "R"
                                 << "r"
                                 << "検索対象：1件ヒット" << QStringList{"b"} << "ab" << QStringList{"b"};
    QTest::newRow("text before and after")
        << "abc"
        << "b"
        << "[$`|$'|$&]"
        << "r"
        << "検索対象：1件ヒット" << QStringList{"b"} << "a[||b]c" << QStringList{"[||b]"};
    // Group 2 does not exist, so $2 adds nothing and only group 1's "a" is written.
    QTest::newRow("missing group") << "ab"
                                   << "(a)"
                                   << "[$2$1]"
                                   << "r"
                                   << "検索対象：1件ヒット" << QStringList{"a"} << "[a]b" << QStringList{"[a]"};
    // Hits do not overlap: "aa" on "aaaa" takes [0,2) and [2,4), two hits, in both modes.
    QTest::newRow("aa on aaaa, literal") << "aaaa"
                                         << "aa"
                                         << "b"
                                         << ""
                                         << "検索対象：2件ヒット" << QStringList{"aa", "aa"} << "bb"
                                         << QStringList{"b", "b"};
    QTest::newRow("aa on aaaa, regex") << "aaaa"
                                       << "aa"
                                       << "b"
                                       << "r"
                                       << "検索対象：2件ヒット" << QStringList{"aa", "aa"} << "bb"
                                       << QStringList{"b", "b"};
    // The inserted text is not searched again, so each of the two a's becomes "aa" and the result
    // is "aaaa".
    QTest::newRow("a to aa, literal") << "aa"
                                      << "a"
                                      << "aa"
                                      << ""
                                      << "検索対象：2件ヒット" << QStringList{"a", "a"} << "aaaa"
                                      << QStringList{"aa", "aa"};
    // With case ticked, B is skipped. The Japanese characters in front do not shift where the mark
    // lands.
    QTest::newRow("literal, case-sensitive, Japanese")
        << "あいbB"
        << "b"
        << "R"
        << "c"
        << "検索対象：1件ヒット" << QStringList{"b"} << "あいRB" << QStringList{"R"};
    // In literal mode the ¥ is found as itself, and "$1" is inserted as those two characters.
    QTest::newRow("literal $1 and yen") << yen("a¥b") << yen("¥") << "$1"
                                        << ""
                                        << "検索対象：1件ヒット" << QStringList{yen("¥")} << "a$1b"
                                        << QStringList{"$1"};
    // In regex mode ¥d acts as \d and ¥¥ matches a backslash. The ¥ in the sample is not matched,
    // so the hits are "1" and "\".
    QTest::newRow("yen as backslash") << yen("a1¥b\\") << yen("¥d|¥¥") << "<$0>"
                                      << "r"
                                      << "検索対象：2件ヒット" << QStringList{"1", "\\"} << yen("a<1>¥b<\\>")
                                      << QStringList{"<1>", "<\\>"};
    // The sample holds a real backslash and r, the pattern \\r matches exactly them, and the
    // replacement \t is written as two characters, not a tab.
    QTest::newRow("no escapes decoded") << "a\\rb"
                                        << "\\\\r"
                                        << "\\t"
                                        << "r"
                                        << "検索対象：1件ヒット" << QStringList{"\\r"} << "a\\tb" << QStringList{"\\t"};
    // With the case box unticked, A finds a in literal mode, and in regex mode in the row below.
    QTest::newRow("A finds a, literal") << "xa"
                                        << "A"
                                        << "B"
                                        << ""
                                        << "検索対象：1件ヒット" << QStringList{"a"} << "xB" << QStringList{"B"};
    QTest::newRow("A finds a, regex") << "xa"
                                      << "A"
                                      << "B"
                                      << "r"
                                      << "検索対象：1件ヒット" << QStringList{"a"} << "xB" << QStringList{"B"};
    // An empty sample gives 0 hits and an empty result, not the "-" caption of an empty search.
    QTest::newRow("empty sample") << ""
                                  << "a"
                                  << "b"
                                  << "r"
                                  << "検索対象：0件ヒット" << QStringList{} << "" << QStringList{};
    // Positions are characters; the marks land on them after emoji,
    // breaks and combining marks.
    QTest::newRow("after emoji") << QStringLiteral("😀a😀😀b") << "[ab]"
                                 << "<$&>"
                                 << "r"
                                 << "検索対象：2件ヒット" << QStringList{"a", "b"} << QStringLiteral("😀<a>😀😀<b>")
                                 << QStringList{"<a>", "<b>"};
    // 👍🏽 is 👍 followed by a skin-tone modifier. The class matches 👍 alone, so the modifier stays
    // after the 🎉 in the result.
    QTest::newRow("emoji hits") << QStringLiteral("x😀y👍🏽") << QStringLiteral("[😀👍]") << QStringLiteral("🎉")
                                << "r"
                                << "検索対象：2件ヒット" << QStringList{QStringLiteral("😀"), QStringLiteral("👍")}
                                << QStringLiteral("x🎉y🎉🏽")
                                << QStringList{QStringLiteral("🎉"), QStringLiteral("🎉")};
    // The combining voiced mark U+3099 after か is matched on its own, while the precomposed が is
    // matched as one character.
    QTest::newRow("combining marks") << QStringLiteral("か\u3099\nが") << QStringLiteral("\u3099|が") << "[$&]"
                                     << "r"
                                     << "検索対象：2件ヒット" << QStringList{"\u3099", "が"}
                                     << QStringLiteral("か[\u3099]\n[が]") << QStringList{"[\u3099]", "[が]"};
    // The sample is read with CR line ends.
    QTest::newRow("line end as yen r") << "a\nb\nc" << yen("¥r") << "|"
                                       << "r"
                                       << "検索対象：2件ヒット" << QStringList{ps, ps} << "a|b|c"
                                       << QStringList{"|", "|"};
    // Either code, 0D or 0A, matches the single line break once; the result joins the lines with
    // "-".
    QTest::newRow("line end as x0D") << "a\nb" << yen("¥x0D") << "-"
                                     << "r"
                                     << "検索対象：1件ヒット" << QStringList{ps} << "a-b" << QStringList{"-"};
    QTest::newRow("line end as x0A") << "a\nb" << yen("¥x0A") << "-"
                                     << "r"
                                     << "検索対象：1件ヒット" << QStringList{ps} << "a-b" << QStringList{"-"};
    // Without dot-matches-all, . does not cross the line break: no hit, and the sample is copied
    // unchanged.
    QTest::newRow("dot and line ends") << "a\nb"
                                       << "a.b"
                                       << "X"
                                       << "r"
                                       << "検索対象：0件ヒット" << QStringList{} << "a\nb" << QStringList{};
    // With d, the one hit spans the break, so it is listed with ps between a and b.
    QTest::newRow("dot matching line ends")
        << "a\nb"
        << "a.b"
        << "X"
        << "rd"
        << "検索対象：1件ヒット" << QStringList{"a" + ps + "b"} << "X" << QStringList{"X"};
    // Only the no-break space matches; the ordinary space between b and c stays.
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b c") << QStringLiteral("\u00A0") << "_"
                                    << ""
                                    << "検索対象：1件ヒット" << QStringList{QStringLiteral("\u00A0")}
                                    << QStringLiteral("a_b c") << QStringList{"_"};
    // The mark lands on x after an emoji, a break and another emoji, so positions count right
    // across a line.
    QTest::newRow("marks after a break") << QStringLiteral("😀\n😀x") << "x"
                                         << "y"
                                         << ""
                                         << "検索対象：1件ヒット" << QStringList{"x"} << QStringLiteral("😀\n😀y")
                                         << QStringList{"y"};
}

void TestTrialPalette::preview()
{
    QFETCH(QString, sample);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, flags);
    QFETCH(QString, caption);
    QFETCH(QStringList, hits);
    QFETCH(QString, result);
    QFETCH(QStringList, inserted);

    StartedShell s;
    Palette p(s);
    // Unfolding makes the regex boxes visible, so set() clicks them instead of falling back to
    // setChecked.
    p.toggleFold(); // the regular-expression boxes are in the group
    p.set("isGrep", flags.contains('r'));
    p.set("isCaseSensitive", flags.contains('c'));
    p.set("isGreedy", flags.contains('g'));
    p.set("isDotMatchAll", flags.contains('d'));
    p.set("isMatchEmpty", flags.contains('e'));
    p.source()->setPlainText(sample);
    p.replace()->setText(replacement);
    p.find()->setText(search);
    // Every field is set before the wait, and all checks read the outcome of the last run.
    p.ran();

    QCOMPARE(p.caption(), caption);
    QCOMPARE(paletteMarks(p.source()), hits);
    QCOMPARE(p.result()->toPlainText(), result);
    QCOMPARE(paletteMarks(p.result()), inserted);
    // The sample stays as typed; the marks changed nothing of it.
    QString kept = p.source()->document()->toRawText();
    kept.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QCOMPARE(kept, sample);
}

// Real key clicks in each field. "one two\nthree" has two t's, and "tw" is found once.
void TestTrialPalette::typedIntoTheFields()
{
    StartedShell s;
    Palette p(s);
    p.focus(p.source());
    QTest::keyClicks(p.source(), "one two");
    QTest::keyClick(p.source(), Qt::Key_Return);
    QTest::keyClicks(p.source(), "three");
    p.focus(p.find());
    QTest::keyClicks(p.find(), "t");
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    QTest::keyClicks(p.find(), "w");
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：1件ヒット"));
    p.focus(p.replace());
    QTest::keyClicks(p.replace(), "$&");
    p.ran();
    // In literal mode "$&" is plain text, so "tw" becomes "$&" followed by the o.
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("one $&o\nthree"));
    // The regular-expression mode reads the same fields anew.
    p.set("isGrep", true);
    p.ran();
    // In regex mode $& is the whole match, so "tw" is written back as itself and the result equals
    // the sample, with "tw" marked.
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("one two\nthree"));
    QCOMPARE(paletteMarks(p.result()), QStringList{"tw"});
    QVERIFY(p.c<QToolButton>("insWildCard")->isEnabled());
    p.set("isGrep", false);
    // Unticking disables the wildcard button at once, before the run it asks for has come.
    QVERIFY(!p.c<QToolButton>("insWildCard")->isEnabled());
    p.ran();
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("one $&o\nthree"));
}

// An empty search shows "-" as the count. An invalid pattern leaves the caption of the run before,
// one hit of "b".
void TestTrialPalette::emptyOrInvalidSearchKeepsTheResult_data()
{
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty, literal") << false << ""
                                    << "検索対象：-件ヒット";
    QTest::newRow("empty, regex") << true << ""
                                  << "検索対象：-件ヒット";
    QTest::newRow("lone parenthesis") << true << "("
                                      << "検索対象：1件ヒット";
    QTest::newRow("bad yen escape") << true << yen("a¥") << "検索対象：1件ヒット";
}

// A first run of "b" to "X" gives "aXc". The second search must leave that result, its mark and
// its caption untouched.
void TestTrialPalette::emptyOrInvalidSearchKeepsTheResult()
{
    QFETCH(bool, regex);
    QFETCH(QString, search);
    QFETCH(QString, caption);
    StartedShell s;
    Palette p(s);
    p.set("isGrep", regex);
    p.source()->setPlainText("abc");
    p.replace()->setText("X");
    p.find()->setText("b");
    p.ran();
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("aXc"));
    p.find()->setText(search);
    p.ran();
    QCOMPARE(p.caption(), caption);
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("aXc"));
    QCOMPARE(paletteMarks(p.result()), QStringList{"X"});
    // The sample shows no marks.
    QCOMPARE(paletteMarks(p.source()), QStringList{});
    // No message: the seam saw none.
    QVERIFY(s.seam.messages.empty());
}

// 😀 takes two UTF-16 positions, so in "😀abcabc" position 3 is before the first b and position 6
// before the second; the selection [3,6) is "bca".
void TestTrialPalette::selectionCollapsesToItsStart_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::newRow("made left to right") << 3 << 6;
    // The caret stands at the selection's start already.
    QTest::newRow("made right to left") << 6 << 3;
}

void TestTrialPalette::selectionCollapsesToItsStart()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText(QStringLiteral("😀abcabc"));
    QTextCursor c = p.source()->textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    p.source()->setTextCursor(c);
    p.find()->setText("b");
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    QVERIFY(!p.source()->textCursor().hasSelection());
    // After the run the selection is gone and the caret sits at 3, its start, whichever way it was
    // made.
    QCOMPARE(p.source()->textCursor().position(), 3);
    QVERIFY(!p.result()->textCursor().hasSelection());
}

// With auto update off, changing the fields starts no run and keeps the old caption, until the
// update button is clicked.
void TestTrialPalette::autoUpdateOff()
{
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText("aaa");
    p.find()->setText("a");
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：3件ヒット"));
    p.set("isAutoUpdate", false);
    const int runs = p.w.previewRuns();
    p.find()->setText("aa");
    p.source()->setPlainText("aaaa");
    QVERIFY(!p.w.previewPending());
    QCOMPARE(p.caption(), QStringLiteral("検索対象：3件ヒット"));
    QCOMPARE(p.w.previewRuns(), runs);
    QTest::mouseClick(p.c<QPushButton>("updateBtn"), Qt::LeftButton);
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    // One click, one run: "aa" on "aaaa" gives 2 hits.
    QCOMPARE(p.w.previewRuns(), runs + 1);
    p.find()->setText("a");
    QVERIFY(!p.w.previewPending());
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    // Ticking it again runs.
    p.set("isAutoUpdate", true);
    p.ran();
    // Ticking auto update runs the fields as they now stand: "a" on "aaaa", 4 hits.
    QCOMPARE(p.caption(), QStringLiteral("検索対象：4件ヒット"));
}

// In literal mode A finds both a and A (2 hits) until case is ticked (1 hit).
void TestTrialPalette::optionBoxes()
{
    StartedShell s;
    Palette p(s);
    p.toggleFold();
    p.source()->setPlainText("aA");
    p.find()->setText("A");
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    p.set("isCaseSensitive", true);
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：1件ヒット"));
    // The boxes of regular expressions re-run the literal preview too, and
    // match empty changes nothing of what it finds.
    for (const char* name : {"isGreedy", "isDotMatchAll", "isMatchEmpty"}) {
        const int runs = p.w.previewRuns();
        p.set(name, true);
        p.ran();
        // Each regex-only box still asks for exactly one run, and none changes the literal count.
        QCOMPARE(p.w.previewRuns(), runs + 1);
        QCOMPARE(p.caption(), QStringLiteral("検索対象：1件ヒット"));
    }
}

// Marking hits must not count as editing the sample.
void TestTrialPalette::marksAreNoEdits()
{
    StartedShell s;
    Palette p(s);
    p.focus(p.source());
    QTest::keyClicks(p.source(), "banana");
    p.ran();
    // Counted after the typing's run, so any undo step added by marking would show in the compare
    // below.
    const int undoSteps = p.source()->document()->availableUndoSteps();
    const int runs = p.w.previewRuns();
    p.find()->setText("an");
    p.ran();
    // One change, one run: marking the hits started none.
    QCOMPARE(p.w.previewRuns(), runs + 1);
    QCOMPARE(paletteMarks(p.source()), (QStringList{"an", "an"}));
    // Undo takes back the user's typing, not the marks.
    QCOMPARE(p.source()->document()->availableUndoSteps(), undoSteps);
}

// In "banana" the hits of "an" are [1,3) and [3,5). Each row replaces [at, at+removed) with typed
// and lists the marks that remain.
void TestTrialPalette::marksMoveWithEdits_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QStringList>("marks");

    const QString ps = QString(QChar::ParagraphSeparator);
    // The hits of "an": [1, 3) and [3, 5) of banana.
    QTest::newRow("typed in front") << "banana" << 0 << 0 << "XY"
                                    << "XYbanana" << QStringList{"an", "an"};
    // Y typed at 3, the end of the first mark, joins that mark: "anY". The second mark moves one
    // place right.
    QTest::newRow("typed after a mark") << "banana" << 3 << 0 << "Y"
                                        << "banYana" << QStringList{"anY", "an"};
    QTest::newRow("typed inside a mark") << "banana" << 2 << 0 << "Z"
                                         << "baZnana" << QStringList{"aZn", "an"};
    QTest::newRow("a mark deleted") << "banana" << 1 << 2 << ""
                                    << "bana" << QStringList{"an"};
    // Removing [2,4) takes n from the first mark and a from the second, leaving "a" and "n".
    QTest::newRow("marks cut short") << "banana" << 2 << 2 << ""
                                     << "bana" << QStringList{"a", "n"};
    // Typing q over [0,4) removes the first mark and the a of the second, leaving only "n".
    QTest::newRow("selection typed over") << "banana" << 0 << 4 << "q"
                                          << "qna" << QStringList{"n"};
    // A break typed inside the first mark stays inside it, so that mark now reads a, U+2029, n.
    QTest::newRow("break typed into a mark") << "banana" << 2 << 0 << "\n"
                                             << "ba\nnana" << QStringList{"a" + ps + "n", "an"};
    // Removing the break at 2 joins the lines, but the two marks stay separate.
    QTest::newRow("break taken out") << "an\nan" << 2 << 1 << ""
                                     << "anan" << QStringList{"an", "an"};
    QTest::newRow("lines typed in front") << "x\nban" << 0 << 0 << "1\n2\n3\n"
                                          << "1\n2\n3\nx\nban" << QStringList{"an"};
}

void TestTrialPalette::marksMoveWithEdits()
{
    QFETCH(QString, sample);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(QString, edited);
    QFETCH(QStringList, marks);
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText(sample);
    p.find()->setText("an");
    p.ran();
    // Between runs the marks stay on their characters while the user edits.
    p.set("isAutoUpdate", false);
    // The edit goes straight through the document, at the positions the row gives.
    QTextCursor c(p.source()->document());
    c.setPosition(at);
    c.setPosition(at + removed, QTextCursor::KeepAnchor);
    c.insertText(typed);
    QCOMPARE(p.source()->toPlainText(), edited);
    QCOMPARE(paletteMarks(p.source()), marks);
    // The user takes the edit back.
    p.source()->undo();
    QCOMPARE(p.source()->toPlainText(), sample);
    // After undo no reported mark may read "<drawn otherwise>".
    QVERIFY(!paletteMarks(p.source()).contains(QStringLiteral("<drawn otherwise>")));
}

// setPreviewStep installs a hook called on the run's turns. The second turn replaces the sample,
// and the result must come from the new sample only.
void TestTrialPalette::changeDuringRunGivesOneFreshRun()
{
    StartedShell s;
    Palette p(s);
    p.set("isGrep", true);
    p.source()->setPlainText("a1 a2 a3 a4");
    p.replace()->setText("<$&>");
    const int runs = p.w.previewRuns();
    bool changed = false;
    // The sample changes under the run, at its second turn.
    int turns = 0;
    p.w.setPreviewStep([&] {
        if (++turns == 2 && !changed) {
            changed = true;
            p.source()->setPlainText(QStringLiteral("😀a9\nb a8"));
        }
    });
    p.find()->setText(yen("a¥d"));
    p.ran();
    QVERIFY(changed);
    // Two runs: the one that was interrupted and one fresh run over the changed sample. The
    // caption and marks come from the fresh one.
    QCOMPARE(p.w.previewRuns(), runs + 2);
    QCOMPARE(p.caption(), QStringLiteral("検索対象：2件ヒット"));
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("😀<a9>\nb <a8>"));
    QCOMPARE(paletteMarks(p.source()), (QStringList{"a9", "a8"}));
    QCOMPARE(paletteMarks(p.result()), (QStringList{"<a9>", "<a8>"}));
}

// Posted key events wait in the queue and reach the field one after another once control returns,
// so they come as a batch.
void TestTrialPalette::changesThatComeTogetherMakeOneRun()
{
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText("one two three");
    p.ran();
    p.focus(p.find());
    const int runs = p.w.previewRuns();
    // Keys typed while a run holds the main thread reach the field together
    // when it ends.
    for (const char c : std::string("thre")) {
        // Qt::Key_A to Key_Z are consecutive, so 't' gives Key_A + 19, Key_T.
        const auto key = Qt::Key(Qt::Key_A + (c - 'a'));
        const QString text(QLatin1Char{c});
        QCoreApplication::postEvent(p.find(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(p.find(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QVERIFY(tv::test::waitFor([&] { return p.find()->text() == QStringLiteral("thre"); }));
    p.ran();
    // Four keys typed, one run more.
    QCOMPARE(p.w.previewRuns(), runs + 1);
    QCOMPARE(p.caption(), QStringLiteral("検索対象：1件ヒット"));
    QCOMPARE(paletteMarks(p.source()), QStringList{"thre"});
    // Changes made one after another in one handler: one run, with them all.
    p.find()->setText("o");
    p.replace()->setText("0");
    p.set("isCaseSensitive", true);
    p.ran();
    QCOMPARE(p.w.previewRuns(), runs + 2);
    QCOMPARE(p.result()->toPlainText(), QStringLiteral("0ne tw0 three"));
}

// Unfolding adds 154 every time: 342→496, 442→596, 300→454. Folding goes back to the height the
// user had.
void TestTrialPalette::foldAndUnfold_data()
{
    QTest::addColumn<int>("userHeight"); // 0: as opened
    QTest::addColumn<int>("unfolded");
    QTest::addColumn<int>("folded");
    QTest::newRow("new palette") << 0 << 496 << 342;
    QTest::newRow("made 100 taller") << 442 << 596 << 442;
    QTest::newRow("shrunk to its minimum") << 300 << 454 << 300;
}

void TestTrialPalette::foldAndUnfold()
{
    QFETCH(int, userHeight);
    QFETCH(int, unfolded);
    QFETCH(int, folded);
    StartedShell s;
    Palette p(s);
    QWidget* w = p.window();
    auto* group = p.c<QGroupBox>("GroupBox1");
    if (userHeight) {
        // The user drags the bottom edge: the bottom-anchored controls follow,
        // the sample stretches, the hidden group stays below the edge.
        w->resize(778, userHeight);
        QCOMPARE(p.triangle()->y(), 324 + userHeight - 342);
        QCOMPARE(p.source()->height(), 202 + userHeight - 342);
        QCOMPARE(group->y(), 353 + userHeight - 342);
        // The caption is anchored at the top and stays at y 14.
        QCOMPARE(p.c<QLabel>("searchCaption")->y(), 14);
    }
    const QRect triangle = p.triangle()->geometry();
    const QRect source = p.source()->geometry();
    const QRect find = p.find()->geometry();

    p.toggleFold();
    QVERIFY(p.triangle()->isChecked());
    QCOMPARE(w->height(), unfolded);
    // Unfolded, the minimum height is 452; the 454 of the smallest row still lies above it.
    QCOMPARE(w->minimumHeight(), 452);
    QVERIFY(group->isVisible());
    QVERIFY(p.w.guideButton(7)->isVisible());
    QVERIFY(p.box("isGreedy")->isVisible());
    // Nothing moved or stretched: the window grew at its bottom edge.
    QCOMPARE(p.triangle()->geometry(), triangle);
    QCOMPARE(p.source()->geometry(), source);
    QCOMPARE(p.find()->geometry(), find);

    // Folding also puts the triangle and the sample back where they were.
    p.toggleFold();
    QVERIFY(!p.triangle()->isChecked());
    QCOMPARE(w->height(), folded);
    QCOMPARE(w->minimumHeight(), 300);
    QVERIFY(!group->isVisible());
    QCOMPARE(p.triangle()->geometry(), triangle);
    QCOMPARE(p.source()->geometry(), source);
}

void TestTrialPalette::userResizeStopsAtTheMinimums()
{
    StartedShell s;
    Palette p(s);
    QWidget* w = p.window();
    // Clamped to 300. The sample and the result shrink by the 42 lost from 342: 202 to 160.
    w->resize(778, 100);
    QCOMPARE(w->height(), 300);
    QCOMPARE(p.source()->height(), 160);
    QCOMPARE(p.result()->height(), 160);
    w->resize(778, 342);
    p.toggleFold();
    QCOMPARE(w->height(), 496);
    // Unfolded, the floor is 452, 44 below 496, so both boxes are 202 − 44 = 158 high.
    w->resize(778, 100);
    QCOMPARE(w->height(), 452);
    QCOMPARE(p.source()->height(), 158);
    QCOMPARE(p.result()->height(), 158);
    // The group follows the bottom edge and keeps its children.
    QCOMPARE(p.c<QGroupBox>("GroupBox1")->geometry().bottom() + 1, 478 - 44);
    QCOMPARE(p.box("isGreedy")->mapTo(w, QPoint()), QPoint(20, 377 - 44));
    // A fold from the smallest expanded window ends at the collapsed minimum.
    p.toggleFold();
    QCOMPARE(w->height(), 300);
    QCOMPARE(w->minimumHeight(), 300);
    // Width never changes.
    w->resize(900, 400);
    QCOMPARE(w->width(), 778);
}

// One row per guide menu, named by its caption.
void TestTrialPalette::guideRowsGoIntoTheFocusedField_data()
{
    QTest::addColumn<int>("menu");
    for (int i = 0; i < 16; ++i)
        QTest::newRow(tv::guideMenus()[size_t(i)].caption.c_str()) << i;
}

// For each field, every non-separator action of the menu must insert exactly tv::guidePiece of its
// row into the cleared field, with the caret at the end.
void TestTrialPalette::guideRowsGoIntoTheFocusedField()
{
    QFETCH(int, menu);
    StartedShell s;
    Palette p(s);
    p.toggleFold();
    QMenu* m = p.w.guideMenu(menu);
    QVERIFY(m);
    const std::vector<tv::GuideItem>& items = tv::guideMenus()[size_t(menu)].items;
    const QList<QAction*> actions = m->actions();
    QCOMPARE(actions.size(), qsizetype(items.size()));
    for (QLineEdit* field : {p.find(), p.replace()}) {
        p.focus(field);
        for (qsizetype i = 0; i < actions.size(); ++i) {
            // The menu's separators stand in the same places as the separators of
            // tv::guideMenus().
            QCOMPARE(actions[i]->isSeparator(), items[size_t(i)].separator);
            if (actions[i]->isSeparator())
                continue;
            field->clear();
            actions[i]->trigger();
            QCOMPARE(field->text().toStdString(), tv::guidePiece(items[size_t(i)].row));
            QCOMPARE(field->cursorPosition(), field->text().size());
        }
        // The field kept the focus and its code.
        QVERIFY(field->hasFocus());
    }
    // The sample is no target.
    QCOMPARE(p.source()->toPlainText(), QString());
}

// downs counts arrow presses, and separators are skipped. In menu 0, row 12 is \d, the action at
// index 13 once the separator is counted.
void TestTrialPalette::guideRowChosenFromItsMenu_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("downs"); // arrow presses from the first row
    QTest::addColumn<QString>("piece");
    QTest::newRow("first row") << 0 << 0 << ".";
    QTest::newRow("row before the separator") << 0 << 11 << "\\.";
    QTest::newRow("row after the separator") << 0 << 12 << "\\d";
    QTest::newRow("last row after the separator") << 0 << 17 << "\\S";
    QTest::newRow("replacement row after the separator") << 7 << 3 << "$0";
    QTest::newRow("whole match") << 7 << 1 << "$&";
    QTest::newRow("tag pattern") << 8 << 0 << "<(\".*?\"|'.*?'|[^'\"])*?>";
    QTest::newRow("bracket") << 1 << 9 << "[[]";
    QTest::newRow("third row of the files") << 14 << 2 << "\\b[A-Z]\\w*\\b";
}

void TestTrialPalette::guideRowChosenFromItsMenu()
{
    QFETCH(int, menu);
    QFETCH(int, downs);
    QFETCH(QString, piece);
    StartedShell s;
    Palette p(s);
    p.toggleFold();
    p.focus(p.find());
    QToolButton* button = p.w.guideButton(menu);
    // The user presses the button and picks the row with the keyboard.
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(tv::test::waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* popup = QApplication::activePopupWidget();
    QCOMPARE(popup, static_cast<QWidget*>(p.w.guideMenu(menu)));
    QTest::mouseRelease(button, Qt::LeftButton);
    // downs + 1 presses: the first Down only highlights the first row.
    for (int i = 0; i <= downs; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QVERIFY(tv::test::waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QCOMPARE(p.find()->text(), piece);
    QTRY_VERIFY(p.find()->hasFocus());
    // While the search field has focus, the app's editFieldNo is 11. The sample gives 10 and the
    // result 0, as later tests show.
    QCOMPARE(s.app->editFieldNo, 11);
}

// What each guide row shows and what it inserts.
void TestTrialPalette::guideRowsShowTheirTexts()
{
    StartedShell s;
    Palette p(s);
    const QList<QAction*> replacement = p.w.guideMenu(7)->actions();
    // "&" doubled, or it would be taken for a mnemonic; the description in
    // the menu's second column.
    QCOMPARE(replacement[1]->text(), QStringLiteral("$&&\t検索対象の領域全体"));
    QCOMPARE(replacement[1]->data().toString(), QStringLiteral("$&"));
    const QList<QAction*> classes = p.w.guideMenu(1)->actions();
    QCOMPARE(classes[9]->text(), QStringLiteral("[[]\t[ "));
    QCOMPARE(classes[5]->text(), QStringLiteral("[a-zA-Z]\ta～zまたはA～Zのうちの文字"));
    QCOMPARE(
        p.w.guideMenu(12)->actions()[3]->text(), QStringLiteral("(100|[1-9]?[0-9](\\.\\d+)?)%\t0〜100%(小数も可)"));
}

void TestTrialPalette::guideInsertionAtTheCaret()
{
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText("a1b");
    p.set("isGrep", true);
    p.focus(p.find());
    p.find()->setText("ab");
    p.find()->setCursorPosition(1);
    // Inserted at caret 1 of "ab": "a\\db", with the caret at 3, after the two-character piece.
    p.w.guideMenu(0)->actions()[13]->trigger(); // \d, after the separator
    QCOMPARE(p.find()->text(), QStringLiteral("a\\db"));
    QCOMPARE(p.find()->cursorPosition(), 3);
    // The insertion ran the preview.
    p.ran();
    QCOMPARE(p.caption(), QStringLiteral("検索対象：1件ヒット"));
    // What the rows built is a rule's pattern as it stands: the pass's engine
    // finds in the sample what the palette found.
    tv::RegEx pass;
    pass.SearchPattern = p.find()->text().toStdString();
    QVERIFY(pass.Search("a1b", 0).has_value());
    // A click on a box or on the update button leaves the focus where it is.
    p.set("isCaseSensitive", true);
    QTest::mouseClick(p.c<QPushButton>("updateBtn"), Qt::LeftButton);
    QVERIFY(p.find()->hasFocus());
    QCOMPARE(s.app->editFieldNo, 11);
    // Several rows in turn; a selection is replaced.
    p.find()->setSelection(0, 1);
    p.w.guideMenu(2)->actions()[2]->trigger(); // x+
    p.w.guideMenu(3)->actions()[0]->trigger(); // ^
    QCOMPARE(p.find()->text(), QStringLiteral("x+^\\db"));
}

// Guide rows and the wildcard only go into the search or replacement field. With the sample
// focused (10), with 0 or with 2, every field stays as it was.
void TestTrialPalette::nothingGoesIntoTheSampleOrNowhere()
{
    StartedShell s;
    Palette p(s);
    p.set("isGrep", true);
    p.find()->setText("f");
    p.replace()->setText("r");
    p.focus(p.source());
    QCOMPARE(s.app->editFieldNo, 10);
    p.w.guideMenu(0)->actions()[0]->trigger();
    QTest::mouseClick(p.c<QToolButton>("insWildCard"), Qt::LeftButton);
    s.app->editFieldNo = 0;
    p.w.guideMenu(5)->actions()[0]->trigger();
    // Called directly, since the button is not clicked for the 0 case.
    p.w.insWildCard_Action();
    // A code of another window names no field here.
    s.app->editFieldNo = 2;
    p.w.guideMenu(5)->actions()[0]->trigger();
    QCOMPARE(p.find()->text(), QStringLiteral("f"));
    QCOMPARE(p.replace()->text(), QStringLiteral("r"));
    QCOMPARE(p.source()->toPlainText(), QString());
}

// In the search field the wildcard inserts "(.+)". In the replacement it inserts $N, where N is
// one more than the highest reference written.
void TestTrialPalette::wildcard_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("search, empty") << "find"
                                   << ""
                                   << "(.+)";
    QTest::newRow("search, holding references") << "find"
                                                << "$1"
                                                << "$1(.+)";
    QTest::newRow("empty replacement") << "replace"
                                       << ""
                                       << "$1";
    // $0 is the highest reference and $a and the lone $ are none, so $1 is inserted.
    QTest::newRow("$0, letter, nothing") << "replace"
                                         << "$0$a$"
                                         << "$0$a$$1";
    QTest::newRow("references 1 and 3") << "replace"
                                        << "$1 $3"
                                        << "$1 $3$4";
    QTest::newRow("reference 12") << "replace"
                                  << "[$12]"
                                  << "[$12]$13";
    // The space after $ is skipped and 5 is read, so $6 follows.
    QTest::newRow("number read as Val reads it") << "replace"
                                                 << "$ 5"
                                                 << "$ 5$6";
    // A number too large stops at 2147483647, the largest int, so 2147483648 is inserted.
    QTest::newRow("number past the range") << "replace"
                                           << "$99999999999999999999"
                                           << "$99999999999999999999$2147483648";
}

void TestTrialPalette::wildcard()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    StartedShell s;
    Palette p(s);
    p.set("isGrep", true);
    QLineEdit* f = p.c<QLineEdit>(field.toLatin1().constData());
    f->setText(before);
    p.focus(f);
    // The caret goes to the end, so the inserted piece appears after the existing text.
    f->end(false);
    auto* button = p.c<QToolButton>("insWildCard");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(f->text(), after);
    QVERIFY(f->hasFocus());
}

void TestTrialPalette::selectAll_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("sample") << "source";
    QTest::newRow("search") << "find";
    QTest::newRow("replacement") << "replace";
}

void TestTrialPalette::selectAll()
{
    QFETCH(QString, field);
    StartedShell s;
    Palette p(s);
    p.source()->setPlainText(QStringLiteral("日本語の\n見本😀"));
    p.find()->setText(QStringLiteral("日本"));
    p.replace()->setText(QStringLiteral("にほん"));
    QWidget* f = p.w.control(field.toStdString());
    p.focus(f);
    // The menu items are enabled from the current focus; Enabled is read only afterwards.
    s.app->EnableMenuItems();
    QVERIFY(tv::selectAllMenu().Enabled());
    s.choose("selectAllMenu");
    if (auto* line = qobject_cast<QLineEdit*>(f)) {
        QCOMPARE(line->selectedText(), line->text());
    } else {
        auto* box = qobject_cast<QPlainTextEdit*>(f);
        // A selection's text has U+2029 in place of the line break.
        QCOMPARE(box->textCursor().selectedText(), QStringLiteral("日本語の\u2029見本😀"));
    }
    // The result writes no code: Select All is off there.
    p.result()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(s.app->editFieldNo, 0);
    s.app->EnableMenuItems();
    QVERIFY(!tv::selectAllMenu().Enabled());
    // A code of another window selects nothing here.
    p.find()->deselect();
    // An editFieldNo of 1 names no field of the palette, so calling the action directly selects
    // nothing.
    s.app->editFieldNo = 1;
    p.w._selectAllMenu_Action();
    QVERIFY(!p.find()->hasSelectedText());
}

void TestTrialPalette::closeAndOpenAgain()
{
    StartedShell s;
    grepWizardWindow* first = nullptr;
    {
        Palette p(s);
        first = &p.w;
        p.source()->setPlainText("abc");
        p.find()->setText("b");
        QVERIFY(QTest::qWaitForWindowActive(p.window()));
        s.app->EnableMenuItems();
        QVERIFY(tv::winclose().Enabled());
        // The Help command shows the same palette with what it holds.
        s.choose("helpWizardMenu");
        QCOMPARE(&grepWizardWindow::instance(), first);
        QCOMPARE(p.find()->text(), QStringLiteral("b"));
        s.choose("winclose");
        QVERIFY(!p.w.isOpen());
    }
    // Lets the queued close be handled before the palette is opened again.
    QApplication::processEvents();
    Palette again(s);
    // Holds whether a new object is made or the old one is opened again.
    QVERIFY(&again.w != first || again.w.isOpen());
    QVERIFY(again.w.isOpen());
    // The palette that opens again starts empty, folded, at 342 high.
    QCOMPARE(again.find()->text(), QString());
    QCOMPARE(again.source()->toPlainText(), QString());
    QCOMPARE(again.window()->height(), 342);
}

// Generates main, which makes the QApplication and runs every private slot.
QTEST_MAIN(TestTrialPalette)
#include "tst_trial_palette.moc"
