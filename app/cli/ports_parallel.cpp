// The bench's parent touches no port: it starts one process per port with its standard input,
// output and error on pipes, and relays every line with the port in front. A batch's lines
// typed are handed out only while every port's process waits for one (each says so on a pipe
// of its own, MORVENIX_BENCH_READY_FD), so an Enter never reaches a board still writing and
// every board gets the same answers in the same order. Ctrl-C reaches every process, each
// powers its board down and tells its summary, which is relayed before the parent ends.
#include "app/cli/ports_parallel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/terminal.h"
#include "port/ports.h"

namespace cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int signal) {
    interrupted = signal;
}

struct Child {
    int port = 0;
    pid_t pid = -1;
    int in = -1;               // its standard input (batch), -1 when closed
    int pipes[3] = {-1, -1, -1}; // its standard output, error and ready pipe, -1 at their end
    std::string pending[2];    // a line begun on output and error
    bool waiting = false;      // the batch waits for a line
    int status = -1;
};

std::vector<int> PortsOf(const Options& o) {
    if (!o.allPorts) return o.ports;
    std::vector<int> ports;
    if (!o.start.virtualType.empty()) return {1, 2, 3};
    KernelPort found[3];
    const char* root = std::getenv("MORVENIX_KERNEL_ROOT"); // as the start-up reads the ports
    const int count = ReadKernelPorts(found, root && *root ? root : "/");
    for (int k = 0; k < count && k < 3; ++k)
        if (found[k].base) ports.push_back(k + 1);
    return ports;
}

// argv with the value of --port replaced by `port`.
std::vector<std::string> ArgumentsFor(int argc, char** argv, int port) {
    std::vector<std::string> args(argv, argv + argc);
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "--port" && i + 1 < args.size()) {
            args[++i] = std::to_string(port);
        } else if (args[i].rfind("--port=", 0) == 0) {
            args[i] = "--port=" + std::to_string(port);
        }
    }
    return args;
}

bool Start(Child& child, int argc, char** argv, bool batch, std::string* error) {
    int out[2], err[2], ready[2] = {-1, -1}, in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) ||
        (batch && (pipe2(ready, O_CLOEXEC) || pipe2(in, O_CLOEXEC)))) {
        *error = std::string("cannot start a process per port: ") + std::strerror(errno);
        return false;
    }
    const std::vector<std::string> args = ArgumentsFor(argc, argv, child.port);
    child.pid = fork();
    if (child.pid < 0) {
        *error = std::string("cannot start a process per port: ") + std::strerror(errno);
        return false;
    }
    if (child.pid == 0) {
        const int input = batch ? in[0] : open("/dev/null", O_RDONLY);
        dup2(input, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (batch) {
            const int fd = fcntl(ready[1], F_DUPFD, 3); // without close-on-exec
            setenv("MORVENIX_BENCH_READY_FD", std::to_string(fd).c_str(), 1);
        }
        setenv("MORVENIX_BENCH_PORT", std::to_string(child.port).c_str(), 1);
        std::vector<char*> list;
        for (const std::string& a : args)
            list.push_back(const_cast<char*>(a.c_str()));
        list.push_back(nullptr);
        execv("/proc/self/exe", list.data());
        std::fprintf(stderr, "morvenix-cli: cannot run itself: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    child.pipes[0] = out[0];
    child.pipes[1] = err[0];
    if (batch) {
        close(ready[1]);
        close(in[0]);
        child.pipes[2] = ready[0];
        child.in = in[1];
    }
    return true;
}

void Relay(Child& child, int which, const char* bytes, size_t count) {
    std::string& pending = child.pending[which];
    pending.append(bytes, count);
    FILE* to = which == 0 ? stdout : stderr;
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::fprintf(to, "LPT%d: %s\n", child.port, pending.substr(0, end).c_str());
        pending.erase(0, end + 1);
    }
    std::fflush(to);
}

void CloseInput(Child& child) {
    if (child.in >= 0) close(child.in);
    child.in = -1;
}

// Reads what is there on the children's pipes; false once every pipe has ended.
bool Pump(std::vector<Child>& children) {
    std::vector<pollfd> fds;
    std::vector<std::pair<Child*, int>> owners;
    for (Child& c : children)
        for (int k = 0; k < 3; ++k)
            if (c.pipes[k] >= 0) {
                fds.push_back({c.pipes[k], POLLIN, 0});
                owners.push_back({&c, k});
            }
    if (fds.empty()) return false;
    if (poll(fds.data(), fds.size(), -1) < 0) return true; // a signal: look again
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        auto [child, k] = owners[i];
        char bytes[4096];
        const ssize_t got = read(fds[i].fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(fds[i].fd);
            child->pipes[k] = -1;
            if (k < 2 && !child->pending[k].empty()) Relay(*child, k, "\n", 1);
            continue;
        }
        if (k == 2)
            child->waiting = true;
        else
            Relay(*child, k, bytes, static_cast<size_t>(got));
    }
    return true;
}

// A line of this process's standard input; false at its end or once a signal came.
bool ReadLineUnlessInterrupted(std::string* line) {
    line->clear();
    for (;;) {
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR && !interrupted) continue;
        if (got <= 0) return !interrupted && !line->empty();
        if (c == '\n') return true;
        *line += c;
    }
}

// A batch: once every process that goes on waits, one line typed goes to all of them.
void HandOutALine(std::vector<Child>& children) {
    bool anyInput = false;
    for (const Child& c : children) {
        if (c.in >= 0 && c.pipes[2] >= 0 && !c.waiting) return;
        anyInput = anyInput || (c.in >= 0 && c.waiting);
    }
    if (!anyInput) return;
    Tell("every board waits: press Enter once the chips are in (q to stop)");
    std::string line;
    const bool got = !interrupted && ReadLineUnlessInterrupted(&line);
    for (Child& c : children) {
        if (c.in < 0 || !c.waiting) continue;
        c.waiting = false;
        const std::string text = line + "\n";
        if (!got || write(c.in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            CloseInput(c);
    }
}

} // namespace

bool SeveralPorts(const Options& o) {
    return o.allPorts || !o.ports.empty();
}

void AnnounceWaiting() {
    const char* fd = std::getenv("MORVENIX_BENCH_READY_FD");
    if (!fd || !*fd) return;
    const char byte = 'w';
    if (write(std::atoi(fd), &byte, 1) != 1) Note("the bench's parent is gone");
}

int RunOnPorts(int argc, char** argv, const Options& o) {
    const std::vector<int> ports = PortsOf(o);
    if (ports.empty()) {
        Note("--port all: the kernel lists no parallel port: modprobe parport_pc ppdev; to try "
             "without hardware use --virtual TYPE");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::vector<Child> children(ports.size());
    std::string error;
    for (size_t k = 0; k < ports.size(); ++k) {
        children[k].port = ports[k];
        if (!Start(children[k], argc, argv, o.batch, &error)) {
            Note(error);
            for (Child& c : children)
                if (c.pid > 0) kill(c.pid, SIGTERM);
            break;
        }
    }
    bool forwarded = false;
    for (;;) {
        if (interrupted && !forwarded) {
            // A signal from the terminal reached every process already; one sent to this
            // process alone is passed on, so that every board is powered down.
            for (Child& c : children) {
                if (c.pid > 0) kill(c.pid, static_cast<int>(interrupted));
                CloseInput(c);
            }
            forwarded = true;
        }
        if (o.batch && !interrupted) HandOutALine(children);
        if (!Pump(children)) break;
    }
    int status = 0;
    std::string summary;
    for (Child& c : children) {
        CloseInput(c);
        int raw = 0;
        if (c.pid > 0 && waitpid(c.pid, &raw, 0) == c.pid)
            c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        summary += std::string(summary.empty() ? "" : ", ") + "LPT" + std::to_string(c.port) +
                   (c.status == 0 ? " ok" : " failed (status " + std::to_string(c.status) + ")");
        if (c.status != 0 && status == 0) status = c.status;
    }
    Tell("ports: " + summary);
    if (interrupted) return 128 + static_cast<int>(interrupted);
    return status;
}

} // namespace cli
