#include "platform/core/FolderItem.h"

#include "platform/core/Errors.h"
#include "platform/core/FileCalls.h"
#include "platform/core/Parallel.h"
#include "platform/core/Streams.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_set>

namespace tv {

namespace {

const char* const kTypeAttribute = "user.tesvora.type";
const char* const kCreatorAttribute = "user.tesvora.creator";

std::string& applicationFolderOverride()
{
    static std::string path;
    return path;
}

std::string joinPath(const std::string& folder, std::string_view name)
{
    std::string p = folder;
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return p;
}

// Removes "." components, repeated and trailing slashes; keeps ".." as it is
// (resolving it lexically could leave a linked folder).
std::string normalisePath(std::string path)
{
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string_view part(path.data() + i, j - i);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        i = j;
    }
    return out.empty() ? "/" : out;
}

std::string readAttribute(const std::string& path, const char* name)
{
    char buffer[64];
    ssize_t n = getxattr(path.c_str(), name, buffer, sizeof buffer);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string sniffType(const std::string& path)
{
    // Only a regular file is opened: opening a pipe waits for a writer, and
    // opening a device may do anything. Not waiting even then, should the
    // entry change between the test and the open.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    char buffer[32];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return {};
    std::string_view head(buffer, static_cast<size_t>(n));
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    // As the readers of the two files take their headers: ignoring case.
    auto startsWith = [&head](std::string_view header) {
        return head.size() >= header.size()
            && std::equal(header.begin(), header.end(), head.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (startsWith("Tesvora Dictionary,"))
        return "dict";
    if (startsWith("Tesvora Workspace,"))
        return "wksp";
    return {};
}

} // namespace

struct FolderItem::Data {
    std::string path;
    mutable std::vector<FolderItem> listing; // what Count took last
};

FolderItem FolderItem::fromPath(std::string path)
{
    if (path.empty() || path[0] != '/')
        return {};
    auto d = std::make_shared<Data>();
    d->path = normalisePath(std::move(path));
    return FolderItem(std::move(d));
}

FolderItem FolderItem::applicationFolder()
{
    if (!applicationFolderOverride().empty())
        return fromPath(applicationFolderOverride());
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string exe(buffer, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return fromPath(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

void FolderItem::overrideApplicationFolder(std::string path)
{
    applicationFolderOverride() = std::move(path);
}

FolderItem FolderItem::preferencesFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return fromPath(config);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fromPath(joinPath(home, ".config"));
    return {};
}

const FolderItem::Data& FolderItem::data() const
{
    if (!d_)
        throw NilObjectException("FolderItem is nil");
    return *d_;
}

const std::string& FolderItem::path() const
{
    return data().path;
}

std::string FolderItem::Name() const
{
    const std::string& p = path();
    if (p == "/")
        return "/";
    return p.substr(p.rfind('/') + 1);
}

std::string FolderItem::DisplayName() const
{
    std::string name = Name();
    if (isValidUtf8(name))
        return name;
    std::string out;
    size_t i = 0;
    while (i < name.size())
        appendCodePoint(out, nextCodePoint(name, i));
    return out;
}

FolderItem FolderItem::Parent() const
{
    const std::string& p = path();
    if (p == "/")
        return {};
    size_t slash = p.rfind('/');
    return fromPath(slash == 0 ? std::string("/") : p.substr(0, slash));
}

bool FolderItem::Exists() const
{
    struct stat st;
    return ::stat(path().c_str(), &st) == 0;
}

bool FolderItem::Directory() const
{
    struct stat st;
    return ::stat(path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderItem::isSymlink() const
{
    struct stat st;
    return ::lstat(path().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool FolderItem::isRegularFile() const
{
    struct stat st;
    return ::stat(path().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<unsigned> FolderItem::permissionBits() const
{
    struct stat st;
    if (::stat(path().c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 0777);
}

int64_t FolderItem::fileLength() const
{
    struct stat st;
    if (::stat(path().c_str(), &st) != 0)
        return 0;
    return st.st_size;
}

bool FolderItem::isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

FolderItem FolderItem::Child(std::string_view name) const
{
    const std::string& folder = path();
    if (!isPlainName(name))
        return {};
    std::string exact = joinPath(folder, name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0)
        return fromPath(exact);
    // Names are equal by the program's rule when they match ignoring case;
    // find such an entry on a case-sensitive file system too.
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> matches;
        while (dirent* e = ::readdir(dir)) {
            std::string_view entry(e->d_name);
            if (entry != "." && entry != ".." && textEquals(entry, name))
                matches.emplace_back(entry);
        }
        ::closedir(dir);
        if (!matches.empty()) {
            std::sort(matches.begin(), matches.end());
            return fromPath(joinPath(folder, matches.front()));
        }
    }
    return fromPath(exact);
}

std::vector<FolderItem> FolderItem::children() const
{
    const std::string& folder = path();
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string_view entry(e->d_name);
            if (entry == "." || entry == "..")
                continue;
            // Resource-fork copies that other systems leave beside files, and
            // the temporary file of a write that never finished.
            if (entry.substr(0, 2) == "._" || isSafeWriteTemporaryName(entry))
                continue;
            std::string full = joinPath(folder, entry);
            struct stat st;
            if (::stat(full.c_str(), &st) != 0)
                continue; // dangling link
            names.emplace_back(entry);
        }
        ::closedir(dir);
    }
    // Byte order of UTF-8 names is code-point order.
    std::sort(names.begin(), names.end());
    std::vector<FolderItem> items;
    items.reserve(names.size());
    for (const std::string& n : names)
        items.push_back(fromPath(joinPath(folder, n)));
    return items;
}

int FolderItem::Count() const
{
    data().listing = children();
    return static_cast<int>(d_->listing.size());
}

FolderItem FolderItem::Item(int index) const
{
    const auto& listing = data().listing;
    if (index < 1 || index > static_cast<int>(listing.size()))
        return {};
    return listing[static_cast<size_t>(index - 1)];
}

std::string FolderItem::MacType() const
{
    const std::string& p = path();
    if (Directory())
        return "FOLD";
    std::string code = readAttribute(p, kTypeAttribute);
    if (!code.empty())
        return code;
    return sniffType(p);
}

std::string FolderItem::storedMacType() const
{
    if (Directory())
        return "FOLD";
    return readAttribute(path(), kTypeAttribute);
}

std::string FolderItem::MacCreator() const
{
    return readAttribute(path(), kCreatorAttribute);
}

bool FolderItem::setMacType(std::string_view code) const
{
    return ::setxattr(path().c_str(), kTypeAttribute, code.data(), code.size(), 0) == 0;
}

bool FolderItem::setMacCreator(std::string_view code) const
{
    return ::setxattr(path().c_str(), kCreatorAttribute, code.data(), code.size(), 0) == 0;
}

void FolderItem::CreateAsFolder() const
{
    if (::mkdir(path().c_str(), 0777) != 0 && errno != EEXIST)
        throw IOException("cannot create folder " + path(), errno);
}

void FolderItem::Delete() const
{
    if (::remove(path().c_str()) != 0)
        throw IOException("cannot delete " + path(), errno);
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const
{
    return std::make_unique<TextInputStream>(readAll());
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const
{
    // Nothing is touched before Close, which writes the whole text through
    // the safe writer: a file of that name stays whole should it fail.
    return std::make_unique<TextOutputStream>(path());
}

std::unique_ptr<BinaryStream> FolderItem::OpenAsBinaryFile(bool writable) const
{
    return std::make_unique<BinaryStream>(path(), writable, false);
}

std::unique_ptr<BinaryStream> FolderItem::CreateBinaryFile() const
{
    auto s = std::make_unique<BinaryStream>(path(), true, true);
    s->setLength(0);
    return s;
}

std::string FolderItem::readAll() const
{
    BinaryStream s(path(), false, false);
    return s.Read(static_cast<size_t>(std::max<int64_t>(s.Length(), 0)));
}

std::string FolderItem::readFirst(size_t n) const
{
    BinaryStream s(path(), false, false);
    return s.Read(n);
}

bool FolderItem::sameFileAs(const FolderItem& other) const
{
    struct stat a, b;
    if (::stat(path().c_str(), &a) != 0 || ::stat(other.path().c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FolderItem::operator==(const FolderItem& other) const
{
    if (!d_ || !other.d_)
        return !d_ && !other.d_;
    return d_->path == other.d_->path;
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tvsave";

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path a write to `path` replaces: the path itself, or the file that a
// link at that name leads to, one link at a time. A link is followed only
// when it belongs to the user or stands in a folder that is not shared
// (sticky and writable by everyone, as /tmp): there another user's link
// would make the write land on any file the user may write.
std::string replacedPath(std::string path)
{
    for (int hops = 0;; ++hops) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        if (hops == 40)
            throw IOException("too many links at " + path, ELOOP);
        if (link.st_uid != ::geteuid()) {
            struct stat folder;
            if (::stat(folderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX)
                && (folder.st_mode & S_IWOTH))
                throw IOException("will not follow another user's link in a shared folder: " + path, EACCES);
        }
        char to[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
        if (n <= 0)
            throw IOException("cannot follow link " + path, errno);
        std::string next(to, static_cast<size_t>(n));
        path = next[0] == '/' ? next : joinPath(folderOf(path), next);
    }
}

// The temporary file's name for a file of that name: "." + name + suffix;
// for the `other`-th write under way at once with that name, and for a name
// too long for that, the name cut short on a character's first byte, with a
// mark of the whole name (and of the write) before the suffix, so that names
// that differ only past the cut get temporary files of their own.
std::string temporaryName(std::string_view name, unsigned other)
{
    std::string mark;
    if (other > 0 || 1 + name.size() + kTemporarySuffix.size() > size_t(NAME_MAX)) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a: the same in every run
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        mark = std::string("~") + hex;
        if (other > 0)
            mark += "-" + std::to_string(other);
    }
    size_t cut = std::min(name.size(), size_t(NAME_MAX) - 1 - mark.size() - kTemporarySuffix.size());
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    std::string out = ".";
    out += name.substr(0, cut);
    out += mark;
    out += kTemporarySuffix;
    return out;
}

bool removeLeftover(FileCalls& calls, const std::string& temp);

} // namespace

// A temporary file's name held by one write of this program until it ends:
// no other write takes it, nor clears it away as a leftover, whatever file
// it writes. A write that finds its name held takes the next one.
class HeldTemporary {
public:
    HeldTemporary(const std::string& folder, std::string_view name) : folder_(folder), name_(name)
    {
        // The folder by its identity: one folder may be reached by several paths.
        struct stat st;
        where_
            = ::stat(folder.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : folder;
        const std::lock_guard<std::mutex> lock(mutex());
        take(0);
    }
    ~HeldTemporary()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        held().erase(key_);
    }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    // Gives the name up for the next one that no write of the program
    // holds: the name held is taken by something that is not this write's.
    void next()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        held().erase(key_);
        if (other_ >= kMostNames)
            throw IOException("no free name for a temporary file of " + joinPath(folder_, name_), EEXIST);
        take(other_ + 1);
    }

    // Removes what writes of this file that never finished left under its
    // temporary names, of every form. The names are looked up one by one,
    // not found in a listing of a folder that may hold thousands of files:
    // the first names, and on while there are more (the writes of one file
    // under way at once take the names in turn). A look at a name that is
    // not there takes some microseconds in a folder of thousands.
    void clearLeftovers(FileCalls& calls) const
    {
        for (unsigned other = 0; other <= kMostNames; ++other) {
            if (other == other_)
                continue; // made or cleared by this write itself
            const std::string temp = joinPath(folder_, temporaryName(name_, other));
            struct stat st;
            if (::lstat(temp.c_str(), &st) != 0) {
                if (other + 1 >= kNamesLookedAt)
                    return;
                continue;
            }
            bool ours;
            {
                const std::lock_guard<std::mutex> lock(mutex());
                ours = held().count(keyOf(other)) > 0;
            }
            if (!ours)
                removeLeftover(calls, temp);
        }
    }

    std::string path;

private:
    // Names looked at for leftovers even where one is missing: the first
    // write's and a second's, made while the first was under way.
    static constexpr unsigned kNamesLookedAt = 2;
    // Beyond this many the folder is full of entries that are not ours.
    static constexpr unsigned kMostNames = 1000;

    std::string keyOf(unsigned other) const { return where_ + "/" + temporaryName(name_, other); }
    // Under mutex().
    void take(unsigned from)
    {
        for (unsigned other = from;; ++other) {
            if (held().insert(keyOf(other)).second) {
                other_ = other;
                key_ = keyOf(other);
                path = joinPath(folder_, temporaryName(name_, other));
                return;
            }
        }
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::unordered_set<std::string>& held()
    {
        static std::unordered_set<std::string> names;
        return names;
    }

    std::string folder_;
    std::string name_;
    std::string where_;
    unsigned other_ = 0;
    std::string key_;
};

namespace {

// A temporary file is held by a lock on its open file for as long as it is
// written: a lock that nobody else can take is a write under way, in this
// program or another (another desktop session saving into a shared folder);
// one that is free is a write that never finished, its program gone. The
// lock is advisory: only the program's own writes look at it. False when
// another open file holds it; where the file system keeps no locks, nothing
// tells a write under way from a leftover, and it counts as the caller's.
bool holdFile(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// The open file is still the one at that name.
bool stillNamed(int fd, const std::string& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

// Clears the way for a temporary file where one of that name is left by a
// write that never finished (its program was killed): it is the user's own
// regular file, and no write holds it. It is held while it is looked at, so
// that a write that made it a moment ago finds it taken and goes on under
// another name. Anything else of that name stays; false, with errno EEXIST,
// then.
bool removeLeftover(FileCalls& calls, const std::string& temp)
{
    bool removed = false;
    struct stat st;
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        // Its mode is the one its file had: it may be open for writing only.
        int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            removed = holdFile(fd) && stillNamed(fd, temp) && calls.unlink(temp.c_str()) == 0;
            ::close(fd);
        }
    }
    if (!removed)
        errno = EEXIST;
    return removed;
}

// Creates the temporary file beside the target, by its name, and holds it;
// -1 with errno EEXIST when the name is taken by something else.
int createTemporary(FileCalls& calls, const std::string& temp)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = calls.open(temp.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && removeLeftover(calls, temp))
        fd = calls.open(temp.c_str(), flags, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return -1;
        throw IOException("cannot create the temporary file " + temp, errno);
    }
    // Until it is held another write may take it for a leftover: one that
    // holds it now, or has removed it, has it for its own.
    if (!holdFile(fd) || !stillNamed(fd, temp)) {
        calls.close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// Creates the temporary file in the folder without a name, to be named once
// it holds everything, and holds it: making a file takes the folder's lock
// for as long as the file system looks for a free inode, and writers of
// many files in one folder would wait on each other there. -1 where the
// file system makes no such file.
int createUnnamedTemporary(FileCalls& calls, const std::string& folder)
{
    const int fd = calls.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        holdFile(fd); // nobody else can reach it yet
    return fd;
}

// Gives an unnamed temporary file its name, through the link the kernel
// shows for the open file; false, with errno, where it cannot (EEXIST: the
// name is taken by something else).
bool nameTemporary(FileCalls& calls, int fd, const std::string& temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    auto link = [&] { return calls.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0; };
    return link() || (errno == EEXIST && removeLeftover(calls, temp) && link());
}

mode_t currentUmask()
{
    // Read where the kernel shows it: learning it by setting it would clear
    // it, for a moment, for every thread of the program, and a writer on
    // another thread could read the cleared one and keep it.
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    // Without it, one writer at a time sets it back.
    static std::mutex setting;
    const std::lock_guard<std::mutex> lock(setting);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

std::string safeWriteTemporaryName(std::string_view name, unsigned other)
{
    return temporaryName(name, other);
}

bool isSafeWriteTemporaryName(std::string_view name)
{
    return name.size() > 1 + kTemporarySuffix.size() && name.front() == '.'
        && name.substr(name.size() - kTemporarySuffix.size()) == kTemporarySuffix;
}

void syncFolder(const std::string& folder)
{
    FileCalls& calls = fileCalls();
    const int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.fsync(dir);
        calls.close(dir);
    }
}

SafeWrite::SafeWrite(const FolderItem& target, std::string_view bytes, std::string_view macType,
    std::string_view macCreator, std::optional<unsigned> newFilePermissions)
    : bytes_(bytes), macType_(macType), macCreator_(macCreator)
{
    path_ = replacedPath(target.path());
    struct stat old;
    exists_ = ::stat(path_.c_str(), &old) == 0;
    if (!exists_ && errno != ENOENT)
        throw IOException("cannot open " + path_ + " for writing", errno);
    if (exists_) {
        if (!S_ISREG(old.st_mode))
            throw IOException(
                "cannot open " + path_ + " for writing: it is no file", S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        // A file the user made read-only is not replaced behind his back,
        // although the folder would let the rename through; no write bit at
        // all counts as read-only for the superuser too.
        if (::access(path_.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)
            throw IOException("cannot open " + path_ + " for writing", EACCES);
        // Nor is a file of several names (hard links): the new file would
        // take this name alone, and the others would keep the old text.
        if (old.st_nlink > 1)
            throw IOException("will not replace " + path_ + ": the file has other names", EMLINK);
        owner_ = old.st_uid;
        group_ = old.st_gid;
    }
    folder_ = folderOf(path_);
    held_ = std::make_unique<HeldTemporary>(folder_, std::string_view(path_).substr(path_.rfind('/') + 1));
    held_->clearLeftovers(fileCalls());

    // The old file's owner and permissions, as far as the user may give
    // them; a new file those asked for (a proofread copy its source's), else
    // the usual ones, both within the umask.
    mode_ = exists_ ? old.st_mode & 07777
                    : (newFilePermissions ? static_cast<mode_t>(*newFilePermissions) & 0777 : 0666) & ~currentUmask();

    // The temporary file is made unnamed where the file system allows, to be
    // named once it is on the disk; elsewhere by its name. An entry that is
    // not this write's at the temporary file's name (another write's, a
    // link, a folder) is left alone: the write takes another name.
    FileCalls& calls = fileCalls();
    for (;;) {
        fd_ = unnamed_ ? createUnnamedTemporary(calls, folder_) : createTemporary(calls, held_->path);
        if (fd_ >= 0)
            break;
        if (unnamed_)
            unnamed_ = false;
        else
            held_->next();
    }
    writeTemporary();
}

SafeWrite::~SafeWrite()
{
    if (fd_ >= 0)
        drop();
}

void SafeWrite::drop()
{
    // Removed while still held: once let go, the name may be cleared and
    // taken by another write.
    FileCalls& calls = fileCalls();
    if (!unnamed_)
        calls.unlink(held_->path.c_str());
    calls.close(fd_);
    fd_ = -1;
}

void SafeWrite::fail(const std::string& what, int error)
{
    drop();
    throw IOException(what + " " + path_, error);
}

void SafeWrite::writeTemporary()
{
    FileCalls& calls = fileCalls();
    if (exists_)
        calls.fchown(fd_, owner_, group_); // only where the user may; no failure
    if (calls.fchmod(fd_, mode_) != 0)
        fail("cannot set permissions for", errno);
    size_t done = 0;
    while (done < bytes_.size()) {
        ssize_t n = calls.write(fd_, bytes_.data() + done, bytes_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", errno);
        }
        if (n == 0)
            fail("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    // A file system without extended attributes keeps no codes; that is no
    // failure. Any other failure to keep them is.
    auto code = [&](const char* attribute, std::string_view value) {
        if (value.empty() || calls.fsetxattr(fd_, attribute, value.data(), value.size()) == 0)
            return;
        if (errno != ENOTSUP) // the same value as EOPNOTSUPP here
            fail("cannot store the codes of", errno);
    };
    code(kTypeAttribute, macType_);
    code(kCreatorAttribute, macCreator_);
}

void SafeWrite::flush()
{
    // fsync, not fdatasync: the codes are extended attributes, kept with
    // the file's inode.
    if (fileCalls().fsync(fd_) != 0)
        fail("cannot flush", errno);
}

std::string SafeWrite::finish(FolderSync folderSync)
{
    FileCalls& calls = fileCalls();
    // An unnamed temporary file gets its name once on the disk. Where it
    // cannot be named (no /proc), it is written again by its name.
    while (unnamed_) {
        bool named = false;
        while (!(named = nameTemporary(calls, fd_, held_->path)) && errno == EEXIST) {
            try {
                held_->next();
            } catch (...) {
                drop();
                throw;
            }
        }
        if (named) {
            unnamed_ = false; // it has a name now, to be removed on a failure
            break;
        }
        calls.close(fd_);
        fd_ = -1;
        unnamed_ = false;
        while ((fd_ = createTemporary(calls, held_->path)) < 0)
            held_->next();
        writeTemporary();
        flush();
    }
    // The temporary file stays open, and so held, until it has taken the
    // target's name: another program's write would take it for a leftover.
    if (calls.rename(held_->path.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        drop();
        throw IOException("cannot replace " + path_, e);
    }
    // Everything was on the disk before the rename: what the close says
    // changes nothing of the file.
    calls.close(fd_);
    fd_ = -1;
    // And the new name is on the disk too.
    if (folderSync == FolderSync::Now)
        syncFolder(folder_);
    return folder_;
}

void flushTogether(const std::vector<SafeWrite*>& writes, size_t bytes)
{
    FileCalls& calls = fileCalls();
    // A syncfs writes out whatever the file system holds: beside another
    // program's large write it would wait for that too.
    constexpr long long kOthersUnwritten = 16ll << 20;
    const long long unwritten = calls.unwrittenBytes();
    if (unwritten >= 0 && unwritten - static_cast<long long>(bytes) <= kOthersUnwritten) {
        std::vector<dev_t> devices;
        for (SafeWrite* write : writes) {
            struct stat st;
            if (::fstat(write->descriptor(), &st) != 0)
                throw IOException("cannot flush " + write->path(), errno);
            if (std::find(devices.begin(), devices.end(), st.st_dev) != devices.end())
                continue;
            devices.push_back(st.st_dev);
            if (calls.syncfs(write->descriptor()) != 0)
                throw IOException("cannot flush " + write->path(), errno);
        }
        return;
    }
    // Side by side, the file system's journal takes many in one commit.
    constexpr size_t kSideBySide = 16;
    const size_t parts = std::min(kSideBySide, writes.size());
    std::atomic<bool> failed{false};
    runInParts(parts, [&](size_t k) {
        for (size_t i = k; i < writes.size() && !failed.load(std::memory_order_relaxed); i += parts) {
            if (calls.fsync(writes[i]->descriptor()) != 0) {
                failed.store(true, std::memory_order_relaxed);
                throw IOException("cannot flush " + writes[i]->path(), errno);
            }
        }
    });
}

std::string writeFileSafely(const FolderItem& target, std::string_view bytes, std::string_view macType,
    std::string_view macCreator, std::optional<unsigned> newFilePermissions, FolderSync folderSync)
{
    SafeWrite write(target, bytes, macType, macCreator, newFilePermissions);
    write.flush();
    return write.finish(folderSync);
}

} // namespace tv
