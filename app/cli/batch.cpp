// The batch asks for a chip, waits for Enter with the board at rest (every operation powers
// down at its end), and looks at the signature before anything else: a socket that reads all
// FF or all 00 holds no chip (or one turned round), and another type is told, so the person
// may reseat the chip and press Enter again for the same chip number. A chip that fails is
// told with the reason and the batch goes on with the next number; its serial number goes to
// the next chip.
#include "app/cli/batch.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/bench_run.h"
#include "app/cli/chip_job.h"
#include "app/cli/ports_parallel.h"
#include "app/cli/session_steps.h"
#include "app/cli/terminal.h"
#include "app/common/startup.h"
#include "device/device.h"
#include "notice/outcome.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "ops/write_checks.h"
#include "programmer/signal.h"
#include "session/signature_text.h"

namespace cli {
namespace {

struct Tally {
    bool running = false;
    int passed = 0;
    std::vector<std::string> failed; // "chip 2 (verify failed: 1 fuse differs)"
    std::vector<uint64_t> serials;   // the numbers chips that passed got
    SerialSource* source = nullptr;  // the run's numbers, for those given back unused
} tally;

enum class Socket { Ready, Empty, OtherType, NoType, Lost };

// The signature the session's last check read.
std::string SignatureBytes() {
    return HexBytes(TheSession().pes.data(),
                    static_cast<std::size_t>(galinfo[gal].pesbytes));
}

bool AllBytes(unsigned char value) {
    for (int k = 0; k < galinfo[gal].pesbytes; ++k)
        if (TheSession().pes[k] != value) return false;
    return true;
}

// The signature check alone, reading only; what is in the socket, told when it is not the chip.
Socket LookIntoSocket(Run& chipRun) {
    const bool proper = TheSession().Probe().outcome == Outcome::Done;
    if (portfailed || (chipRun.Halted() && !proper)) return Socket::Lost;
    if (proper) return Socket::Ready;
    if (AllBytes(0xFF) || AllBytes(0x00)) {
        Tell("no chip in the socket: the signature reads" + SignatureBytes() +
             (AllBytes(0x00) ? " (or a chip turned round)" : "") +
             "; a chip not seated, or a broken or stuck line of the board (run board-test), "
             "reads so too" + SignatureAddressingNote(gal));
        return Socket::Empty;
    }
    if (signaturetype != UNKNOWN) {
        Tell(std::string("the chip answers as a ") + galinfo[signaturetype].name + ", not a " +
             galinfo[gal].name);
        return Socket::OtherType;
    }
    if (chipRun.options.unknownSignature) return Socket::Ready; // the write's check goes on
    Tell("the signature (PES" + SignatureBytes() + ") names no type: check that the chip is "
         "seated the right way round and that no line of the board is broken or stuck (run "
         "board-test)" + SignatureAddressingNote(gal) + ", or give --unknown-signature");
    return Socket::NoType;
}

// false at q, the end of input or a line that asks to stop.
bool NextChipWanted(int number, bool again) {
    Tell(std::string(again ? "reseat chip " : "insert chip ") + std::to_string(number) +
         " and press Enter (q to stop)");
    AnnounceWaiting();
    std::string line;
    if (!ReadInputLine(&line)) return false;
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || (line[first] != 'q' && line[first] != 'Q');
}

void TellSummary() {
    std::string used;
    for (uint64_t n : tally.serials)
        used += " " + std::to_string(n);
    Tell("batch: " + std::to_string(tally.passed) + " passed, " +
         std::to_string(tally.failed.size()) + " failed" +
         (tally.serials.empty() ? "" : "; serial numbers used:" + used) +
         UnusedSerials(tally.source));
    for (const std::string& chip : tally.failed)
        Tell("  failed: " + chip);
}

} // namespace

void TellBatchSummaryIfRunning() {
    LogInterruptedChip();
    if (tally.running) TellSummary();
}

void RunBatch(HWND dlg, Run& run) {
    if (!LoadCommandMap(dlg, true)) return;
    std::optional<SerialSource> serials;
    if (!PrepareBench(run, &serials)) return;
    const ChipJob job = JobOfLoadedMap(dlg, serials ? &*serials : nullptr);
    tally = Tally{};
    tally.running = true;
    tally.source = serials ? &*serials : nullptr;
    int number = 1, insertion = 0;
    bool again = false;
    while (NextChipWanted(number, again)) {
        std::string error;
        if (!startup::InsertEmulatedChip(number, ++insertion, &error)) {
            Note(error);
            run.Fail();
            break;
        }
        const auto started = std::chrono::steady_clock::now();
        const std::string time = LocalTimeNow();
        Run chipRun(run.options);
        chipRun.checksumAccepted = run.checksumAccepted;
        Run* outer = UseRun(&chipRun);
        BeginLoggedChip(chipRun, job, time);
        const Socket socket = LookIntoSocket(chipRun);
        ChipResult outcome;
        // Another chip: its cells and its signature are not the last chip's.
        ForgetFailedVerify();
        ForgetSignatureBeforeTheWrite();
        if (socket == Socket::Ready) outcome = RunChip(dlg, chipRun, job);
        else outcome.reason = socket == Socket::Empty ? "no chip in the socket"
                              : socket == Socket::Lost ? "the port was lost"
                                                       : "not a " + std::string(galinfo[gal].name);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        ChipRecord record = RecordOfChip(chipRun, job, outcome, time, took.count());
        if (socket == Socket::Empty) record.result = "no chip";
        EndLoggedChip();
        LogChip(chipRun, record);
        run.checksumAccepted = chipRun.checksumAccepted;
        UseRun(outer);
        const std::string chip = "chip " + std::to_string(number);
        again = socket == Socket::Empty || socket == Socket::OtherType || socket == Socket::NoType;
        if (chipRun.ExitStatus() == 2) { // a usage error ends the batch
            run.Usage();
            break;
        }
        if (again) continue;
        if (outcome.passed) {
            ++tally.passed;
            if (outcome.serial) tally.serials.push_back(*outcome.serial);
            Say(chip + ": PASS" +
                (outcome.serial ? " (serial " + std::to_string(*outcome.serial) + ")" : ""));
        } else {
            tally.failed.push_back(chip + " (" + outcome.reason + ")");
            Tell(chip + ": FAIL: " + outcome.reason +
                 (outcome.serial ? " (serial " + std::to_string(*outcome.serial) +
                                       " goes to the next chip)"
                                 : ""));
        }
        ++number;
        if (serials && serials->Exhausted()) {
            Tell("batch: no serial number is left for the next chip");
            run.Fail();
            break;
        }
        if (ChipLogFailed()) { // no later chip could be recorded
            Tell("batch: stopped, since the log cannot keep the chips' records");
            run.Fail();
            break;
        }
        if (socket == Socket::Lost) {
            run.Fail();
            break;
        }
    }
    TellSummary();
    tally.running = false;
    tally.source = nullptr;
    if (!tally.failed.empty()) run.Fail();
}

} // namespace cli
