// What a chip came to is read from the system's own result, as the session does: a failed
// verify's fuses and pattern, a stop, a lost port. The reason is a short phrase for PASS/FAIL
// lines and the log; the full explanation has been told above it by the session's steps.
#include "app/cli/chip_job.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "app/cli/bench_run.h"
#include "app/cli/session_steps.h"
#include "app/cli/terminal.h"
#include "app/cli/ues_serial.h"
#include "app/common/fuse_place.h"
#include "app/common/map_report.h"
#include "app/common/program_version.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "notice/outcome.h"
#include "programmer/signal.h"

namespace cli {
namespace {

constexpr int kFirstDifferingNamed = 8;

std::string Plural(int count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

std::string ReasonOfOutcome() {
    const Result& result = LastResult();
    const int differences = static_cast<int>(result.differing.size());
    switch (result.outcome) {
    case Outcome::VerifyFailed:
        if (fusereport::LooksSecured(gal, TheSession().backup.data()))
            return "verify failed: every fuse reads 0";
        return "verify failed: " + Plural(differences, "fuse") + " differ" +
               (differences == 1 ? "s" : "");
    case Outcome::Cancelled:
        return "stopped by a question's answer";
    case Outcome::PortLost:
        return "the port was lost";
    case Outcome::MapRefused:
        return "the map was refused";
    case Outcome::Done:
    case Outcome::Secured:
    case Outcome::VerifyOk:
        return "stopped after the operation";
    default:
        return "the signature check or the operation failed";
    }
}

std::string HostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

} // namespace

ChipJob JobOfLoadedMap(HWND, SerialSource* serials) {
    ChipJob job;
    job.serials = serials;
    job.map = TheSession().fusemap;
    job.mapChecksum = mapreport.checksumCalculated;
    return job;
}

ChipRecord RecordOfChip(const Run& chipRun, const ChipJob& job, const ChipResult& outcome,
                        const std::string& startTime, double seconds) {
    const Options& o = chipRun.options;
    ChipRecord r;
    r.time = startTime;
    r.host = HostName();
    r.port = lpt >= 0 && lpt <= 2 ? "LPT" + std::to_string(lpt + 1) : "";
    r.type = galinfo[gal].name;
    r.command = (o.batch ? "batch " : "") + o.command;
    const std::array<unsigned char, 12>& pes = TheSession().pes; // the check's read
    if (outcome.signatureRead) r.signature.assign(pes.begin(), pes.begin() + galinfo[gal].pesbytes);
    r.mapFile = CommandFileName();
    r.mapChecksum = job.mapChecksum;
    r.mapSha256 = MapSha256(job);
    r.serial = outcome.serial;
    if (o.info->runner == Runner::Write && !chipRun.confirmedPulse.empty()) r.pulseMs = TheSession().progtime;
    const Result& result = LastResult();
    r.result = outcome.passed ? (o.noVerify ? "written" : "pass") : "fail";
    if (!outcome.passed && outcome.signatureRead && result.outcome != Outcome::VerifyFailed &&
        SignatureOfEmptySocket(pes.data(), galinfo[gal].pesbytes))
        r.result = "no chip";
    r.reason = outcome.reason;
    if (!outcome.passed && result.outcome == Outcome::VerifyFailed) {
        r.differing = static_cast<int>(result.differing.size());
        for (int k = 0; k < r.differing && k < kFirstDifferingNamed; ++k) {
            const int fuse = result.differing[static_cast<size_t>(k)];
            r.firstDiffering.push_back(std::to_string(fuse) + " (" +
                                       fusereport::PlaceOfFuse(gal, fuse).where + ")");
        }
    }
    r.seconds = seconds;
    r.version = startup::ProgramVersion();
    return r;
}

void LogChip(Run& run, const ChipRecord& record) {
    if (run.options.logFile.empty()) return;
    std::string error;
    if (AppendChipRecord(run.options.logFile, record, &error)) return;
    Note(error);
    run.Fail();
}

ChipResult RunChip(HWND dlg, Run& chipRun, const ChipJob& job) {
    const Options& o = chipRun.options;
    ChipResult outcome;
    // What the chip came to is this chip's, and its map the file's, not the one before it's.
    TheSession().fusemap = job.map;
    ClearLastResult();
    if (job.serials) {
        std::string error;
        outcome.serial = job.serials->Draw(&error);
        std::vector<uint8_t> bytes;
        if (outcome.serial && !SerialBytes(*outcome.serial, o.serial.format,
                                           galinfo[gal].uesbytes, galinfo[gal].name, &bytes,
                                           &error)) {
            job.serials->Returned();
            outcome.serial.reset();
        }
        if (!outcome.serial) {
            Note(error);
            chipRun.Fail();
            outcome.reason = error;
            outcome.signatureRead = false;
            return outcome;
        }
        Say(std::string(o.info->runner == Runner::Write ? "" : "checking ") + "serial number " +
            std::to_string(*outcome.serial) + " in the UES");
        TheSession().fusemap = MapWithSerial(job.map, bytes);
    }
    if (o.info->runner == Runner::Write) {
        WriteLoadedMap(dlg);
    } else {
        VerifyLoadedMap(dlg);
        if (!job.serials) outcome.serial = SerialOfTheChipsUes();
    }
    outcome.passed = !chipRun.Halted();
    if (job.serials) {
        std::string error;
        if (!outcome.passed) {
            job.serials->Returned();
        } else if (!job.serials->Consumed(&error)) {
            Note(error);
            chipRun.Fail();
            outcome.passed = false;
            outcome.reason = error;
        }
    }
    if (!outcome.passed && outcome.reason.empty()) outcome.reason = ReasonOfOutcome();
    return outcome;
}

void RunOneChip(HWND dlg, Run& run) {
    const auto started = std::chrono::steady_clock::now();
    const std::string time = LocalTimeNow();
    if (!LoadCommandMap(dlg, run.command.runner == Runner::Write)) return;
    std::optional<SerialSource> serials;
    if (!PrepareBench(run, &serials)) return;
    const ChipJob job = JobOfLoadedMap(dlg, serials ? &*serials : nullptr);
    BeginLoggedChip(run, job, time);
    const ChipResult outcome = RunChip(dlg, run, job);
    EndLoggedChip();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    LogChip(run, RecordOfChip(run, job, outcome, time, took.count()));
    if (const std::string unused = UnusedSerials(job.serials); !unused.empty())
        Tell("serial numbers" + unused);
}

} // namespace cli
