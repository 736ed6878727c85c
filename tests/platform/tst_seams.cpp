// The seams' fallbacks: installing nothing brings back the object that served
// before anything was installed, not a fresh one.

#include "platform/core/FileCalls.h"
#include "platform/core/Services.h"

#include "support/TestServices.h"

#include <QTest>

using namespace tv;

namespace {

// Stands in for the calls a test installs; only its address matters.
class OtherCalls : public FileCalls {};

} // namespace

class TestSeams : public QObject {
    Q_OBJECT

private slots:
    void fileCallsFallbackComesBack()
    {
        FileCalls* const first = &fileCalls();
        OtherCalls other;
        setFileCalls(&other);
        QCOMPARE(&fileCalls(), static_cast<FileCalls*>(&other));
        setFileCalls(nullptr);
        QCOMPARE(&fileCalls(), first);
    }

    void servicesFallbackComesBackWithItsClipboard()
    {
        Services* const first = &services();
        services().setClipboardText("kept");
        {
            test::TestServices other; // installs itself, and nothing when it goes
            QCOMPARE(&services(), static_cast<Services*>(&other));
        }
        QCOMPARE(&services(), first);
        QCOMPARE(services().clipboardText(), std::string("kept"));
    }
};

QTEST_GUILESS_MAIN(TestSeams)
#include "tst_seams.moc"
