// The chip under way is kept by reference: the interrupt's clean-up runs in normal context
// from a poll inside the chip's own operation, while its Run and job are still alive.
#include "app/cli/bench_run.h"

#include <cstdio>
#include <vector>

#include "app/cli/session_steps.h"
#include "app/cli/ues_serial.h"
#include "app/cli/sha256.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "ops/fusearray.h"
#include "programmer/signal.h"
#include "session/signature_text.h"

namespace cli {
namespace {

struct ChipUnderWay {
    Run* run = nullptr;
    const ChipJob* job = nullptr;
    std::string time;
    std::chrono::steady_clock::time_point started;
} underWay;

struct {
    std::string name, sha256;
} mapDigest;

} // namespace

bool PrepareBench(Run& run, std::optional<SerialSource>* serials) {
    const Options& o = run.options;
    std::string error;
    // Load JEDEC has just read the file, once: it is never opened again, so the digest is of
    // the bytes that were written.
    mapDigest = {CommandFileName(), loadedFileBytes.empty() ? "" : Sha256Hex(loadedFileBytes)};
    if (o.serial.given) {
        serials->emplace(o.serial, galinfo[gal].uesbytes, galinfo[gal].name);
        if (!(*serials)->Check(&error)) {
            Note(error + "; no chip was touched");
            run.Fail();
            return false;
        }
    }
    if (!o.logFile.empty() && !OpenChipLog(o.logFile, &error)) {
        Note(error);
        run.Fail();
        return false;
    }
    return true;
}

void BeginLoggedChip(Run& chipRun, const ChipJob& job, const std::string& time) {
    underWay = ChipUnderWay{&chipRun, &job, time, std::chrono::steady_clock::now()};
}

void EndLoggedChip() {
    underWay = ChipUnderWay{};
}

void LogInterruptedChip() {
    if (!underWay.run) return;
    const ChipUnderWay chip = underWay;
    underWay = ChipUnderWay{};
    ChipResult cut;
    cut.reason = "interrupted";
    SerialSource* serials = chip.job->serials;
    if (serials) {
        cut.serial = serials->Out();
        serials->Returned();
        serials->Finish();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - chip.started;
    ChipRecord record = RecordOfChip(*chip.run, *chip.job, cut, chip.time, took.count());
    record.result = "interrupted";
    record.differing = 0;
    record.firstDiffering.clear();
    LogChip(*chip.run, record);
}

bool UesHoldsASerial(const Run& run, const MapValue& map, const char* chip,
                     const std::vector<int16_t>& differing, std::optional<uint64_t>* number) {
    const GALINFO& info = galinfo[gal];
    for (const int16_t fuse : differing)
        if (fuse < info.uesfuse || fuse >= info.uesfuse + 8 * info.uesbytes) return false;
    const SerialFormat format = run.options.serial.format;
    const std::vector<uint8_t> mapUes = UesBytesOfMap(gal, map.fuses.data());
    bool mapBlank = true;
    for (uint8_t b : mapUes)
        mapBlank = mapBlank && b == 0;
    const std::vector<uint8_t> ues = UesBytesOfMap(gal, chip);
    bool blank = true, erased = true;
    for (uint8_t b : ues) {
        blank = blank && b == 0;
        erased = erased && b == 0xFF;
    }
    if (differing.empty() || blank || erased || ues == mapUes) return false;
    // A UES of digits is a number written by --serial; bytes of any other kind stand in for
    // one only where the map names no UES of its own (binary numbers are any bytes).
    *number = NumberOfSerialBytes(ues, format);
    if (!mapBlank && (!*number || format == SerialFormat::Binary)) {
        number->reset();
        return false;
    }
    const std::string bytes = HexBytes(ues.data(), ues.size());
    Say("the chip's UES holds " +
        (*number ? "serial number " + std::to_string(**number) : "the bytes" + bytes) +
        ", which the map leaves blank: the array and the configuration are verified (give "
        "--serial N to check the number)");
    return true;
}

std::string MapSha256(const ChipJob& job) {
    if (mapDigest.name == CommandFileName() && !mapDigest.sha256.empty()) return mapDigest.sha256;
    return job.map.text.empty() ? "" : Sha256Hex(job.map.text);
}

std::string UnusedSerials(SerialSource* serials) {
    if (!serials) return "";
    std::string unused;
    for (uint64_t n : serials->Finish())
        unused += " " + std::to_string(n);
    return unused.empty() ? "" : "; given back but unused:" + unused;
}

} // namespace cli
