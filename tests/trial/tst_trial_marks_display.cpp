// The trial palette's marks as the screen shows them: the sample and the
// result painted on a real display, each character's cell read back from a
// grab of the box. A marked character is drawn red and underlined, an
// unmarked one black, whether or not its hit touches the next one.

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include "app/ShellFixture.h"
#include "support/Wait.h"
#include "trial/ui/grepWizardWindow.h"

using tv::grepWizardWindow;
using tv::test::StartedShell;

namespace {

constexpr int kWait = 30000;

bool reddish(QRgb p)
{
    return qRed(p) >= 150 && qGreen(p) <= 110 && qBlue(p) <= 110;
}

bool dark(QRgb p)
{
    return qRed(p) <= 110 && qGreen(p) <= 110 && qBlue(p) <= 110;
}

// How a character's cell is drawn: 'm' red with a red line across the cell
// (marked), 'p' dark without red (plain), '?' anything else.
char cellLook(const QImage& image, const QRect& cell)
{
    int red = 0;
    int darkPixels = 0;
    bool line = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int rowRed = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            rowRed += reddish(p);
            darkPixels += dark(p);
        }
        red += rowRed;
        // An underline spans the cell, give or take a pixel.
        line = line || rowRed >= cell.width() - 1;
    }
    if (red > 0)
        return line ? 'm' : '?';
    return darkPixels > 0 ? 'p' : '?';
}

// The look of every character of a box's first line, read from a grab of
// its viewport: "pmmpmmm" for a sample whose 2nd, 3rd and last three
// characters are marked.
QString looks(QPlainTextEdit* box)
{
    const QImage image = box->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QTextBlock block = box->document()->firstBlock();
    QString out;
    for (int i = 0; i < block.length() - 1; ++i) {
        QTextCursor c(block);
        c.setPosition(block.position() + i);
        const QRect left = box->cursorRect(c);
        c.setPosition(block.position() + i + 1);
        const QRect right = box->cursorRect(c);
        // The cell between the caret places on either side, inside the line,
        // less two pixels at each side, where a neighbour's edge may blur.
        const QRect cell(QPoint(int((left.center().x() + 2) * ratio), int(left.top() * ratio)),
            QPoint(int((right.center().x() - 2) * ratio), int(left.bottom() * ratio)));
        out += QLatin1Char(cellLook(image, cell.intersected(image.rect())));
    }
    return out;
}

} // namespace

class TestTrialMarksDisplay : public QObject {
    Q_OBJECT

private slots:
    void hitsDrawnMarked_data();
    void hitsDrawnMarked();
};

void TestTrialMarksDisplay::hitsDrawnMarked_data()
{
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("greedy");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sampleLooks");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("resultLooks");

    QTest::newRow("digits one by one") << true << false << "a12b345" << QString::fromUtf8("(¥d+)") << "[$1]"
                                       << "検索対象：5件ヒット"
                                       << "pmmpmmm"
                                       << "a[1][2]b[3][4][5]"
                                       << "pmmmmmmpmmmmmmmmm";
    QTest::newRow("digit runs") << true << true << "a12b345" << QString::fromUtf8("(¥d+)") << "[$1]"
                                << "検索対象：2件ヒット"
                                << "pmmpmmm"
                                << "a[12]b[345]"
                                << "pmmmmpmmmmm";
    QTest::newRow("aa on aaaa, literal") << false << false << "aaaa"
                                         << "aa"
                                         << "bc"
                                         << "検索対象：2件ヒット"
                                         << "mmmm"
                                         << "bcbc"
                                         << "mmmm";
    QTest::newRow("aa on aaaa, regex") << true << false << "aaaa"
                                       << "aa"
                                       << "bc"
                                       << "検索対象：2件ヒット"
                                       << "mmmm"
                                       << "bcbc"
                                       << "mmmm";
    QTest::newRow("every letter") << false << false << "xxxxxxx"
                                  << "x"
                                  << "y"
                                  << "検索対象：7件ヒット"
                                  << "mmmmmmm"
                                  << "yyyyyyy"
                                  << "mmmmmmm";
    QTest::newRow("apart") << false << false << "xaxax"
                           << "a"
                           << "b"
                           << "検索対象：2件ヒット"
                           << "pmpmp"
                           << "xbxbx"
                           << "pmpmp";
}

void TestTrialMarksDisplay::hitsDrawnMarked()
{
    QFETCH(bool, regex);
    QFETCH(bool, greedy);
    QFETCH(QString, sample);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, caption);
    QFETCH(QString, sampleLooks);
    QFETCH(QString, result);
    QFETCH(QString, resultLooks);

    StartedShell s;
    // Large letters, so that every cell holds pixels enough to tell.
    s.app->fontName[3] = "DejaVu Sans Mono";
    s.app->fontSize[3] = 28;
    s.choose("helpWizardMenu");
    grepWizardWindow& w = grepWizardWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w.widget(), kWait));
    auto* source = w.controlAs<QPlainTextEdit>("source");
    auto* resultBox = w.controlAs<QPlainTextEdit>("result");
    w.controlAs<QToolButton>("DisclosureTriangle1")->click();
    w.controlAs<QCheckBox>("isGrep")->setChecked(regex);
    w.controlAs<QCheckBox>("isGreedy")->setChecked(greedy);
    source->setPlainText(sample);
    w.controlAs<QLineEdit>("replace")->setText(replacement);
    w.controlAs<QLineEdit>("find")->setText(search);

    QTRY_COMPARE_WITH_TIMEOUT(w.controlAs<QLabel>("searchCaption")->text(), caption, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(resultBox->toPlainText(), result, kWait);
    // The run has shown its outcome; a grab paints the boxes as they are.
    QCOMPARE(looks(source), sampleLooks);
    QCOMPARE(looks(resultBox), resultLooks);
    w.Close();
}

QTEST_MAIN(TestTrialMarksDisplay)
#include "tst_trial_marks_display.moc"
