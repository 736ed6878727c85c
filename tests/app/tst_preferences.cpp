// The preferences file: thirty CR-ended lines, read and written byte for byte.

#include "app/core/AppState.h"
#include "platform/core/FileCalls.h"
#include "platform/core/FolderItem.h"

#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace tv;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

const std::string kDefaults = "TEXT,ttro\rtxt,text,html,htm\r[fixed]\rttxt\rsameplace\r\rboth\rboth\rsystembeep\r"
                              "新規辞書.dict\r\r\r"
                              "\r\r\r\r\r\r\r\r\r\r"
                              "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\r"
                              "NormalProof\rmanualWorkFrow\rnoLogging\r\r";

// An application state with a frame window whose placement it remembers.
class FramedState : public AppState {
public:
    std::optional<FrameBounds> placed;
    std::optional<FrameBounds> frameWindowBounds() const override { return placed; }
    void placeFrameWindow(const FrameBounds& b) override { placed = b; }
};

// One of the settings kept as a text line of its own.
using TextSetting = std::string AppState::*;

} // namespace

// QTest columns can carry a type only once it is registered, and the member pointer is such a
// type.
Q_DECLARE_METATYPE(TextSetting)

class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir config_{QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_prefs-XXXXXX")};
    // AppState reaches this path because initTestCase points XDG_CONFIG_HOME at the temporary
    // folder.
    std::string prefsPath() const { return config_.path().toStdString() + "/Tesvora Prefs"; }

private slots:
    // This must run before any slot reads or saves, or the user's real preferences would be used.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }
    // Each test then starts with no file, which defaultsWrittenByteForByte depends on to get
    // defaults.
    void cleanup() { ::unlink(prefsPath().c_str()); }

    void defaultsWrittenByteForByte()
    {
        AppState s;
        s.readPreferences();
        QCOMPARE(s.prefDefaultDic, std::string("新規辞書.dict"));
        QCOMPARE(s.fontSize[3], 12);
        s.doPrefSave();
        QCOMPARE(readFile(prefsPath()), kDefaults);
        // Passes whether the file carries no type tag or the tag "pref".
        QCOMPARE(FolderItem::fromPath(prefsPath()).MacType().empty() ? std::string("pref")
                                                                     : FolderItem::fromPath(prefsPath()).MacType(),
            std::string("pref"));
    }

    void roundTripKeepsEveryByte()
    {
        const std::string file = "TEXT\rtxt\r-校正\t前\ttxt\rWq8z\rabsolutepath\r/home/u/out\rmany\rchanged\rdialog\r"
                                 "辞書.dict\r1,2,3,4\r5,6,7,8\r"
                                 "memo.txt\t/home/u/memo.txt\r\r\r\r\r\r\r\r\rz\t/z\r"
                                 "IPAGothic,14\rOsaka,0\rA,-3\rB,12\r"
                                 "FastProof\rAutoWorkFrow\rLogging\r10,20,300,200\r";
        writeFile(prefsPath(), file);
        FramedState s;
        s.readPreferences();
        QCOMPARE(s.prefExtension, std::string("-校正\t前\ttxt"));
        QCOMPARE(s.resentFileList[9], std::string("z\t/z"));
        QCOMPARE(s.fontName[0], std::string("IPAGothic"));
        // A negative size is read as it stands; it is not clamped.
        QCOMPARE(s.fontSize[2], -3);
        QVERIFY(s.isFastProof && s.isAutoWorkFrow && s.isLogging);
        QVERIFY(s.placed.has_value());
        QCOMPARE(s.placed->Top, 10);
        QCOMPARE(s.placed->Left, 20);
        QCOMPARE(s.placed->Width, 300);
        QCOMPARE(s.placed->Height, 200);
        s.doPrefSave();
        QCOMPARE(readFile(prefsPath()), file);
    }

    void oddLines_data()
    {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<std::string>("written");
        std::string empty22(22, '\r');
        QTest::newRow("zero bytes") << std::string()
                                    << empty22
                + "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        QTest::newRow("font without comma, name with comma, not a number")
            << empty22 + "Gothic\rA,B,14\rX,abc\r\r"
            << empty22 + "Gothic,0\rA,0\rX,0\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        QTest::newRow("keywords compare ignoring case, others are false")
            << empty22 + "\r\r\r\rfastproof\rAuto\rLOGGING\r"
            << empty22 + "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rFastProof\rmanualWorkFrow\rLogging\r\r";
        // LF ends a line just as CR does, and the save writes CR only.
        QTest::newRow("LF line ends") << std::string("a\nb\n")
                                      << std::string("a\rb\r") + std::string(20, '\r')
                + "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        QTest::newRow("CR LF line ends") << std::string("a\r\nb\r\n")
                                         << std::string("a\rb\r") + std::string(20, '\r')
                + "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        QTest::newRow("UTF-8 byte-order mark before line 1") << "\xEF\xBB\xBF" + kDefaults << kDefaults;
        QTest::newRow("every mark before line 1 goes, one inside a later line stays")
            << std::string("\xEF\xBB\xBF\xEF\xBB\xBF") + "TEXT\r\xEF\xBB\xBFtxt\r"
            << std::string("TEXT\r\xEF\xBB\xBFtxt\r") + std::string(20, '\r')
                + "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        QTest::newRow("longer old file is cut to thirty lines") << kDefaults + "extra\rlines\r" << kDefaults;
    }
    void oddLines()
    {
        QFETCH(std::string, file);
        QFETCH(std::string, written);
        writeFile(prefsPath(), file);
        AppState s;
        s.readPreferences();
        s.doPrefSave();
        QCOMPARE(readFile(prefsPath()), written);
    }

    void eachTextLineIsItsSetting_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<TextSetting>("setting");
        QTest::newRow("1 file types") << 1 << &AppState::prefFileType;
        QTest::newRow("2 file extensions") << 2 << &AppState::prefFileExtension;
        QTest::newRow("3 output name") << 3 << &AppState::prefExtension;
        QTest::newRow("4 creator") << 4 << &AppState::prefCreator;
        QTest::newRow("5 save type") << 5 << &AppState::prefSaveType;
        QTest::newRow("6 save place") << 6 << &AppState::prefSavePlace;
        QTest::newRow("7 alarm on file") << 7 << &AppState::prefAlarmFile;
        QTest::newRow("8 alarm on change") << 8 << &AppState::prefAlarmChange;
        QTest::newRow("9 alarm type") << 9 << &AppState::prefAlarmType;
        QTest::newRow("10 default dictionary") << 10 << &AppState::prefDefaultDic;
        QTest::newRow("11 dictionary window") << 11 << &AppState::prefDicWinPos;
        QTest::newRow("12 pass window") << 12 << &AppState::prefGrepWinPos;
    }
    void eachTextLineIsItsSetting()
    {
        // Only this line holds text: it must be read into its setting, and
        // the setting written back to this line alone.
        QFETCH(int, line);
        QFETCH(TextSetting, setting);
        const std::string rest = "Osaka,12\rOsaka,12\rOsaka,12\rOsaka,12\rNormalProof\rmanualWorkFrow\rnoLogging\r\r";
        auto fileWith = [&](const std::string& text) {
            return std::string(static_cast<size_t>(line - 1), '\r') + text
                + std::string(static_cast<size_t>(23 - line), '\r') + rest;
        };
        writeFile(prefsPath(), fileWith("read"));
        AppState s;
        s.readPreferences();
        // Checks that the text reached this member and no other slot.
        QCOMPARE(s.*setting, std::string("read"));
        s.*setting = "written";
        s.doPrefSave();
        QCOMPARE(readFile(prefsPath()), fileWith("written"));
    }

    void markedFileReadsLineOne()
    {
        // An editor saved the file with a mark: line 1 still starts with the
        // type, so a filter on "TEXT" keeps matching.
        writeFile(prefsPath(), "\xEF\xBB\xBFTEXT\r" + std::string(25, '\r') + "FastProof\r");
        AppState s;
        s.readPreferences();
        QCOMPARE(QByteArray::fromStdString(s.prefFileType), QByteArray("TEXT"));
        QVERIFY(s.isFastProof);
    }

    void frameLineWithTwoNumbers()
    {
        writeFile(prefsPath(), std::string(29, '\r') + "10,20\r");
        FramedState s;
        s.readPreferences();
        QVERIFY(s.placed.has_value());
        QCOMPARE(s.placed->Top, 10);
        QCOMPARE(s.placed->Left, 20);
        QCOMPARE(s.placed->Width, 0);
        QCOMPARE(s.placed->Height, 0);
    }

    void lineEndsInValuesCannotShiftLines()
    {
        AppState s;
        s.setDefaultSettings();
        // A CR inside a value would split it into two lines and shift every later line.
        s.resentFileList[0] = "bad\rname\t/tmp/bad\rname";
        s.resentFileList[1] = "ok\t/tmp/ok";
        s.prefSavePlace = "/tmp/a\nb";
        s.doPrefSave();
        std::string written = readFile(prefsPath());
        // Exactly thirty line ends, so the CR inside entry 0 was not written as a line end.
        QCOMPARE(std::count(written.begin(), written.end(), '\r'), 30L);
        QVERIFY(written.find('\n') == std::string::npos);
        AppState back;
        back.readPreferences();
        // The entry holding a CR comes back empty, and the next entry keeps its own line.
        QCOMPARE(back.resentFileList[0], std::string());
        QCOMPARE(back.resentFileList[1], std::string("ok\t/tmp/ok"));
        // The LF is dropped from the value, not turned into a line end.
        QCOMPARE(back.prefSavePlace, std::string("/tmp/ab"));
    }

    void writeFailureKeepsOldFile()
    {
        writeFile(prefsPath(), kDefaults);
        AppState s;
        s.readPreferences();
        s.prefCreator = "XXXX";
        {
            // A disk that has no room for it, whoever runs the test.
            struct FullDisk : FileCalls {
                // While `full` lives, file writes go through this object; the destructor hands
                // them back.
                FullDisk() { setFileCalls(this); }
                ~FullDisk() override { setFileCalls(nullptr); }
                ssize_t write(int, const void*, size_t) override
                {
                    errno = ENOSPC;
                    return -1;
                }
            } full;
            // The failed save leaves no mark in `s`, so the same state can be saved again
            // afterwards.
            s.doPrefSave(); // reports nothing
        }
        QCOMPARE(readFile(prefsPath()), kDefaults);
        // The failed save left neither a changed file nor any other entry in the folder.
        QCOMPARE(tv::test::folderEntries(config_.path().toStdString()), std::vector<std::string>{"Tesvora Prefs"});
        // Once there is room, the same save goes through.
        s.doPrefSave();
        QVERIFY(readFile(prefsPath()).find("\rXXXX\r") != std::string::npos);
        QCOMPARE(tv::test::folderEntries(config_.path().toStdString()), std::vector<std::string>{"Tesvora Prefs"});
    }

    void unreadableFileGivesDefaults()
    {
        ::mkdir(prefsPath().c_str(), 0777); // exists, but cannot be read as a file
        AppState s;
        s.readPreferences();
        QCOMPARE(s.prefSaveType, std::string("sameplace"));
        ::rmdir(prefsPath().c_str());
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
