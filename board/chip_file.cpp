// Reading, replacing and locking chip files. A chip file is replaced through the program's one
// file replacer (a temporary beside the real file, links followed, mode kept, renamed over
// it), so a reader sees the old chip or the new one and never half of one. Only regular files
// are opened, and without blocking, so a FIFO or a device named as the chip file is refused
// instead of hanging the run.
#include "board/chip_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replace_file.h"

namespace board {

namespace {

constexpr size_t kMaxChipFileBytes = 1 << 20; // a chip file is about 20 KB

std::string Reason() {
    return std::strerror(errno);
}

int OpenForReading(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

bool IsRegular(int fd, const std::string& path, std::string* error) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return true;
    if (error) *error = path + " is not a regular file, so it cannot be a chip file";
    return false;
}

bool ReadAll(int fd, const std::string& path, std::string* text, std::string* error) {
    if (!IsRegular(fd, path, error)) return false;
    text->clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = "Cannot read the chip file " + path + ": " + Reason();
            return false;
        }
        if (n == 0) return true;
        text->append(buffer, static_cast<size_t>(n));
        if (text->size() > kMaxChipFileBytes) {
            if (error) *error = path + " is far too large for a chip file";
            return false;
        }
    }
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Replaces the chip file at `path` with `chip`. With `lock`, the new file is locked before it
// takes the name, so it is never seen there unlocked, and *lock gets the descriptor that holds
// the lock.
bool Replace(const std::string& path, const Chip& chip, int* lock, std::string* error) {
    std::string why;
    const int fd = BeginReplace(path, &why);
    if (fd < 0) {
        if (error) *error = "Cannot write the chip file " + path + ": " + why;
        return false;
    }
    const std::string text = ChipFileText(chip);
    WriteReplacement(fd, text.data(), text.size());
    int held = -1;
    if (lock) {
        held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (held >= 0) flock(held, LOCK_EX | LOCK_NB);
    }
    if (!FinishReplace(fd, &why)) {
        if (held >= 0) close(held);
        if (error) *error = "Cannot write the chip file " + path + ": " + why;
        return false;
    }
    if (lock) *lock = held;
    return true;
}

// A new chip file: created only if no other run made one first (-1 then; -2 for a failure),
// and locked before anything is in it. Another run may open and lock it in the instant between
// the create and the lock: then that run holds it and writes the blank chip (see Take), and
// this one leaves it alone (-1, so the next round finds it in use).
int Create(const std::string& path, const Chip& chip, std::string* error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode());
    if (fd < 0 && errno == EEXIST) return -1;
    if (fd < 0) {
        if (error) *error = "Cannot create the chip file " + path + ": " + Reason();
        return -2;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    const std::string text = ChipFileText(chip);
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (ok && fsync(fd) == 0) return fd;
    if (error) *error = "Cannot write the chip file " + path + ": " + Reason();
    unlink(path.c_str());
    close(fd);
    return -2;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::string InUse(const std::string& path) {
    return "the chip file " + path + " is in use by another run";
}

} // namespace

bool ReadChipFile(const std::string& path, Chip* chip, std::string* error) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        if (error) *error = "Cannot open the chip file " + path + ": " + Reason();
        return false;
    }
    std::string text;
    const bool read = ReadAll(fd, path, &text, error);
    close(fd);
    return read && ParseChipFile(text, path, chip, error);
}

bool WriteChipFile(const std::string& path, const Chip& chip, std::string* error) {
    return Replace(path, chip, nullptr, error);
}

bool ChipFileLock::Take(const std::string& path, const Chip& blank, Chip* chip,
                        std::string* error) {
    Release();
    heldElsewhere_ = false;
    // A few rounds at most: each one is lost only to another run that replaced or created the
    // file in between, and that run then holds the lock.
    for (int round = 0; round < 8; ++round) {
        const int fd = OpenForReading(path);
        if (fd < 0 && errno == ENOENT) {
            // A link to a chip file not made yet: the new file goes where the link points,
            // since an exclusive create refuses the link's own name.
            std::string target, why;
            if (!FollowLinks(path, &target, &why)) {
                if (error) *error = "Cannot open the chip file " + path + ": " + why;
                return false;
            }
            const int created = Create(target, blank, error);
            if (created == -1) continue; // another run made it first
            if (created < 0) return false;
            fd_ = created;
            path_ = path;
            *chip = blank;
            return true;
        }
        if (fd < 0) {
            if (error) *error = "Cannot open the chip file " + path + ": " + Reason();
            return false;
        }
        if (!IsRegular(fd, path, error)) {
            close(fd);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            heldElsewhere_ = busy;
            if (error)
                *error = busy ? InUse(path) : "Cannot lock the chip file " + path + ": " + Reason();
            close(fd);
            return false;
        }
        if (!SameFile(fd, path)) { // replaced after we opened it
            close(fd);
            continue;
        }
        std::string text;
        if (!ReadAll(fd, path, &text, error)) {
            close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
        // Empty: a new file whose maker lost it to us before writing, or was killed before it
        // could. It is ours to make, as a missing one would be.
        if (text.empty()) {
            if (!Write(blank, error)) {
                Release();
                return false;
            }
            *chip = blank;
            return true;
        }
        if (!ParseChipFile(text, path, chip, error)) {
            Release();
            return false;
        }
        return true;
    }
    heldElsewhere_ = true;
    if (error) *error = InUse(path);
    return false;
}

void ChipFileLock::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool ChipFileLock::Write(const Chip& chip, std::string* error) {
    if (fd_ < 0) return WriteChipFile(path_, chip, error);
    int held = -1;
    if (!Replace(path_, chip, &held, error)) return false;
    // A file with other hard links is overwritten in place: the lock already held stays on it.
    if (held >= 0 && SameFile(held, path_)) {
        close(fd_);
        fd_ = held;
    } else if (held >= 0) {
        close(held);
    }
    return true;
}

} // namespace board
