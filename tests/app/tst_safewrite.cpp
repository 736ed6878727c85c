// Every writer of a user's file, under the faults that could cost the user
// the file he has: one table of cases run over one table of writers, each
// row twice, on a file system that makes unnamed temporary files and on one
// that makes none, where the writer names its temporary file from the start.
// Each row runs in a process of its own, as another user or on a small file
// system of its own where the case needs one; the write is made to fail once
// the temporary file holds part of the data, or is refused, or another write
// runs while its temporary file stands ready, and the folder is checked
// afterwards: the old file's bytes, mode and codes, and no temporary file
// left behind.
//
// A writer for a new kind of file is one more entry in writers(). Outputs
// saved in a batch, flushed together, are one more writer; the faults of a
// batch of several files (its flush, a rename or a flush in its middle, its
// folder's sync) have a table of their own.

#include "app/ui/App.h"
#include "dictionary/core/DictionaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/FileCalls.h"
#include "platform/core/FolderItem.h"
#include "proofing/core/PassFiles.h"
#include "proofing/core/PassOutput.h"
#include "workspace/core/WorkspaceFile.h"

#include "support/Files.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tv;
using tv::test::folderEntries;
using tv::test::readFile;
using tv::test::writeFile;

namespace {

constexpr int kSkipped = 77;
constexpr uid_t kOtherUser = 65534; // nobody
constexpr gid_t kOtherGroup = 65534;
constexpr mode_t kOldMode = 0640;
const char* const kOldType = "oldT";
const char* const kOldCreator = "oldC";

const std::string& oldBytes()
{
    static const std::string bytes = [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "古い内容 old line " + std::to_string(i) + "\r";
        return s;
    }();
    return bytes;
}

// Far more than the faults below leave room for, so that the temporary file
// holds part of it when the write fails. No CR or TAB: every writer takes it
// into one value.
const std::string& payload()
{
    static const std::string bytes = [] {
        std::string s;
        while (s.size() < 192 * 1024)
            s += "校正済みの新しい内容 " + std::to_string(s.size()) + " ";
        return s;
    }();
    return bytes;
}

std::string attribute(const std::string& path, const char* name)
{
    char buffer[64];
    ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool xattrsWork(const std::string& folder)
{
    const std::string probe = folder + "/probe";
    writeFile(probe, "");
    const bool ok = ::setxattr(probe.c_str(), "user.tesvora.probe", "x", 1, 0) == 0;
    ::unlink(probe.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// What a row works in, inside its process.

struct Fixture {
    std::string folder;
    std::string fileName;             // the writer's file in the folder
    std::string oldName;              // the file that holds the old bytes (the target, or what a link there names)
    std::vector<std::string> planted; // hidden entries the case put there itself
    mode_t oldMode = kOldMode;
    bool codes = false; // the folder keeps extended attributes
    std::vector<std::string> problems;

    std::string target() const { return folder + "/" + fileName; }
    std::string oldPath() const { return folder + "/" + oldName; }
    void problem(const std::string& p) { problems.push_back(p); }
};

// ---------------------------------------------------------------------------
// The writers.

struct Outcome {
    std::string expected;  // what the file must hold after a write that went through
    bool reported = false; // the writer raised, or told the user
};

// The source a proofread output is made from: its mode and codes go to a new
// output.
void plantSource(Fixture& f)
{
    const std::string source = f.folder + "/memo.txt";
    writeFile(source, "source");
    ::chmod(source.c_str(), 0600);
    ::setxattr(source.c_str(), "user.tesvora.type", "TEXT", 4, 0);
    ::setxattr(source.c_str(), "user.tesvora.creator", "srcC", 4, 0);
}

struct Writer {
    const char* name;
    const char* fileName;
    std::string type, creator;           // the codes the written file carries
    bool saysFailures;                   // false: fails without a word, as the preferences file does
    std::function<void(Fixture&)> setUp; // before any fault is made
    std::function<Outcome(Fixture&)> write;
};

// The clipboard command needs the application object, which needs a Qt
// application; made once, before any fault.
struct Shell {
    int argc = 1;
    char arg0[16] = "tst_safewrite";
    char* argv[2] = {arg0, nullptr};
    QApplication qapp{argc, argv};
    test::TestServices seam;
    App app;
};
std::unique_ptr<Shell> shell;

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> table = {
        {"dictionary", "校正.dict", "dict", "Tv9x", true, nullptr,
            [](Fixture& f) {
                const DictionaryFrame frame{10, 20, 300, 400};
                const std::vector<DictionaryRule> rules{{"検索", "置換", "--------", payload()}};
                Outcome o{serializeDictionary(frame, rules)};
                try {
                    writeDictionaryFile(FolderItem::fromPath(f.target()), frame, rules);
                } catch (const IOException&) {
                    o.reported = true;
                }
                return o;
            }},
        {"workspace", "原稿.work", "wksp", "Tv9x", true, nullptr,
            [](Fixture& f) {
                const FrameBounds frame{10, 20, 300, 400};
                const std::vector<std::string> dictionaries{payload()};
                Outcome o{serializeWorkspace(frame, dictionaries, {})};
                try {
                    writeWorkspaceFile(FolderItem::fromPath(f.target()), frame, dictionaries, {}, workspaceFileCodes());
                } catch (const IOException&) {
                    o.reported = true;
                }
                return o;
            }},
        {"preferences", "Tesvora Prefs", "pref", "Tv9x", false,
            [](Fixture& f) {
                // Its name is fixed: a file of another name is reached
                // through a link of the user's.
                if (f.fileName != "Tesvora Prefs")
                    ::symlink(f.fileName.c_str(), (f.folder + "/Tesvora Prefs").c_str());
            },
            [](Fixture& f) {
                qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(f.folder));
                AppState s;
                s.setDefaultSettings();
                s.prefSavePlace = payload();
                s.doPrefSave(); // silent whatever happens
                return Outcome{s.preferencesContent()};
            }},
        {"proofread output", "memo[fixed].txt", "TEXT", "srcC", true, plantSource,
            [](Fixture& f) {
                Outcome o{payload()};
                try {
                    writeOutput(
                        FolderItem::fromPath(f.target()), FolderItem::fromPath(f.folder + "/memo.txt"), payload(), "");
                } catch (const IOException&) {
                    o.reported = true;
                }
                return o;
            }},
        {"proofread output in a batch", "memo[fixed].txt", "TEXT", "srcC", true, plantSource,
            [](Fixture& f) {
                Outcome o{payload()};
                PassFiles files(true);
                try {
                    files.save(FolderItem::fromPath(f.target()), FolderItem::fromPath(f.folder + "/memo.txt"),
                        f.fileName, payload(), "");
                    files.waitForSaves();
                } catch (const IOException&) {
                    o.reported = true;
                }
                return o;
            }},
        {"clipboard save", "クリップボード.txt", "TEXT", "ttxt", true,
            [](Fixture&) {
                shell = std::make_unique<Shell>();
                shell->app.prefCreator.clear();
            },
            [](Fixture& f) {
                shell->seam.clipboard = payload();
                shell->seam.saveAnswers.push_back(FolderItem::fromPath(f.target()));
                shell->app._saveClip_Action();
                return Outcome{payload(), !shell->seam.messages.empty()};
            }},
    };
    return table;
}

// ---------------------------------------------------------------------------
// The safe writer's calls, recorded in order; one kind can be made to fail.

struct Call {
    std::string name;
    int fd = -1;
    std::string path = {};
    std::string to = {};
    size_t size = 0;
    int flags = 0;
    int result = 0;
};

bool unnamedFile(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

class Recorder : public FileCalls {
public:
    std::vector<Call> calls;
    std::string failing; // the failAt-th call of this name fails with failErrno
    int failErrno = 0;
    int failAt = 1;
    bool failAfter = false; // and every call of that name after it
    // Faults of their own: the n-th call of that name fails.
    std::vector<std::pair<std::string, int>> faults;
    std::map<std::string, int> counted;
    // What the system is said to hold unwritten: a batch is flushed by a
    // syncfs where that is little, else by its files' fsyncs side by side.
    long long unwritten = 1ll << 40;
    bool refuseUnnamed = false; // as a file system that makes no unnamed files
    // Runs once, as the first rename is asked for: another write made while
    // this one's temporary file holds everything and has its name.
    std::function<void()> beforeRename;

    Recorder() { setFileCalls(this); }
    ~Recorder() override { setFileCalls(nullptr); }

    // The first `heldOpens` temporary files are made only once all of them
    // are asked for: the writes of a batch are under way at once.
    int heldOpens = 0;
    std::mutex gate;
    std::condition_variable gateOpened;
    int opensAsked = 0;

    int open(const char* path, int flags, mode_t mode) override
    {
        if (unnamedFile(flags) || (flags & O_EXCL)) {
            std::unique_lock<std::mutex> lock(gate);
            if (++opensAsked == heldOpens)
                gateOpened.notify_all();
            gateOpened.wait(lock, [&] { return opensAsked >= heldOpens; });
        }
        int fd = -1;
        if (refuseUnnamed && unnamedFile(flags))
            errno = EOPNOTSUPP;
        else
            fd = injected("open") ? -1 : FileCalls::open(path, flags, mode);
        add({"open", fd, path, {}, 0, flags});
        return fd;
    }
    ssize_t write(int fd, const void* data, size_t size) override
    {
        ssize_t n = injected("write") ? -1 : FileCalls::write(fd, data, size);
        add({"write", fd, {}, {}, n > 0 ? static_cast<size_t>(n) : 0});
        return n;
    }
    int fchmod(int fd, mode_t mode) override
    {
        return record("fchmod", fd, [&] { return FileCalls::fchmod(fd, mode); });
    }
    int fchown(int fd, uid_t u, gid_t g) override
    {
        return record("fchown", fd, [&] { return FileCalls::fchown(fd, u, g); });
    }
    int fsetxattr(int fd, const char* name, const void* value, size_t size) override
    {
        int r = injected("fsetxattr") ? -1 : FileCalls::fsetxattr(fd, name, value, size);
        add({"fsetxattr", fd, name});
        return r;
    }
    int fsync(int fd) override
    {
        return record("fsync", fd, [&] { return FileCalls::fsync(fd); });
    }
    int syncfs(int fd) override
    {
        return record("syncfs", fd, [&] { return FileCalls::syncfs(fd); });
    }
    long long unwrittenBytes() override { return unwritten; }
    void add(Call call)
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    int close(int fd) override
    {
        return record("close", fd, [&] { return FileCalls::close(fd); });
    }
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override
    {
        int r = injected("linkat") ? -1 : FileCalls::linkat(fromFolder, from, toFolder, to, flags);
        add({"linkat", -1, from, to, 0, flags, r});
        return r;
    }
    int rename(const char* from, const char* to) override
    {
        if (beforeRename)
            std::exchange(beforeRename, nullptr)();
        int r = injected("rename") ? -1 : FileCalls::rename(from, to);
        add({"rename", -1, from, to});
        return r;
    }
    int unlink(const char* path) override
    {
        int r = injected("unlink") ? -1 : FileCalls::unlink(path);
        add({"unlink", -1, path});
        return r;
    }

private:
    // The writes of a batch make their calls on threads of their own.
    std::recursive_mutex mutex;
    int seen = 0;
    bool injected(const std::string& name)
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        const int n = ++counted[name];
        if (std::find(faults.begin(), faults.end(), std::make_pair(name, n)) != faults.end()) {
            errno = failErrno;
            return true;
        }
        if (name != failing || ++seen < failAt)
            return false;
        if (!failAfter)
            failing.clear();
        errno = failErrno;
        return true;
    }
    int record(const char* name, int fd, const std::function<int()>& call)
    {
        int r = injected(name) ? -1 : call();
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        add({name, fd});
        return r;
    }
};
std::unique_ptr<Recorder> recorder;

// The order that keeps the old file safe: every byte and code on the
// temporary file, that file on the disk, only then the rename, and the
// folder synced after it. The temporary file is the writer's own: made by
// its name, or made unnamed in the folder and linked to that name.
void checkOrder(Fixture& f, size_t size)
{
    const auto& calls = recorder->calls;
    auto find = [&](size_t from, const std::function<bool(const Call&)>& match) {
        for (size_t i = from; i < calls.size(); ++i)
            if (match(calls[i]))
                return i;
        return calls.size();
    };
    char resolved[PATH_MAX];
    const std::string old = ::realpath(f.oldPath().c_str(), resolved) ? resolved : f.oldPath();
    const size_t rename = find(0, [&](const Call& c) { return c.name == "rename"; });
    if (rename == calls.size()) {
        f.problem("no rename: the file was written in place");
        return;
    }
    if (find(rename + 1, [](const Call& c) { return c.name == "rename"; }) != calls.size())
        f.problem("more than one rename");
    char target[PATH_MAX];
    if (!::realpath(calls[rename].to.c_str(), target) || old != target)
        f.problem("the rename went to " + calls[rename].to + ", not to " + old);
    const std::string temp = calls[rename].path;
    size_t opened = find(0, [&](const Call& c) { return c.name == "open" && c.path == temp && c.fd >= 0; });
    if (opened < calls.size()) {
        if (!(calls[opened].flags & O_EXCL))
            f.problem("the temporary file was opened without O_EXCL");
    } else {
        const size_t linked
            = find(0, [&](const Call& c) { return c.name == "linkat" && c.to == temp && c.result == 0; });
        const std::string self = "/proc/self/fd/";
        if (linked == calls.size() || calls[linked].path.rfind(self, 0) != 0) {
            f.problem("the renamed file was not made by the writer");
            return;
        }
        const int linkedFd = std::stoi(calls[linked].path.substr(self.size()));
        const std::string folder = temp.substr(0, temp.rfind('/'));
        // The last open that gave that descriptor before the link.
        for (size_t i = linked; i-- > 0 && opened == calls.size();)
            if (calls[i].name == "open" && calls[i].fd == linkedFd)
                opened = i;
        if (opened == calls.size() || !unnamedFile(calls[opened].flags) || calls[opened].path != folder) {
            f.problem("the linked file was not made unnamed in the folder by the writer");
            return;
        }
        if (find(opened, [&](const Call& c) { return c.name == "close" && c.fd == linkedFd; }) < linked)
            f.problem("the linked descriptor was closed before the link");
    }
    const int fd = calls[opened].fd;
    size_t written = 0, lastWrite = opened;
    for (size_t i = opened; i < calls.size() && !(calls[i].name == "close" && calls[i].fd == fd); ++i)
        if (calls[i].name == "write" && calls[i].fd == fd) {
            written += calls[i].size;
            lastWrite = i;
        }
    if (written != size)
        f.problem("the temporary file got " + std::to_string(written) + " of " + std::to_string(size) + " bytes");
    const size_t synced = find(lastWrite, [&](const Call& c) { return c.name == "fsync" && c.fd == fd; });
    if (synced > rename)
        f.problem("the rename came before the data was on the disk");
    const size_t chmod = find(opened, [&](const Call& c) { return c.name == "fchmod" && c.fd == fd; });
    if (chmod > rename)
        f.problem("the mode was set after the rename, or never");
    size_t codes = 0;
    for (size_t i = opened; i < rename; ++i)
        if (calls[i].name == "fsetxattr" && calls[i].fd == fd)
            ++codes;
    if (codes != 2)
        f.problem("the codes were not both set before the rename");
    const size_t folderOpened = find(rename, [](const Call& c) { return c.name == "open" && (c.flags & O_DIRECTORY); });
    if (folderOpened == calls.size() || find(folderOpened, [&](const Call& c) {
            return c.name == "fsync" && c.fd == calls[folderOpened].fd;
        }) == calls.size())
        f.problem("the folder was not synced after the rename");
}

// ---------------------------------------------------------------------------
// The cases.

enum class Runner {
    Here,            // a process of our own
    AsOtherUser,     // as a user other than the superuser: nobody when we are root
    SmallFileSystem, // a file system of 256 KiB of its own (a mount namespace of its own)
};

struct Case {
    const char* name;
    Runner runner;
    bool replaced; // the write goes through; otherwise the old file stays as it was
    std::function<void(Fixture&)> before = {};
    std::function<void(Fixture&)> after = {};
    // Builds the folder in the parent, as the superuser, when the case needs
    // what only it can make (another user's link); nothing else is built then.
    std::function<void(const std::string& folder, const std::string& fileName)> asRoot = {};
    const char* oldName = nullptr; // where the old bytes are, when not at the target
    bool callsInOrder = false;     // the writer's calls are recorded and their order checked
    bool longestName = false;      // the writer's file has a name as long as a name may be: longestName('A')
};

rlimit savedLimit;

// A folder of another user's link to a file of ours: shared (sticky and
// writable by everyone, as /tmp) or not.
void linkOfAnotherUser(const std::string& folder, const std::string& fileName, bool shared)
{
    ::mkdir((folder + "/mine").c_str(), 0755);
    writeFile(folder + "/mine/file", oldBytes());
    ::chmod((folder + "/mine/file").c_str(), kOldMode);
    ::setxattr((folder + "/mine/file").c_str(), "user.tesvora.type", kOldType, 4, 0);
    ::setxattr((folder + "/mine/file").c_str(), "user.tesvora.creator", kOldCreator, 4, 0);
    ::symlink((folder + "/mine/file").c_str(), (folder + "/" + fileName).c_str()); // the superuser's
    ::chown((folder + "/mine").c_str(), kOtherUser, kOtherGroup);
    ::chown((folder + "/mine/file").c_str(), kOtherUser, kOtherGroup);
    if (shared) {
        ::chmod(folder.c_str(), 01777);
    } else {
        ::chown(folder.c_str(), kOtherUser, kOtherGroup);
        ::chmod(folder.c_str(), 0755);
    }
}

void leftover(Fixture& f)
{
    writeFile(f.folder + "/" + safeWriteTemporaryName(f.fileName), "half of an old");
}

void plantLink(Fixture& f)
{
    const std::string temp = safeWriteTemporaryName(f.fileName);
    writeFile(f.folder + "/victim", "victim");
    ::symlink((f.folder + "/victim").c_str(), (f.folder + "/" + temp).c_str());
    f.planted.push_back(temp);
}

void victimUntouched(Fixture& f)
{
    if (readFile(f.folder + "/victim") != "victim")
        f.problem("the file a planted link names was written");
    struct stat st;
    if (::lstat((f.folder + "/" + safeWriteTemporaryName(f.fileName)).c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        f.problem("the planted link was not left alone");
}

void plantFolder(Fixture& f)
{
    const std::string temp = safeWriteTemporaryName(f.fileName);
    ::mkdir((f.folder + "/" + temp).c_str(), 0755);
    writeFile(f.folder + "/" + temp + "/inside", "inside");
    f.planted.push_back(temp);
}

void folderUntouched(Fixture& f)
{
    if (readFile(f.folder + "/" + safeWriteTemporaryName(f.fileName) + "/inside") != "inside")
        f.problem("the planted folder was not left alone");
}

// Another program's write of the same file (another desktop session saving
// into a shared folder): a process of its own, which holds its temporary
// file, whole and named, until it is told to go on (heldWrite below).
struct OtherProgram {
    pid_t pid = -1;
    int toIt = -1, fromIt = -1;

    // Started, and holding its temporary file, when this returns.
    bool start(const std::string& target, const std::string& bytes)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char self[PATH_MAX] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return false;
        std::vector<std::string> args{self, "--held-write", target, bytes};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toIt = in[1];
        fromIt = out[0];
        return spawned == 0 && readLine() == "held";
    }
    std::string readLine()
    {
        std::string line;
        char c;
        while (::read(fromIt, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Lets it go on; its exit status, 0 when its write went through, and
    // what it said.
    int finish(std::string& said)
    {
        if (::write(toIt, "go\n", 3) != 3)
            return -1;
        said = readLine();
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends it at once, as a kill -9 would, its temporary file as it holds it.
    void kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OtherProgram()
    {
        if (pid > 0)
            kill();
        ::close(toIt);
        ::close(fromIt);
    }
};
std::unique_ptr<OtherProgram> otherProgram;

// The other program's write goes on, and ends, while this write's
// temporary file stands ready: both go through, this one last.
void anotherProgramsWriteUnderWay(Fixture& f)
{
    otherProgram = std::make_unique<OtherProgram>();
    if (!otherProgram->start(f.target(), "another program's")) {
        f.problem("the other program did not start its write");
        return;
    }
    if (!recorder)
        recorder = std::make_unique<Recorder>();
    recorder->beforeRename = [&f] {
        std::string said;
        if (otherProgram->finish(said) != 0)
            f.problem("the other program's write failed: " + said);
        else if (readFile(f.oldPath()) != "another program's")
            f.problem("the other program's write went through, and the file does not hold its bytes");
    };
}

// What a program killed while it wrote leaves: its temporary file, whole,
// held by nobody.
void writeOfAKilledProgram(Fixture& f)
{
    otherProgram = std::make_unique<OtherProgram>();
    if (!otherProgram->start(f.target(), "a killed program's"))
        f.problem("the other program did not start its write");
    otherProgram->kill();
    struct stat st;
    if (::lstat((f.folder + "/" + safeWriteTemporaryName(f.fileName)).c_str(), &st) != 0)
        f.problem("the killed program left no temporary file");
}

// A name of NAME_MAX bytes, Japanese but for its last ones, told apart
// from its twins by `last` alone, past where the temporary file's name must
// cut it.
std::string longestName(char last)
{
    const std::string end = std::string(1, last) + ".txt";
    std::string name;
    while (name.size() + std::strlen("名") + end.size() <= size_t(NAME_MAX))
        name += "名";
    name.append(size_t(NAME_MAX) - name.size() - end.size(), 'n');
    return name + end;
}

// Another write, whole, while the writer's temporary file holds everything
// and has its name: to `name` in the folder, with bytes of its own.
void anotherWriteUnderWay(Fixture& f, const std::string& name)
{
    recorder = std::make_unique<Recorder>();
    recorder->beforeRename = [&f, name] {
        try {
            writeFileSafely(FolderItem::fromPath(f.folder + "/" + name), "another write's");
        } catch (const IOException& e) {
            f.problem(std::string("the other write failed: ") + e.what());
        }
    };
}

void anotherWriteWhole(Fixture& f, const std::string& name)
{
    if (readFile(f.folder + "/" + name) != "another write's")
        f.problem("the other write's file does not hold its bytes");
}

// As a file system that makes no unnamed files, on top of whatever the
// case records or makes fail.
void refuseUnnamedFiles()
{
    if (!recorder)
        recorder = std::make_unique<Recorder>();
    recorder->refuseUnnamed = true;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {.name = "replaces the whole file", .runner = Runner::Here, .replaced = true},
        {.name = "makes its calls in a safe order",
            .runner = Runner::Here,
            .replaced = true,
            .before = [](Fixture&) { recorder = std::make_unique<Recorder>(); },
            .after =
                [](Fixture& f) {
                    // Where the folder makes unnamed files, and they are not
                    // refused, the writer's is one.
                    if (recorder->refuseUnnamed)
                        return;
                    const int probe = ::open(f.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
                    if (probe < 0)
                        return;
                    ::close(probe);
                    const auto& calls = recorder->calls;
                    if (std::none_of(calls.begin(), calls.end(),
                            [](const Call& c) { return c.name == "linkat" && c.result == 0; }))
                        f.problem("the temporary file was made by its name where it could be made unnamed");
                },
            .callsInOrder = true},
        {.name = "makes its calls in a safe order where the unnamed file cannot be named",
            .runner = Runner::Here,
            .replaced = true,
            .before =
                [](Fixture&) {
                    recorder = std::make_unique<Recorder>();
                    recorder->failing = "linkat";
                    recorder->failErrno = ENOENT; // no /proc
                },
            .callsInOrder = true},
        {.name = "file size limit",
            .runner = Runner::Here,
            .replaced = false,
            .before =
                [](Fixture&) {
                    std::signal(SIGXFSZ, SIG_IGN);
                    ::getrlimit(RLIMIT_FSIZE, &savedLimit);
                    rlimit small = savedLimit;
                    small.rlim_cur = 64 * 1024;
                    ::setrlimit(RLIMIT_FSIZE, &small);
                },
            .after = [](Fixture&) { ::setrlimit(RLIMIT_FSIZE, &savedLimit); }},
        {.name = "full file system",
            .runner = Runner::SmallFileSystem,
            .replaced = false,
            .before =
                [](Fixture& f) {
                    // Everything but 32 KiB taken.
                    const std::string filler = f.folder + "/filler";
                    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
                    const std::string block(4096, 'f');
                    off_t size = 0;
                    while (::write(fd, block.data(), block.size()) > 0)
                        size += static_cast<off_t>(block.size());
                    if (::ftruncate(fd, std::max<off_t>(size - 32 * 1024, 0)) != 0)
                        f.problem("cannot make room on the small file system");
                    ::close(fd);
                }},
        {.name = "flush fails",
            .runner = Runner::Here,
            .replaced = false,
            .before =
                [](Fixture&) {
                    recorder = std::make_unique<Recorder>();
                    recorder->failing = "fsync";
                    recorder->failErrno = EIO;
                    recorder->failAfter = true; // a disk that fails stays failed
                }},
        {.name = "rename fails",
            .runner = Runner::Here,
            .replaced = false,
            .before =
                [](Fixture&) {
                    recorder = std::make_unique<Recorder>();
                    recorder->failing = "rename";
                    recorder->failErrno = EXDEV;
                }},
        {.name = "read-only folder",
            .runner = Runner::AsOtherUser,
            .replaced = false,
            .before = [](Fixture& f) { ::chmod(f.folder.c_str(), 0555); },
            .after = [](Fixture& f) { ::chmod(f.folder.c_str(), 0755); }},
        {.name = "read-only file",
            .runner = Runner::Here,
            .replaced = false,
            .before =
                [](Fixture& f) {
                    ::chmod(f.oldPath().c_str(), 0444);
                    f.oldMode = 0444;
                }},
        {.name = "file of another name too",
            .runner = Runner::Here,
            .replaced = false,
            .before =
                [](Fixture& f) {
                    // A new file would take one name alone, and the other
                    // would keep the old text.
                    if (::link(f.oldPath().c_str(), (f.folder + "/another name").c_str()) != 0)
                        f.problem("cannot make another name of the file");
                },
            .after =
                [](Fixture& f) {
                    if (readFile(f.folder + "/another name") != oldBytes())
                        f.problem("the file's other name lost its bytes");
                }},
        {.name = "leftover of a write that never finished",
            .runner = Runner::Here,
            .replaced = true,
            .before = leftover},
        {.name = "leftovers of three writes at once that never finished",
            .runner = Runner::Here,
            .replaced = true,
            .before =
                [](Fixture& f) {
                    for (unsigned other = 0; other < 3; ++other)
                        writeFile(f.folder + "/" + safeWriteTemporaryName(f.fileName, other), "half of an old");
                }},
        {.name = "leftover of a program killed while it wrote",
            .runner = Runner::Here,
            .replaced = true,
            .before = writeOfAKilledProgram},
        {.name = "another program's write of the file under way",
            .runner = Runner::Here,
            .replaced = true,
            .before = anotherProgramsWriteUnderWay},
        {.name = "link planted at the temporary name",
            .runner = Runner::Here,
            .replaced = true,
            .before = plantLink,
            .after = victimUntouched},
        {.name = "folder planted at the temporary name",
            .runner = Runner::Here,
            .replaced = true,
            .before = plantFolder,
            .after = folderUntouched},
        {.name = "leftover of a write that never finished, of a file of the longest name",
            .runner = Runner::Here,
            .replaced = true,
            .before = leftover,
            .longestName = true},
        {.name = "link planted at the temporary name of a file of the longest name",
            .runner = Runner::Here,
            .replaced = true,
            .before = plantLink,
            .after = victimUntouched,
            .longestName = true},
        {.name = "own link at the file's name",
            .runner = Runner::Here,
            .replaced = true,
            .before =
                [](Fixture& f) {
                    ::rename(f.target().c_str(), (f.folder + "/real").c_str());
                    ::symlink("real", f.target().c_str());
                    f.oldName = "real";
                },
            .after =
                [](Fixture& f) {
                    struct stat st;
                    if (::lstat(f.target().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                        f.problem("the link was replaced, not the file it names");
                }},
        {.name = "another write of the same file under way",
            .runner = Runner::Here,
            .replaced = true,
            .before = [](Fixture& f) { anotherWriteUnderWay(f, f.oldName); }},
        {.name = "another write under way to a file of the longest name that differs only in its last bytes",
            .runner = Runner::Here,
            .replaced = true,
            .before = [](Fixture& f) { anotherWriteUnderWay(f, longestName('B')); },
            .after = [](Fixture& f) { anotherWriteWhole(f, longestName('B')); },
            .longestName = true},
        {.name = "another user's link in a shared folder",
            .runner = Runner::AsOtherUser,
            .replaced = false,
            .asRoot = [](const std::string& folder, const std::string& name) { linkOfAnotherUser(folder, name, true); },
            .oldName = "mine/file"},
        {.name = "another user's link in a folder of mine",
            .runner = Runner::AsOtherUser,
            .replaced = true,
            .asRoot
            = [](const std::string& folder, const std::string& name) { linkOfAnotherUser(folder, name, false); },
            .oldName = "mine/file"},
    };
    return table;
}

// ---------------------------------------------------------------------------
// A batch of three outputs, flushed together, under the faults of its own
// steps.

struct BatchCase {
    const char* name;
    std::vector<std::pair<std::string, int>> faults; // the n-th call of that name fails
    bool wholeFileSystem;                            // flushed by a syncfs, not by fsyncs side by side
    std::array<bool, 3> replaced;
    int failed;                // the save whose failure is reported (from 1), or 0
    bool writtenAgain = false; // each file written a second time, one at a time
};

const std::vector<BatchCase>& batchCases()
{
    static const std::vector<BatchCase> table = {
        {"flushed by a syncfs", {}, true, {true, true, true}, 0},
        {"flushed by fsyncs side by side", {}, false, {true, true, true}, 0},
        {"the syncfs fails", {{"syncfs", 1}}, true, {true, true, true}, 0, true},
        {"an fsync side by side fails", {{"fsync", 1}}, false, {true, true, true}, 0, true},
        // Written again one at a time, the second file's flush fails too:
        // the first is saved, the failure is the second's.
        {"the syncfs fails, then the second file's flush", {{"syncfs", 1}, {"fsync", 2}}, true, {true, false, true}, 2,
            true},
        {"the second rename fails", {{"rename", 2}}, true, {true, false, true}, 2},
        {"the second rename fails, flushed side by side", {{"rename", 2}}, false, {true, false, true}, 2},
        // No file's fsync: the first is the folder's.
        {"the folder's sync fails", {{"fsync", 1}}, true, {true, true, true}, 0},
    };
    return table;
}

// ---------------------------------------------------------------------------
// One row, inside its own process.

struct FileState {
    std::string bytes;
    mode_t mode = 0;
    ino_t inode = 0;
    std::string type, creator;
};

FileState stateOf(const std::string& path)
{
    FileState s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.bytes = readFile(path);
    s.mode = st.st_mode & 07777;
    s.inode = st.st_ino;
    s.type = attribute(path, "user.tesvora.type");
    s.creator = attribute(path, "user.tesvora.creator");
    return s;
}

std::string octal(mode_t m)
{
    std::ostringstream out;
    out << std::oct << m;
    return out.str();
}

// A file system of its own for this process: a user and a mount namespace,
// and a small tmpfs over the folder. False when the system does not allow it.
bool enterSmallFileSystem(const std::string& folder, std::string& why)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        why = std::string("no namespaces of our own: ") + std::strerror(errno);
        return false;
    }
    auto put = [](const char* file, const std::string& text) {
        int fd = ::open(file, O_WRONLY);
        bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")
        || !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        why = "cannot map our user into the namespace";
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0) {
        why = std::string("cannot mount a small file system: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int runRow(size_t writerIndex, size_t caseIndex, bool noUnnamedFiles, const std::string& folder)
{
    const Writer& w = writers().at(writerIndex);
    const Case& c = cases().at(caseIndex);
    if (c.runner == Runner::SmallFileSystem) {
        std::string why;
        if (!enterSmallFileSystem(folder, why)) {
            std::printf("%s\n", why.c_str());
            return kSkipped;
        }
    }
    Fixture f;
    f.folder = folder;
    f.fileName = c.longestName ? longestName('A') : w.fileName;
    f.oldName = c.oldName ? c.oldName : f.fileName;
    f.codes = xattrsWork(folder);
    if (!c.asRoot) {
        writeFile(f.target(), oldBytes());
        ::chmod(f.target().c_str(), kOldMode);
        ::setxattr(f.target().c_str(), "user.tesvora.type", kOldType, 4, 0);
        ::setxattr(f.target().c_str(), "user.tesvora.creator", kOldCreator, 4, 0);
    }
    if (w.setUp)
        w.setUp(f);
    if (c.before)
        c.before(f);
    if (noUnnamedFiles)
        refuseUnnamedFiles();
    const FileState before = stateOf(f.oldPath());
    const Outcome outcome = w.write(f);
    if (c.after)
        c.after(f);
    const FileState now = stateOf(f.oldPath());

    if (c.replaced) {
        if (now.bytes != outcome.expected)
            f.problem("the file does not hold the new bytes (" + std::to_string(now.bytes.size()) + " of "
                + std::to_string(outcome.expected.size()) + ")");
        if (now.inode == before.inode)
            f.problem("the old file was written in place");
        if (now.mode != before.mode)
            f.problem("mode " + octal(now.mode) + " where the old file had " + octal(before.mode));
        if (f.codes && (now.type != w.type || now.creator != w.creator))
            f.problem("codes " + now.type + "/" + now.creator + ", not " + w.type + "/" + w.creator);
        if (outcome.reported)
            f.problem("a write that went through was reported as failed");
        if (c.callsInOrder)
            checkOrder(f, outcome.expected.size());
    } else {
        if (now.bytes != oldBytes())
            f.problem("the old file lost its bytes (" + std::to_string(now.bytes.size()) + " left of "
                + std::to_string(oldBytes().size()) + ")");
        if (now.inode != before.inode)
            f.problem("the old file was replaced");
        if (now.mode != f.oldMode)
            f.problem("mode " + octal(now.mode) + " where the old file had " + octal(f.oldMode));
        if (f.codes && (now.type != kOldType || now.creator != kOldCreator))
            f.problem("the old file's codes became " + now.type + "/" + now.creator);
        if (outcome.reported != w.saysFailures)
            f.problem(w.saysFailures ? "the failure was not reported" : "the failure was reported");
    }
    recorder.reset();
    otherProgram.reset();
    for (const std::string& name : folderEntries(folder)) {
        if (name[0] == '.' && std::find(f.planted.begin(), f.planted.end(), name) == f.planted.end())
            f.problem("left behind: " + name);
    }
    for (const std::string& p : f.problems)
        std::printf("%s\n", p.c_str());
    std::fflush(stdout);
    shell.reset();
    return f.problems.empty() ? 0 : 1;
}

} // namespace

// ---------------------------------------------------------------------------

class TestSafeWrite : public QObject {
    Q_OBJECT

private slots:
    void eachWriterUnderEachFault_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("kase");
        QTest::addColumn<bool>("noUnnamedFiles");
        for (size_t w = 0; w < writers().size(); ++w)
            for (size_t c = 0; c < cases().size(); ++c)
                for (bool noUnnamed : {false, true})
                    QTest::addRow("%s: %s%s", writers()[w].name, cases()[c].name, noUnnamed ? ", no unnamed file" : "")
                        << int(w) << int(c) << noUnnamed;
    }
    void aBatchUnderEachFault_data()
    {
        QTest::addColumn<int>("kase");
        QTest::addColumn<bool>("noUnnamedFiles");
        for (size_t c = 0; c < batchCases().size(); ++c)
            for (bool noUnnamed : {false, true})
                QTest::addRow("%s%s", batchCases()[c].name, noUnnamed ? ", no unnamed file" : "")
                    << int(c) << noUnnamed;
    }
    void aBatchUnderEachFault()
    {
        QFETCH(int, kase);
        QFETCH(bool, noUnnamedFiles);
        const BatchCase& c = batchCases()[static_cast<size_t>(kase)];
        QTemporaryDir dir(test::fixtureTemplate("tst_safewrite"));
        const std::string folder = dir.path().toStdString();
        const std::string source = folder + "/memo.txt";
        writeFile(source, "source");
        const std::array<std::string, 3> names{"一.txt", "二.txt", "三.txt"};
        for (const std::string& name : names)
            writeFile(folder + "/" + name, oldBytes());
        recorder = std::make_unique<Recorder>();
        recorder->refuseUnnamed = noUnnamedFiles;
        recorder->unwritten = c.wholeFileSystem ? 0 : 1ll << 40;
        recorder->faults = c.faults;
        recorder->failErrno = EIO;
        recorder->heldOpens = 3;
        std::string failedPlace;
        PassFiles::Settled settled;
        {
            PassFiles files(true);
            for (size_t i = 0; i < names.size(); ++i)
                files.save(FolderItem::fromPath(folder + "/" + names[i]), FolderItem::fromPath(source),
                    std::to_string(i + 1), payload() + names[i], "");
            settled = files.settle();
            failedPlace = files.failedPlace();
            if (settled.failure)
                try {
                    std::rethrow_exception(settled.failure);
                } catch (const IOException&) {
                }
        }
        // Every save has ended: no thread calls any more.
        const std::vector<Call> calls = recorder->calls;
        recorder.reset();
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string bytes = readFile(folder + "/" + names[i]);
            QVERIFY2(bytes == (c.replaced[i] ? payload() + names[i] : oldBytes()),
                (names[i] + (c.replaced[i] ? " was not replaced" : " lost its old bytes")).c_str());
        }
        QCOMPARE(settled.failed, c.failed ? 1 : 0);
        QCOMPARE(failedPlace, c.failed ? std::to_string(c.failed) : std::string());
        for (const std::string& name : folderEntries(folder))
            QVERIFY2(name[0] != '.', ("left behind: " + name).c_str());
        // Flushed together: one syncfs, or no fsync before the last file
        // was written; renamed in the order the saves were started.
        const auto first = [&](const std::function<bool(const Call&)>& match) {
            return std::find_if(calls.begin(), calls.end(), match) - calls.begin();
        };
        const auto writes
            = std::count_if(calls.begin(), calls.end(), [](const Call& call) { return call.name == "write"; });
        const auto written = std::find_if(calls.begin(), calls.end(), [&, n = 0](const Call& call) mutable {
            return call.name == "write" && ++n == 3;
        }) - calls.begin();
        const auto flushed
            = first([&](const Call& call) { return call.name == (c.wholeFileSystem ? "syncfs" : "fsync"); });
        QVERIFY2(flushed > written, "a file was flushed before the batch was written");
        const auto renamedFirst = first([](const Call& call) { return call.name == "rename"; });
        QVERIFY2(renamedFirst > flushed, "a file was renamed before the batch was flushed");
        // Where the flush fails, each file is written again.
        QCOMPARE(writes > 3, c.writtenAgain);
        std::vector<std::string> renamed, expected;
        for (const Call& call : calls)
            if (call.name == "rename")
                renamed.push_back(call.to.substr(call.to.rfind('/') + 1));
        for (size_t i = 0; i < names.size(); ++i)
            if (c.replaced[i] || (c.faults.size() == 1 && c.faults[0].first == "rename" && int(i) + 1 == c.failed))
                expected.push_back(names[i]);
        QCOMPARE(renamed, expected);
    }

    // Each write of a batch holds its file open until the batch ends.
    void aBatchStaysBelowTheOpenFileLimit()
    {
        QTemporaryDir dir(test::fixtureTemplate("tst_safewrite"));
        const std::string folder = dir.path().toStdString();
        const std::string source = folder + "/memo.txt";
        writeFile(source, "source");
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit few = saved;
        few.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
        constexpr int kFiles = 300;
        PassFiles::Settled settled;
        {
            PassFiles files(true);
            for (int i = 0; i < kFiles; ++i)
                files.save(FolderItem::fromPath(folder + "/" + std::to_string(i) + ".txt"),
                    FolderItem::fromPath(source), std::to_string(i), "text " + std::to_string(i), "");
            settled = files.settle();
        }
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY(!settled.failure);
        QCOMPARE(settled.saved, kFiles);
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(readFile(folder + "/" + std::to_string(i) + ".txt"), "text " + std::to_string(i));
    }

    void eachWriterUnderEachFault()
    {
        QFETCH(int, writer);
        QFETCH(int, kase);
        QFETCH(bool, noUnnamedFiles);
        const Case& c = cases()[static_cast<size_t>(kase)];
        const bool root = ::geteuid() == 0;
        const bool otherUser = c.runner == Runner::AsOtherUser && root;
        if (c.asRoot && !root)
            QSKIP("only the superuser can make another user's link");
        QString setpriv;
        if (otherUser) {
            setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("no setpriv to run as another user");
        }
        // Another user must reach the folder, and a home of its own keeps
        // caches out of it.
        QTemporaryDir dir(otherUser ? QDir::tempPath() + QStringLiteral("/tst_safewrite-XXXXXX")
                                    : test::fixtureTemplate("tst_safewrite"));
        const std::string root_ = dir.path().toStdString();
        const std::string folder = root_ + "/folder";
        const std::string home = root_ + "/home";
        ::mkdir(folder.c_str(), 0755);
        ::mkdir(home.c_str(), 0755);
        if (otherUser) {
            ::chmod(root_.c_str(), 0755);
            ::chown(folder.c_str(), kOtherUser, kOtherGroup);
            ::chown(home.c_str(), kOtherUser, kOtherGroup);
        }
        if (c.asRoot)
            c.asRoot(folder, writers()[static_cast<size_t>(writer)].fileName);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(home + "/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("--row"), QString::number(writer), QString::number(kase),
            QString::number(noUnnamedFiles), QString::fromStdString(folder)};
        if (otherUser) {
            args.prepend(QCoreApplication::applicationFilePath());
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups")}
                + args;
            child.start(setpriv, args);
        } else {
            child.start(QCoreApplication::applicationFilePath(), args);
        }
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        // The folder is the superuser's to clear, whoever wrote in it.
        ::chmod(folder.c_str(), 0755);
        if (child.exitCode() == kSkipped)
            QSKIP(out.constData());
        if (otherUser && (child.exitCode() == 126 || child.exitCode() == 127))
            QSKIP(("another user cannot run this test: " + out).constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
    }
};

// The other program's write (OtherProgram): says "held" once its temporary
// file is whole and named, and goes on when told to.
int heldWrite(const std::string& target, const std::string& bytes)
{
    struct Holding : FileCalls {
        int rename(const char* from, const char* to) override
        {
            std::printf("held\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) {
                errno = EIO;
                return -1;
            }
            return FileCalls::rename(from, to);
        }
    } holding;
    setFileCalls(&holding);
    int status = 0;
    try {
        writeFileSafely(FolderItem::fromPath(target), bytes);
        std::printf("written\n");
    } catch (const IOException& e) {
        std::printf("%s\n", e.what());
        status = 1;
    }
    setFileCalls(nullptr);
    return status;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--held-write")
        return heldWrite(argv[2], argv[3]);
    if (argc == 6 && std::string_view(argv[1]) == "--row")
        return runRow(std::stoul(argv[2]), std::stoul(argv[3]), std::string_view(argv[4]) == "1", argv[5]);
    QCoreApplication app(argc, argv);
    TestSafeWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safewrite.moc"
