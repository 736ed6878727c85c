// A proposing text field reads back the text it was given while it stands
// unedited, whatever characters the field itself would change; once edited
// it reads as typed, with only its block breaks made CR line ends.

#include "platform/ui/FieldText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace tv;

// Checks the setFieldText, fieldText and fieldShows helpers on a QPlainTextEdit. Each unedited row
// puts bytes in and expects the same bytes back with fieldShows still true. Each edited row puts
// bytes in, types at the end through simulated key events, and expects the typed reading with
// fieldShows false. A last case replaces the widget's text with setPlainText directly and expects
// the reading to follow what the widget holds.
class TestFieldText : public QObject {
    Q_OBJECT

private slots:
    void unedited_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The rows hold characters a plain text widget can alter, plus the empty text; every one
        // must come back byte for byte.
        QTest::newRow("no-break space") << QByteArray("a\xC2\xA0"
                                                      "b");
        QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                      "b");
        QTest::newRow("paragraph separator") << QByteArray("a\xE2\x80\xA9"
                                                           "b");
        QTest::newRow("lone CR") << QByteArray("a\rb");
        QTest::newRow("CR LF") << QByteArray("a\r\nb");
        QTest::newRow("LF") << QByteArray("a\nb");
        QTest::newRow("empty") << QByteArray();
    }
    void unedited()
    {
        QFETCH(QByteArray, text);
        QPlainTextEdit field;
        setFieldText(&field, text.toStdString());
        QCOMPARE(QByteArray::fromStdString(fieldText(&field)), text);
        QVERIFY(fieldShows(&field, text.toStdString()));
    }

    void edited_data()
    {
        // What is put in, what is typed at its end ("\n" is Return), and the
        // reading.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("reading");
        QTest::newRow("no-break space kept") << QByteArray("a\xC2\xA0"
                                                           "b")
                                             << "c"
                                             << QByteArray("a\xC2\xA0"
                                                           "bc");
        QTest::newRow("typed no-break space") << QByteArray("a") << QStringLiteral("\u00A0") << QByteArray("a\xC2\xA0");
        QTest::newRow("line separator kept") << QByteArray("a\xE2\x80\xA8"
                                                           "b")
                                             << "c"
                                             << QByteArray("a\xE2\x80\xA8"
                                                           "bc");
        // Return starts a new block, which reads back as one CR, so "a" plus Return gives "a\r".
        QTest::newRow("break typed") << QByteArray("a") << "\n" << QByteArray("a\r");
        // Once edited, the LF and the CR LF put in are each read as one CR, so "a\nb\r\nc" plus
        // "d" reads "a\rb\rcd".
        QTest::newRow("breaks put in") << QByteArray("a\nb\r\nc") << "d" << QByteArray("a\rb\rcd");
    }
    void edited()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, typed);
        QFETCH(QByteArray, reading);
        QPlainTextEdit field;
        setFieldText(&field, text.toStdString());
        // Typing goes at the end, so each reading is the text put in followed by what was typed.
        field.moveCursor(QTextCursor::End);
        for (QChar c : typed) {
            // Return goes as a key press so the widget makes a block break; other characters go
            // through keyClicks.
            if (c == QLatin1Char('\n'))
                QTest::keyClick(&field, Qt::Key_Return);
            else
                QTest::keyClicks(&field, QString(c));
        }
        QCOMPARE(QByteArray::fromStdString(fieldText(&field)), reading);
        QVERIFY(!fieldShows(&field, text.toStdString()));
    }

    void setByOtherMeansReadsAsShown()
    {
        QPlainTextEdit field;
        setFieldText(&field,
            "a\xC2\xA0"
            "b");
        // setPlainText leaves the text given to setFieldText behind; the reading then comes from
        // the widget, with its LF read as CR.
        field.setPlainText(QStringLiteral("x\ny"));
        QCOMPARE(fieldText(&field), std::string("x\ry"));
    }
};

// QTEST_MAIN provides the application object that the widget needs.
QTEST_MAIN(TestFieldText)
#include "tst_fieldtext.moc"
