// morvenix-cli on the real clock where no real-time priority can be had: RLIMIT_RTPRIO 0,
// without CAP_SYS_NICE (root gives it up through setpriv), and no system bus to reach
// RealtimeKit on. The run says so once, however many operations it makes, and goes on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli_runner.h"

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CliRealtime, ARunWithoutRealTimePriorityIsToldOnceAndGoesOn) {
    CliSandbox box;
    std::vector<std::string> launcher = {"/usr/bin/prlimit", "--rtprio=0:0"};
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "setpriv is needed to drop root's CAP_SYS_NICE";
        launcher.insert(launcher.end(), {"/usr/bin/setpriv", "--bounding-set=-sys_nice"});
    }
    if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is needed";
    const std::string fallback =
        "morvenix-cli: pulses may stretch on a busy machine: no real-time priority\n";
    struct Case {
        std::vector<std::string> options;
        int told; // times the fallback is said
        bool detail;
    };
    const Case cases[] = {{{}, 1, false}, {{"-v"}, 1, true}, {{"--quiet"}, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "plain" : c.options[0]);
        CliCall call;
        call.args = c.options;
        // read: the signature check, then the read, two operations.
        for (const char* a : {"--virtual", "GAL16V8", "--real-time", "--type", "GAL16V8", "read"})
            call.args.push_back(a);
        call.env = {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + box.File("no-bus")};
        call.launcher = launcher;
        const CliRun r = box.Run(call);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Count(r.err, fallback), c.told) << r.err;
        EXPECT_EQ(Count(r.err, "scheduling: ordinary (sched_setscheduler: Operation not "
                               "permitted; RealtimeKit: no system bus"),
                  c.detail ? 1 : 0)
            << r.err;
        EXPECT_FALSE(r.out.empty()); // the fuse map
    }
}

} // namespace
