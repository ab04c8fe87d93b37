// A recording file (the port trace, the VCD file) that the thread driving the port never
// writes itself while an operation's timing counts: its text goes into a ring in memory, mapped
// and touched when the file is opened, and a writer thread of its own takes it to the file,
// so that a disk that stalls (a full cache of dirty pages, a journal commit) stretches no
// pulse. Outside such a stretch every piece is written before Append returns, so the file is
// complete up to the last access; inside one it trails the accesses by a few milliseconds and
// is complete again at the stretch's end, when the rest is written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class TraceFile {
  public:
    TraceFile() = default;
    ~TraceFile() { Close(); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates `path` (truncated), opened without blocking so that a FIFO nobody reads is
    // refused instead of waited on; false with the system's errno otherwise.
    bool Open(const std::string& path, int* error);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes everything appended and closes; the errno of the first failure, 0 for none.
    int Close();

    // Appends `text`; after a failed write nothing more is kept (see Failure).
    void Append(const char* text, size_t length);
    // The errno of the first write that failed (ENOSPC for a write that took nothing), 0 while
    // every piece reached the file.
    int Failure() const { return failure_.load(); }

    // Writes what is waiting, from the calling thread or the writer thread.
    void Drain();

    // How much the ring holds: more than the text of the longest operation of any chip, so that
    // a disk that takes nothing for a whole operation still costs it no wait.
    static constexpr size_t kRingBytes = size_t{4} << 20;

  private:
    int fd_ = -1;
    char* ring_ = nullptr;
    std::atomic<uint64_t> head_{0}; // bytes appended since the open
    std::atomic<uint64_t> tail_{0}; // bytes written (or dropped after a failure)
    std::atomic<int> failure_{0};
    std::mutex writing_; // one drainer at a time: the writer thread or the caller
};

namespace tracefile {
// The stretch in which the port's thread must not write (from before an operation's first
// access to after its last): appended text waits in the rings for the writer thread. Ending it
// writes what is left of every open file before it returns.
void HoldWrites(bool hold);
bool WritesHeld();

// A seam for tests: called with the file's descriptor by every write(2) of a recording file,
// on whichever thread makes it. Null: none.
void SetWriteObserver(void (*observer)(int fd, size_t bytes));
} // namespace tracefile
