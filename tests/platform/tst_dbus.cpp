// The application events on the session bus, called as another program would
// call them (gdbus).

#include "platform/ui/DBusService.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tv;

namespace {

// One handler invocation as the service reported it; object holds the item's path or "<nil>" when
// the item is empty.
struct Call {
    std::string cls, id, dict, object;
};

// Runs gdbus without blocking the event loop, which must answer the call.
QString gdbus(const QStringList& args, int* exitCode = nullptr, QString* error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("gdbus"), args);
    if (!p.waitForStarted(5000))
        return QStringLiteral("<gdbus did not start>");
    tv::test::waitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000);
    if (exitCode)
        *exitCode = p.exitCode();
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Prefixes gdbus's call arguments with the service's bus name, object path and interface-qualified
// method.
QStringList callArgs(const QString& method, const QStringList& params)
{
    QStringList a{"call", "--session", "--dest", "org.tesvora.Tesvora", "--object-path", "/org/tesvora/Tesvora",
        "--method", "org.tesvora.Tesvora." + method};
    return a + params;
}

} // namespace

// The fields below are read and written by the service's callbacks, and init resets them before
// every test.
class TestDBus : public QObject {
    Q_OBJECT

    std::vector<Call> calls;
    std::vector<std::string> documents;
    DBusService::Intake intake = DBusService::Intake::Open;
    bool answer = true;
    std::unique_ptr<DBusService> service;
    // Created under the build directory; its path serves as an absolute path that exists.
    QTemporaryDir dir{QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_dbus-XXXXXX")};

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests under dbus-run-session)");
        if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
            QSKIP("gdbus is not installed");
        // The event handler records each call and returns the current answer. The document
        // callback records paths, and the third callback reports the intake the service should
        // apply.
        service = std::make_unique<DBusService>(
            [this](const std::string& c, const std::string& i, const std::string& d, const FolderItem& o) {
                calls.push_back({c, i, d, o ? o.path() : std::string("<nil>")});
                return answer;
            },
            [this](const FolderItem& f) { documents.push_back(f.path()); }, [this] { return intake; });
        // Claiming the bus name must succeed, or no gdbus call can reach this service.
        QVERIFY(service->claim());
    }
    void init()
    {
        calls.clear();
        documents.clear();
        intake = DBusService::Intake::Open;
        answer = true;
    }

    void eventsReachTheHandler_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("dict");
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("handlerAnswer");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("seenObject");
        QString existing = dir.path();
        // Relative and missing paths reach the handler as an empty item ("<nil>"); only an
        // existing absolute path passes through unchanged.
        QTest::newRow("used with dict, answered false") << "used"
                                                        << "辞書.dict"
                                                        << "" << false << "(false,)"
                                                        << "<nil>";
        QTest::newRow("clip") << "clip"
                              << ""
                              << "" << true << "(true,)"
                              << "<nil>";
        QTest::newRow("relative path is absent") << "quit"
                                                 << ""
                                                 << "relative/x" << true << "(true,)"
                                                 << "<nil>";
        QTest::newRow("missing path is absent") << "quit"
                                                << ""
                                                << "/no/such/file" << true << "(true,)"
                                                << "<nil>";
        QTest::newRow("existing absolute path") << "used"
                                                << "" << existing << true << "(true,)" << existing;
    }
    void eventsReachTheHandler()
    {
        QFETCH(QString, id);
        QFETCH(QString, dict);
        QFETCH(QString, object);
        QFETCH(bool, handlerAnswer);
        QFETCH(QString, reply);
        QFETCH(QString, seenObject);
        answer = handlerAnswer;
        // gdbus prints a single boolean reply as a one-element tuple, such as "(false,)".
        QCOMPARE(gdbus(callArgs("HandleEvent", {"Tv9x", id, dict, object})), reply);
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].cls, std::string("Tv9x"));
        QCOMPARE(QString::fromStdString(calls[0].id), id);
        QCOMPARE(QString::fromStdString(calls[0].dict), dict);
        QCOMPARE(QString::fromStdString(calls[0].object), seenObject);
    }

    void profIsAnsweredBeforeItIsHandled()
    {
        // The reply comes before the handler runs, so the recorded call is waited for rather than
        // checked at once.
        answer = false; // "prof" is true whatever the handler says
        QCOMPARE(gdbus(callArgs("HandleEvent", {"Tv9x", "prof", "", dir.path()})), QStringLiteral("(true,)"));
        QTRY_COMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].id, std::string("prof"));
    }

    void nothingOnceAQuitHasBegun()
    {
        // With intake refused, HandleEvent answers false without calling the handler, and
        // OpenDocuments fails with the refusal error name and a non-zero exit code.
        intake = DBusService::Intake::Refused;
        QCOMPARE(gdbus(callArgs("HandleEvent", {"Tv9x", "clip", "", ""})), QStringLiteral("(false,)"));
        int exitCode = 0;
        QString error;
        gdbus(callArgs("OpenDocuments", {"['" + dir.path() + "']"}), &exitCode, &error);
        QVERIFY(exitCode != 0);
        QVERIFY2(error.contains(QLatin1String(DBusService::kRefusedError)), qPrintable(error));
        QVERIFY(calls.empty());
        QVERIFY(documents.empty());
    }

    // While a quit asks its windows, documents wait for the answer: taken
    // when the program stays, refused with an error when it quits.
    void documentsHeldWhileTheQuitAsks_data()
    {
        QTest::addColumn<bool>("stays");
        QTest::newRow("the quit is cancelled") << true;
        QTest::newRow("the quit goes on") << false;
    }
    void documentsHeldWhileTheQuitAsks()
    {
        QFETCH(bool, stays);
        intake = DBusService::Intake::Held;
        // While held, "prof" answers false. The OpenDocuments call is kept unanswered, so its
        // gdbus process is still running and nothing has reached the document callback.
        QCOMPARE(gdbus(callArgs("HandleEvent", {"Tv9x", "prof", "", dir.path()})), QStringLiteral("(false,)"));
        QProcess call;
        call.start(QStringLiteral("gdbus"), callArgs("OpenDocuments", {"['" + dir.path() + "']"}));
        QVERIFY(call.waitForStarted(5000));
        QTRY_COMPARE(service->heldCalls(), size_t(1));
        QCOMPARE(call.state(), QProcess::Running);
        QVERIFY(documents.empty());
        // The intake is switched first, and then the held call is settled. Staying delivers the
        // directory and exits 0, while quitting delivers nothing and makes gdbus fail.
        intake = stays ? DBusService::Intake::Open : DBusService::Intake::Refused;
        service->settleHeld(stays);
        QVERIFY(tv::test::waitFor([&] { return call.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(call.exitCode() == 0, stays);
        QCOMPARE(documents, stays ? std::vector<std::string>{dir.path().toStdString()} : std::vector<std::string>{});
        QVERIFY(calls.empty());
    }

    // A name that is not UTF-8 comes as the file system's bytes.
    void documentsAsBytes()
    {
        // The name's bytes are not valid UTF-8, so it is created through the raw open call.
        const QByteArray name = QFile::encodeName(dir.path()) + "/\x8a\xbf\xe6\x97\xa5.txt";
        {
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        QStringList bytes;
        // Each byte is written as an unsigned decimal so gdbus can parse an "aay" literal such as
        // "[[47,...]]"; the empty tuple "()" means no return value.
        for (char c : name)
            bytes << QString::number(static_cast<unsigned char>(c));
        QCOMPARE(
            gdbus(callArgs("OpenDocumentPaths", {"[[" + bytes.join(QLatin1Char(',')) + "]]"})), QStringLiteral("()"));
        QTRY_COMPARE(documents.size(), size_t(1));
        // The document path arrives as the same raw bytes, not as converted text.
        QCOMPARE(QByteArray::fromStdString(documents[0]), name);
        ::unlink(name.constData());
    }

    void documentsArriveOneByOneInOrder()
    {
        QString a = dir.path() + "/a.txt", b = dir.path() + "/b.txt";
        QFile(a).open(QIODevice::WriteOnly);
        QFile(b).open(QIODevice::WriteOnly);
        // The relative path is dropped, and the two absolute paths keep the order given, b before
        // a.
        gdbus(callArgs("OpenDocuments", {"['" + b + "', 'relative.txt', '" + a + "']"}));
        QTRY_COMPARE(documents.size(), size_t(2));
        QCOMPARE(QString::fromStdString(documents[0]), b);
        QCOMPARE(QString::fromStdString(documents[1]), a);
    }

    void noDocumentsRaisesTheProgram()
    {
        QSignalSpy raised(service.get(), &DBusService::raiseRequested);
        // An empty list opens nothing and emits raiseRequested exactly once.
        gdbus(callArgs("OpenDocuments", {"[]"}));
        QTRY_COMPARE(raised.count(), 1);
    }

    void onlyTheThreeMethodsAreExposed()
    {
        QString xml = gdbus({"introspect", "--session", "--dest", "org.tesvora.Tesvora", "--object-path",
            "/org/tesvora/Tesvora", "--xml"});
        // Only the service's own interface is examined, cut from its opening tag up to the next
        // closing tag, so the standard interfaces listed alongside it are not counted.
        qsizetype start = xml.indexOf(QStringLiteral("<interface name=\"org.tesvora.Tesvora\">"));
        QVERIFY(start >= 0);
        qsizetype end = xml.indexOf(QStringLiteral("</interface>"), start);
        QString ours = xml.mid(start, end - start);
        QCOMPARE(ours.count(QStringLiteral("<method ")), 3);
        // The bytes method takes an array of byte arrays, and nothing else.
        const qsizetype bytes = ours.indexOf(QStringLiteral("<method name=\"OpenDocumentPaths\">"));
        QVERIFY(bytes >= 0);
        // Cuts the OpenDocumentPaths element up to its closing tag so that only its arguments are
        // counted.
        const QString method = ours.mid(bytes, ours.indexOf(QStringLiteral("</method>"), bytes) - bytes);
        QCOMPARE(method.count(QStringLiteral("<arg ")), 1);
        QVERIFY2(
            method.contains(QStringLiteral("<arg name=\"paths\" type=\"aay\" direction=\"in\"/>")), qPrintable(method));
        QVERIFY(!ours.contains(QStringLiteral("<signal ")));
        QVERIFY(!ours.contains(QStringLiteral("<property ")));
    }

    void secondInstanceCannotClaim()
    {
        // Its callbacks are never expected to run, because claim fails while the first service
        // owns the name.
        DBusService second(
            [](auto&&...) { return false; }, [](const FolderItem&) {}, [] { return DBusService::Intake::Open; });
        QVERIFY(!second.claim());
    }
};

// Runs without a GUI application; the event loop still services the bus while gdbus runs.
QTEST_GUILESS_MAIN(TestDBus)
#include "tst_dbus.moc"
