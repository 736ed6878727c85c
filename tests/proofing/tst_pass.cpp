// Real passes on real files in a temporary folder, with the windows faked:
// encodings and line ends round trip, a file's bytes change only where a rule
// changed its text, fast and default mode agree where they
// must and differ where they may, the queue, missing dictionaries, failures,
// cancels, saving to every place and the clipboard.

#include "tst_pass_fake.h"

#include "bench/ReadingCorpus.h"

#include "encoding/core/TextEncoding.h"
#include "encoding/core/detectKanji.h"
#include "platform/core/Date.h"
#include "platform/core/FileCalls.h"
#include "platform/core/FileTypes.h"
#include "platform/core/Text.h"
#include "proofing/core/PassOutput.h"
#include "support/TestServices.h"

#include "support/EncodingNames.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tv;
using tv::test::FakePassView;

using tv::test::encodingNamed;

namespace {

// One line of a dictionary, its four fields joined by tabs in writeDictionary. In the rows below,
// options holds eight flags, '*' for on and '-' for off. A '*' first makes the search a regular
// expression. Third, the rule asks. Fourth, the replacement is run as a script from the Script
// folder. Fifth, the search is case-sensitive. Sixth, it is greedy. Seventh, '.' may take a line
// end. Eighth, empty matches are allowed. An empty string leaves all of them off.
struct Rule {
    std::string search, replace, options, comment;
};

// Reads a whole file in binary, so CR, CR LF, NUL and every other byte reach the comparisons as
// stored. A path that cannot be opened gives an empty string, not an error, so a missing output
// shows up as a failed comparison.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when stat succeeds: for a file, a folder, or a link whose target exists. The tests use it
// to tell whether an output was made at all.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Built from an explicit size, so NUL bytes inside UTF-16 text are kept instead of ending the
// copy. QCOMPARE on two QByteArrays prints both values when they differ.
QByteArray q(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Every line end of a UTF-8 text as `end`.
std::string withLineEnds(std::string_view text, std::string_view end)
{
    // Only '\n' is rewritten, so the text must use LF alone: "a\nb" with end "\r\n" gives
    // "a\r\nb", and with "\r" gives "a\rb". Every byte of a multi-byte UTF-8 character is 0x80 or
    // above, so no character is split or altered.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            out += end;
        else
            out += text[i];
    }
    return out;
}

// The path of the file an open descriptor stands for.
std::string pathOf(int fd)
{
    // Zeroed, and readlink is given one byte less than its size. readlink writes no terminating
    // NUL, so the length it returns is what builds the string.
    char path[4096] = {};
    // On Linux, /proc/self/fd/<n> is a link to whatever the descriptor was opened on. For a folder
    // it reads as that folder's resolved path, which the journal compares with rename targets.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    // A failed readlink returns -1 and an empty target returns 0; both give an empty string.
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A disk on which the save of a file whose name holds `held` is held before
// its rename into place (a temporary file made unnamed has no name to know
// it by before) until it is released, and the rename onto a name holding
// `failing` fails: the saves of a pass are still under way, or fail late,
// while it goes on. The pass lets them go as soon as it waits for its files
// (holdUntilThePassWaits).
class HeldDisk : public FileCalls {
public:
    // Substrings sought in a rename's destination; an empty one matches nothing. The test is plain
    // substring search, so "2[fixed].txt" also matches "12[fixed].txt". Setting both fields to one
    // name makes that save wait for the release and then fail.
    std::string held, failing;

    // Routes the FileCalls overrides below through this object from construction until the
    // destructor hands the calls back with setFileCalls(nullptr).
    HeldDisk() { setFileCalls(this); }
    // Releases first, so a rename blocked on released_ in another thread wakes and goes on rather
    // than staying blocked when the test ends.
    ~HeldDisk() override
    {
        release();
        setFileCalls(nullptr);
    }

    // Ties the release to onWaitingForFiles. Until the pass waits for its outstanding files, a
    // held rename keeps its save unfinished, and whatever the pass reads or writes meanwhile
    // happens with that save still under way.
    void holdUntilThePassWaits(FakePassView& view)
    {
        view.onWaitingForFiles = [this] { release(); };
    }
    // The flag is set under the mutex and the notify follows outside it. The waits test released_
    // under the same mutex, so a release cannot be missed. released_ is never cleared, so after
    // one release no later rename is held.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Whether a save is held now.
    bool holding()
    {
        // holding_ rises before and falls after the wait in rename, both under this mutex, so this
        // is true only while a matching rename is blocked there.
        const std::lock_guard<std::mutex> lock(mutex_);
        return holding_ > 0;
    }
    // Waits until the held save has renamed its file and synced its folder:
    // it has ended.
    bool waitUntilSaved()
    {
        // saved_ is set only by a folder fsync that comes after the held rename. So this returns
        // true once the save has renamed its file and synced its folder, and false when 30 seconds
        // pass without that.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return saved_; });
    }

    // Destinations that match neither field go straight to FileCalls::rename. A held one waits for
    // the release first. A failing one never reaches the disk.
    int rename(const char* from, const char* to) override
    {
        const bool mine = !held.empty() && std::string(to).find(held) != std::string::npos;
        if (mine) {
            std::unique_lock<std::mutex> lock(mutex_);
            // The counter is raised before waiting and lowered after, under the lock, which is
            // what holding() reports.
            ++holding_;
            changed_.wait(lock, [this] { return released_; });
            --holding_;
        }
        // Checked after the hold, so a name in both fields fails only once released. errno is set
        // to EIO and -1 returned, the way a failing rename system call reports it.
        if (!failing.empty() && std::string(to).find(failing) != std::string::npos) {
            errno = EIO;
            return -1;
        }
        // The real rename's result is returned unchanged, success or failure.
        const int done = FileCalls::rename(from, to);
        // renamed_ records that the held file's rename has returned. fsync needs this before it
        // can count a folder sync as the end of that save.
        if (mine) {
            const std::lock_guard<std::mutex> lock(mutex_);
            renamed_ = true;
        }
        return done;
    }
    // Every fsync goes through to the disk first. Only a descriptor that fstat shows to be a
    // folder can then mark the save as ended, and only if the held rename came before it;
    // waitUntilSaved is woken either way.
    int fsync(int fd) override
    {
        const int done = FileCalls::fsync(fd);
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // Sticky: once true it stays true. A folder sync that comes before the held rename
                // leaves it false.
                saved_ = saved_ || renamed_;
            }
            changed_.notify_all();
        }
        return done;
    }

private:
    // One mutex guards the three flags and the counter. changed_ wakes both the held renames and
    // waitUntilSaved, and each rechecks its own predicate.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false, renamed_ = false, saved_ = false;
    int holding_ = 0;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table of rows that
// its namesake runs once per row. The private members give each run a new temporary tree,
// settings, services and view.
class TestPass : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, and before every row of a data-driven one, so
    // nothing one row writes is seen by the next.
    void init();
    // Called after every test function and row, failed ones included. It undoes init, along with
    // the fixed clock that saving sets.
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void bytesKept_data();
    void bytesKept();
    void sameRuleEveryEncoding_data();
    void sameRuleEveryEncoding();
    void mixedLineEndsBecomeTheFirstForm();
    void folderOfMixedFiles();
    void readAsLinuxWritesIt_data();
    void readAsLinuxWritesIt();
    void everyOutputIsInItsInputsEncoding();
    void modesAgree_data();
    void modesAgree();
    void matchPathSeesItsOwnEdits_data();
    void matchPathSeesItsOwnEdits();
    void clipboardKeepsItsLineEnds_data();
    void clipboardKeepsItsLineEnds();
    void patternLineEndsInFiles_data();
    void patternLineEndsInFiles();
    void tableCellsOfARealTextStayInTheirRows();
    void fastModeSavesWhatARuleReached();
    void rulesShowStoredTextsAndCounts();
    void queueTakenFileByFile();
    void missingDictionary_data();
    void missingDictionary();
    void failureEndsThePass_data();
    void failureEndsThePass();
    void unconvertibleTextWritesNothing_data();
    void unconvertibleTextWritesNothing();
    void cancel_data();
    void cancel();
    void cancelOnlyWhereTested();
    void saving_data();
    void saving();
    void savingFailures_data();
    void savingFailures();
    void saveOverTheInputIsSafe();
    void refusedOutputsEndThePass_data();
    void refusedOutputsEndThePass();
    void anOutputNameTooLongIsNamed_data();
    void anOutputNameTooLongIsNamed();
    void aScriptThatPrintsTooMuchIsTold();
    void failedWriteCountsNothing();
    void outputIsNoMoreReadableThanItsSource_data();
    void outputIsNoMoreReadableThanItsSource();
    void noRegularFileEndsThePass_data();
    void noRegularFileEndsThePass();
    void clipboard_data();
    void clipboard();
    void filesArrivingLateAreProofread_data();
    void filesArrivingLateAreProofread();
    void endStepsAlwaysRun();
    void lostWorkIsReported();
    void noticeThroughAPass();
    void anOutputQueuedAsAnInputIsReadAsWritten_data();
    void anOutputQueuedAsAnInputIsReadAsWritten();
    void anOutputReachedByAnotherNameIsReadAsWritten_data();
    void anOutputReachedByAnotherNameIsReadAsWritten();
    void outputsToOneFileKeepTheQueueOrder();
    void lateSaveFailureNamesItsFile();
    void theFirstSaveThatFailedIsNamed_data();
    void theFirstSaveThatFailedIsNamed();
    void questionsWaitForEarlierSaves();
    void everyOutputsFolderIsSyncedAfterItsRename();

private:
    // Writes into the app folder's Dictionary folder. The default name is the one init makes the
    // default dictionary, so most tests need not name it.
    void writeDictionary(const std::vector<Rule>& rules, const std::string& name = "test.dict");
    // Writes the bytes under the input folder and appends the file to the pass's queue. It returns
    // the item so a test can set codes on it.
    FolderItem input(const std::string& name, const std::string& bytes);
    // Joins a name to the input folder, where the default "[fixed]" template saves. The caller
    // spells out the output's name itself.
    std::string output(const std::string& name) const { return inDir_ + "/" + name; }
    // Runs one pass with the current settings and queue, and checks that it has finished.
    std::shared_ptr<proof> run();

    // Reset in cleanup in the order view, state, services, folder. The view is built from *app_,
    // so it goes first.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> app_;
    std::unique_ptr<test::TestServices> services_;
    std::shared_ptr<FakePassView> view_;
    // appDir_ holds the Dictionary and Script folders. inDir_ holds the inputs and, by default,
    // their outputs.
    std::string appDir_, inDir_;
};

// Builds the tree each test runs in: an application folder with Dictionary and Script folders, and
// an input folder, all inside a QTemporaryDir under the build folder.
void TestPass::init()
{
    // QTemporaryDir fills the trailing XXXXXX with random characters, so each row gets a folder of
    // its own.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral(TV_BUILD_DIR "/tst_pass-XXXXXX"));
    QVERIFY(dir_->isValid());
    appDir_ = dir_->path().toStdString() + "/app";
    inDir_ = dir_->path().toStdString() + "/in";
    QDir().mkpath(QString::fromStdString(appDir_ + "/Dictionary"));
    QDir().mkpath(QString::fromStdString(appDir_ + "/Script"));
    QDir().mkpath(QString::fromStdString(inDir_));
    // From here on, dictionaries and scripts are looked up under appDir_ rather than in an
    // installed application folder.
    FolderItem::overrideApplicationFolder(appDir_);
    services_ = std::make_unique<test::TestServices>();
    app_ = std::make_unique<AppState>();
    registerAppState(app_.get());
    // Defaults come first and the two settings after, since setDefaultSettings would overwrite
    // them. Alarm "none" shows no notice unless a test asks for one. The default dictionary is the
    // name writeDictionary writes when given none.
    app_->setDefaultSettings();
    app_->prefAlarmType = "none";
    app_->prefDefaultDic = "test.dict";
    // Built last, from the finished state. Tests set its hooks and read what it recorded.
    view_ = std::make_shared<FakePassView>(*app_);
}

// The folder override and the fixed clock are put back, so the next test starts from defaults. The
// temporary tree is removed last, after the objects that use its paths are gone.
void TestPass::cleanup()
{
    view_.reset();
    app_.reset();
    services_.reset();
    FolderItem::overrideApplicationFolder("");
    Date::setFixedClock(std::nullopt);
    dir_.reset();
}

// Each call replaces the whole file: the header line as it stands, then one line per rule. Every
// line, header included, ends in a lone CR.
void TestPass::writeDictionary(const std::vector<Rule>& rules, const std::string& name)
{
    std::string bytes = "Tesvora Dictionary,100,100,573,502,UTF8\r";
    for (const Rule& r : rules)
        bytes += r.search + "\t" + r.replace + "\t" + r.options + "\t" + r.comment + "\r";
    // Binary mode keeps each "\r" as one byte. With no rules the file is the header alone, as
    // failureEndsThePass uses it.
    std::ofstream(appDir_ + "/Dictionary/" + name, std::ios::binary) << bytes;
}

// The name may hold a subfolder, as in "one/memo.txt", which the test has made first. An existing
// name has its bytes replaced. The returned item lets a test set type and creator codes on the
// source.
FolderItem TestPass::input(const std::string& name, const std::string& bytes)
{
    const std::string path = inDir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    FolderItem item = FolderItem::fromPath(path);
    // Appended at the back, so the queue runs in the order the test calls input.
    app_->dropItem.push_back(item);
    return item;
}

// QVERIFY returns from the function it sits in, so it needs one that returns void; the lambda
// gives it one. A failure is still recorded, and the pass is returned for its counts.
std::shared_ptr<proof> TestPass::run()
{
    auto pass = test::runPass(*app_, view_);
    [&] { QVERIFY(pass->isFinished()); }();
    return pass;
}

// ---------------------------------------------------------------------------

void TestPass::roundTrip_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("lineEnd");
    // Six encodings by three line ends make 18 rows, each named like "Shift_JIS CRLF".
    for (const char* e : {"UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "UTF-16BE+BOM", "UTF-16LE+BOM"})
        for (const char* l : {"CR", "LF", "CRLF"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(e, l))) << e << l;
}

// The same file is proofread in default mode and then in fast mode. Each must save the rule's
// change in the file's own encoding and line ends, with the last line still ending without one.
void TestPass::roundTrip()
{
    QFETCH(QString, encoding);
    QFETCH(QString, lineEnd);
    // "CR" and "LF" map directly. Anything else, here only "CRLF", gives CR LF.
    const std::string end = lineEnd == "CR" ? "\r" : lineEnd == "LF" ? "\n" : "\r\n";
    // 上 is 0x4E0A: in UTF-16 one of its bytes is LF.
    const std::string text = "上の設定でサーバを再起動します。\n"
                             "Debian のサーバは安定しています。\n"
                             "最後の行、改行なし";
    const std::string expected = "上の設定でサーバーを再起動します。\n"
                                 "Debian のサーバーは安定しています。\n"
                                 "最後の行、改行なし";
    const TextEncodingRef enc = encodingNamed(encoding.toStdString());
    // withLineEnds runs on the UTF-8 text before encoding, so the line ends reach the file in the
    // row's encoding: two bytes each in UTF-16, for example.
    input("memo.txt", enc->encode(withLineEnds(text, end)));
    writeDictionary({{"サーバ", "サーバー", "", ""}});
    for (bool fast : {false, true}) {
        app_->isFastProof = fast;
        // The first pass empties the queue, so the second round queues the same input again. Its
        // output overwrites the first round's.
        if (app_->dropItem.empty())
            app_->dropItem.push_back(FolderItem::fromPath(inDir_ + "/memo.txt"));
        run();
        const std::string saved = readBytes(output("memo[fixed].txt"));
        const std::string want = enc->encode(withLineEnds(expected, end));
        // ISO-2022-JP output is compared as decoded text. For the other five encodings, the saved
        // bytes must equal the expected ones exactly.
        if (encoding == "ISO-2022-JP")
            QCOMPARE(q(enc->decode(saved)), q(enc->decode(want)));
        else
            QCOMPARE(q(saved), q(want));
        // A message in services_ means the pass failed, so none may have come in either mode.
        QVERIFY(services_->messages.empty());
    }
}

// The first row for each encoding places no bytes. The others place a byte sequence between the
// two lines, together with the encoding the detector must name for the whole file.
void TestPass::bytesKept_data()
{
    QTest::addColumn<QString>("encoding"); // as the file is detected
    QTest::addColumn<QByteArray>("bytes"); // written between two lines of Japanese text

    const auto row = [](const char* name, const char* encoding, const QByteArray& bytes) {
        QTest::newRow(name) << encoding << bytes;
    };
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces in the longer
    // strings only group the codes.
    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    for (const char* e : {"UTF-8", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "UTF-7", "UTF-16BE+BOM", "UTF-16LE+BOM"})
        row(e, e, QByteArray());

    // Characters that CP932 holds at two or three codes come back as the
    // file wrote them; one written two ways comes back in its first form.
    row("SJIS NEC-selected IBM kanji", "Shift_JIS", hex("ed40ed41"));
    row("SJIS IBM kanji", "Shift_JIS", hex("fa5cfa5d"));
    row("SJIS NEC row 13 approximately", "Shift_JIS", hex("8790"));
    row("SJIS row 2 approximately", "Shift_JIS", hex("81e0"));
    row("SJIS IBM roman numeral", "Shift_JIS", hex("fa4a"));
    row("SJIS NEC roman numeral", "Shift_JIS", hex("8754"));
    row("SJIS NEC-selected small roman numeral", "Shift_JIS", hex("eeef"));
    row("SJIS because, row 2", "Shift_JIS", hex("81e6"));
    row("SJIS because, NEC row 13", "Shift_JIS", hex("879a"));
    row("SJIS because, IBM", "Shift_JIS", hex("fa5b"));
    row("SJIS not sign, row 2", "Shift_JIS", hex("81ca"));
    row("SJIS not sign, NEC-selected", "Shift_JIS", hex("eef9"));
    row("SJIS not sign, IBM", "Shift_JIS", hex("fa54"));
    row("SJIS broken bar, NEC-selected", "Shift_JIS", hex("eefa"));
    row("SJIS every character its first form", "Shift_JIS", hex("879a ed40 fa54 879a ed40 fa54"));

    // Windows characters in EUC-JP and ISO-2022-JP.
    row("EUC circled one", "EUC-JP", hex("ada1"));
    row("EUC parenthesised kabushiki", "EUC-JP", hex("adea"));
    row("EUC roman numeral one", "EUC-JP", hex("adb5"));
    row("EUC numero sign, NEC row 13", "EUC-JP", hex("ade2"));
    row("EUC numero sign, JIS X 0212", "EUC-JP", hex("8fa2f1"));
    row("EUC NEC row 13 approximately", "EUC-JP", hex("adf0"));
    row("EUC IBM small roman numeral", "EUC-JP", hex("8ff3f3"));
    row("EUC user-defined", "EUC-JP", hex("f5a1"));
    // Raw bytes, not hex. Each piece opens with the escape into a two-byte set and ends with the
    // escape back to ASCII, so it is complete on its own between the two lines.
    row("JIS circled one", "ISO-2022-JP", "\x1b$B-!\x1b(B");
    row("JIS Windows characters among kana", "ISO-2022-JP", "\x1b$B$\"-!-j-5y!$$\x1b(B");

    // UTF-7 writes directly what the file wrote directly.
    row("UTF-7 quotation mark", "UTF-7", "\"Z");
    // ASCII characters that UTF-7 may write either as themselves or inside an encoded run. Here
    // the file has each as itself.
    row("UTF-7 optional characters", "UTF-7", "!#$%&*;<=>@[]^_`{|}");
}

// A rule that matches nothing leaves a file as it was, byte for byte, when
// fast mode writes it anyway; a rule that changes one word changes those
// bytes and no others.
void TestPass::bytesKept()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    // enc includes the byte-order mark for the +BOM rows, so enc->encode puts the mark in front.
    const TextEncodingRef enc = encodingNamed(encoding.toStdString());
    const TextEncoding& later = *Encodings::UTF16(enc->bigEndian(), false); // UTF-16 after its mark
    // UTF-16 files carry the mark once, at the start, so the part after the row's bytes is encoded
    // without it. Every other encoding uses enc for both halves.
    const TextEncoding& rest = enc->kind() == TextEncoding::Kind::UTF16 ? later : *enc;
    // The bytes stand alone, so that an ISO-2022-JP or UTF-7 piece starts
    // and ends as it is written; UTF-7 runs end in "-" for the detector.
    const QByteArray file
        = q(enc->encode("日本語の文章です。MARK\r\n")) + bytes + q(rest.encode("\r\n次の行もあります。END\r\n"));
    // The detector is given the first 1000 bytes and must name the row's encoding. Otherwise the
    // pass below would not read the file as the row assumes, and the byte checks would test
    // something else.
    QCOMPARE(QString::fromStdString(detectKanji().JudgeCode(file.left(1000).toStdString())->name()),
        QString::fromStdString(enc->name()));

    // One pass per element: its mode, its single rule, and the exact bytes its output must hold.
    struct Pass {
        bool fast;
        Rule rule;
        QByteArray written;
    };
    // Replacing the encoded word in the raw file gives the bytes the rule's change must produce,
    // with every byte around it as it was.
    QByteArray changed = file;
    changed.replace(q(rest.encode("MARK")), q(rest.encode("mark")));
    // The fast pass's rule matches nothing, yet fast mode saves the file anyway, so its output
    // must equal the input. The default pass sets option five, so "MARK" matches only in upper
    // case.
    const Pass passes[]
        = {{true, {"該当しない語", "x", "", ""}, file}, {false, {"MARK", "mark", "----*---", ""}, changed}};
    for (const Pass& p : passes) {
        writeDictionary({p.rule});
        app_->isFastProof = p.fast;
        // Cleared before queuing, so each pass reads the one file once. input rewrites the source
        // with the same bytes.
        app_->dropItem.clear();
        input("memo.txt", file.toStdString());
        run();
        QVERIFY(services_->messages.empty());
        // Compared as spaced hex, so a failure shows which byte codes differ.
        QCOMPARE(q(readBytes(output("memo[fixed].txt"))).toHex(' '), p.written.toHex(' '));
    }
}

void TestPass::sameRuleEveryEncoding_data()
{
    QTest::addColumn<QString>("search");
    for (const char* c : {"−", "‖", "〜", "¢", "£", "¬", "¦", "①", "纊"})
        QTest::newRow(c) << c;
}

// A rule finds its character in a file of any Japanese encoding, whichever
// code the file used for it.
void TestPass::sameRuleEveryEncoding()
{
    // The rule is stored in the UTF-8 dictionary, and the file is encoded from UTF-8 by each
    // encoding in turn. The output is decoded before comparing, so the check is on the text,
    // whichever code the encoder chose for the character.
    QFETCH(QString, search);
    writeDictionary({{search.toStdString(), "【置換】", "", ""}});
    const std::string text = "文章の中の" + search.toStdString() + "です。\r\n";
    // The output name is the same each round, so each encoding's output overwrites the previous
    // one.
    for (const char* e : {"Shift_JIS", "EUC-JP", "ISO-2022-JP"}) {
        const TextEncodingRef enc = encodingNamed(e);
        app_->dropItem.clear();
        input("memo.txt", enc->encode(text));
        run();
        QVERIFY(services_->messages.empty());
        QCOMPARE(QString::fromStdString(enc->decode(readBytes(output("memo[fixed].txt")))),
            QString::fromStdString("文章の中の【置換】です。\r\n"));
    }
}

void TestPass::mixedLineEndsBecomeTheFirstForm()
{
    // The first line end is CR LF, so the LF and the CR after it become CR LF too. The last line
    // has none and gains none. Each 'o' becomes '0'.
    input("mixed.txt", "one\r\ntwo\nthree\rfour");
    writeDictionary({{"o", "0", "", ""}});
    run();
    QCOMPARE(q(readBytes(output("mixed[fixed].txt"))), QByteArray("0ne\r\ntw0\r\nthree\r\nf0ur"));
}

void TestPass::folderOfMixedFiles()
{
    // Files as a folder holds them. Only the rules' matches may change bytes:
    // a UTF-8 file whose first 1000 bytes are ASCII (its 凛 and と read as
    // Shift_JIS too), UTF-16 with a big-endian mark and no ASCII, Shift_JIS,
    // and ASCII holding UTF-7's "+-".
    const std::string head = QByteArray("<html><head><title>Debian</title></head>\n").repeated(30).toStdString();
    struct File {
        std::string name;
        TextEncodingRef encoding;
        std::string text, expected;
    };
    // head is 30 lines of 41 bytes, 1230 bytes in all. So the first two files are ASCII through
    // their first 1000 bytes, and only what follows shows them to be UTF-8.
    const std::vector<File> files = {
        {"head.html", Encodings::UTF8(), head + "凛とサーバを設定します。\n", head + "凛とサーバーを設定します。\n"},
        {"readme.txt", Encodings::UTF8(), head + "日本語のサーバです。\n", head + "日本語のサーバーです。\n"},
        {"utf16.txt", Encodings::UTF16(true, true), "日本語のサーバ。", "日本語のサーバー。"},
        {"sjis.txt", Encodings::ShiftJIS(), "上のサーバを再起動します。\r\n", "上のサーバーを再起動します。\r\n"},
        {"plus.txt", Encodings::UTF8(), "Tolerance +-5%\nVoltage 5V +- 10%\n", "Tolerance +/-5%\nVoltage 5V +/- 10%\n"},
    };
    // The second rule turns "+-" into "+/-" in the ASCII file, whose output must still equal its
    // UTF-8 encoding.
    writeDictionary({{"サーバ", "サーバー", "", ""}, {"+-", "+/-", "", ""}});
    // Each round queues all five files again and deletes each output after checking it, so the
    // fast round is judged on outputs of its own.
    for (bool fast : {false, true}) {
        app_->isFastProof = fast;
        for (const File& f : files)
            input(f.name, f.encoding->encode(f.text));
        auto pass = run();
        QVERIFY(services_->messages.empty());
        // Both counts must be five: every file holds a match, and every changed file is saved.
        QCOMPARE(pass->filesDone(), int(files.size()));
        QCOMPARE(pass->savedCount(), int(files.size()));
        for (const File& f : files) {
            // "[fixed]" goes before the first dot of the name: "head.html" becomes
            // "head[fixed].html".
            const std::string out
                = output(f.name.substr(0, f.name.find('.')) + "[fixed]" + f.name.substr(f.name.find('.')));
            QCOMPARE(q(readBytes(out)), q(f.encoding->encode(f.expected)));
            QFile::remove(QString::fromStdString(out));
        }
    }
}

// A file read in the encoding it is written in and written back in it, the
// rules seeing its text alone.
void TestPass::readAsLinuxWritesIt_data()
{
    // Columns: the input bytes, the rule's three fields, and the exact bytes its output must hold.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("written");
    const QByteArray mark("\xEF\xBB\xBF");
    // 30 lines of 41 bytes: 1230 bytes of ASCII, more than the first 1000.
    const QByteArray head = QByteArray("<html><head><title>Debian</title></head>\n").repeated(30);
    // Encodes UTF-8 text into the named encoding, for rows whose input and output are in another
    // encoding.
    const auto in = [](const char* encoding, const char* utf8) { return q(encodingNamed(encoding)->encode(utf8)); };
    // The UTF-8 byte-order mark is taken off when the text is read and put
    // back when it is written; elsewhere U+FEFF is a character.
    QTest::newRow("mark: the first character") << mark + "あいう"
                                               << "\\A."
                                               << "[$0]"
                                               << "*-------" << mark + "[あ]いう";
    // With the mark in front, the first line still starts a line for "^". So both lines' "あ"
    // become "A", and the mark stays at the start of the output.
    QTest::newRow("mark: the first line starts a line") << mark + "あいう\nあ\n"
                                                        << "^あ"
                                                        << "A"
                                                        << "*-------" << mark + "Aいう\nA\n";
    // Read and written in pieces: the mark only before the first.
    QTest::newRow("mark before a text of many pieces")
        << mark + QByteArray("あいう\n").repeated(300000) << QStringLiteral("いう") << QStringLiteral("イウ") << ""
        << mark + QByteArray("あイウ\n").repeated(300000);
    // 'あ', the three bytes of U+FEFF, then 'い'. Inside the text those bytes are a character the
    // rule can match, and "*" replaces it.
    QTest::newRow("U+FEFF inside a text") << QByteArray("あ") + mark + "い"
                                          << "\\x{FEFF}"
                                          << "*"
                                          << "*-------" << QByteArray("あ*い");
    // A 7-bit text is UTF-8 where it is neither ISO-2022-JP nor UTF-7.
    QTest::newRow("Japanese written into ASCII")
        << QByteArray("hello world\n") << "world" << QStringLiteral("世界") << "" << QByteArray("hello 世界\n");
    // A '+' later followed by '-' could open and close a UTF-7 run. The expected output has a
    // full-width parenthesis in UTF-8, which shows the file was read and written as UTF-8.
    QTest::newRow("a date's +0000 and a later dash")
        << QByteArray(" -- A <a@example.org>  Mon, 01 Jan 2024 12:00:00 +0000\n\npkg (1.0-2) unstable\n") << "("
        << QStringLiteral("（") << ""
        << QByteArray(" -- A <a@example.org>  Mon, 01 Jan 2024 12:00:00 +0000\n\npkg （1.0-2) unstable\n");
    // The shortest form of the same case: "+0000" and a final '-', with 'x' replaced by a
    // full-width parenthesis in UTF-8.
    QTest::newRow("x +0000 y-") << QByteArray("x +0000 y-") << "x" << QStringLiteral("（") << ""
                                << QByteArray("（ +0000 y-");
    // The ISO-2022-JP escape first appears after the 1230-byte head, and the output must stay
    // ISO-2022-JP.
    QTest::newRow("ISO-2022-JP after byte 999")
        << head + in("ISO-2022-JP", "設定です。\n") << QStringLiteral("設定") << QStringLiteral("セッティング") << ""
        << head + in("ISO-2022-JP", "セッティングです。\n");
    // Valid UTF-8 is UTF-8; otherwise the encoding that reads as Japanese.
    QTest::newRow("UTF-8 ああああ") << QByteArray("ああああ") << QStringLiteral("あ") << QStringLiteral("い") << ""
                                    << QByteArray("いいいい");
    // The same ASCII head, then EUC-JP text; the output must stay EUC-JP.
    QTest::newRow("EUC-JP after an ASCII head")
        << head + in("EUC-JP", "設定します。\n") << QStringLiteral("設定") << QStringLiteral("セッティング") << ""
        << head + in("EUC-JP", "セッティングします。\n");
    // Bytes that read as text in EUC-JP and in Shift_JIS alike. The file must be written back in
    // EUC-JP.
    QTest::newRow("EUC-JP that Shift_JIS reads too")
        << in("EUC-JP", "凛と設定") << QStringLiteral("設定") << QStringLiteral("セッティング") << ""
        << in("EUC-JP", "凛とセッティング");
}

// Each row runs in both modes. The output is deleted after each round, so a stale one cannot pass
// the fast round.
void TestPass::readAsLinuxWritesIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QString, options);
    QFETCH(QByteArray, written);
    writeDictionary({{search.toStdString(), replace.toStdString(), options.toStdString(), ""}});
    for (bool fast : {false, true}) {
        app_->isFastProof = fast;
        input("in.txt", bytes.toStdString());
        run();
        QVERIFY(services_->messages.empty());
        QCOMPARE(q(readBytes(output("in[fixed].txt"))), written);
        QFile::remove(QString::fromStdString(output("in[fixed].txt")));
    }
}

// Never two encodings in one file: made texts and real ones (installed
// manual pages, the Debian Reference, changelogs, notes, short lines), each
// in the encodings that hold it, through one folder pass; every output reads
// strictly in its input's encoding, as the text the rules made of it.
void TestPass::everyOutputIsInItsInputsEncoding()
{
    // Each entry holds a name, its text, its bytes and the encoding its bytes are in. The loop
    // below treats that last field as the truth.
    std::vector<bench::CorpusFile> files;
    // 43 bytes a line, 1290 bytes in all. It is put in front of two of the made texts so that they
    // start after an ASCII head.
    const std::string head = QByteArray("Plain ASCII notes, one line after another.\n").repeated(30).toStdString();
    for (const char* text :
        {"設定ファイル (config)\n", "ああああ", "翻訳", "x +0000 y-", "(a) +0000 -b\n", "ﾌｧｲﾙを設定 (half-width)\n",
            "①② (NEC) ～〜−－\n", "髙橋さんの﨑 (IBM)\n", "凛と設定\n", "\xEF\xBB\xBF設定 (mark)\n"})
        bench::addInEncodings(files, "made", text, text);
    for (const char* text : {"ファイルの設定です。\n", "(凛と)\n"})
        bench::addInEncodings(files, "made", text, head + text);
    // UTF-7 entries are added directly: one short, and one after the ASCII head.
    for (const std::string& text : {std::string("設定 (UTF-7) 1 + 1\n"), head + "設定ファイル (UTF-7)\n"})
        files.push_back({"made", text, Encodings::UTF7()->encode(text), Encodings::UTF7()});
    // Caps on how many files of each kind readingCorpus supplies.
    bench::CorpusLimits limits;
    limits.manpages = 40;
    limits.pieces = 150;
    limits.changelogs = 40;
    limits.notes = 20;
    limits.shortLines = 60;
    for (bench::CorpusFile& f : bench::readingCorpus(limits))
        files.push_back(std::move(f));

    // The loop below applies the same four replacements to the expected text, in this order.
    writeDictionary({{"(", "（", "", ""}, {")", "）", "", ""}, {"設定", "セッティング", "", ""},
        {"ファイル", "ファイル群", "", ""}});
    // One fast-mode pass over every file.
    app_->isFastProof = true;
    // Named f0.txt, f1.txt and so on, so each output's name follows from the index.
    for (size_t i = 0; i < files.size(); ++i)
        input("f" + std::to_string(i) + ".txt", files[i].bytes);
    run();
    QVERIFY(services_->messages.empty());
    // Maps CR LF and a lone CR to LF, so line ends compare as line ends whatever their form:
    // "a\r\nb\rc" becomes "a\nb\nc".
    const auto lf = [](std::string s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != '\r')
                out += s[i];
            else if (i + 1 == s.size() || s[i + 1] != '\n')
                out += '\n';
        return out;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const bench::CorpusFile& f = files[i];
        // Plain UTF-8 reads a mark as U+FEFF in the input and the output alike.
        const TextEncodingRef& own = f.truth;
        // The expected text is the input decoded in its true encoding. Each rule is then applied
        // over the whole of it, in turn.
        std::string expected = own->decode(f.bytes);
        // The search restarts after the inserted text, so a replacement that holds its own search,
        // like "ファイル" inside "ファイル群", is not replaced again.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"(", "（"}, {")", "）"},
                 {"設定", "セッティング"}, {"ファイル", "ファイル群"}})
            for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
                expected.replace(at, from.size(), to);
        const std::string out = output("f" + std::to_string(i) + "[fixed].txt");
        // No output is allowed only when no rule changed the text.
        if (!exists(out)) {
            QVERIFY2(expected == own->decode(f.bytes), qPrintable(QString::fromStdString(f.name)));
            continue;
        }
        std::string read;
        // decode throws on bytes that are invalid in the encoding; that is reported as an output
        // not in its input's encoding.
        try {
            read = own->decode(readBytes(out));
        } catch (const std::exception&) {
            QFAIL(qPrintable(QStringLiteral("%1 (%2): the output is no %2")
                                 .arg(QString::fromStdString(f.name), QString::fromStdString(f.truth->name()))));
        }
        // Compared with line ends folded to LF, so only the text and the encoding are checked
        // here.
        QVERIFY2(lf(read) == lf(expected), qPrintable(QString::fromStdString(f.name + " in " + f.truth->name())));
    }
}

// ---------------------------------------------------------------------------

void TestPass::modesAgree_data()
{
    // Each row runs through the clipboard, in fast mode and in default mode, and both must give
    // the expected text.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // A plain search with option five off ignores case, so three of the four words match.
    QTest::newRow("plain ignoring case") << "ABC"
                                         << "x"
                                         << ""
                                         << "abc ABC Abc aBd"
                                         << "x x x aBd";
    QTest::newRow("plain case-sensitive") << "ABC"
                                          << "x"
                                          << "----*---"
                                          << "abc ABC Abc"
                                          << "abc x Abc";
    QTest::newRow("plain Japanese") << "ください"
                                    << "下さい"
                                    << "--------"
                                    << "見てください。ください"
                                    << "見て下さい。下さい";
    // A plain rule reads its escapes: "\t" in the search is a tab, and "\r" in the replacement is
    // a line end. The text's literal backslash-t stays.
    QTest::newRow("plain escapes") << "a\\tb"
                                   << "x\\ry"
                                   << ""
                                   << "a\tb a\\tb"
                                   << "x\ry a\\tb";
    // Stored as "\\t": an escaped backslash, then 't'. It matches the two characters backslash and
    // 't', not a tab.
    QTest::newRow("plain escaped backslash") << "\\\\t"
                                             << "T"
                                             << ""
                                             << "a\\tb a\tb"
                                             << "aTb a\tb";
    // Matches do not overlap and run left to right, so "aaaaa" holds two, and one 'a' is left.
    QTest::newRow("plain no overlap") << "aa"
                                      << "b"
                                      << ""
                                      << "aaaaa"
                                      << "bba";
    // The replacement is not searched again: "aaa" gives three "aa" and stops.
    QTest::newRow("plain replacement not searched again") << "a"
                                                          << "aa"
                                                          << ""
                                                          << "aaa"
                                                          << "aaaaaa";
    // Ignoring case covers full-width Latin letters too.
    QTest::newRow("plain full-width case") << "ＡＢＣ"
                                           << "x"
                                           << ""
                                           << "ａｂｃ ＡＢＣ"
                                           << "x x";
    // Options six to eight apply only to regular expressions, so '.' here is a plain dot.
    QTest::newRow("plain options 6-8 change nothing") << "a.b"
                                                      << "x"
                                                      << "-----***"
                                                      << "a.b axb"
                                                      << "x axb";
    // Two matches, each "$1" giving its own digits.
    QTest::newRow("regex group") << "(\\d+)円"
                                 << "[$1]"
                                 << "*---*---"
                                 << "100円と20円"
                                 << "[100]と[20]";
    // In the replacement "\1" is no group reference; it comes out as written.
    QTest::newRow("regex no dollar keeps backslash") << "(\\d+)円"
                                                     << "[\\1]"
                                                     << "*---*---"
                                                     << "100円"
                                                     << "[\\1]";
    QTest::newRow("regex ignoring case") << "abc"
                                         << "x"
                                         << "*-------"
                                         << "ABC abc"
                                         << "x x";
    QTest::newRow("regex case-sensitive") << "abc"
                                          << "x"
                                          << "*---*---"
                                          << "ABC abc"
                                          << "ABC x";
    // Lazy by default, so "a.+b" stops at the first 'b', and each "a?b" matches alone.
    QTest::newRow("regex lazy by default") << "a.+b"
                                           << "x"
                                           << "*---*---"
                                           << "a1b a2b"
                                           << "x x";
    // Option six makes "+" greedy, so one match runs from the first 'a' to the last 'b'.
    QTest::newRow("regex greedy") << "a.+b"
                                  << "x"
                                  << "*---**--"
                                  << "a1b a2b"
                                  << "x";
    // Without option seven, '.' does not take the CR.
    QTest::newRow("regex dot stops at line end") << "a.b"
                                                 << "x"
                                                 << "*---*---"
                                                 << "a\rb a-b"
                                                 << "a\rb x";
    // Option seven lets '.' take the CR, so both match.
    QTest::newRow("regex dot matches line end") << "a.b"
                                                << "x"
                                                << "*---*-*-"
                                                << "a\rb a-b"
                                                << "x x";
    // Option eight allows empty matches. "x*" matches empty before 'a', before 'b' and at the end,
    // giving "-a-b-".
    QTest::newRow("regex empty matches") << "x*"
                                         << "-"
                                         << "*---*--*"
                                         << "ab"
                                         << "-a-b-";
    // In "baac": empty before 'b', then "aa", then empty right after that match before 'c', then
    // empty at the end. That gives "-b--c-".
    QTest::newRow("regex empty after a match") << "a*"
                                               << "-"
                                               << "*---**-*"
                                               << "baac"
                                               << "-b--c-";
    // "a*?" on "ab": empty at the start, then 'a' itself (a second match at that place may not be
    // empty), then empty before 'b' and at the end. That gives "---b-".
    QTest::newRow("regex empty lazy") << "a*?"
                                      << "-"
                                      << "*---*--*"
                                      << "ab"
                                      << "---b-";
    // Without option eight only "xx" matches; the empty places are skipped.
    QTest::newRow("regex no empty without option 8") << "x*"
                                                     << "-"
                                                     << "*---**--"
                                                     << "axxb"
                                                     << "a-b";
    // "$&" and "$0" both give the whole match.
    QTest::newRow("regex whole match") << "[0-9]+"
                                       << "<$&|$0>"
                                       << "*---**--"
                                       << "a12b3"
                                       << "a<12|12>b<3|3>";
    // "$'" gives the text after the match, so "b" in "abcd" becomes "[cd]".
    QTest::newRow("regex after match") << "b"
                                       << "[$']"
                                       << "*---*---"
                                       << "abcd"
                                       << "a[cd]cd";
    // "$11" and "$10" read as two-digit group numbers, not as group 1 followed by a digit, so the
    // output is "kja".
    QTest::newRow("regex two-digit group") << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)"
                                           << "$11$10$1"
                                           << "*---*---"
                                           << "abcdefghijk"
                                           << "kja";
    // A group that took no part in the match gives an empty string. The first match, "a", has no
    // group 2.
    QTest::newRow("regex missing group is empty") << "(a)|(b)"
                                                  << "[$2]"
                                                  << "*---*---"
                                                  << "ab"
                                                  << "[][b]";
    // A regular expression's escapes reach the engine as stored, where "\t" matches a tab.
    QTest::newRow("regex stored escape reaches engine") << "a\\tb"
                                                        << "x"
                                                        << "*---*---"
                                                        << "a\tb"
                                                        << "x";
    // The replacement's "\r" is a line end in regular-expression rules too.
    QTest::newRow("regex replacement escape") << "a"
                                              << "x\\ry"
                                              << "*---*---"
                                              << "a"
                                              << "x\ry";
    // The look-ahead's "円" is not consumed, so it stays after the brackets.
    QTest::newRow("regex look-ahead") << "(\\d+)(?=円)"
                                      << "<$1>"
                                      << "*---*---"
                                      << "100円 200ドル"
                                      << "<100>円 200ドル";
    // The look-behind reads the text before the match, so only the number after "円" matches.
    QTest::newRow("regex look-behind on the text") << "(?<=円)(\\d+)"
                                                   << "<$1>"
                                                   << "*---**--"
                                                   << "円100 ドル200"
                                                   << "円<100> ドル200";
    // "concat" has no word boundary before its "cat", so it stays.
    QTest::newRow("regex word boundary") << "\\bcat\\b"
                                         << "dog"
                                         << "*---*---"
                                         << "cat concat cat."
                                         << "dog concat dog.";
    // CR and LF each start a line for "^". The expected clipboard has LF in both places.
    QTest::newRow("regex line start") << "^a"
                                      << "x"
                                      << "*---*---"
                                      << "ab\rab\nab"
                                      << "xb\nxb\nxb";
    // A rule's yen sign is a yen sign: only the trial palette reads one as a
    // backslash.
    QTest::newRow("regex yen sign") << "¥(\\d+)"
                                    << "$1円"
                                    << "*---**--"
                                    << "¥100 と \\100"
                                    << "100円 と \\100";
    // Ignoring case covers "Ä" and "ä" as well.
    QTest::newRow("regex case folding non-ASCII") << "ä"
                                                  << "x"
                                                  << "*-------"
                                                  << "Ä ä"
                                                  << "x x";
    // Lazy "+" takes one kana at a time, so "かな" gives two replacements.
    QTest::newRow("regex lazy repeat") << "[ぁ-ん]+"
                                       << "(かな)"
                                       << "*---*---"
                                       << "漢字かな"
                                       << "漢字(かな)(かな)";
    // Greedy "+" takes each run of kana whole.
    QTest::newRow("regex greedy repeat") << "[ぁ-ん]+"
                                         << "(かな)"
                                         << "*---**--"
                                         << "漢字かな漢字かな"
                                         << "漢字(かな)漢字(かな)";
}

// Fast mode first, then default. The clipboard and isClip are set again each round, since a pass
// writes its result to the clipboard and clears isClip.
void TestPass::modesAgree()
{
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QString, options);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    writeDictionary({{search.toStdString(), replace.toStdString(), options.toStdString(), ""}});
    for (bool fast : {true, false}) {
        app_->isFastProof = fast;
        services_->clipboard = text.toStdString();
        app_->isClip = true;
        run();
        QVERIFY(services_->messages.empty());
        // A missing clipboard compares as empty.
        QCOMPARE(QString::fromStdString(services_->clipboard.value_or("")), expected);
    }
}

// The fast column is what fast mode gives, where every match is found in the text as read. The
// last column is what default mode gives, where each match is found in the text as edited so far.
void TestPass::matchPathSeesItsOwnEdits_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fast");
    QTest::addColumn<QString>("matchByMatch");

    // The match path searches the text as edited so far.
    QTest::newRow("look-behind next to inserted text") << "(?<!b)a"
                                                       << "b"
                                                       << "aaa"
                                                       << "bbb"
                                                       << "bab";
    // In "xaaa", read as it was, only the first 'a' follows an 'x', giving "xxaa". Edited as it
    // goes, each new 'x' puts the next 'a' after an 'x', giving "xxxx".
    QTest::newRow("look-behind sees an insertion") << "(?<=x)a"
                                                   << "x"
                                                   << "xaaa"
                                                   << "xxaa"
                                                   << "xxxx";
    // In "aa", only the first 'a' starts a word in the text as read. Once "-" is inserted, the
    // second does too, giving "--".
    QTest::newRow("word boundary after inserted text") << "\\ba"
                                                       << "-"
                                                       << "aa"
                                                       << "-a"
                                                       << "--";
    // "$`" is the text before the match: "a" and "aba" in the text as read, "a" and "a[a]a" in the
    // text as edited.
    QTest::newRow("text before the match") << "b"
                                           << "[$`]"
                                           << "abab"
                                           << "a[a]a[aba]"
                                           << "a[a]a[a[a]a]";
    // After five "ぜ", the first 'a' matches. Each "ぜ" put in its place keeps five before the next
    // 'a', so default mode replaces all four.
    QTest::newRow("look-behind over several inserted characters") << "(?<=ぜ{5})a"
                                                                  << "ぜ"
                                                                  << "ぜぜぜぜぜaaaa"
                                                                  << "ぜぜぜぜぜぜaaa"
                                                                  << "ぜぜぜぜぜぜぜぜぜ";
    // The inner look-behind reaches back over the outer one's text too.
    QTest::newRow("look-behind nested in a look-behind")
        << "(?<=(?<=wxyz)abcd)e"
        << "wxyzabcd"
        << "日本語の文章です。wxyzabcdeeee"
        << "日本語の文章です。wxyzabcdwxyzabcdeee"
        << "日本語の文章です。wxyzabcdwxyzabcdwxyzabcdwxyzabcdwxyzabcd";
}

// Every row is a case-sensitive regular expression, and the clipboard is set anew for each mode.
void TestPass::matchPathSeesItsOwnEdits()
{
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QString, text);
    QFETCH(QString, fast);
    QFETCH(QString, matchByMatch);
    writeDictionary({{search.toStdString(), replace.toStdString(), "*---*---", ""}});
    for (bool isFast : {true, false}) {
        app_->isFastProof = isFast;
        services_->clipboard = text.toStdString();
        app_->isClip = true;
        run();
        QVERIFY(services_->messages.empty());
        QCOMPARE(QString::fromStdString(services_->clipboard.value_or("")), isFast ? fast : matchByMatch);
    }
}

// Each row gives the clipboard bytes, the rule as stored, and the bytes each mode leaves on the
// clipboard.
void TestPass::clipboardKeepsItsLineEnds_data()
{
    QTest::addColumn<QByteArray>("clipboard");
    QTest::addColumn<QString>("search"); // as stored
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QByteArray>("fast");
    QTest::addColumn<QByteArray>("matchByMatch");
    // The LF the match took comes back through "$1", so the clipboard keeps its LF.
    QTest::newRow("LF, a line end the match took")
        << QByteArray("ユーザ\nです。\n") << "ユーザ(\\n)"
        << "ユーザー$1" << QByteArray("ユーザー\nです。\n") << QByteArray("ユーザー\nです。\n");
    // The replacement's "\r" is a line end, and it comes out in the clipboard's form, LF.
    QTest::newRow("LF, a line end in the replacement") << QByteArray("a\nb\n") << "a"
                                                       << "x\\ry" << QByteArray("x\ny\nb\n") << QByteArray("x\ny\nb\n");
    // The match takes "a" and one line end. The replacement writes a line end and then the one it
    // took, so "a" becomes "x" followed by two CR LF.
    QTest::newRow("CR LF, line ends the match took and the replacement brings")
        << QByteArray("a\r\nb\r\n") << "a(\\r\\n)"
        << "x\\r$1" << QByteArray("x\r\n\r\nb\r\n") << QByteArray("x\r\n\r\nb\r\n");
    // The clipboard is proofread with CR line ends, as a file is: a rule
    // written with \r works on it as on files, and a line end written any
    // way is one line end.
    QTest::newRow("LF, a rule written with \\r")
        << QByteArray("一行目\n二行目\n") << "目\\r"
        << "目。\\r" << QByteArray("一行目。\n二行目。\n") << QByteArray("一行目。\n二行目。\n");
    // "\n" matches each CR LF as one line end.
    QTest::newRow("CR LF, a rule written with \\n") << QByteArray("a\r\nb\r\n") << "\\n"
                                                    << "|" << QByteArray("a|b|") << QByteArray("a|b|");
    // The class excludes line ends, so the pair broken over two lines is left, and the one within
    // a line is taken.
    QTest::newRow("LF, a class without line ends")
        << QByteArray("（前の行\n次の行）（一行）\n") << "（[^）\\n]*）"
        << "[]" << QByteArray("（前の行\n次の行）[]\n") << QByteArray("（前の行\n次の行）[]\n");
    // U+2028 and U+2029 are no line ends of the text.
    QTest::newRow("line and paragraph separators stay") << QByteArray("a\xE2\x80\xA8"
                                                                      "b\xE2\x80\xA9"
                                                                      "c\nd")
                                                        << "\\n"
                                                        << "|"
                                                        << QByteArray("a\xE2\x80\xA8"
                                                                      "b\xE2\x80\xA9"
                                                                      "c|d")
                                                        << QByteArray("a\xE2\x80\xA8"
                                                                      "b\xE2\x80\xA9"
                                                                      "c|d");
    // Mixed line ends become the first form, as in a file.
    QTest::newRow("mixed") << QByteArray("a\r\nb a\nb") << "a(\\r\\n|\\n)b"
                           << "x$1y" << QByteArray("x\r\ny x\r\ny") << QByteArray("x\r\ny x\r\ny");
}

// Each row runs in fast mode, then in default mode, with the clipboard set again before each.
void TestPass::clipboardKeepsItsLineEnds()
{
    QFETCH(QByteArray, clipboard);
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QByteArray, fast);
    QFETCH(QByteArray, matchByMatch);
    writeDictionary({{search.toStdString(), replace.toStdString(), "*---*---", ""}});
    for (bool isFast : {true, false}) {
        app_->isFastProof = isFast;
        services_->clipboard = clipboard.toStdString();
        app_->isClip = true;
        run();
        QCOMPARE(q(services_->clipboard.value_or("")), isFast ? fast : matchByMatch);
    }
}

// A pattern's line end, written any way, matches one line end of a file,
// LF or CR LF, and the output keeps the file's form.
void TestPass::patternLineEndsInFiles_data()
{
    QTest::addColumn<QString>("search"); // as stored
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QByteArray>("text"); // with LF line ends
    QTest::addColumn<QByteArray>("expected");
    // Four line ends, one of them the blank line's.
    const QByteArray lines("設定ファイル\n(略)\n\n最後の行\n");
    // Nine spellings of a line end. Each must match every one of the four line ends once, so all
    // four become "／" and none is left.
    for (const char* spelling : {"\\n", "\\r", "\\r\\n", "\\r?\\n", "\\x0A", "\\x{0A}", "\\012", "\\cJ", "\\x0D\\x0A"})
        QTest::newRow(spelling) << spelling << "／" << lines << QByteArray("設定ファイル／(略)／／最後の行／");
    // The class stops at a line end, so only the pair within a line is taken.
    QTest::newRow("class that stops at a line end")
        << "（[^）\\n]*）"
        << "[]" << QByteArray("（前の行\n次の行）（一行）\n") << QByteArray("（前の行\n次の行）[]\n");
    // Both line ends before "最後" are taken, the blank line's too, and the replacement puts one
    // back.
    QTest::newRow("class of line ends") << "[\\r\\n]+(?=最後)"
                                        << "\\r" << lines << QByteArray("設定ファイル\n(略)\n最後の行\n");
    // Only the line end right before "最後" goes, leaving one of the two.
    QTest::newRow("line end before a line") << "\\n(?=最後)"
                                            << "" << lines << QByteArray("設定ファイル\n(略)\n最後の行\n");
}

// Each row runs on an LF file and on a CR LF copy, in both modes for each. The expected bytes are
// converted the same way.
void TestPass::patternLineEndsInFiles()
{
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    writeDictionary({{search.toStdString(), replace.toStdString(), "*---*---", ""}});
    for (const char* end : {"\n", "\r\n"}) {
        for (bool fast : {true, false}) {
            app_->isFastProof = fast;
            // Each pass empties the queue, so the file is queued again each round, rewritten in
            // that round's line ends.
            input("memo.txt", QByteArray(text).replace("\n", end).toStdString());
            run();
            QVERIFY(services_->messages.empty());
            QCOMPARE(q(readBytes(output("memo[fixed].txt"))), QByteArray(expected).replace("\n", end));
        }
    }
}

// The Debian Reference in Japanese: a rule for a parenthesised phrase that
// stops at a line end leaves the phrase that a table cell breaks over two
// rows alone, in its LF and in a CR LF copy, and takes those within a line.
void TestPass::tableCellsOfARealTextStayInTheirRows()
{
    const char* path = "/usr/share/debian-reference/debian-reference.ja.txt.gz";
    if (!QFile::exists(path))
        QSKIP("the Debian Reference in Japanese (debian-reference-ja) is not installed");
    std::string text;
    // Decompressed through a pipe from gzip. If popen fails, the text stays empty and the check
    // below fails.
    if (FILE* p = ::popen((std::string("gzip -dc ") + path).c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            text.append(buffer, n);
        ::pclose(p);
    }
    // A table cell whose parenthesised phrase is broken over two rows of the table.
    const std::string cell
        = "|ターミナル接続の切断（シ |\n    |     |       |                       |グナルがハングアップ）   |";
    // The installed text must hold the cell, or the checks below would say nothing about it.
    QVERIFY(text.find(cell) != std::string::npos);
    // Greedy and case-sensitive; the class excludes the closing parenthesis and LF, so a phrase
    // cannot run past a line end.
    writeDictionary({{"（[^）\\n]*）", "[$0]", "*---**--", ""}});
    app_->isFastProof = true;
    for (const std::string end : {"\n", "\r\n"}) {
        const std::string bytes = QByteArray::fromStdString(text).replace("\n", end.c_str()).toStdString();
        input("reference.txt", bytes);
        run();
        const std::string out = readBytes(output("reference[fixed].txt"));
        // The broken cell comes through unchanged, in the round's line ends.
        QVERIFY(
            out.find(QByteArray::fromStdString(cell).replace("\n", end.c_str()).toStdString()) != std::string::npos);
        // No line end is added or taken: the output has as many '\n' as the input.
        QCOMPARE(std::count(out.begin(), out.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\n'));
        // Phrases within a line are taken, and only those.
        size_t taken = 0;
        // Each bracket the rule added must close before the next line end. A find that returns
        // npos, meaning no line end after, counts as after.
        for (size_t at = out.find("[（"); at != std::string::npos; at = out.find("[（", at + 1)) {
            const size_t close = out.find("）]", at);
            QVERIFY(close != std::string::npos && out.find('\n', at) > close);
            ++taken;
        }
        // At least one phrase was taken, so the rule matched somewhere.
        QVERIFY(taken > 0);
    }
}

// Fast mode saves a file whose text no rule changed; default mode saves nothing but still counts
// the file as done.
void TestPass::fastModeSavesWhatARuleReached()
{
    // Fast mode marks a text changed by every rule it applies, matching or not.
    input("a.txt", "nothing to change\n");
    writeDictionary({{"zzz", "y", "", ""}});
    app_->isFastProof = true;
    auto pass = run();
    QCOMPARE(pass->savedCount(), 1);
    QCOMPARE(q(readBytes(output("a[fixed].txt"))), QByteArray("nothing to change\n"));

    input("b.txt", "nothing to change\n");
    app_->isFastProof = false;
    pass = run();
    // No match in default mode: no save and no output, yet the file counts as done.
    QCOMPARE(pass->savedCount(), 0);
    QCOMPARE(pass->filesDone(), 1);
    QVERIFY(!exists(output("b[fixed].txt")));
}

// "a" to "aa" on "aaa" makes three replacements, one for each 'a'. The second rule matches
// nothing, and its labels show its escapes as stored.
void TestPass::rulesShowStoredTextsAndCounts()
{
    writeDictionary({{"a", "aa", "", ""}, {"x\\ty", "p\\rq", "", ""}});
    services_->clipboard = "aaa";
    app_->isClip = true;
    auto pass = run();
    QCOMPARE(q(services_->clipboard.value_or("")), QByteArray("aaaaaa"));
    QCOMPARE(pass->passReplaceCount(), 3);
    // Labels as stored, escapes and all.
    QCOMPARE(view_->searchTexts, (std::vector<std::string>{"", "a", "x\\ty", ""}));
    QCOMPARE(view_->replaceTexts, (std::vector<std::string>{"", "aa", "p\\rq", ""}));
    // The shown count starts at 0, rises with each of the first rule's three matches, then shows 0
    // for the second rule.
    QCOMPARE(view_->replaceCounts, (std::vector<std::string>{"0", "1", "2", "3", "0"}));
    QCOMPARE(view_->progressMaximum, 1); // the end steps fill the bar
    QCOMPARE(view_->progressValues, (std::vector<int>{0, 0, 0, 1, 1}));
    QCOMPARE(view_->titles, (std::vector<std::string>{"校正準備中...", "\"クリップボード\" を校正中...", "校正終了"}));

    // In fast mode the counts show "-" and no replacements are counted.
    app_->isFastProof = true;
    services_->clipboard = "aaa";
    app_->isClip = true;
    view_->replaceCounts.clear();
    pass = run();
    QCOMPARE(view_->replaceCounts, (std::vector<std::string>{"-", "-"}));
    QCOMPARE(pass->passReplaceCount(), 0);
}

void TestPass::queueTakenFileByFile()
{
    writeDictionary({{"x", "y", "", ""}});
    input("1.txt", "x1");
    input("2.txt", "x2");
    // A starter appends a file while the pass works on the first.
    bool appended = false;
    // Runs when the title for 1.txt appears. A third file queued then must be taken by the same
    // pass.
    view_->onTitle = [&](const std::string& title) {
        if (!appended && title == "\"1.txt\" を校正中...") {
            appended = true;
            std::ofstream(inDir_ + "/3.txt", std::ios::binary) << "x3";
            app_->dropItem.push_back(FolderItem::fromPath(inDir_ + "/3.txt"));
        }
    };
    auto pass = run();
    QVERIFY(appended);
    // All three done and saved by the one pass, with the queue left empty.
    QCOMPARE(pass->filesDone(), 3);
    QCOMPARE(pass->savedCount(), 3);
    QVERIFY(pass->manyFiles());
    QVERIFY(app_->dropItem.empty());
    for (const char* n : {"1", "2", "3"})
        QCOMPARE(q(readBytes(output(std::string(n) + "[fixed].txt"))), q("y" + std::string(n)));
    // Entries are a name, a tab and a path, newest first: 3.txt at the top, 1.txt third, and
    // nothing fourth.
    QCOMPARE(app_->resentFileList[0], "3.txt\t" + inDir_ + "/3.txt");
    QCOMPARE(app_->resentFileList[2], "1.txt\t" + inDir_ + "/1.txt");
    QVERIFY(app_->resentFileList[3].empty());
    // One refresh of the recent list per file.
    QCOMPARE(view_->recentRefreshes, 3);
    QVERIFY(!app_->isWorking);
}

void TestPass::missingDictionary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("notice");
    // No item can be formed for an empty name: the pass's own notice. A file
    // that does not exist fails like any other file.
    QTest::newRow("no name") << "" << true;
    QTest::newRow("no such file") << "gone.dict" << false;
}

// Two dictionaries, the first unloadable. The pass must end before reading its file, whichever way
// the first fails.
void TestPass::missingDictionary()
{
    QFETCH(QString, name);
    QFETCH(bool, notice);
    writeDictionary({{"x", "y", "", ""}}, "b.dict");
    // The failing name comes before b.dict, the one that exists.
    app_->dicChangeList = {name.toStdString(), "b.dict"};
    // "dialog", so the notices are shown and recorded.
    app_->prefAlarmType = "dialog";
    input("a.txt", "x");
    auto pass = run();
    QVERIFY(!exists(output("a[fixed].txt")));
    QVERIFY(app_->dropItem.empty());
    QCOMPARE(pass->filesDone(), 0);
    // The names the pass was given go with it, loaded or not.
    QVERIFY(app_->dicChangeList.empty());
    QVERIFY(app_->resentFileList[0].empty());
    // The empty name gives two notices, the pass's own one with an empty summary and then the end
    // notice, and no failure message.
    if (notice) {
        QCOMPARE(view_->notices.size(), size_t(2));
        QCOMPARE(view_->notices[0].message, "辞書が見つかりません。");
        QCOMPARE(view_->notices[0].summary.value_or("?"), "");
        QVERIFY(services_->messages.empty());
    } else {
        // A missing file gives the failure message naming the dictionary, plus the end notice
        // alone.
        QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
        QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
            QStringLiteral("辞書: gone.dict\nファイルを読み書きできません。"));
        QCOMPARE(view_->notices.size(), size_t(1));
    }
    // The pass did not go through, and its file was not proofread.
    QCOMPARE(view_->notices.back().message, "エラーのため校正を終了しました。");
    QCOMPARE(view_->notices.back().summary.value_or(""), "1 ファイルは校正していません");
}

void TestPass::failureEndsThePass_data()
{
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QString>("badPattern"); // as stored; empty: a file goes instead
    // "(\t" leaves a group open.
    QTest::newRow("bad pattern, default mode") << false << "(\\t";
    QTest::newRow("bad pattern, fast mode") << true << "(\\t";
    // \C would match one byte of a character, and its replacement would leave
    // the rest of the character behind in a file that is no longer text.
    QTest::newRow("one byte of a character, default mode") << false << "本\\C";
    QTest::newRow("one byte of a character, fast mode") << true << "本\\C";
    // Empty: the second dictionary has no rules, and the third input is deleted instead.
    QTest::newRow("third of five files gone") << false << "";
}

// first.dict changes 'x' in every file. With a bad pattern the second dictionary fails on the
// first file, so nothing is done. A missing third file lets the first two be done and saved first.
void TestPass::failureEndsThePass()
{
    QFETCH(bool, fast);
    QFETCH(QString, badPattern);
    app_->isFastProof = fast;
    app_->prefAlarmType = "dialog";
    writeDictionary({{"x", "y", "", ""}}, "first.dict");
    // The good rule comes before the bad one in the same dictionary.
    if (!badPattern.isEmpty())
        writeDictionary({{"z", "w", "", ""}, {badPattern.toStdString(), "z", "*-------", ""}}, "second.dict");
    else
        writeDictionary({}, "second.dict");
    app_->dicChangeList = {"first.dict", "second.dict"};
    for (int i = 1; i <= 5; ++i)
        input(std::to_string(i) + ".txt", "日本語x");
    // Removed after queuing, so the queue still holds its path.
    if (badPattern.isEmpty())
        QFile::remove(QString::fromStdString(inDir_ + "/3.txt"));
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    // The box says where: the file, and the rule with its dictionary and its
    // search text as stored.
    const std::string where = !badPattern.isEmpty() ? "ファイル: " + inDir_
            + "/1.txt\n辞書: second.dict\n検索文字列: " + badPattern.toStdString() + "\n正規表現のエラーです。"
                                                    : "ファイル: " + inDir_ + "/3.txt\nファイルを読み書きできません。";
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)), QString::fromStdString(where));
    // Files done before the failure: none with a bad pattern, the first two otherwise.
    const int done = !badPattern.isEmpty() ? 0 : 2;
    QCOMPARE(pass->filesDone(), done);
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(exists(output(std::to_string(i) + "[fixed].txt")), i <= done);
    QVERIFY(app_->dropItem.empty());
    QVERIFY(!app_->isWorking);
    // The notice says that the pass ended on a failure, with the files
    // saved before it and the ones it left.
    QCOMPARE(view_->notices.size(), size_t(1));
    QCOMPARE(view_->notices[0].message, "エラーのため校正を終了しました。");
    // Two of two files with two places changed and three not proofread; with a bad pattern, all
    // five not proofread.
    QCOMPARE(view_->notices[0].summary.value_or(""),
        done ? std::string("2 ファイル中 2 ファイルの 2 ヶ所を校正、3 ファイルは校正していません")
             : std::string("5 ファイルは校正していません"));
}

void TestPass::unconvertibleTextWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("replace");
    // Shift_JIS text ending in "。", for the first rule to replace.
    const std::string sjis = Encodings::ShiftJIS()->encode("日本語のテキストです。\n");
    // An emoji has no Shift_JIS code, so the changed text cannot be written back.
    QTest::newRow("replacement Shift_JIS cannot hold") << q(sjis) << "😀";
    // A lone trailing 0x81, a Shift_JIS lead byte with nothing after it.
    QTest::newRow("input that does not decode") << q(sjis + "\x81") << "y";
    // A UTF-8 mark, then a three-byte sequence cut short after two bytes, before "def".
    QTest::newRow("invalid UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                 "abc\xE3\x81"
                                                 "def")
                                   << "y";
}

// Each case must fail in both modes with no output and no temporary file; the folder still holds
// only the input.
void TestPass::unconvertibleTextWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, replace);
    writeDictionary({{"。", replace.toStdString(), "", ""}, {"c", "y", "", ""}});
    input("a.txt", bytes.toStdString());
    for (bool fast : {false, true}) {
        app_->isFastProof = fast;
        // Queued again when the previous round's pass has emptied the queue.
        if (app_->dropItem.empty())
            app_->dropItem.push_back(FolderItem::fromPath(inDir_ + "/a.txt"));
        // Messages accumulate, so they are cleared before each round.
        services_->messages.clear();
        run();
        QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
        QVERIFY(!exists(output("a[fixed].txt")));
        QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

void TestPass::cancel_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("alarm");
    QTest::newRow("cancel button") << true << "dialog";
    QTest::newRow("cancel chord") << false << "dialog";
    QTest::newRow("cancel button, a beep") << true << "systembeep";
    QTest::newRow("cancel button, no notice") << true << "none";
}

// The pass is cancelled while the second of three files is worked on, either by the button flag or
// by the chord.
void TestPass::cancel()
{
    QFETCH(bool, byButton);
    QFETCH(QString, alarm);
    app_->prefAlarmType = alarm.toStdString();
    // Only passes that went through are filtered: the last text was not
    // changed (its changes were thrown away), and the notice comes all the
    // same.
    app_->prefAlarmChange = "changed";
    writeDictionary({{"x", "y", "", ""}});
    input("1.txt", "x");
    input("2.txt", "xxxxx");
    input("3.txt", "x");
    // Cancels when the second file's count shows "2", partway through its five matches.
    view_->onReplaceCount = [&](const std::string& count) {
        if (view_->titles.back() == "\"2.txt\" を校正中..." && count == "2") {
            if (byButton)
                app_->grepCancel = true;
            else
                view_->cancelChord = true;
        }
    };
    auto pass = run();
    QVERIFY(services_->messages.empty());
    // The first file was saved before the cancel. The second's changes are thrown away, and the
    // third is never taken.
    QVERIFY(exists(output("1[fixed].txt")));
    QVERIFY(!exists(output("2[fixed].txt")));
    QVERIFY(!exists(output("3[fixed].txt")));
    QCOMPARE(pass->filesDone(), 1);
    QVERIFY(app_->dropItem.empty());
    QCOMPARE(pass->ending(), PassEnding::Cancelled);
    // The two replacements in 2.txt were not kept: only the first file's
    // counts. The second and the third were not proofread.
    QCOMPARE(pass->keptReplaceCount(), 1);
    QCOMPARE(pass->notProofreadCount(), 2);
    // A beep only for "systembeep", and a notice only for "dialog".
    QCOMPARE(services_->beeps, alarm == "systembeep" ? 1 : 0);
    if (alarm == "dialog") {
        QCOMPARE(view_->notices.size(), size_t(1));
        QCOMPARE(view_->notices.back().message, "校正を中止しました。");
        QCOMPARE(view_->notices.back().summary.value_or(""),
            "1 ファイル中 1 ファイルの 1 ヶ所を校正、2 ファイルは校正していません");
    } else {
        QVERIFY(view_->notices.empty());
    }

    // The next pass starts afresh.
    view_->onReplaceCount = nullptr;
    // The cancel must not carry over: the same file is queued again and saved.
    input("2.txt", "xxxxx");
    pass = run();
    QVERIFY(exists(output("2[fixed].txt")));
}

void TestPass::cancelOnlyWhereTested()
{
    // Fast-path rules test no cancel: the pass runs to its end.
    writeDictionary({{"x", "y", "", ""}, {"y", "z", "", ""}});
    // The second rule sees the first one's 'y', so the output is "z".
    app_->isFastProof = true;
    input("1.txt", "x");
    view_->onTitle = [&](const std::string& t) {
        if (t.find("1.txt") != std::string::npos)
            app_->grepCancel = true;
    };
    run();
    QCOMPARE(q(readBytes(output("1[fixed].txt"))), QByteArray("z"));
}

// Columns: the save type, a save folder under the temporary folder, the template, the source's
// name, and the expected output path under the temporary folder.
void TestPass::saving_data()
{
    QTest::addColumn<QString>("saveType");
    QTest::addColumn<QString>("place"); // relative to the temporary folder
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder

    QTest::newRow("beside the source") << "sameplace"
                                       << ""
                                       << "[fixed]"
                                       << "memo.txt"
                                       << "in/memo[fixed].txt";
    QTest::newRow("fixed folder") << "absolutepath"
                                  << "out"
                                  << "[fixed]"
                                  << "memo.txt"
                                  << "out/memo[fixed].txt";
    // A trailing slash, or two, on the folder is dropped.
    QTest::newRow("fixed folder with slash") << "absolutepath"
                                             << "out/"
                                             << "[fixed]"
                                             << "memo.txt"
                                             << "out/memo[fixed].txt";
    QTest::newRow("fixed folder with slashes") << "absolutepath"
                                               << "out//"
                                               << "[fixed]"
                                               << "memo.txt"
                                               << "out/memo[fixed].txt";
    // The answer comes from saveAnswers, which saving fills for this row.
    QTest::newRow("save dialog") << "dialog"
                                 << ""
                                 << "[fixed]"
                                 << "memo.txt"
                                 << "out/chosen.txt";
    // The template's tab-separated parts, by this row: suffix "_ok", prefix "new_" and a new
    // extension "html", giving "new_memo_ok.html".
    QTest::newRow("prefix and new extension") << "sameplace"
                                              << ""
                                              << "_ok\tnew_\thtml"
                                              << "memo.txt"
                                              << "in/new_memo_ok.html";
    // A name with no dot gets the suffix at its end.
    QTest::newRow("name without extension") << "sameplace"
                                            << ""
                                            << "[fixed]"
                                            << "memo"
                                            << "in/memo[fixed]";
    // Only the last dot starts the extension: "a.b.txt" becomes "a.b[fixed].txt".
    QTest::newRow("two dots") << "sameplace"
                              << ""
                              << "[fixed]"
                              << "a.b.txt"
                              << "in/a.b[fixed].txt";
    // The tokens expand from the fixed clock that saving sets.
    QTest::newRow("date tokens") << "sameplace"
                                 << ""
                                 << "_[年][00月][00日]-[hour][min]"
                                 << "memo.txt"
                                 << "in/memo_20260307-0905.txt";
}

// Each row saves one file by its rule, then checks the path, the bytes, the untouched source, the
// codes, and that nothing else was written.
void TestPass::saving()
{
    QFETCH(QString, saveType);
    QFETCH(QString, place);
    QFETCH(QString, templ);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    const std::string root = dir_->path().toStdString() + "/";
    QDir().mkpath(QString::fromStdString(root + "out"));
    // A fixed clock, so the date tokens give the same name on every run.
    Date::setFixedClock(Date{2026, 3, 7, 9, 5, 30, 0});
    app_->prefSaveType = saveType.toStdString();
    // An empty place stays empty; any other is made absolute under the temporary folder.
    app_->prefSavePlace = place.isEmpty() ? "" : root + place.toStdString();
    app_->prefExtension = templ.toStdString();
    app_->prefCreator = "ttxt";
    // The dialog's answer is queued before the pass asks for it.
    if (saveType == "dialog")
        services_->saveAnswers.push_back(FolderItem::fromPath(root + "out/chosen.txt"));
    writeDictionary({{"x", "y", "", ""}});
    FolderItem src = input(source.toStdString(), "x");
    // Setting the type code can fail on a file system that keeps none. The check below looks at
    // what the source actually kept.
    src.setMacType("TEXT");
    auto pass = run();
    QCOMPARE(pass->savedCount(), 1);
    const std::string out = root + expected.toStdString();
    QCOMPARE(q(readBytes(out)), QByteArray("y"));
    // The source keeps its bytes.
    QCOMPARE(q(readBytes(inDir_ + "/" + source.toStdString())), QByteArray("x"));
    // The path a file's output is looked up at ahead of its save is the one
    // saved to; a dialog's answer is not known ahead.
    const std::string ahead
        = expectedOutputPath(*app_, src, outputName(src.Name(), app_->makeFormatStr(app_->prefExtension)));
    QCOMPARE(ahead, saveType == "dialog" ? std::string() : out);
    if (saveType == "dialog") {
        // The dialog opens in the source's folder, with the output's name.
        QCOMPARE(services_->saveRequests.size(), size_t(1));
        // The dialog asks for the text file type and proposes the default output path beside the
        // source.
        QCOMPARE(q(services_->saveRequests[0].first), q(FileTypes::pText().Name));
        QCOMPARE(q(services_->saveRequests[0].second), q(inDir_ + "/memo[fixed].txt"));
    }
    FolderItem saved = FolderItem::fromPath(out);
    // Only then are the output's type and the creator set above expected on it.
    if (src.MacType() == "TEXT") { // the file system keeps codes
        QCOMPARE(saved.MacType(), std::string("TEXT"));
        QCOMPARE(saved.MacCreator(), std::string("ttxt"));
    }
    // Nothing but the output was written, no temporary file left.
    QCOMPARE(QDir(QString::fromStdString(root + "out")).entryList(QDir::Files | QDir::Hidden).size(),
        expected.startsWith("out/") ? 1 : 0);
    // The input folder holds the source, plus the output when it was saved there.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(),
        expected.startsWith("in/") ? 2 : 1);
}

void TestPass::savingFailures_data()
{
    QTest::addColumn<QString>("saveType");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("templ");

    QTest::newRow("dialog cancelled") << "dialog"
                                      << ""
                                      << "[fixed]";
    QTest::newRow("unknown keyword") << "elsewhere"
                                     << ""
                                     << "[fixed]";
    // "absolutepath" with no folder given.
    QTest::newRow("empty fixed folder") << "absolutepath"
                                        << ""
                                        << "[fixed]";
    QTest::newRow("relative fixed folder") << "absolutepath"
                                           << "relative/out"
                                           << "[fixed]";
    QTest::newRow("fixed folder that does not exist") << "absolutepath"
                                                      << "/nonexistent-tesvora/"
                                                      << "[fixed]";
    // Tab-separated: an empty suffix and the prefix "../", which would put a slash in the output's
    // name.
    QTest::newRow("name holding a slash") << "sameplace"
                                          << ""
                                          << "\t../";
}

// Every row fails both saves but not the pass: each file gets a save-failure notice, and the pass
// moves on to the next.
void TestPass::savingFailures()
{
    QFETCH(QString, saveType);
    QFETCH(QString, place);
    QFETCH(QString, templ);
    app_->prefSaveType = saveType.toStdString();
    app_->prefSavePlace = place.toStdString();
    app_->prefExtension = templ.toStdString();
    writeDictionary({{"x", "y", "", ""}});
    input("1.txt", "x");
    input("2.txt", "x");
    auto pass = run();
    // Both files are counted and the pass goes on after each notice.
    QCOMPARE(pass->savedCount(), 0);
    QCOMPARE(pass->filesDone(), 2);
    QCOMPARE(view_->notices.size(), size_t(2));
    for (const auto& n : view_->notices) {
        QCOMPARE(n.message, "ファイルの保存ができませんでした。");
        QCOMPARE(n.summary.value_or(""), "保存場所を確認して下さい。");
    }
    QVERIFY(services_->messages.empty());
    // Only the two inputs: no output or temporary file.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The temporary folder still holds only app and in, so no folder was made for any save place.
    QCOMPARE(QDir(QString::fromStdString(dir_->path().toStdString()))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                 .size(),
        2);
}

void TestPass::saveOverTheInputIsSafe()
{
    // An empty template names the input itself: it is replaced through the
    // same temporary file and rename.
    app_->prefExtension = "";
    writeDictionary({{"x", "y", "", ""}});
    FolderItem src = input("same.txt", "xx\n");
    // The codes are checked only where the file system took them.
    const bool codes = src.setMacType("TEXT") && src.setMacCreator("abcd");
    // An empty creator leaves the source's creator as it was.
    app_->prefCreator = "";
    auto pass = run();
    QCOMPARE(pass->savedCount(), 1);
    QCOMPARE(q(readBytes(inDir_ + "/same.txt")), QByteArray("yy\n"));
    // One file: the output replaced the input, and no temporary file is left.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    if (codes) {
        QCOMPARE(src.MacType(), std::string("TEXT"));
        QCOMPARE(src.MacCreator(), std::string("abcd"));
    }
}

void TestPass::refusedOutputsEndThePass_data()
{
    // A file the user made read-only, and a file of several names, which a
    // new file could replace under one name only, are never replaced: the
    // pass ends, its failure saying why.
    QTest::addColumn<QString>("obstacle");
    // For these rows the test empties the template, so the output is the input.
    QTest::addColumn<bool>("inPlace"); // the output is the input itself
    QTest::addColumn<QString>("reason");
    for (bool inPlace : {false, true}) {
        const char* where = inPlace ? "proofread in place" : "an output left by an earlier pass";
        QTest::addRow("read-only, %s", where) << "read-only" << inPlace << "ファイルを読み書きできません。";
        QTest::addRow("of another name too, %s", where)
            << "hard link" << inPlace << "ファイルに別の名前（ハードリンク）があります。";
    }
}

// The obstacle is set on the target before the pass. The pass must fail, naming the input, and
// leave the target's bytes and names as they were.
void TestPass::refusedOutputsEndThePass()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, inPlace);
    QFETCH(QString, reason);
    if (inPlace)
        app_->prefExtension = "";
    writeDictionary({{"x", "y", "", ""}});
    input("1.txt", "x");
    const std::string target = output(inPlace ? "1.txt" : "1[fixed].txt");
    // An earlier output, "old", stands at the output's name.
    if (!inPlace)
        std::ofstream(target, std::ios::binary) << "old";
    const std::string before = readBytes(target);
    // 0444 makes it read-only for everyone.
    if (obstacle == "read-only")
        QCOMPARE(::chmod(target.c_str(), 0444), 0);
    else
        QCOMPARE(::link(target.c_str(), (inDir_ + "/other name").c_str()), 0);
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
        QString::fromStdString("ファイル: " + inDir_ + "/1.txt\n") + reason);
    QCOMPARE(pass->savedCount(), 0);
    QCOMPARE(readBytes(target), before);
    if (obstacle == "hard link") {
        struct stat a, b;
        QCOMPARE(::stat(target.c_str(), &a), 0);
        QCOMPARE(::stat((inDir_ + "/other name").c_str(), &b), 0);
        // Both names still share one inode: the file was not replaced under one of them.
        QCOMPARE(a.st_ino, b.st_ino);
    }
    // Nothing of the refused save is left.
    for (const QString& name : QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.endsWith(QStringLiteral(".tvsave")), qPrintable(name));
}

void TestPass::anOutputNameTooLongIsNamed_data()
{
    // A template that makes a name longer than the file system takes (255
    // bytes): the failure says so and names the output, its name cut short
    // in the middle for the window, its start and its end kept.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("suffix");
    // 82 "校" at three bytes each in UTF-8 make 246 bytes, 250 with ".txt".
    std::string kana;
    for (int i = 0; i < 82; ++i)
        kana += "校";
    // "memo", 250 'x' and ".txt" make 258 bytes, past 255.
    QTest::newRow("a long suffix") << "memo.txt" << QString(250, QLatin1Char('x'));
    // 246 bytes, plus 11 for "[校正済]", plus 4 make 261, past 255, while the input's 250 fit.
    QTest::newRow("a Japanese name of 250 bytes") << QString::fromStdString(kana + ".txt") << "[校正済]";
}

// The failure text has three lines: the input, the output with its name cut short, and the reason.
void TestPass::anOutputNameTooLongIsNamed()
{
    QFETCH(QString, input);
    QFETCH(QString, suffix);
    app_->prefExtension = suffix.toStdString();
    writeDictionary({{"x", "y", "", ""}});
    // this-> because the parameter named input hides the member function.
    this->input(input.toStdString(), "x");
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    const QStringList lines = QString::fromStdString(services_->informativeTexts.at(0)).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString::fromStdString("ファイル: " + inDir_ + "/") + input);
    const QString outputLine = QString::fromStdString("出力ファイル: " + inDir_ + "/");
    QVERIFY2(lines[1].startsWith(outputLine), qPrintable(lines[1]));
    const QString shown = lines[1].mid(outputLine.size());
    // The full output name: the input up to its first dot, the suffix, and ".txt".
    const QString whole = input.section('.', 0, 0) + suffix + ".txt";
    // At most 40 characters, with "…" where the middle was cut.
    QVERIFY2(shown.size() <= 40 && shown.contains(QStringLiteral("…")), qPrintable(shown));
    QVERIFY2(whole.startsWith(shown.section(QStringLiteral("…"), 0, 0)), qPrintable(shown));
    QVERIFY2(whole.endsWith(shown.section(QStringLiteral("…"), 1)), qPrintable(shown));
    QCOMPARE(lines[2], QStringLiteral("出力ファイルの名前が長すぎます。"));
    QCOMPARE(pass->savedCount(), 0);
}

void TestPass::aScriptThatPrintsTooMuchIsTold()
{
    // Past the most a script may print for one match, the pass ends saying
    // that its output was too long.
    const std::string script = appDir_ + "/Script/loud.sh";
    // 17,000,000 bytes of 'y', past the 16,777,216 bytes of 16 MB.
    std::ofstream(script, std::ios::binary) << "#!/bin/sh\nhead -c 17000000 /dev/zero | tr '\\0' y\n";
    // The owner may read, write and run it.
    QVERIFY(QFile::setPermissions(
        QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Option four makes the replacement the name of a script in the Script folder; it runs for the
    // one match.
    writeDictionary({{"x", "loud.sh", "---*----", ""}});
    input("a.txt", "x");
    run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
        QString::fromStdString("ファイル: " + inDir_ + "/a.txt\n辞書: test.dict\n検索文字列: x\n")
            + QStringLiteral("スクリプトの出力が長すぎます（16 MB まで）。"));
    // No output: the pass ended before saving.
    QVERIFY(!exists(output("a[fixed].txt")));
}

void TestPass::failedWriteCountsNothing()
{
    // The output name is taken by a folder: the write fails, the pass ends
    // with its message, and nothing counts as saved; the end notice says
    // that the file's work is lost.
    QDir().mkpath(QString::fromStdString(inDir_ + "/memo[fixed].txt"));
    app_->prefAlarmType = "dialog";
    writeDictionary({{"x", "y", "", ""}});
    input("memo.txt", "x");
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(pass->savedCount(), 0);
    // The changed file counts as unsaved, not as saved.
    QCOMPARE(pass->unsavedCount(), 1);
    QCOMPARE(view_->notices.back().message, "エラーのため校正を終了しました。");
    QCOMPARE(view_->notices.back().summary.value_or(""),
        "1 ファイル中 0 ファイルの 0 ヶ所を校正、1 ファイルは保存できませんでした");
    // The folder in the output's place is no file, so the input folder still lists one file.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPass::outputIsNoMoreReadableThanItsSource_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("mode");
    QTest::newRow("private") << 0600 << 0600;
    QTest::newRow("group may read") << 0640 << 0640;
    QTest::newRow("everyone may read") << 0644 << 0644;
    // 0666 under the umask 022 set in the test gives 0644.
    QTest::newRow("within the umask") << 0666 << 0644;
}

void TestPass::outputIsNoMoreReadableThanItsSource()
{
    QFETCH(int, source);
    QFETCH(int, mode);
    writeDictionary({{"x", "y", "", ""}});
    FolderItem src = input("memo.txt", "x");
    ::chmod(src.path().c_str(), static_cast<mode_t>(source));
    // umask 022 for the run, restored straight after.
    const mode_t saved = ::umask(022);
    run();
    ::umask(saved);
    struct stat st;
    QCOMPARE(::stat(output("memo[fixed].txt").c_str(), &st), 0);
    // The permission bits together with the set-id and sticky bits, 07777.
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(q(readBytes(output("memo[fixed].txt"))), QByteArray("y"));
}

void TestPass::noRegularFileEndsThePass_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("pipe") << "pipe";
}

void TestPass::noRegularFileEndsThePass()
{
    // Queued as a path arrives from outside: the intake reads no device
    // without end and waits on no pipe; the pass ends with its message.
    QFETCH(QString, kind);
    tv::test::HangGuard guard;
    writeDictionary({{"x", "y", "", ""}});
    const std::string path = inDir_ + "/special.txt";
    // A link to /dev/zero, a device that never ends.
    if (kind == "zero")
        QVERIFY(::symlink("/dev/zero", path.c_str()) == 0);
    else
        QVERIFY(::mkfifo(path.c_str(), 0666) == 0);
    // Queued ahead of after.txt, by path.
    app_->dropItem.push_back(FolderItem::fromPath(path));
    input("after.txt", "x");
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    // The pass ends at the special file, so after.txt is never done.
    QCOMPARE(pass->filesDone(), 0);
    QVERIFY(app_->dropItem.empty());
    QVERIFY(!exists(output("special[fixed].txt")));
}

void TestPass::clipboard_data()
{
    QTest::addColumn<bool>("hasText");
    QTest::newRow("text on the clipboard") << true;
    QTest::newRow("no text on the clipboard") << false;
}

void TestPass::filesArrivingLateAreProofread_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("during the result notice") << "notice";
    QTest::newRow("during a clipboard pass") << "clipboard";
    QTest::newRow("while the last file is proofread") << "last file";
    QTest::newRow("during the failure message") << "failure message";
    QTest::newRow("during the notice of a failed pass") << "failure notice";
    QTest::newRow("during the notice of a cancelled pass") << "cancel notice";
    QTest::newRow("while the last file is saved") << "last save";
}

// A file queued while a pass runs is proofread, by that pass or, when it came
// after the pass had looked at its queue for the last time, by one of its own
// right after it.
void TestPass::filesArrivingLateAreProofread()
{
    QFETCH(QString, moment);
    // With no name set it holds nothing; only "last save" gives it one.
    HeldDisk disk;
    std::vector<std::shared_ptr<proof>> later;
    // Records each pass started for files that arrive after the running pass has looked at its
    // queue for the last time.
    AppState::setPassStarter([&](AppState& state) { later.push_back(startProof(state, view_)); });
    // Clears the starter at scope exit, so later tests start no passes through it.
    const auto noStarter = qScopeGuard([] { AppState::setPassStarter({}); });
    writeDictionary({{"x", "y", "", ""}});
    app_->prefAlarmType = "dialog";
    bool arrived = false;
    // std::exchange makes it queue late.txt once, however often a hook fires.
    auto arrive = [&] {
        if (!std::exchange(arrived, true))
            input("late.txt", "x");
    };
    // Polls for the failure message in the "failure message" row.
    QTimer watch;
    // late.txt is queued before the clipboard pass runs; the clipboard pass takes no files.
    if (moment == "clipboard") {
        services_->clipboard = "x";
        app_->isClip = true;
        arrive();
    } else if (moment.endsWith("notice") || moment == "failure message") {
        input("first.txt", "x");
        if (moment != "notice") {
            // The pass ends at its second file: gone, or cancelled at its
            // rule's question.
            if (moment == "cancel notice") {
                // The rule now asks (option three) for every file.
                writeDictionary({{"x", "y", "--*-----", ""}});
                input("second.txt", "x");
                // Cancels only at second.txt's question. The other two settings are made at every
                // question.
                view_->onQuestion = [&] {
                    if (view_->titles.back().find("second.txt") != std::string::npos)
                        app_->grepCancel = true;
                    app_->manualCancel = false;
                    app_->notifyClose = true;
                };
            } else {
                input("second.txt", "x");
                // Queued, then deleted, so the pass fails at it.
                QFile::remove(QString::fromStdString(inDir_ + "/second.txt"));
            }
        }
        if (moment == "failure message") {
            // While the message is up: queued, then the message closed.
            services_->closeMessagesAtOnce = false;
            // Every 5 ms until a message is up. Then late.txt is queued, the message is closed and
            // the timer is stopped.
            QObject::connect(&watch, &QTimer::timeout, this, [&] {
                if (services_->messages.empty())
                    return;
                arrive();
                services_->closeMessage();
                watch.stop();
            });
            watch.start(5);
        } else {
            // late.txt is queued when the notice appears.
            view_->onNotice = [&](const FakePassView::Notice&) { arrive(); };
        }
    } else {
        input("first.txt", "x");
        if (moment == "notice") {
            view_->onNotice = [&](const FakePassView::Notice&) { arrive(); };
        } else if (moment == "last save") {
            // Once the pass has nothing left but to wait for its save.
            disk.held = "first[fixed].txt";
            // Fires whenever the pass waits for its files. Only while the first output's save is
            // held does it queue late.txt and release the save.
            view_->onWaitingForFiles = [&] {
                if (!disk.holding())
                    return;
                arrive();
                disk.release();
            };
        } else {
            // Queued while first.txt is the file at hand.
            view_->onTitle = [&](const std::string& title) {
                if (title.find("first.txt") != std::string::npos)
                    arrive();
            };
        }
    }
    auto pass = run();
    QVERIFY(arrived);
    // Waits up to 20 s, processing events meanwhile, since a pass started for late.txt may still
    // be running when run returns.
    QTRY_VERIFY_WITH_TIMEOUT(!app_->isWorking && exists(output("late[fixed].txt")), 20000);
    QCOMPARE(readBytes(output("late[fixed].txt")), std::string("y"));
    QVERIFY(app_->dropItem.empty());
    // The pass it arrived in took it up itself where it still could.
    QCOMPARE(later.size(), size_t(moment == "last file" || moment == "last save" ? 0 : 1));
    if (later.empty()) {
        // The running pass took late.txt: two files done and one notice.
        QCOMPARE(pass->filesDone(), 2);
        QCOMPARE(view_->notices.size(), size_t(1));
    }
    if (moment == "clipboard") {
        // The clipboard pass did no files, so late.txt was left to a pass of its own.
        QCOMPARE(pass->filesDone(), 0);
        QCOMPARE(*services_->clipboard, std::string("y"));
    } else {
        QCOMPARE(readBytes(output("first[fixed].txt")), std::string("y"));
    }
}

void TestPass::clipboard()
{
    QFETCH(bool, hasText);
    writeDictionary({{"x", "y", "", ""}});
    if (hasText)
        services_->clipboard = "xax";
    else
        services_->clipboard.reset();
    app_->isClip = true;
    app_->prefAlarmType = "dialog";
    auto pass = run();
    // Without text, the clipboard stays empty.
    QCOMPARE(services_->clipboard.has_value(), hasText);
    if (hasText)
        QCOMPARE(*services_->clipboard, std::string("yay"));
    QVERIFY(!app_->isClip);
    QCOMPARE(pass->filesDone(), 0);
    QVERIFY(app_->resentFileList[0].empty());
    // With text, the clipboard notice; without it, the notice that no places were found.
    QCOMPARE(view_->notices.back().message,
        hasText ? std::string("クリップボードの校正を行いました。") : std::string("校正箇所はありませんでした。"));
}

void TestPass::endStepsAlwaysRun()
{
    // The notice fails: clipboard mode and App.isWorking are still cleared,
    // the window closed and the menus refreshed; the file queued meanwhile
    // waits for a pass of its own.
    writeDictionary({{"x", "y", "", ""}});
    app_->prefAlarmType = "dialog";
    // Every notice fails.
    view_->failNotices = true;
    app_->isClip = true;
    services_->clipboard = "x";
    input("queued.txt", "x");
    run();
    // The queued file is still there: no pass took it.
    QCOMPARE(app_->dropItem.size(), size_t(1));
    QVERIFY(!app_->isClip);
    QVERIFY(!app_->isWorking);
    QVERIFY(!view_->windowOpen);
    QCOMPARE(view_->closeRefusals, 0);
    QCOMPARE(view_->menuRefreshes, 2);
    // The window's position is stored as the pass ends.
    QCOMPARE(app_->prefGrepWinPos, std::string("100,80,351,338"));
    QCOMPARE(view_->titles.back(), std::string("校正終了"));
}

void TestPass::lostWorkIsReported()
{
    // Every save found no place: the end notice says the work is lost,
    // never that nothing was found.
    app_->prefSaveType = "dialog";
    app_->prefAlarmType = "dialog";
    writeDictionary({{"x", "y", "", ""}});
    input("1.txt", "x x");
    input("2.txt", "x");
    // "a" matches nothing, so 3.txt has nothing to save.
    input("3.txt", "a");
    auto pass = run();
    QCOMPARE(pass->savedCount(), 0);
    // The two changed files had no place to be saved.
    QCOMPARE(pass->unsavedCount(), 2);
    // Two save-failure notices, then the end notice.
    QCOMPARE(view_->notices.size(), size_t(3));
    QCOMPARE(view_->notices[2].message, "校正したファイルを保存できませんでした。");
    QCOMPARE(view_->notices[2].summary.value_or(""), "3 ファイル中 2 ファイルは保存できませんでした");
}

void TestPass::noticeThroughAPass()
{
    // The result notice waits for the user; App.isWorking stays set meanwhile.
    writeDictionary({{"x", "y", "", ""}});
    app_->prefAlarmType = "dialog";
    // Notices stay up until notifyClose is set.
    view_->closeNoticesAtOnce = false;
    bool workingDuringNotice = false;
    // Records isWorking while the notice is up, then closes the notice from a timer 150 ms later.
    view_->onNotice = [&](const FakePassView::Notice&) {
        workingDuringNotice = app_->isWorking;
        QTimer::singleShot(150, [this] { app_->notifyClose = true; });
    };
    input("1.txt", "x");
    input("2.txt", "a");
    auto pass = run();
    QVERIFY(workingDuringNotice);
    QVERIFY(!app_->isWorking);
    QCOMPARE(view_->notices.size(), size_t(1));
    QCOMPARE(view_->notices[0].message, "ファイルの校正を行いました。");
    // One of two files, one place.
    QCOMPARE(view_->notices[0].summary.value_or(""), "2 ファイル中 1 ファイルの 1 ヶ所を校正");

    // A beep instead of a notice.
    app_->prefAlarmType = "systembeep";
    view_->notices.clear();
    input("3.txt", "x");
    run();
    QCOMPARE(services_->beeps, 1);
    QVERIFY(view_->notices.empty());
}

void TestPass::anOutputQueuedAsAnInputIsReadAsWritten_data()
{
    QTest::addColumn<bool>("fileBetween");
    QTest::newRow("right after its source") << false;
    QTest::newRow("a file later") << true;
}

void TestPass::anOutputQueuedAsAnInputIsReadAsWritten()
{
    // A folder proofread again holds the last pass's output: it comes after
    // its source in the queue and is read as this pass has just written it,
    // however long its flush to the disk takes.
    QFETCH(bool, fileBetween);
    // Holds the rename of a[fixed].txt until the pass waits for its files.
    HeldDisk disk;
    disk.held = "a[fixed].txt";
    disk.holdUntilThePassWaits(*view_);
    app_->isFastProof = true; // every file read is saved
    writeDictionary({{"x", "y", "", ""}});
    // "xx", so its output holds "yy".
    input("a.txt", "xx");
    std::string title;
    bool waited = false;
    if (fileBetween) {
        input("b.txt", "x");
        // The first file's save ends while the one between is worked on.
        view_->onTitle = [&](const std::string& t) { title = t; };
        // While b.txt is worked on, the held save is released and waited for.
        view_->onReplaceCount = [&](const std::string&) {
            if (!waited && title.find("b.txt") != std::string::npos) {
                waited = true;
                disk.release();
                QVERIFY(disk.waitUntilSaved());
            }
        };
    }
    // A stale "x" stands in the output's place and is queued after its source, so the pass must
    // read "yy" from it.
    input("a[fixed].txt", "x");
    auto pass = run();
    QCOMPARE(waited, fileBetween);
    // a.txt and the output queued as an input, plus b.txt when it is there.
    QCOMPARE(pass->savedCount(), fileBetween ? 3 : 2);
    QCOMPARE(q(readBytes(output("a[fixed].txt"))), QByteArray("yy"));
    // Reading "yy" gives "yy" again; reading the stale "x" would give "y".
    QCOMPARE(q(readBytes(output("a[fixed][fixed].txt"))), QByteArray("yy"));
}

void TestPass::anOutputReachedByAnotherNameIsReadAsWritten_data()
{
    // What reaches the first file's output under another name (links made
    // beside it), the template, that name and its own output (from the
    // test's folder) and what the output must hold.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondOutput");
    QTest::addColumn<QByteArray>("expected");
    const QString fixed = QStringLiteral("[fixed]");
    // in/link is a link to in/dir, so in/link/a[fixed].txt is the first file's output.
    QTest::newRow("a link to its folder") << "folder" << fixed << "in/link/a[fixed].txt"
                                          << "in/link/a[fixed][fixed].txt" << QByteArray("foo!!");
    // in/alias.txt, made after queuing, links to the output the pass will make.
    QTest::newRow("a link to the file") << "file" << fixed << "in/alias.txt"
                                        << "in/alias[fixed].txt" << QByteArray("foo!!");
    // With an empty template the first file is saved over itself. Reaching it through the link,
    // the second reading gets "foo!" and saves "foo!!" in the same place.
    QTest::newRow("in place, a link to its folder") << "folder"
                                                    << ""
                                                    << "in/link/a.txt"
                                                    << "in/dir/a.txt" << QByteArray("foo!!");
    // The save folder is named through a link to the temporary folder's out.
    QTest::newRow("a fixed folder named through a link") << "out" << fixed << "out/a[fixed].txt"
                                                         << "out/a[fixed][fixed].txt" << QByteArray("foo!!");
}

// The first file's output, still being flushed, is queued next under another
// name: it is read as the pass wrote it, never before it is written.
void TestPass::anOutputReachedByAnotherNameIsReadAsWritten()
{
    QFETCH(QString, link);
    QFETCH(QString, templ);
    QFETCH(QString, second);
    QFETCH(QString, secondOutput);
    QFETCH(QByteArray, expected);
    HeldDisk disk;
    // The held rename is the first file's output: the input itself when it is saved in place.
    disk.held = templ.isEmpty() ? "a.txt" : "a[fixed].txt";
    disk.holdUntilThePassWaits(*view_);
    app_->isFastProof = true;
    app_->prefExtension = templ.toStdString();
    writeDictionary({{"foo", "foo!", "", ""}});
    const std::string root = dir_->path().toStdString();
    QVERIFY(QDir().mkpath(QString::fromStdString(inDir_ + "/dir")));
    // Where the first file's output lands when it is saved beside its source.
    std::string outputOfFirst = inDir_ + "/dir/a" + templ.toStdString() + ".txt";
    if (link == "folder") {
        // A relative link: in/link points to in/dir.
        QCOMPARE(::symlink("dir", (inDir_ + "/link").c_str()), 0);
    } else if (link == "out") {
        QVERIFY(QDir().mkpath(QString::fromStdString(root + "/out")));
        QCOMPARE(::symlink((root + "/out").c_str(), (inDir_ + "/out").c_str()), 0);
        app_->prefSaveType = "absolutepath";
        app_->prefSavePlace = inDir_ + "/out"; // the folder's other name
        outputOfFirst = root + "/out/a[fixed].txt";
    }
    input("dir/a.txt", "foo");
    // The other names reach a file that the pass makes.
    if (link == "file")
        QCOMPARE(::symlink(outputOfFirst.c_str(), (inDir_ + "/alias.txt").c_str()), 0);
    // Queued by its path from the temporary folder.
    app_->dropItem.push_back(FolderItem::fromPath(root + "/" + second.toStdString()));
    auto pass = run();
    QVERIFY(services_->messages.empty());
    QCOMPARE(pass->filesDone(), 2);
    // In place, the first output is the file the second reading overwrote, so it is checked only
    // otherwise.
    if (!templ.isEmpty())
        QCOMPARE(q(readBytes(outputOfFirst)), QByteArray("foo!"));
    // "foo!!": the second reading saw "foo!", the first file's output.
    QCOMPARE(q(readBytes(root + "/" + secondOutput.toStdString())), expected);
}

void TestPass::outputsToOneFileKeepTheQueueOrder()
{
    // Two sources of one name saved to one fixed folder: the one queued last
    // is the one the folder keeps, though the first one's save is held.
    HeldDisk disk;
    disk.held = "memo[fixed].txt";
    disk.holdUntilThePassWaits(*view_);
    const std::string root = dir_->path().toStdString();
    for (const char* sub : {"/out", "/in/one", "/in/two"})
        QDir().mkpath(QString::fromStdString(root + sub));
    app_->prefSaveType = "absolutepath";
    app_->prefSavePlace = root + "/out";
    writeDictionary({{"x", "y", "", ""}});
    // One name in two folders, so both outputs are out/memo[fixed].txt.
    input("one/memo.txt", "x1");
    input("two/memo.txt", "x2");
    auto pass = run();
    QCOMPARE(pass->savedCount(), 2);
    // The second source's output, "y2".
    QCOMPARE(q(readBytes(root + "/out/memo[fixed].txt")), QByteArray("y2"));
    // One file: no temporary file or second copy left.
    QCOMPARE(QDir(QString::fromStdString(root + "/out")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPass::lateSaveFailureNamesItsFile()
{
    // The second file's save fails after the pass has gone on: the failure
    // message names that file, not the one at hand, and every save counted is
    // a whole file on the disk.
    HeldDisk disk;
    // The second file's save is held, then fails.
    disk.held = disk.failing = "2[fixed].txt";
    disk.holdUntilThePassWaits(*view_);
    app_->prefAlarmType = "dialog";
    writeDictionary({{"x", "y", "", ""}});
    for (int i = 1; i <= 4; ++i)
        input(std::to_string(i) + ".txt", "x");
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
        QString::fromStdString("ファイル: " + inDir_ + "/2.txt\nファイルを読み書きできません。"));
    // The first output was written before the failure.
    QCOMPARE(q(readBytes(output("1[fixed].txt"))), QByteArray("y"));
    QVERIFY(!exists(output("2[fixed].txt")));
    // Later files may or may not be saved, depending on when the failure came back; each one saved
    // must be whole.
    int written = 0;
    for (int i = 1; i <= 4; ++i) {
        const std::string out = output(std::to_string(i) + "[fixed].txt");
        if (exists(out)) {
            ++written;
            QCOMPARE(q(readBytes(out)), QByteArray("y"));
        }
    }
    // savedCount must equal the outputs on the disk.
    QCOMPARE(pass->savedCount(), written);
    // No temporary file is left: the folder holds the inputs and the outputs.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 4 + written);
    QVERIFY(app_->dropItem.empty());
    QVERIFY(!app_->isWorking);
}

void TestPass::theFirstSaveThatFailedIsNamed_data()
{
    QTest::addColumn<bool>("atFlush"); // else at the write
    QTest::addColumn<int>("error");
    // The fsync of the output fails with EIO.
    QTest::newRow("the flush fails") << true << EIO;
    // The write fails with ENOSPC.
    QTest::newRow("the disk is full") << false << ENOSPC;
}

void TestPass::theFirstSaveThatFailedIsNamed()
{
    // Among eight outputs, the fifth's save fails, and the sixth's fails
    // before it: the failure message names the fifth file, and the end
    // notice counts both as not saved.
    QFETCH(bool, atFlush);
    QFETCH(int, error);
    // Fails the fifth and sixth outputs, which it tells apart by their bytes "y5" and "y6", either
    // at the write or at the flush.
    struct FailingDisk : FileCalls {
        bool atFlush = true;
        int error = EIO;
        std::mutex mutex;
        std::condition_variable sixthFailed;
        bool sixthHasFailed = false;
        bool sixthFlushing = false;
        // Keyed by descriptor, and erased on close.
        std::map<int, std::string> bytesOf; // what each open file was given
        FailingDisk() { setFileCalls(this); }
        ~FailingDisk() override { setFileCalls(nullptr); }
        // The outputs of the fifth and the sixth file fail; the fifth's
        // once the sixth's has.
        bool fails(const std::string& bytes)
        {
            // The sixth fails at once and wakes any waiter. The fifth's wait ends at once if the
            // sixth's flush has not begun; fsync sets that flag. Other bytes return false, with
            // errno untouched.
            std::unique_lock<std::mutex> lock(mutex);
            if (bytes == "y6") {
                sixthFlushing = false;
                sixthHasFailed = true;
                sixthFailed.notify_all();
            } else if (bytes == "y5") {
                // While the sixth's flush is under way beside it (the files
                // of a batch flushed side by side).
                sixthFailed.wait_for(
                    lock, std::chrono::seconds(30), [this] { return sixthHasFailed || !sixthFlushing; });
            } else {
                return false;
            }
            // Both failing outputs set the error the row chose.
            errno = error;
            return true;
        }
        // Fails only when the row says to fail at the write. Otherwise the bytes are recorded for
        // the flush to identify.
        ssize_t write(int fd, const void* data, size_t size) override
        {
            const std::string bytes(static_cast<const char*>(data), size);
            if (!atFlush && fails(bytes))
                return -1;
            {
                std::lock_guard<std::mutex> lock(mutex);
                bytesOf[fd] = bytes;
            }
            return FileCalls::write(fd, data, size);
        }
        // Marks the sixth as flushing before asking fails, so a fifth that waits sees it.
        int fsync(int fd) override
        {
            std::string bytes;
            {
                std::lock_guard<std::mutex> lock(mutex);
                bytes = bytesOf[fd];
                if (bytes == "y6")
                    sixthFlushing = true;
            }
            if (atFlush && fails(bytes))
                return -1;
            return FileCalls::fsync(fd);
        }
        // A flush of the whole file system fails where one of theirs does.
        int syncfs(int fd) override
        {
            // A whole-system flush fails while either failing output is open.
            bool theirs;
            {
                std::lock_guard<std::mutex> lock(mutex);
                theirs = std::any_of(bytesOf.begin(), bytesOf.end(),
                    [](const auto& open) { return open.second == "y5" || open.second == "y6"; });
            }
            if (atFlush && theirs) {
                errno = error;
                return -1;
            }
            return FileCalls::syncfs(fd);
        }
        // Forgets the descriptor's bytes, so a reused number does not carry them.
        int close(int fd) override
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                bytesOf.erase(fd);
            }
            return FileCalls::close(fd);
        }
    } disk;
    disk.atFlush = atFlush;
    disk.error = error;
    app_->prefAlarmType = "dialog";
    writeDictionary({{"x", "y", "", ""}});
    // "x1" to "x8", so output i holds "y" followed by i.
    for (int i = 1; i <= 8; ++i)
        input(std::to_string(i) + ".txt", "x" + std::to_string(i));
    auto pass = run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
        QString::fromStdString("ファイル: " + inDir_ + "/5.txt\nファイルを読み書きできません。"));
    int written = 0;
    for (int i = 1; i <= 8; ++i) {
        const std::string out = output(std::to_string(i) + "[fixed].txt");
        if (exists(out)) {
            ++written;
            QCOMPARE(q(readBytes(out)), q("y" + std::to_string(i)));
        }
    }
    QVERIFY(!exists(output("5[fixed].txt")));
    QVERIFY(!exists(output("6[fixed].txt")));
    QCOMPARE(pass->savedCount(), written);
    // Both failing files count as unsaved.
    QCOMPARE(pass->unsavedCount(), 2);
    // The files not yet taken up when the failure came back, if any, are
    // counted as not proofread.
    const std::string notProofread = pass->notProofreadCount() > 0
        ? "、" + std::to_string(pass->notProofreadCount()) + " ファイルは校正していません"
        : std::string();
    // Every file is either done or not proofread.
    QCOMPARE(pass->filesDone() + pass->notProofreadCount(), 8);
    // The expected summary is built from the counts the pass itself reports.
    QCOMPARE(view_->notices.back().summary.value_or(""),
        std::to_string(pass->filesDone()) + " ファイル中 " + std::to_string(written) + " ファイルの "
            + std::to_string(written) + " ヶ所を校正、2 ファイルは保存できませんでした" + notProofread);
    // No temporary file is left.
    QCOMPARE(QDir(QString::fromStdString(inDir_)).entryList(QDir::Files | QDir::Hidden).size(), 8 + written);
}

void TestPass::questionsWaitForEarlierSaves()
{
    // The first file's save fails late; the second file's rule would ask the
    // user. The failure ends the pass before any question is shown, as it
    // would had the save ended before the second file was read.
    HeldDisk disk;
    // The first output's save is held, then fails.
    disk.held = disk.failing = "1[fixed].txt";
    disk.holdUntilThePassWaits(*view_);
    app_->prefAlarmType = "dialog";
    // 1.txt's "a" meets a plain rule; 2.txt's "x" meets a rule that asks.
    writeDictionary({{"a", "b", "", ""}, {"x", "y", "*-*-----", ""}});
    input("1.txt", "a");
    input("2.txt", "x");
    run();
    QCOMPARE(services_->messages, std::vector<std::string>{kPassFailureMessage});
    QCOMPARE(QString::fromStdString(services_->informativeTexts.at(0)),
        QString::fromStdString("ファイル: " + inDir_ + "/1.txt\nファイルを読み書きできません。"));
    // No question was shown: no marks were recorded.
    QVERIFY(view_->marks.empty());
    QVERIFY(!exists(output("2[fixed].txt")));
}

void TestPass::everyOutputsFolderIsSyncedAfterItsRename()
{
    // The outputs' names reach the disk before the pass reports them, though
    // outputs written together share their folder's sync.
    struct Journal : FileCalls {
        // One mutex for the lines; onNotice locks it too.
        std::mutex mutex;
        std::vector<std::string> lines;
        Journal() { setFileCalls(this); }
        ~Journal() override { setFileCalls(nullptr); }
        void note(std::string line)
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(std::move(line));
        }
        // Folder syncs are noted with the folder's path.
        int fsync(int fd) override
        {
            struct stat st;
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
                note("sync " + pathOf(fd));
            return FileCalls::fsync(fd);
        }
        // The rename is noted after it returns, whatever its result.
        int rename(const char* from, const char* to) override
        {
            const int done = FileCalls::rename(from, to);
            note(std::string("rename ") + to);
            return done;
        }
    } journal;
    app_->isFastProof = true;
    writeDictionary({{"x", "y", "", ""}});
    // Twelve files, so several outputs may be saved together.
    for (int i = 1; i <= 12; ++i)
        input(std::to_string(i) + ".txt", "x");
    std::vector<std::string> notices;
    // Takes a copy of the journal as the notice comes up.
    view_->onNotice = [&](const FakePassView::Notice&) {
        std::lock_guard<std::mutex> lock(journal.mutex);
        notices = journal.lines;
    };
    app_->prefAlarmType = "dialog";
    auto pass = run();
    QCOMPARE(pass->savedCount(), 12);
    // As the result notice came up: each rename followed by a sync of its folder.
    QCOMPARE(
        std::count_if(notices.begin(), notices.end(), [](const std::string& l) { return l.rfind("rename ", 0) == 0; }),
        std::ptrdiff_t(12));
    // Walking from the end, lastSync takes the last folder sync in the copy. Every rename before
    // it must be in that folder, and any rename after it, met with lastSync still empty, fails.
    std::string lastSync;
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
        if (it->rfind("sync ", 0) == 0 && lastSync.empty())
            lastSync = it->substr(5);
        if (it->rfind("rename ", 0) == 0) {
            QVERIFY2(!lastSync.empty(), it->c_str());
            // "rename " is seven characters; the folder part ends at the last '/'.
            QCOMPARE(it->substr(7, it->rfind('/') - 7), lastSync);
        }
    }
}

// QTEST_GUILESS_MAIN gives a QCoreApplication, whose event loop runs the QTimers and QTRY waits
// the tests use.
QTEST_GUILESS_MAIN(TestPass)
#include "tst_pass.moc"
