// Holding a stored frame to the screens: damaged numbers, other screen
// layouts, the minimum size, and sums that would overflow an int.

#include "platform/ui/Screens.h"

#include <QTest>

#include <climits>

using namespace tv;

// Checks how holdToAreas places a stored frame on fixed screen areas. Each data row gives a frame
// and the rectangle expected back, always with a minimum size of 300 by 200. Besides the exact
// result, the test checks that the result, or the result plus its decoration, lies wholly inside
// one area. noScreens passes an empty area list, and theScreensThereAre goes through holdToScreens
// on the real screens. The metatype declaration lets StoredFrame serve as a QTest data column.
Q_DECLARE_METATYPE(tv::StoredFrame)

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void held_data();
    void held();
    void heldWithItsDecoration_data();
    void heldWithItsDecoration();
    void noScreens();
    void theScreensThereAre();
};

void TestScreens::held_data()
{
    QTest::addColumn<StoredFrame>("frame");
    QTest::addColumn<QRect>("expected");
    // Frames built from INT_MAX make sums such as x plus width larger than an int can hold.
    const int64_t huge = INT_MAX;
    // Two screens side by side; the minimum is 300 by 200.
    QTest::newRow("inside") << StoredFrame{100, 80, 400, 500} << QRect(100, 80, 400, 500);
    QTest::newRow("on the second screen") << StoredFrame{1200, 100, 400, 300} << QRect(1200, 100, 400, 300);
    QTest::newRow("below the minimum") << StoredFrame{10, 10, 5, 5} << QRect(10, 10, 300, 200);
    // A negative size is taken as unusable, so the frame is centred on the first screen at the
    // minimum size: (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284.
    QTest::newRow("negative size") << StoredFrame{10, 10, -50, -1} << QRect(362, 284, 300, 200);
    // The bottom edge would be at 900, past 768, so y moves up to 768 - 300 = 468 and the size is
    // kept.
    QTest::newRow("hanging over the bottom") << StoredFrame{100, 600, 400, 300} << QRect(100, 468, 400, 300);
    QTest::newRow("widest int") << StoredFrame{100, 80, huge, 500} << QRect(0, 80, 1024, 500);
    QTest::newRow("widest and tallest") << StoredFrame{huge, huge, huge, huge} << QRect(0, 0, 1024, 768);
    QTest::newRow("far left of everything") << StoredFrame{-huge, 50, 400, 300} << QRect(312, 234, 400, 300);
    QTest::newRow("far off, huge") << StoredFrame{-huge, -huge, huge, huge} << QRect(0, 0, 1024, 768);
    QTest::newRow("below both") << StoredFrame{100, 5000, 400, 300} << QRect(312, 234, 400, 300);
    // Of its 400 width, 376 lies on the second screen and 24 on the first, so it is held on the
    // second at x 1024.
    QTest::newRow("mostly on the second") << StoredFrame{1000, 0, 400, 300} << QRect(1024, 0, 400, 300);
}

void TestScreens::held()
{
    QFETCH(StoredFrame, frame);
    QFETCH(QRect, expected);
    const std::vector<QRect> areas{QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)};
    const QRect held = holdToAreas(areas, frame, QSize(300, 200));
    QCOMPARE(held, expected);
    // Whatever came in, the result lies wholly on one screen.
    bool inside = false;
    for (const QRect& a : areas)
        inside = inside || a.contains(held);
    QVERIFY(inside);
}

void TestScreens::heldWithItsDecoration_data()
{
    QTest::addColumn<StoredFrame>("frame");
    QTest::addColumn<QRect>("expected");
    // A title bar 24 high and borders 2 wide round the window: what is held
    // is the window with them, so the title bar stays on the screen too.
    QTest::newRow("inside") << StoredFrame{100, 80, 400, 500} << QRect(100, 80, 400, 500);
    QTest::newRow("above the top") << StoredFrame{100, -300, 400, 500} << QRect(100, 24, 400, 500);
    QTest::newRow("at the top") << StoredFrame{100, 0, 400, 500} << QRect(100, 24, 400, 500);
    QTest::newRow("left of the left edge") << StoredFrame{-50, 80, 400, 500} << QRect(2, 80, 400, 500);
    QTest::newRow("hanging over the bottom") << StoredFrame{100, 600, 400, 300} << QRect(100, 466, 400, 300);
    QTest::newRow("as tall as the screen") << StoredFrame{0, 0, 400, 768} << QRect(2, 24, 400, 742);
    // Centred with its decoration: the outer height is 502 + 24 + 2 = 528, and (768 - 528) / 2 =
    // 120 plus the 24 title bar gives y 144.
    QTest::newRow("off every screen, its size kept")
        << StoredFrame{-30000, -30000, 573, 502} << QRect(225, 144, 573, 502);
}

void TestScreens::heldWithItsDecoration()
{
    QFETCH(StoredFrame, frame);
    QFETCH(QRect, expected);
    const QRect area(0, 0, 1024, 768);
    const QMargins decoration(2, 24, 2, 2);
    const QRect held = holdToAreas({area}, frame, QSize(300, 200), decoration);
    QCOMPARE(held, expected);
    QVERIFY(area.contains(held.marginsAdded(decoration)));
}

void TestScreens::noScreens()
{
    // With no area at all, the result still begins at the origin and gets a bounded size of at
    // least the minimum.
    const QRect held = holdToAreas({}, StoredFrame{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, QSize(300, 200));
    QCOMPARE(held.topLeft(), QPoint(0, 0));
    QVERIFY(held.width() >= 300 && held.width() <= 4096);
    QVERIFY(held.height() >= 200 && held.height() <= 4096);
}

void TestScreens::theScreensThereAre()
{
    const std::vector<QRect> areas = screenAreas();
    QVERIFY(!areas.empty());
    // A frame at the origin as large as an int allows is cut down to exactly the first screen
    // area.
    const QRect held = holdToScreens(StoredFrame{0, 0, INT_MAX, INT_MAX}, QSize(100, 100));
    QCOMPARE(held, areas.front());
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
