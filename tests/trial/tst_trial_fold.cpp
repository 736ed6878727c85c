// The palette's height as its guide group folds and unfolds.

#include <QTest>

#include "trial/core/PaletteFold.h"

using tv::PaletteFold;
using tv::paletteFold;

class TestTrialFold : public QObject {
    Q_OBJECT

private slots:
    void fold_data();
    void fold();
    void newPalette();
    void afterUserResize();
    void placeOnTheScreen_data();
    void placeOnTheScreen();
};

// In every row the collapsed height is the triangle's top plus 18 and the unfolded height its top
// plus 172: a top of 324 gives 342 and 496, and 424 gives 442 and 596. The minimum is 300 folded
// and 452 unfolded, whatever the top.
void TestTrialFold::fold_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("triangleTop");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("minimum");

    QTest::newRow("design, collapsed") << false << 324 << 342 << 300;
    QTest::newRow("design, expanded") << true << 324 << 496 << 452;
    QTest::newRow("taller, expanded") << true << 424 << 596 << 452;
    QTest::newRow("taller, collapsed") << false << 424 << 442 << 300;
    // The shortest collapsed palette, 300 high, puts the triangle at 282, so unfolding gives 282 +
    // 172 = 454, just above the 452 minimum.
    QTest::newRow("shortest collapsed, expanded") << true << 282 << 454 << 452;
    QTest::newRow("shortest collapsed") << false << 282 << 300 << 300;
}

void TestTrialFold::fold()
{
    QFETCH(bool, open);
    QFETCH(int, triangleTop);
    QFETCH(int, height);
    QFETCH(int, minimum);
    const PaletteFold f = paletteFold(open, triangleTop);
    QCOMPARE(f.height, height);
    QCOMPARE(f.minimumHeight, minimum);
    QCOMPARE(f.groupShown, open);
    // Folding lowers the minimum before the height; unfolding raises it after.
    QCOMPARE(f.minimumFirst, !open);
}

void TestTrialFold::newPalette()
{
    // The layout shows the group; opening closes the triangle.
    int top = tv::kTriangleDesignTop;
    PaletteFold f = paletteFold(false, top);
    // The same four values as the "design, collapsed" row: 342 high, 300 minimum, group hidden,
    // minimum lowered first.
    QCOMPARE(f, (PaletteFold{342, 300, false, true}));
    f = paletteFold(true, top);
    QCOMPARE(f, (PaletteFold{496, 452, true, false}));
    // The unfolded height comes from the triangle's top, not from the design height, and the two
    // differ.
    QVERIFY(f.height != tv::kPaletteDesignHeight);
    // Folding back gives exactly the collapsed values again, so unfolding and folding leave no
    // drift.
    f = paletteFold(false, top);
    QCOMPARE(f.height, 342);
    QCOMPARE(f.minimumHeight, 300);
}

void TestTrialFold::afterUserResize()
{
    // The user makes the collapsed palette 100 pixels taller; the triangle
    // keeps its distance to the bottom edge.
    int top = tv::triangleTopAfterResize(tv::kTriangleDesignTop, 342, 442);
    // The triangle moves with the bottom edge: 324 + (442 - 342) = 424.
    QCOMPARE(top, 424);
    QCOMPARE(paletteFold(true, top).height, 596);
    // Unfolding moves nothing, so folding measures from the same top.
    QCOMPARE(paletteFold(false, top).height, 442);
    // Shrunk to the collapsed minimum, then unfolded.
    top = tv::triangleTopAfterResize(tv::kTriangleDesignTop, 342, 300);
    // 324 + (300 - 342) = 282, and unfolding gives 282 + 172 = 454.
    QCOMPARE(top, 282);
    QCOMPARE(paletteFold(true, top).height, 454);
    // An expanded palette made taller folds to the triangle's new bottom.
    top = tv::triangleTopAfterResize(tv::kTriangleDesignTop, 496, 546);
    // 324 + (546 - 496) = 374, and folding gives 374 + 18 = 392.
    QCOMPARE(paletteFold(false, top).height, 392);
}

// The frame is the content plus 22. In these rows the frame moves up only when the unfolded frame
// would pass the area's bottom, and the height is capped to the area less 22.
void TestTrialFold::placeOnTheScreen_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("triangleTop");
    QTest::addColumn<int>("frameTop"); // the frame adds 22 to the content
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("placedHeight");
    QTest::addColumn<int>("placedFrameTop");

    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("room below") << true << 324 << 100 << 342 << screen << false << 496 << 100;
    // 600 + 496 + 22 = 1118 passes 1024, so the frame rises to 506; the next row starts at 506 and
    // fits exactly.
    QTest::newRow("moved up") << true << 324 << 600 << 342 << screen << false << 496 << 1024 - 496 - 22;
    QTest::newRow("just fits") << true << 324 << 506 << 342 << screen << false << 496 << 506;
    // 882 + 172 = 1054, plus 22, passes the screen, so the height is capped at 1002 and the frame
    // goes to the top.
    QTest::newRow("taller than the screen") << true << 882 << 0 << 900 << screen << false << 1024 - 22 << 0;
    QTest::newRow("taller, low") << true << 882 << 50 << 900 << screen << false << 1024 - 22 << 0;
    // The area starts below a 30-pixel panel, so the cap is 994 - 22 = 972 and the top is 30, not
    // 0.
    QTest::newRow("below a panel") << true << 882 << 40 << 900 << QRect(0, 30, 1280, 994) << false << 994 - 22 << 30;
    // The area leaves only 400 - 22 = 378, so the unfolded minimum of 452 wins over both that fit
    // and the 454 wanted.
    QTest::newRow("screen lower than the minimum")
        << true << 282 << 0 << 300 << QRect(0, 0, 800, 400) << false << 452 << 0;
    // Folding only shrinks: 478 + 18 = 496, and the frame keeps its top, even at -50 in the next
    // row.
    QTest::newRow("folding stays") << false << 478 << 500 << 650 << screen << false << 496 << 500;
    QTest::newRow("folding partly above the screen") << false << 478 << -50 << 650 << screen << false << 496 << -50;
    // Maximised, the height passed in is kept both ways and the frame stays at the top.
    QTest::newRow("maximised, unfolding") << true << 984 << 0 << 1002 << screen << true << 1002 << 0;
    QTest::newRow("maximised, folding") << false << 830 << 0 << 1002 << screen << true << 1002 << 0;
    // A screen on the right of another.
    QTest::newRow("second screen") << true << 324 << 700 << 342 << QRect(1280, 0, 1920, 1080) << false << 496
                                   << 1080 - 496 - 22;
}

void TestTrialFold::placeOnTheScreen()
{
    QFETCH(bool, open);
    QFETCH(int, triangleTop);
    QFETCH(int, frameTop);
    QFETCH(int, height);
    QFETCH(QRect, area);
    QFETCH(bool, maximised);
    QFETCH(int, placedHeight);
    QFETCH(int, placedFrameTop);
    // The frame stands 100 pixels in from the area's left edge, so on the second screen it starts
    // at 1380.
    const QRect frame(area.left() + 100, frameTop, 778, height + 22);
    const tv::FoldPlacement p = tv::placeFold(paletteFold(open, triangleTop), frame, height, area, maximised);
    QCOMPARE(p.height, placedHeight);
    QCOMPARE(p.frameTop, placedFrameTop);
}

QTEST_GUILESS_MAIN(TestTrialFold)
#include "tst_trial_fold.moc"
