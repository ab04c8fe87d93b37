// The program runs under posix_spawn with its standard output and error in files, which the
// result reads once it has ended.
#include "tests/support/cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix-cli";

std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

} // namespace

CliSandbox::CliSandbox() {
    for (const char* sub : {"home", "config", "tmp"})
        std::filesystem::create_directories(dir_.File(sub));
}

pid_t CliSandbox::Start(const CliCall& call) {
    std::vector<std::string> env;
    std::vector<std::string> changes = {"HOME=" + File("home"), "XDG_CONFIG_HOME=" + Config(),
                                        "TMPDIR=" + Tmp()};
    changes.insert(changes.end(), call.env.begin(), call.env.end());
    for (char** e = environ; *e; ++e) {
        bool changed = false;
        for (const std::string& c : changes)
            changed = changed || NameOf(c) == NameOf(*e);
        if (!changed) env.push_back(*e);
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        bool later = false; // a case's own entry wins over the sandbox's
        for (size_t j = i + 1; j < changes.size(); ++j)
            later = later || NameOf(changes[j]) == NameOf(changes[i]);
        if (!later && changes[i].find('=') != std::string::npos) env.push_back(changes[i]);
    }
    std::vector<char*> argv;
    for (const std::string& word : call.launcher)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const std::string& a : call.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, call.input.c_str(), O_RDONLY, 0);
    if (call.output >= 0)
        posix_spawn_file_actions_adddup2(&actions, call.output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, File("stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, File("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (call.cwd >= 0)
        posix_spawn_file_actions_addfchdir_np(&actions, call.cwd);
    else
        posix_spawn_file_actions_addchdir_np(&actions, File("").c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (call.ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    EXPECT_EQ(failed, 0) << "cannot start " << argv[0];
    return failed ? -1 : pid;
}

CliRun CliSandbox::Wait(pid_t pid, double seconds) {
    CliRun r;
    if (pid <= 0) return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "morvenix-cli still ran after " << seconds << " s";
    } else {
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.out = ReadFileBytes(File("stdout"));
    r.err = ReadFileBytes(File("stderr"));
    return r;
}
