// UTF-7 beside its converters: a character written directly or encoded,
// a lone "+" and a "-" that closes a run, each as the text wrote it.

#include "encoding/core/TextEncoding.h"

#include "ConverterChecks.h"
#include "support/EncodingNames.h"

#include <QTest>

using tv::TextEncoding;
using namespace tv::test;

class TestUtf7Forms : public QObject {
    Q_OBJECT

private slots:
    void formsKept_data();
    void formsKept();
};

// Adds one row per case to the data table, each naming a UTF-7 byte string whose direct
// characters, base64 runs, "+-" pairs and closing minus signs the converter must keep as written.
void TestUtf7Forms::formsKept_data()
{
    // Sets up the table's columns; it must come before any row is added.
    formsKeptColumns();

    // UTF-7 writes directly what the text wrote directly.
    sameBytesRow("UTF-7 quotation mark", utf7(), "\"Z");
    sameBytesRow("UTF-7 after a run", utf7(), "+ZeVnLIqe\"!");
    sameBytesRow("UTF-7 all optional characters", utf7(), "!\"#$%&*;<=>@[]^_`{|}");
    // "+-" is UTF-7's form for a literal plus sign, so the quotes around it stay direct.
    sameBytesRow("UTF-7 plus sign after one", utf7(), "\"+-\"");
    sameBytesRow("UTF-7 one direct, one encoded", utf7(), "\"+ACE-");
    // A plus sign followed by a character outside the base64 alphabet, kept as it stands rather
    // than rewritten as "+-".
    sameBytesRow("UTF-7 lone plus", utf7(), "C+$ price +ZeVnLIqe-\nfoo\n");
    // Here each run is closed by an explicit minus before the next character.
    sameBytesRow("UTF-7 run closed by a minus before a direct one", utf7(), "+ZeVnLIqe-!\n+ZeU-. +ZeU-+ +ZeU--x+ZeU-");
    // Here the same runs are closed by the direct character itself, with no minus.
    sameBytesRow("UTF-7 run closed by the direct one", utf7(), "+ZeVnLIqe!\n+ZeU. +ZeU-+ +ZeU--x+ZeU-");
    sameBytesRow("UTF-7 encoded where it could stand", utf7(), "+AGEAYg- +ACE- x+-y\n+AGE-");
    sameBytesRow("UTF-7 runs apart", utf7(), "+ZeU-+Zyw-\n+ZeU +Zyw\n+ZeVnLA");
    sameBytesRow("UTF-7 both forms", utf7(), "+ZeU-! +ZeU!\na+ b+-c d+-!\n!+ACE-");
    sameBytesRow("UTF-7 line end encoded", utf7(), "a+AA0ACg-b\n+ZeUADQ-\nc\n");
    sameBytesRow("UTF-7 lone plus after a run", utf7(), "+ZeU-+ +ZeU-+\n+ZeU +.");
    sameBytesRow("UTF-7 plus sign before a direct one", utf7(), "a+-$ b+-c");
    sameBytesRow("UTF-7 lone plus before a base64 one", utf7(), "a+ b+-c+-");
}

// Runs once per row added by formsKept_data, checking the current row's bytes.
void TestUtf7Forms::formsKept()
{
    checkFormsKept();
}

// Uses a core application with no GUI, since only converters are exercised.
QTEST_GUILESS_MAIN(TestUtf7Forms)
#include "tst_utf7forms.moc"
