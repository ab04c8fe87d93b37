// Reading, replacing and locking chip files. A chip file is written to a temporary with a
// name of its own beside the real file (symbolic links followed), synced and renamed over it,
// so a reader sees the old chip or the new one and never half of one; the temporary is
// removed on every failure. Only regular files are opened, and without blocking, so a FIFO or
// a device named as the chip file is refused instead of hanging the run.
#include "board/chip_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file a name stands for: a symbolic link is followed, so the link stays a link and its
// target is what gets replaced.
std::string RealTarget(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes the chip to a new temporary file beside `target`, with the mode of the file it is
// to replace; returns its descriptor and its name in `temp`, or -1 after removing it.
int WriteTemporary(const std::string& target, const Chip& chip, std::string* temp,
                   std::string* error) {
    std::string name = target + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "Cannot write the chip file " + target + ": " + Reason();
        return -1;
    }
    struct stat old {};
    const mode_t mode = stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : NewFileMode();
    const std::string text = ChipFileText(chip);
    size_t done = 0;
    bool ok = fchmod(fd, mode) == 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    if (!ok) {
        if (error) *error = "Cannot write the chip file " + target + ": " + Reason();
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    *temp = name;
    return fd;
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
    const std::string target = RealTarget(path);
    std::string temp;
    const int fd = WriteTemporary(target, chip, &temp, error);
    if (fd < 0) return false;
    const bool renamed = rename(temp.c_str(), target.c_str()) == 0;
    if (!renamed) {
        if (error) *error = "Cannot replace the chip file " + path + ": " + Reason();
        unlink(temp.c_str());
    }
    close(fd);
    return renamed;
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
            // A new chip: the file is made complete and locked under a name of its own, then
            // linked to the chip file's name, which fails if another run made one first.
            const std::string target = RealTarget(path);
            std::string temp;
            const int created = WriteTemporary(target, blank, &temp, error);
            if (created < 0) return false;
            flock(created, LOCK_EX | LOCK_NB);
            const bool linked = link(temp.c_str(), target.c_str()) == 0;
            const int linkErrno = errno;
            unlink(temp.c_str());
            if (linked) {
                fd_ = created;
                path_ = path;
                *chip = blank;
                return true;
            }
            close(created);
            if (linkErrno == EEXIST) continue;
            if (error)
                *error = "Cannot create the chip file " + path + ": " + std::strerror(linkErrno);
            return false;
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
        if (!ReadAll(fd, path, &text, error) || !ParseChipFile(text, path, chip, error)) {
            close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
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
    const std::string target = RealTarget(path_);
    std::string temp;
    const int fd = WriteTemporary(target, chip, &temp, error);
    if (fd < 0) return false;
    // The new file is ours alone until the rename gives it the name; locked first, it is
    // never seen unlocked under that name.
    flock(fd, LOCK_EX | LOCK_NB);
    if (rename(temp.c_str(), target.c_str()) != 0) {
        if (error) *error = "Cannot replace the chip file " + path_ + ": " + Reason();
        unlink(temp.c_str());
        close(fd);
        return false;
    }
    close(fd_);
    fd_ = fd;
    return true;
}

} // namespace board
