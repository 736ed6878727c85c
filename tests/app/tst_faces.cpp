// The one table of faces by role: every control of every window takes its
// faces from it (a text whose face the preferences choose: that face, then
// the table's text faces), each role reaches a face that this system has,
// and every text where a pattern or a user's text is shown draws a
// backslash as one, not as a yen sign.

#include "ShellFixture.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Fonts.h"
#include "app/ui/SharedDialogs.h"
#include "platform/ui/Controls.h"
#include "proofing/core/SelectList.h"
#include "proofing/ui/grepWindow.h"
#include "proofing/ui/selectPallete.h"
#include "support/Backslash.h"
#include "trial/ui/grepWizardWindow.h"

#include <QFontDatabase>
#include <QTest>

#include <set>

using namespace tv;
using tv::test::StartedShell;

namespace {

QString joined(const QStringList& families)
{
    return families.join(QLatin1Char(','));
}

// Opens every window of the program: the preferences, a dictionary editor,
// a workspace, the trial palette, the about box, the confirmation window
// with the candidate palette, the notice and the unsaved-changes question.
void openEveryWindow(StartedShell& s)
{
    s.choose("prefMenu");
    s.app->prefDefaultDic = "a.dict";
    s.choose("dicSelectedEdit");
    s.choose("newWorkspace");
    s.choose("helpWizardMenu");
    aboutWin::makeHidden();
    s.app->isWorking = true;
    s.app->isSelectRep = true;
    grepWindow& g = grepWindow::instance();
    g.applyForm(true, true);
    selectPallete::instance(g).fill(makeSelectRows("a|b", "m", ""));
    notifySheet::instance();
    isSaveSheet::instance();
    QApplication::processEvents();
}

void closeThePassWindows(StartedShell& s)
{
    s.app->notifyClose = false;
    s.app->manualCancel = true;
    if (selectPallete* p = selectPallete::openInstance())
        p->Close();
    if (grepWindow* g = grepWindow::openInstance())
        g->Close();
    s.app->isWorking = false;
    QApplication::processEvents();
}

} // namespace

class TestFaces : public QObject {
    Q_OBJECT

private slots:
    void everyRoleReachesAnInstalledFace_data()
    {
        QTest::addColumn<int>("role");
        for (int role = 1; role < kFaceRoleCount; ++role)
            QTest::newRow(kFaces[role]) << role;
    }
    void everyRoleReachesAnInstalledFace()
    {
        QFETCH(int, role);
        const QStringList installed = QFontDatabase::families();
        bool found = false;
        for (const QString& face : familiesOf(static_cast<Faces>(role)))
            found = found || installed.contains(face, Qt::CaseInsensitive);
        QVERIFY(found);
    }

    // Each control's faces are a row of the table or a slot's faces; every
    // window has controls of its own faces.
    void everyControlTakesItsFacesFromTheTable()
    {
        StartedShell s;
        for (size_t slot = 0; slot < 4; ++slot)
            s.app->fontName[slot] = "Slot Face " + std::to_string(slot);
        openEveryWindow(s);
        // Faces::Window: the window's own font.
        std::set<QString> allowed{joined(QApplication::font().families())};
        for (int role = 1; role < kFaceRoleCount; ++role)
            allowed.insert(joined(familiesOf(static_cast<Faces>(role))));
        for (int slot = 0; slot < 4; ++slot)
            allowed.insert(joined(familiesOfSlot(slot)));
        std::set<QString> windows;
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName().isEmpty() || !w->testAttribute(Qt::WA_SetFont) || w->isWindow())
                continue;
            const QString faces = joined(w->font().families());
            QVERIFY2(
                allowed.count(faces), qPrintable(w->window()->objectName() + "/" + w->objectName() + ": " + faces));
            windows.insert(w->window()->objectName());
        }
        for (const char* window : {"prefWindow", "dicEdit", "workSpace", "grepWizardWindow", "aboutWin", "grepWindow",
                 "selectPallete", "notifySheet", "isSaveSheet"})
            QVERIFY2(windows.count(QString::fromLatin1(window)), window);
        closeThePassWindows(s);
    }

    void backslashesDrawnAsBackslashes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("editor's search") << "dicEdit"
                                         << "findField";
        QTest::newRow("editor's replacement") << "dicEdit"
                                              << "repField";
        QTest::newRow("editor's rules") << "dicEdit"
                                        << "dictList";
        QTest::newRow("trial search") << "grepWizardWindow"
                                      << "find";
        QTest::newRow("trial replacement") << "grepWizardWindow"
                                           << "replace";
        QTest::newRow("trial sample") << "grepWizardWindow"
                                      << "source";
        QTest::newRow("trial result") << "grepWizardWindow"
                                      << "result";
        QTest::newRow("rule's search") << "grepWindow"
                                       << "searchText";
        QTest::newRow("rule's replacement") << "grepWindow"
                                            << "replaceText";
        QTest::newRow("text proofread") << "grepWindow"
                                        << "checkTextBox";
        QTest::newRow("candidates") << "selectPallete"
                                    << "selectList";
    }
    void backslashesDrawnAsBackslashes()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        StartedShell s;
        openEveryWindow(s);
        QWidget* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == control && w->window()->objectName() == window)
                found = w;
        QVERIFY(found);
        const bool drawn = test::drawsABackslash(found->font());
        closeThePassWindows(s);
        QVERIFY(drawn);
    }
};

QTEST_MAIN(TestFaces)
#include "tst_faces.moc"
