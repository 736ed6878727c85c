// File items, streams and the safe write.

#include "platform/core/Errors.h"
#include "platform/core/FileCalls.h"
#include "platform/core/FileStamp.h"
#include "platform/core/FileTypes.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Streams.h"
#include "platform/core/Text.h"

#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tv;
using tv::test::folderEntries;
using tv::test::readFile;
using tv::test::writeFile;

// Exercises the core file layer against real folders made under the build folder. It covers line
// splitting in TextInputStream, path normalising, listing and name lookup on FolderItem, type and
// creator codes read from file headers or extended attributes, and the declared FileTypes. It also
// covers writeFileSafely, which writes a temporary file and renames it over the target. Its tests
// check the mode a new file gets under various umasks and threads, how temporary names are formed
// and hidden from listings, which files are refused, and that a failing write leaves the old file.
// FileStamp and binary stream cases close the set, and Q_DECLARE_METATYPE lets std::string serve
// as a QTest data column.
Q_DECLARE_METATYPE(std::string)

namespace {

// Extended attributes work under the build folder on the usual file systems,
// where /tmp may lack them.
QString fixtureRoot()
{
    // QTemporaryDir replaces the trailing XXXXXX with a unique part, so each test gets a fresh
    // folder under TV_BUILD_DIR that is removed when the QTemporaryDir goes out of scope.
    return QStringLiteral(TV_BUILD_DIR) + QStringLiteral("/tst_files-XXXXXX");
}

// Entries that are no regular file, each named as an input file would be: a
// pipe, links to two devices, and a device node where we may make one.
std::vector<std::string> specialFiles(const std::string& root)
{
    // The FIFO and the two links are always listed, though the mkfifo and symlink results go
    // unchecked; callers check each name with Exists.
    std::vector<std::string> names{"pipe.txt", "zero.txt", "null.txt"};
    ::mkfifo((root + "/pipe.txt").c_str(), 0666);
    ::symlink("/dev/zero", (root + "/zero.txt").c_str());
    ::symlink("/dev/null", (root + "/null.txt").c_str());
    // Making a device node usually needs privilege, so device.txt is added only when mknod
    // succeeds.
    if (::mknod((root + "/device.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        names.push_back("device.txt");
    return names;
}

bool xattrsWork(const std::string& folder)
{
    std::string probe = folder + "/.probe";
    writeFile(probe, "");
    // The probe file is removed whether or not setting the attribute worked; only the result is
    // kept, so typeCodes can skip its attribute half.
    bool ok = ::setxattr(probe.c_str(), "user.tesvora.probe", "x", 1, 0) == 0;
    ::unlink(probe.c_str());
    return ok;
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

private slots:
    void readLine_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<bool>("anyLineEnd");
        QTest::addColumn<QStringList>("lines");
        // Every row ends with an extra empty line: after the last line one more ReadLine gives "",
        // and only then does EOF_ hold.
        QTest::newRow("CR lines") << std::string("a\rb\r") << false << QStringList{"a", "b", ""};
        QTest::newRow("CR keeps LF in the line") << std::string("a\nb\rc") << false << QStringList{"a\nb", "c", ""};
        // In CR mode the LF of a CR LF is no line end and starts the next line, giving "\nb".
        QTest::newRow("CR reader on CR LF") << std::string("a\r\nb") << false << QStringList{"a", "\nb", ""};
        QTest::newRow("any: LF") << std::string("a\nb\n") << true << QStringList{"a", "b", ""};
        // In Any mode CR LF counts once, so "a\r\n\r\nb" splits into "a", "", "b" with no extra
        // empty line.
        QTest::newRow("any: CR LF is one end") << std::string("a\r\n\r\nb") << true << QStringList{"a", "", "b", ""};
        QTest::newRow("any: mixed") << std::string("a\rb\nc\r\nd") << true << QStringList{"a", "b", "c", "d", ""};
        // Empty content still yields two empty readings before EOF_, the same count as a one-line
        // text with no line end.
        QTest::newRow("empty") << std::string() << false << QStringList{"", ""};
        QTest::newRow("no final end") << std::string("日本語") << false << QStringList{"日本語", ""};
    }
    void readLine()
    {
        QFETCH(std::string, content);
        QFETCH(bool, anyLineEnd);
        QFETCH(QStringList, lines);
        TextInputStream in(content, anyLineEnd ? TextInputStream::LineEnds::Any : TextInputStream::LineEnds::CR);
        for (const QString& expected : lines)
            QCOMPARE(QString::fromStdString(in.ReadLine()), expected);
        QVERIFY(in.EOF_());
    }

    void nilItemsThrow()
    {
        // A default FolderItem is nil; asking it anything throws NilObjectException rather than
        // returning a value.
        FolderItem nil;
        QVERIFY(nil.isNil());
        QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Exists());
        QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.Child("x"));
        // fromPath only takes absolute paths; a relative or empty one gives nil.
        QVERIFY(FolderItem::fromPath("relative/path").isNil());
        QVERIFY(FolderItem::fromPath("").isNil());
    }

    void pathsAreNormalised()
    {
        // Repeated slashes, "." parts and a trailing slash are dropped; the parent of a top-level
        // entry is "/".
        FolderItem f = FolderItem::fromPath("/a//b/./c/");
        QCOMPARE(QString::fromStdString(f.path()), QStringLiteral("/a/b/c"));
        QCOMPARE(QString::fromStdString(f.Name()), QStringLiteral("c"));
        QCOMPARE(QString::fromStdString(f.Parent().path()), QStringLiteral("/a/b"));
        QCOMPARE(QString::fromStdString(FolderItem::fromPath("/a").Parent().path()), QStringLiteral("/"));
    }

    void displayNameOfUndecodableBytes()
    {
        // Name keeps the raw undecodable byte, while DisplayName puts a valid UTF-8 sequence in
        // its place and keeps the rest.
        FolderItem f = FolderItem::fromPath(std::string("/x/a\xff"
                                                        "b"));
        QCOMPARE(f.Name(),
            std::string("a\xff"
                        "b"));
        QCOMPARE(f.DisplayName(),
            std::string("a\xEF\xBF\xBD"
                        "b"));
    }

    void listingAndLookup()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/b.txt", "b");
        writeFile(root + "/A.dict", "a");
        // A "._" copy of another entry's name, written to show that it is left out of the listing.
        writeFile(root + "/._A.dict", "fork");
        writeFile(root + "/日本.txt", "j");
        ::mkdir((root + "/sub").c_str(), 0777);
        QVERIFY(::symlink((root + "/sub").c_str(), (root + "/link").c_str()) == 0);
        // The dangling link points at a path never made, so it is left out; the link to sub is
        // kept.
        QVERIFY(::symlink((root + "/missing").c_str(), (root + "/dangling").c_str()) == 0);

        FolderItem folder = FolderItem::fromPath(root);
        // Seven entries are on disk; leaving out "._A.dict" and "dangling" gives 5.
        QCOMPARE(folder.Count(), 5);
        QStringList names;
        // Item is numbered from 1 to Count(); 0 and Count()+1 give nil.
        for (int i = 1; i <= folder.Count(); ++i)
            names << QString::fromStdString(folder.Item(i).DisplayName());
        // Code-point order; no "._" copy, no dangling link.
        QCOMPARE(names, (QStringList{"A.dict", "b.txt", "link", "sub", "日本.txt"}));
        QVERIFY(folder.Item(0).isNil());
        QVERIFY(folder.Item(6).isNil());
        // Directory follows the link, so a link to a folder counts as a folder.
        QVERIFY(folder.Child("link").Directory());

        // Exact name first, else the first entry equal ignoring case.
        QCOMPARE(QString::fromStdString(folder.Child("a.DICT").Name()), QStringLiteral("A.dict"));
        QVERIFY(folder.Child("a.DICT").Exists());
        // A name with no match gives an item under that name that does not exist yet, usable as a
        // write target.
        QCOMPARE(QString::fromStdString(folder.Child("new.txt").Name()), QStringLiteral("new.txt"));
        QVERIFY(!folder.Child("new.txt").Exists());
        // Names that are empty, "." or "..", or that hold a slash, give nil.
        for (const char* bad : {"", ".", "..", "a/b"})
            QVERIFY2(folder.Child(bad).isNil(), bad);
        // The length-taking constructor keeps the NUL inside the name; a C string would end at it.
        QVERIFY(folder.Child(std::string("a\0b", 3)).isNil());
    }

    void lookupPrefersExactCase()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/Memo.txt", "1");
        // These files differ only in case: the exact name wins, and a name matching neither
        // exactly takes the first equal one ignoring case, which in code-point order is "Memo.txt"
        // since "M" sorts before "m".
        writeFile(root + "/memo.txt", "2");
        FolderItem folder = FolderItem::fromPath(root);
        QCOMPARE(folder.Child("memo.txt").readAll(), std::string("2"));
        QCOMPARE(folder.Child("Memo.txt").readAll(), std::string("1"));
        QCOMPARE(folder.Child("MEMO.TXT").readAll(), std::string("1"));
    }

    void typeCodes()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        FolderItem folder = FolderItem::fromPath(root);
        // The header alone makes this a dictionary, though its name ends in ".txt".
        writeFile(root + "/d.txt", "Tesvora Dictionary,1,2,3,4\rx\ty\r");
        // A leading byte-order mark is passed over before the header is matched, and a file with
        // no extension still gets its type.
        writeFile(root + "/w", "\xEF\xBB\xBFTesvora Workspace,1,2\r");
        // The headers are read as their files' readers read them: ignoring case.
        writeFile(root + "/lower.dict", "tesvora dictionary,1,2,3,4\r");
        writeFile(root + "/lower.work", "TESVORA workspace,1,2\r");
        writeFile(root + "/note.txt", "hello");
        QCOMPARE(folder.MacType(), std::string("FOLD"));
        QCOMPARE(folder.Child("d.txt").MacType(), std::string("dict"));
        QCOMPARE(folder.Child("w").MacType(), std::string("wksp"));
        QCOMPARE(folder.Child("lower.dict").MacType(), std::string("dict"));
        QCOMPARE(folder.Child("lower.work").MacType(), std::string("wksp"));
        // A ".txt" name is no type.
        QCOMPARE(folder.Child("note.txt").MacType(), std::string());
        // A missing file gives an empty code instead of throwing.
        QCOMPARE(folder.Child("missing").MacType(), std::string());

        // The header checks above run everywhere; the stored-code checks below need user extended
        // attributes.
        if (!xattrsWork(root))
            QSKIP("the build folder's file system has no extended attributes");
        FolderItem note = folder.Child("note.txt");
        // setMacType and setMacCreator report success, checked here so that a failed store is not
        // mistaken for a wrong reading.
        QVERIFY(note.setMacType("TEXT"));
        QVERIFY(note.setMacCreator("ttxt"));
        QCOMPARE(note.MacType(), std::string("TEXT"));
        QCOMPARE(note.MacCreator(), std::string("ttxt"));
        // Stored codes win over the header; links are read through.
        FolderItem dict = folder.Child("d.txt");
        // The header of d.txt says dictionary, yet the code read back is the stored one.
        QVERIFY(dict.setMacType("ttro"));
        QCOMPARE(dict.MacType(), std::string("ttro"));
        QVERIFY(::symlink((root + "/note.txt").c_str(), (root + "/alias").c_str()) == 0);
        // The alias link reports the stored code of note.txt, its target.
        QCOMPARE(folder.Child("alias").MacType(), std::string("TEXT"));
    }

    void declaredTypes()
    {
        // Exactly six types are declared; the folder type's code is lower-case "fold", unlike the
        // "FOLD" a folder item reports.
        QCOMPARE(FileTypes::all().size(), size_t(6));
        QCOMPARE(FileTypes::pDict().MacType, std::string("dict"));
        QCOMPARE(FileTypes::pFolder().MacType, std::string("fold"));
        QCOMPARE(FileTypes::pText().Extensions, std::string("text,txt,html,shtml"));
        QVERIFY(FileTypes::byName("Tesvora ワークスペース") == &FileTypes::pWork());
        // byName gives nullptr for strings that are not declared type names, even one that is a
        // type's extension.
        for (const char* free : {"Dict", "Pref", "text"})
            QVERIFY2(FileTypes::byName(free) == nullptr, free);
    }

    void safeWriteReplacesWhole()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        // A 1000-byte file replaced by 5 bytes must read exactly "short", with no tail of the old
        // content.
        writeFile(root + "/f", std::string(1000, 'x'));
        writeFileSafely(FolderItem::fromPath(root + "/f"), "short");
        QCOMPARE(readFile(root + "/f"), std::string("short"));
        // No temporary file stays behind.
        QCOMPARE(folderEntries(root), std::vector<std::string>{"f"});
    }

    void newFilePermissions_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        // -1 passes no mode; the expected 0644 is 0666 with the umask's 022 bits cleared.
        QTest::newRow("the usual ones") << -1 << 022 << 0644;
        QTest::newRow("a private source's") << 0600 << 022 << 0600;
        // A mode that is asked for is still cut by the umask: 0666 with 077 cleared gives 0600.
        QTest::newRow("within the umask") << 0666 << 077 << 0600;
        // Only permission bits are kept: the 04000 bit of 04755 is dropped, and 022 clears nothing
        // more, leaving 0755.
        QTest::newRow("permission bits only") << 04755 << 022 << 0755;
    }
    void newFilePermissions()
    {
        QFETCH(int, asked);
        QFETCH(int, umask);
        QFETCH(int, mode);
        QTemporaryDir dir(fixtureRoot());
        const std::string path = dir.path().toStdString() + "/new";
        // The umask is set for the whole process only around the write and restored before any
        // check.
        const mode_t saved = ::umask(static_cast<mode_t>(umask));
        writeFileSafely(FolderItem::fromPath(path), "x", {}, {},
            asked < 0 ? std::nullopt : std::optional<unsigned>(static_cast<unsigned>(asked)));
        ::umask(saved);
        struct stat st;
        QCOMPARE(::stat(path.c_str(), &st), 0);
        // Masking with 07777 keeps the special bits in view, so a kept 04000 bit would fail the
        // "permission bits only" row.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(FolderItem::fromPath(path).permissionBits().value_or(0), unsigned(mode));
        // permissionBits is empty for a path that does not exist.
        QVERIFY(!FolderItem::fromPath(path + "-missing").permissionBits());
    }

    void writersOnSeveralThreadsKeepTheUmask()
    {
        // Outputs are written on several threads at once. Learning the umask
        // by setting it would clear it, for a moment, for the whole program:
        // another writer could read the cleared one and keep it.
        QTemporaryDir dir(fixtureRoot());
        const std::string root = dir.path().toStdString();
        // With umask 027, every file asked as 0666 must come out 0640, which is 0666 with 027
        // cleared.
        const mode_t saved = ::umask(027);
        std::vector<std::thread> writers;
        for (int t = 0; t < 8; ++t)
            writers.emplace_back([&root, t] {
                for (int i = 0; i < 200; ++i)
                    writeFileSafely(FolderItem::fromPath(root + "/" + std::to_string(t) + "-" + std::to_string(i)), "x",
                        {}, {}, 0666u);
            });
        for (std::thread& w : writers)
            w.join();
        const mode_t after = ::umask(saved);
        // The umask must still be 027 after 1600 writes, so no writer left a changed one behind.
        QCOMPARE(int(after), 027);
        for (int t = 0; t < 8; ++t)
            for (int i = 0; i < 200; ++i) {
                struct stat st;
                const std::string path = root + "/" + std::to_string(t) + "-" + std::to_string(i);
                QCOMPARE(::stat(path.c_str(), &st), 0);
                QCOMPARE(int(st.st_mode & 0777), 0640);
            }
    }

    void temporaryNames()
    {
        // A temporary name is the name with "." before it and ".tvsave" after it.
        QCOMPARE(safeWriteTemporaryName("新規辞書.dict"), std::string(".新規辞書.dict.tvsave"));
        QVERIFY(isSafeWriteTemporaryName(safeWriteTemporaryName("Tesvora Prefs")));
        // The longest name still gives a name the file system takes.
        const std::string longest(NAME_MAX, 'n');
        QCOMPARE(safeWriteTemporaryName(longest).size(), size_t(NAME_MAX));
        QVERIFY(isSafeWriteTemporaryName(safeWriteTemporaryName(longest)));
        for (const char* other : {".bashrc", ".tvsave", "a.tvsave", ".a.dict.AbC123", "memo.txt"})
            QVERIFY2(!isSafeWriteTemporaryName(other), other);
        // Longest names told apart only past where the name must be cut get
        // temporary files of their own, cut on a character's first byte.
        std::string twin = longest;
        // twin differs from longest only in its last byte, which a plain cut would drop, yet their
        // temporary names must differ.
        twin.back() = 'm';
        QVERIFY(safeWriteTemporaryName(twin) != safeWriteTemporaryName(longest));
        QVERIFY(isSafeWriteTemporaryName(safeWriteTemporaryName(twin)));
        std::string japanese;
        // Each "名" is three bytes in UTF-8, so a cut can fall inside one; it must land on a
        // character's first byte to keep the result valid UTF-8.
        while (japanese.size() < size_t(NAME_MAX))
            japanese += "名";
        QVERIFY(safeWriteTemporaryName(japanese).size() <= size_t(NAME_MAX));
        QVERIFY(isValidUtf8(safeWriteTemporaryName(japanese)));

        // A name whose temporary name just fits keeps it whole; a byte more
        // and it is cut.
        const std::string fits(NAME_MAX - std::strlen(".") - std::strlen(".tvsave"), 'f');
        QCOMPARE(safeWriteTemporaryName(fits), "." + fits + ".tvsave");
        const std::string over = fits + "g";
        QCOMPARE(safeWriteTemporaryName(over).size(), size_t(NAME_MAX));
        // rfind with position 0 is a starts-with test: the cut name still begins with "." and the
        // first 200 bytes of the name.
        QVERIFY(safeWriteTemporaryName(over).rfind("." + fits.substr(0, 200), 0) == 0);
        // Two over-long names that differ only in their last byte still get different temporary
        // names.
        QVERIFY(safeWriteTemporaryName(over) != safeWriteTemporaryName(fits + "h"));

        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        // A real safe write under the longest name goes through and leaves only that file.
        writeFile(root + "/" + longest, "old");
        writeFileSafely(FolderItem::fromPath(root + "/" + longest), "new");
        QCOMPARE(readFile(root + "/" + longest), std::string("new"));
        QCOMPARE(folderEntries(root), std::vector<std::string>{longest});
    }

    // Two writes of one file under way at once in the program, the second
    // through a link to its folder: each takes a temporary file of its own
    // and never reaches for the other's, and both go through, the last one
    // renamed in place winning.
    void twoWritesOfOneFileByTwoPathsTakeTemporariesOfTheirOwn_data()
    {
        // Both ways of making the temporary file are run: unnamed, or by name when the unnamed
        // kind is refused.
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("made unnamed") << true;
        QTest::newRow("made by their names") << false;
    }
    void twoWritesOfOneFileByTwoPathsTakeTemporariesOfTheirOwn()
    {
        QFETCH(bool, unnamedFiles);
        QTemporaryDir dir(fixtureRoot());
        const std::string root = dir.path().toStdString();
        QCOMPARE(::mkdir((root + "/folder").c_str(), 0755), 0);
        // A relative link to the folder, so root/link/f and root/folder/f name the same file by
        // different paths.
        QCOMPARE(::symlink("folder", (root + "/link").c_str()), 0);
        writeFile(root + "/folder/f", "old");
        // The second write runs while the first one's temporary file is
        // whole and named, its rename asked for; the names each write
        // reached for are noted.
        struct Calls : FileCalls {
            bool unnamedFiles = true;
            std::function<void()> second;
            std::vector<std::string>* reached = nullptr;
            std::vector<std::string> first, other;
            Calls() { setFileCalls(this); }
            ~Calls() override { setFileCalls(nullptr); }
            void note(const char* path)
            {
                reached->push_back(std::string(path).substr(std::string(path).rfind('/') + 1));
            }
            int open(const char* path, int flags, mode_t mode) override
            {
                // O_TMPFILE shares bits with other flags, so all of its bits are compared; failing
                // with EOPNOTSUPP forces the named-temporary path.
                if ((flags & O_TMPFILE) == O_TMPFILE && !unnamedFiles) {
                    errno = EOPNOTSUPP;
                    return -1;
                }
                // Only creating opens are noted; an unnamed temporary gets its name through
                // linkat, which is noted there.
                if (flags & O_CREAT)
                    note(path);
                return FileCalls::open(path, flags, mode);
            }
            int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override
            {
                note(to);
                return FileCalls::linkat(fromFolder, from, toFolder, to, flags);
            }
            int rename(const char* from, const char* to) override
            {
                // The first rename runs the second write once: std::exchange clears second before
                // calling it, so the second write's own rename starts nothing more, and its names
                // go to other.
                if (second) {
                    reached = &other;
                    std::exchange(second, nullptr)();
                    reached = &first;
                }
                return FileCalls::rename(from, to);
            }
        } calls;
        calls.unnamedFiles = unnamedFiles;
        calls.reached = &calls.first;
        calls.second = [&root] { writeFileSafely(FolderItem::fromPath(root + "/link/f"), "second"); };
        writeFileSafely(FolderItem::fromPath(root + "/folder/f"), "first");
        // Both writes must have reached for names, and none of the second's names may be one the
        // first used.
        QVERIFY(!calls.first.empty());
        QVERIFY(!calls.other.empty());
        for (const std::string& name : calls.other)
            QVERIFY2(std::find(calls.first.begin(), calls.first.end(), name) == calls.first.end(), name.c_str());
        // The first write renames after the second has finished, so its content is what remains.
        QCOMPARE(readFile(root + "/folder/f"), std::string("first"));
        // Neither write leaves a temporary file in the folder.
        QCOMPARE(folderEntries(root + "/folder"), std::vector<std::string>{"f"});
    }

    void listingsHideTemporaryFiles()
    {
        // What a write cut short by a kill leaves: never listed, so never
        // taken for a dictionary or an input file.
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/a.dict");
        // A left-over temporary with a valid dictionary header must not be listed.
        writeFile(root + "/" + safeWriteTemporaryName("a.dict"), "Tesvora Dictionary,1,2,3,4,UTF8\r");
        writeFile(root + "/.hidden");
        FolderItem folder = FolderItem::fromPath(root);
        // ".hidden" is listed, so only temporary names are hidden, not every dot name; "." sorts
        // before "a".
        QCOMPARE(folder.Count(), 2);
        QCOMPARE(folder.Item(1).Name(), std::string(".hidden"));
        QCOMPARE(folder.Item(2).Name(), std::string("a.dict"));
    }

    void textOutputStreamWritesOnClose()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/t", "old");
        auto out = FolderItem::fromPath(root + "/t").CreateTextFile();
        // Nothing is touched before Close.
        QCOMPARE(readFile(root + "/t"), std::string("old"));
        out->WriteLine("new");
        out->Close();
        // WriteLine ends each line with CR.
        QCOMPARE(readFile(root + "/t"), std::string("new\r"));
        // An empty text makes an empty file.
        FolderItem::fromPath(root + "/empty").CreateTextFile()->Close();
        QCOMPARE(folderEntries(root), (std::vector<std::string>{"empty", "t"}));
        QCOMPARE(readFile(root + "/empty"), std::string());
    }

    void specialFilesAreNeverOpened()
    {
        tv::test::HangGuard guard;
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        for (const std::string& name : specialFiles(root)) {
            FolderItem item = FolderItem::fromPath(root + "/" + name);
            // Each special entry exists but is no regular file; a FIFO with no writer blocks a
            // reader's open.
            QVERIFY2(item.Exists() && !item.isRegularFile(), name.c_str());
            // The type sniff does not wait on a pipe, nor read a device.
            QCOMPARE(item.MacType(), std::string());
            // Every read path throws IOException instead of opening the entry.
            QVERIFY_THROWS_EXCEPTION(IOException, item.readAll());
            QVERIFY_THROWS_EXCEPTION(IOException, item.OpenAsBinaryFile(false));
            QVERIFY_THROWS_EXCEPTION(IOException, item.OpenAsTextFile());
            // Nor is one replaced by a write.
            QVERIFY_THROWS_EXCEPTION(IOException, writeFileSafely(item, "x"));
            // The entry is still there after the refused write.
            QVERIFY2(FolderItem::fromPath(root + "/" + name).Exists(), name.c_str());
        }
        // A folder cannot be read as a file either.
        QVERIFY_THROWS_EXCEPTION(IOException, FolderItem::fromPath(root).readAll());
        writeFile(root + "/plain.txt", "plain");
        QVERIFY(FolderItem::fromPath(root + "/plain.txt").isRegularFile());
        // isRegularFile is false for a missing path rather than an error.
        QVERIFY(!FolderItem::fromPath(root + "/missing").isRegularFile());
        QCOMPARE(FolderItem::fromPath(root + "/plain.txt").readAll(), std::string("plain"));
    }

    // A file the user made read-only, and a file of several names, which a
    // new file could replace under one name only: the write is refused and
    // every name keeps the old file, whichever name the write was asked for.
    void refusedFilesAreNotReplaced_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("writtenAs");
        QTest::addColumn<int>("error");
        // A read-only file is refused with EACCES and a file of several names with EMLINK, whether
        // the write names f, the other hard link or the symlink.
        QTest::newRow("read-only") << "read-only"
                                   << "f" << EACCES;
        QTest::newRow("another name") << "hard link"
                                      << "f" << EMLINK;
        QTest::newRow("another name, written by it") << "hard link"
                                                     << "other" << EMLINK;
        QTest::newRow("another name, written through a link") << "hard link"
                                                              << "link" << EMLINK;
    }
    void refusedFilesAreNotReplaced()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, writtenAs);
        QFETCH(int, error);
        QTemporaryDir dir(fixtureRoot());
        const std::string root = dir.path().toStdString();
        writeFile(root + "/f", "kept");
        QCOMPARE(::symlink("f", (root + "/link").c_str()), 0);
        std::vector<std::string> names{"f", "link"};
        if (obstacle == "read-only") {
            ::chmod((root + "/f").c_str(), 0444);
        } else {
            QCOMPARE(::link((root + "/f").c_str(), (root + "/other").c_str()), 0);
            names.push_back("other");
        }
        struct stat before;
        // The inode taken before the write must match every name afterwards, showing that none was
        // replaced.
        QCOMPARE(::stat((root + "/f").c_str(), &before), 0);
        try {
            writeFileSafely(FolderItem::fromPath(root + "/" + writtenAs.toStdString()), "new");
            // Reached only when writeFileSafely returns instead of throwing.
            QFAIL("the file was replaced");
        } catch (const IOException& e) {
            QCOMPARE(e.errorNumber(), error);
        }
        for (const std::string& name : names) {
            struct stat now;
            QCOMPARE(::stat((root + "/" + name).c_str(), &now), 0);
            QCOMPARE(now.st_ino, before.st_ino);
            QCOMPARE(readFile(root + "/" + name), std::string("kept"));
        }
        std::sort(names.begin(), names.end());
        // The listing holds exactly the names made, so no temporary file stays behind.
        QCOMPARE(folderEntries(root), names);
    }

    void safeWriteFollowsLinks()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/real", "old");
        QVERIFY(::symlink("real", (root + "/link").c_str()) == 0);
        writeFileSafely(FolderItem::fromPath(root + "/link"), "new");
        // The link stays a link, and the new bytes land in its target.
        QVERIFY(FolderItem::fromPath(root + "/link").isSymlink());
        QCOMPARE(readFile(root + "/real"), std::string("new"));
    }

    void safeWriteFailureKeepsOldFile()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        // A folder in the target's place cannot be replaced by a file.
        ::mkdir((root + "/target").c_str(), 0777);
        writeFile(root + "/target/keep", "kept");
        // The old folder and its contents stay, and no temporary file is left beside it.
        QVERIFY_THROWS_EXCEPTION(IOException, writeFileSafely(FolderItem::fromPath(root + "/target"), "x"));
        QCOMPARE(readFile(root + "/target/keep"), std::string("kept"));
        QCOMPARE(folderEntries(root), std::vector<std::string>{"target"});
        // A folder that does not exist.
        QVERIFY_THROWS_EXCEPTION(IOException, writeFileSafely(FolderItem::fromPath(root + "/no/such"), "x"));
    }

    // A stamp tells a file whose bytes another program changed, whatever its
    // times say; a file gone, or as it was, or a stamp never taken, asks
    // nothing.
    void fileStampTellsChangedBytes_data()
    {
        // now holds the file's content at the save, or a mark: a leading "=" writes the rest
        // through writeFileSafely, "<gone>" makes no file and "<folder>" makes a folder.
        QTest::addColumn<QString>("now"); // what the file is at the save
        QTest::addColumn<bool>("stampAbsent");
        QTest::addColumn<bool>("changed");
        QTest::newRow("as it was") << "rules\r" << false << false;
        // Rewriting the same bytes through a safe write still counts as unchanged, since the stamp
        // compares bytes rather than times.
        QTest::newRow("written again the same") << "=rules\r" << false << false;
        // The same length with other bytes is still a change.
        QTest::newRow("other bytes of the same length") << "RULES\r" << false << true;
        QTest::newRow("longer") << "rules\rmore\r" << false << true;
        QTest::newRow("emptied") << "" << false << true;
        QTest::newRow("gone") << "<gone>" << false << false;
        QTest::newRow("a folder in its place") << "<folder>" << false << false;
        // An absent stamp with a file present now is a change; none before and none now is not.
        QTest::newRow("made where there was none") << "rules\r" << true << true;
        QTest::newRow("still none") << "<gone>" << true << false;
    }
    void fileStampTellsChangedBytes()
    {
        QFETCH(QString, now);
        QFETCH(bool, stampAbsent);
        QFETCH(bool, changed);
        QTemporaryDir dir(fixtureRoot());
        const std::string path = dir.path().toStdString() + "/a.dict";
        const FileStamp stamp = stampAbsent ? FileStamp::absent() : FileStamp::ofBytes("rules\r");
        if (now == "<folder>")
            QVERIFY(QDir().mkdir(QString::fromStdString(path)));
        else if (now.startsWith(QLatin1Char('=')))
            writeFileSafely(FolderItem::fromPath(path), now.mid(1).toStdString());
        else if (now != "<gone>")
            writeFile(path, now.toStdString());
        QCOMPARE(stamp.changedOnDisk(FolderItem::fromPath(path)), changed);
        // A default-made FileStamp is not known and never reports a change, whatever is at the
        // path.
        QVERIFY(!FileStamp().changedOnDisk(FolderItem::fromPath(path)));
        QVERIFY(!FileStamp().isKnown());
    }

    void binaryStreamLength()
    {
        QTemporaryDir dir(fixtureRoot());
        std::string root = dir.path().toStdString();
        writeFile(root + "/b", "0123456789");
        auto s = FolderItem::fromPath(root + "/b").OpenAsBinaryFile(true);
        QCOMPARE(s->Length(), int64_t(10));
        // setLength(0) empties the ten bytes, so after writing at position 0 the file holds only
        // "ab".
        s->setLength(0);
        s->setPosition(0);
        s->Write("ab");
        s->Close();
        QCOMPARE(readFile(root + "/b"), std::string("ab"));
        // Opening a missing file with false throws IOException.
        QVERIFY_THROWS_EXCEPTION(IOException, FolderItem::fromPath(root + "/none").OpenAsBinaryFile(false));
    }
};

// QTEST_GUILESS_MAIN runs without a GUI application, as no widget is used here.
QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
