// The _l file calls on POSIX descriptors. A file made by _lcreat is written under a temporary
// name beside the target and put in place by _lclose only when every write went through
// whole, so a short or failed save leaves the old file as it was; the price is that the
// target directory must be writable, not only the target file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine_internal.h"
#include "platform/files.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"

namespace {

long writeLimit = -1;
int createRedirect = -1;
bool readFailure = false;
std::string lastError;

} // namespace

HFILE _lopen(const char* path, int mode) {
    if (!path) return HFILE_ERROR;
    lastError.clear();
    if ((mode & 3) == 0) {
        const int fd = OpenRegularFile(path, &lastError);
        return fd < 0 ? HFILE_ERROR : fd;
    }
    // Opened for writing, a FIFO without a reader fails at once instead of waiting for one.
    const int flags = (mode & 3) == 1 ? O_WRONLY : O_RDWR;
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        lastError = std::strerror(errno);
        return HFILE_ERROR;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    lastError.clear();
    if (file < 0 || !buffer) return static_cast<UINT>(HFILE_ERROR);
    if (readFailure) {
        lastError = std::strerror(EIO);
        return static_cast<UINT>(HFILE_ERROR);
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(file, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lastError = std::strerror(errno);
            return static_cast<UINT>(HFILE_ERROR);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

HFILE _lcreat(const char* path, int) {
    if (!path) return HFILE_ERROR;
    lastError.clear();
    if (createRedirect >= 0) {
        const int fd = fcntl(createRedirect, F_DUPFD_CLOEXEC, 0);
        createRedirect = -1;
        if (fd < 0) lastError = std::strerror(errno);
        return fd < 0 ? HFILE_ERROR : fd;
    }
    const int fd = BeginReplace(path, &lastError);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (file < 0 || (!buffer && count)) return static_cast<UINT>(HFILE_ERROR);
    size_t allowed = count;
    if (writeLimit >= 0) {
        allowed = std::min<size_t>(count, static_cast<size_t>(writeLimit));
        writeLimit -= static_cast<long>(allowed);
    }
    if (IsReplacement(file)) {
        const bool whole = WriteReplacement(file, buffer, allowed);
        if (whole && allowed == count) return count;
        SpoilReplacement(file);
        return whole ? static_cast<UINT>(allowed) : 0;
    }
    size_t done = 0;
    while (done < allowed) {
        const ssize_t n = write(file, static_cast<const char*>(buffer) + done, allowed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lastError = n < 0 ? std::strerror(errno) : "nothing more could be written";
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

HFILE _lclose(HFILE file) {
    if (file < 0) return HFILE_ERROR;
    if (!IsReplacement(file)) return close(file) == 0 ? 0 : HFILE_ERROR;
    lastError.clear();
    return FinishReplace(file, &lastError) ? 0 : HFILE_ERROR;
}

std::string LastFileError() {
    return lastError;
}

void RedirectNextCreate(int fd) {
    createRedirect = fd;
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
    createRedirect = -1;
    readFailure = false;
    lastError.clear();
    AbandonAllReplacements(); // files a test left open
}
} // namespace engine::detail
