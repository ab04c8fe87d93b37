// The ring and the writer thread behind the recording files. The ring has one producer, the
// port's thread, which only copies into it and moves the head; whoever holds the file's
// writing lock (the writer thread while writes are held, the port's thread otherwise) writes
// from the tail. The port's thread never takes a lock, makes a system call or wakes anyone while
// writes are held: the writer thread looks every few milliseconds on its own. A child forked
// from the program gets the ring's pages new and empty (MADV_WIPEONFORK), so that the guard's
// fork leaves no page of it shared, to be copied at its first write.
#include "port/trace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <vector>

namespace {

// How often the writer thread looks while writes are held: the files trail by about this.
constexpr auto kWriterPeriod = std::chrono::milliseconds(5);
constexpr size_t kWriterStackBytes = 64 * 1024;
// One write(2) copies at most this much: the kernel may not give the processor up inside a
// copy, and the port's thread may be waking on the same processor.
constexpr size_t kMostPerWrite = 64 * 1024;

// What the writer thread shares, never destroyed: at the program's exit the thread still waits
// on the condition, whose destruction would wait for it.
struct Shared {
    std::mutex lock; // the open files and the hold
    std::condition_variable changed;
    std::vector<TraceFile*> files;
};
Shared& S() {
    static auto* shared = new Shared;
    return *shared;
}
std::atomic<bool> held{false};
bool writerStarted = false;
std::atomic<void (*)(int, size_t)> observer{nullptr};

void* WriterLoop(void*) {
    // The lock is held while a file is written, so that a file is never closed under the
    // thread; the port's thread takes it only outside the span.
    Shared& s = S();
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        s.changed.wait(lock, [] { return held.load(); });
        while (held.load()) {
            for (TraceFile* file : s.files)
                file->Drain();
            s.changed.wait_for(lock, kWriterPeriod);
        }
    }
    return nullptr;
}

// Once, at the first open: a small thread with every signal blocked, so that Ctrl-C, a stop
// signal or the runaway guard's SIGXCPU always reaches the port's thread. It lives as long as
// the program and holds nothing at its end.
void StartWriter() {
    if (writerStarted) return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kWriterStackBytes);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    writerStarted = pthread_create(&thread, &attr, WriterLoop, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
}

} // namespace

bool TraceFile::Open(const std::string& path, int* error) {
    Close();
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    void* ring =
        mmap(nullptr, kRingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED) {
        *error = errno;
        close(fd);
        return false;
    }
    madvise(ring, kRingBytes, MADV_WIPEONFORK);
    std::memset(ring, 0, kRingBytes); // every page present before the first operation
    ring_ = static_cast<char*>(ring);
    head_ = 0;
    tail_ = 0;
    failure_ = 0;
    fd_ = fd;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        S().files.push_back(this);
        StartWriter();
    }
    return true;
}

int TraceFile::Close() {
    if (fd_ < 0) return 0;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        std::erase(S().files, this);
    }
    Drain();
    if (close(fd_) != 0 && failure_ == 0) failure_ = errno;
    fd_ = -1;
    munmap(ring_, kRingBytes);
    ring_ = nullptr;
    return failure_;
}

void TraceFile::Append(const char* text, size_t length) {
    if (fd_ < 0 || failure_ != 0) return;
    while (length > 0) {
        const uint64_t head = head_.load(std::memory_order_relaxed);
        size_t room = kRingBytes - static_cast<size_t>(head - tail_.load());
        // A ring the disk has not emptied for a whole operation: late rather than lost.
        if (room == 0) {
            Drain();
            if (failure_ != 0) return;
            continue;
        }
        const size_t piece = std::min({length, room, kRingBytes - head % kRingBytes});
        std::memcpy(ring_ + head % kRingBytes, text, piece);
        head_.store(head + piece, std::memory_order_release);
        text += piece;
        length -= piece;
    }
    if (!held.load()) Drain();
}

void TraceFile::Drain() {
    std::lock_guard<std::mutex> lock(writing_);
    for (;;) {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        const uint64_t head = head_.load(std::memory_order_acquire);
        if (tail == head || fd_ < 0) return;
        if (failure_ != 0) {
            tail_.store(head);
            return;
        }
        const size_t piece = std::min(
            {static_cast<size_t>(head - tail), kRingBytes - tail % kRingBytes, kMostPerWrite});
        const ssize_t n = ::write(fd_, ring_ + tail % kRingBytes, piece);
        if (void (*seen)(int, size_t) = observer.load()) seen(fd_, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? errno : ENOSPC;
            continue;
        }
        tail_.store(tail + static_cast<uint64_t>(n));
    }
}

namespace tracefile {

void HoldWrites(bool hold) {
    Shared& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (held.load() == hold) return;
    held = hold;
    s.changed.notify_all();
    if (hold) return;
    for (TraceFile* file : s.files)
        file->Drain();
}

bool WritesHeld() {
    return held.load();
}

void SetWriteObserver(void (*seen)(int fd, size_t bytes)) {
    observer = seen;
}

} // namespace tracefile
