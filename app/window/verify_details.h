// The details of the window's "Verify failed!" box, named as morvenix-cli names the fuses
// that differ (fuse_place.h, map_report.h), with the likely cause after a write.
#pragma once

namespace fusereport {

// Installs the maker of those details into the system (ui/verify_details.h).
void InstallVerifyDetails();

} // namespace fusereport
