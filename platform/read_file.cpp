// Input files without surprises. The open is non-blocking and the kind is checked again on the
// open descriptor, so a path that became a FIFO between the check and the open is still never
// waited on; the descriptor is then made blocking again for plain reads.
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

} // namespace

std::string NotARegularFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "no such file" : std::string(std::strerror(errno));
    return KindProblem(st.st_mode);
}

int OpenRegularFile(const std::string& path, std::string* error) {
    const std::string before = NotARegularFile(path);
    if (!before.empty()) {
        *error = before;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    struct stat st;
    const std::string after =
        fstat(fd, &st) != 0 ? std::string(std::strerror(errno)) : KindProblem(st.st_mode);
    if (!after.empty()) {
        *error = after;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadUpTo(int fd, std::size_t most, std::string* bytes, std::string* error) {
    bytes->clear();
    char chunk[4096];
    while (bytes->size() < most) {
        const std::size_t want = std::min(sizeof chunk, most - bytes->size());
        const ssize_t n = read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        bytes->append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadRegularFile(const std::string& path, std::size_t most, std::string* bytes,
                     std::string* error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    const bool ok = ReadUpTo(fd, most, bytes, error);
    close(fd);
    return ok;
}
