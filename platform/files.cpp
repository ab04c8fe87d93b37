// The _l file calls on POSIX descriptors. A file made by _lcreat is written under a
// temporary name beside the target and renamed over it by _lclose only when every write
// went through whole, so a short or failed save leaves the old file as it was; the price is
// that the target directory must be writable, not only the target file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

#include "platform/engine_internal.h"
#include "platform/files.h"

namespace {

struct Created {
    std::string target;
    std::string temporary;
    bool complete = true; // every write so far wrote all its bytes
};

std::map<HFILE, Created> created;
long writeLimit = -1;
bool readFailure = false;

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

HFILE _lopen(const char* path, int mode) {
    if (!path) return HFILE_ERROR;
    const int flags = (mode & 3) == 1 ? O_WRONLY : (mode & 3) == 2 ? O_RDWR : O_RDONLY;
    const int fd = open(path, flags | O_CLOEXEC);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    if (file < 0 || !buffer || readFailure) return static_cast<UINT>(HFILE_ERROR);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(file, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return static_cast<UINT>(HFILE_ERROR);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

HFILE _lcreat(const char* path, int) {
    if (!path || !*path) return HFILE_ERROR;
    const std::string target = path;
    const std::string dir = DirectoryOf(target);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK) != 0)
        return HFILE_ERROR;
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return HFILE_ERROR;
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = (dir == "/" ? "" : dir) + "/." + name + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return HFILE_ERROR;
    // A new file gets the usual mode under the umask; a replaced one keeps its own.
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    created[fd] = Created{target, temporary, true};
    return fd;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (file < 0 || (!buffer && count)) return static_cast<UINT>(HFILE_ERROR);
    size_t allowed = count;
    if (writeLimit >= 0) {
        allowed = std::min<size_t>(count, static_cast<size_t>(writeLimit));
        writeLimit -= static_cast<long>(allowed);
    }
    size_t done = 0;
    while (done < allowed) {
        const ssize_t n = write(file, static_cast<const char*>(buffer) + done, allowed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done < count) {
        auto it = created.find(file);
        if (it != created.end()) it->second.complete = false;
    }
    return static_cast<UINT>(done);
}

HFILE _lclose(HFILE file) {
    if (file < 0) return HFILE_ERROR;
    auto it = created.find(file);
    if (it == created.end()) return close(file) == 0 ? 0 : HFILE_ERROR;
    const Created c = it->second;
    created.erase(it);
    const bool synced = fsync(file) == 0;
    const bool closed = close(file) == 0;
    if (c.complete && synced && closed && rename(c.temporary.c_str(), c.target.c_str()) == 0)
        return 0;
    unlink(c.temporary.c_str());
    return HFILE_ERROR;
}

void InjectWriteLimit(long bytes) {
    writeLimit = bytes < 0 ? -1 : bytes;
}
void InjectReadFailure(bool fail) {
    readFailure = fail;
}

namespace engine::detail {
void ResetFiles() {
    writeLimit = -1;
    readFailure = false;
    // Files a test left open are closed and their temporary files removed.
    for (const auto& [fd, c] : created) {
        close(fd);
        unlink(c.temporary.c_str());
    }
    created.clear();
}
} // namespace engine::detail
