// The chip file on disk, held by one run at a time. A run takes the file with an exclusive
// flock for its whole life, as a real port is claimed exclusively, so two runs can never
// write one chip over each other. The file is replaced by renaming a new one over it, which
// would leave the lock on the old inode: the replacement is locked before it takes the name,
// and a run that locked a file already renamed away tries again on the one the name holds.
#pragma once

#include <string>

#include "board/chip.h"

namespace board {

class ChipFileLock {
  public:
    ChipFileLock() = default;
    ~ChipFileLock() { Release(); }
    ChipFileLock(const ChipFileLock&) = delete;
    ChipFileLock& operator=(const ChipFileLock&) = delete;

    // Locks the chip file at `path` and reads the chip in it; when there is no file there,
    // writes `blank` as a new one, locked. Refused at once, without waiting, when another run
    // holds it: "the chip file PATH is in use by another run".
    bool Take(const std::string& path, const Chip& blank, Chip* chip, std::string* error);
    void Release();
    bool Held() const { return fd_ >= 0; }
    bool HeldElsewhere() const { return heldElsewhere_; } // why the last Take was refused

    // Replaces the locked file with `chip`, keeping the lock on the new file.
    bool Write(const Chip& chip, std::string* error);

  private:
    int fd_ = -1;
    std::string path_;
    bool heldElsewhere_ = false;
};

} // namespace board
