// The other projects' files that some tests read (real-world JEDEC files and their sources).
// They are never part of the repository: they live beside the clone, in ../shared/fixtures,
// or wherever the CMake cache variable MORVENIX_SHARED_FIXTURES points, and the environment
// variable of the same name overrides both when the tests run. A test that needs them starts
// with SKIP_WITHOUT_SHARED_FIXTURES("jedec/real"), which skips it, naming the folder looked
// for, when that part of them is absent.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace shared_fixtures {

std::filesystem::path Folder();
// "" when Folder()/part is a directory, otherwise the sentence a skipped test reports.
std::string Missing(const std::string& part);

} // namespace shared_fixtures

#define SKIP_WITHOUT_SHARED_FIXTURES(part)                                                         \
    if (const std::string missing_ = shared_fixtures::Missing(part); !missing_.empty())            \
    GTEST_SKIP() << missing_
