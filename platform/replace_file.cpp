// The one file replacer. The temporary file lives in the target's own directory, because a
// rename is atomic only within one file system; its name starts with a dot and ends in six
// random characters, so two runs never share one and a listing hides it.
#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct Replacement {
    std::string target;    // the file itself, links resolved
    std::string temporary; // beside it
    bool shared = false;   // more than one hard link: overwritten in place
    std::string content;   // what was written, kept only when shared
    std::string failure;   // the reason of the first failed write, "" while all went well
};

std::map<int, Replacement> pending;

std::string Reason() {
    return std::strerror(errno);
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The new content over the old one in the same inode, for a file with several names. The
// space is reserved first, so that a full disk refuses before a byte is overwritten instead
// of leaving the other names with the new content cut short.
bool OverwriteInPlace(const Replacement& r) {
    const int fd = open(r.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool ok =
        (r.content.empty() || posix_fallocate(fd, 0, static_cast<off_t>(r.content.size())) == 0) &&
        WriteAll(fd, r.content.data(), r.content.size()) &&
        ftruncate(fd, static_cast<off_t>(r.content.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// The rename itself reaches the disk only with its directory.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

bool FollowLinks(std::string path, std::string* resolved, std::string* error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) {
            *error = Reason();
            return false;
        }
        link[n] = '\0';
        path = link[0] == '/' ? std::string(link) : DirectoryOf(path) + "/" + link;
    }
    *error = "too many levels of symbolic links";
    return false;
}

// The temporary's name beside `target` without its six random characters: the name is cut so
// that the dot and the six characters fit within a name's limit.
std::string TemporaryPrefix(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    return (dir == "/" ? "" : dir) + "/." + NameOf(target).substr(0, 200) + ".";
}

int BeginReplace(const std::string& path, std::string* error) {
    std::string target;
    if (path.empty()) {
        *error = "no file name";
        return -1;
    }
    if (!FollowLinks(path, &target, error)) return -1;
    Replacement r;
    r.target = target;
    mode_t mode;
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            *error = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
            return -1;
        }
        // A rename needs only the directory's permission, so the file's own is asked here.
        // Root passes access(), yet a file nobody may write was protected on purpose.
        if ((st.st_mode & 0222) == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "it is read-only (mode %03o)",
                          static_cast<unsigned>(st.st_mode & 0777));
            *error = text;
            return -1;
        }
        if (access(target.c_str(), W_OK) != 0) {
            *error = Reason();
            return -1;
        }
        mode = st.st_mode & 07777;
        r.shared = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        *error = Reason();
        return -1;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string dir = DirectoryOf(target);
    r.temporary = TemporaryPrefix(target) + "XXXXXX";
    const int fd = mkostemp(r.temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot create a file in " + dir + ": " + Reason();
        return -1;
    }
    if (fchmod(fd, mode) != 0) {
        *error = Reason();
        close(fd);
        unlink(r.temporary.c_str());
        return -1;
    }
    // Root saving a user's file hands it back to its owner; for anyone else this fails and the
    // file becomes theirs, as any new file would.
    if (exists && (st.st_uid != geteuid() || st.st_gid != getegid()))
        (void)!fchown(fd, st.st_uid, st.st_gid);
    pending[fd] = std::move(r);
    return fd;
}

bool WriteReplacement(int fd, const void* bytes, std::size_t count) {
    auto it = pending.find(fd);
    if (it == pending.end()) return false;
    Replacement& r = it->second;
    if (!r.failure.empty()) return false;
    if (!WriteAll(fd, static_cast<const char*>(bytes), count)) {
        r.failure = Reason();
        return false;
    }
    if (r.shared) r.content.append(static_cast<const char*>(bytes), count);
    return true;
}

void SpoilReplacement(int fd) {
    auto it = pending.find(fd);
    if (it != pending.end() && it->second.failure.empty()) it->second.failure = "a write was cut";
}

bool FinishReplace(int fd, std::string* error) {
    auto it = pending.find(fd);
    if (it == pending.end()) {
        *error = "no such replacement";
        return false;
    }
    Replacement r = std::move(it->second);
    pending.erase(it);
    if (r.failure.empty() && fsync(fd) != 0) r.failure = Reason();
    if (close(fd) != 0 && r.failure.empty()) r.failure = Reason();
    if (!r.failure.empty()) {
        unlink(r.temporary.c_str());
        *error = r.failure;
        return false;
    }
    // Should the in-place write fail, the rename below still gives this name the whole new
    // content; only its link to the other names is lost then.
    if (r.shared && OverwriteInPlace(r)) {
        unlink(r.temporary.c_str());
        return true;
    }
    if (rename(r.temporary.c_str(), r.target.c_str()) != 0) {
        *error = Reason();
        unlink(r.temporary.c_str());
        return false;
    }
    SyncDirectory(DirectoryOf(r.target));
    return true;
}

void AbandonReplace(int fd) {
    auto it = pending.find(fd);
    if (it == pending.end()) return;
    close(fd);
    unlink(it->second.temporary.c_str());
    pending.erase(it);
}

void AbandonAllReplacements() {
    while (!pending.empty())
        AbandonReplace(pending.begin()->first);
}

bool IsReplacement(int fd) {
    return pending.count(fd) != 0;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error) {
    const int fd = BeginReplace(path, error);
    if (fd < 0) return false;
    WriteReplacement(fd, bytes.data(), bytes.size());
    return FinishReplace(fd, error);
}

int RemoveStaleReplacements(const std::string& path, long long before) {
    std::string target, error;
    if (!FollowLinks(path, &target, &error)) return 0;
    const std::string prefix = TemporaryPrefix(target);
    const std::string dir = DirectoryOf(target);
    const std::string namePrefix = prefix.substr(prefix.find_last_of('/') + 1);
    DIR* listing = opendir(dir.c_str());
    if (!listing) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // mkostemp's six characters are letters and digits.
        if (name.size() != namePrefix.size() + 6 || name.compare(0, namePrefix.size(), namePrefix))
            continue;
        bool ours = true;
        for (size_t i = namePrefix.size(); i < name.size(); ++i)
            ours = ours && std::isalnum(static_cast<unsigned char>(name[i]));
        if (!ours) continue;
        const std::string full = (dir == "/" ? "" : dir) + "/" + name;
        const int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A replacer that locks its temporary (the chip file's does) and still lives keeps it.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            static_cast<long long>(st.st_mtime) < before && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            unlink(full.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(listing);
    return removed;
}
