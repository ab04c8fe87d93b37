// The engine fixture, temporary directories and the message-box script (see the header).
#include "tests/support/engine_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/profile.h"

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "morvenix-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    if (path_.empty()) ADD_FAILURE() << "cannot create a temporary directory";
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ResetEngine() {
    engine::Reset();
    engine::SetUnansweredHandler(
        [](const std::string& what) { ADD_FAILURE() << "unanswered: " << what; });
}

void EngineTest::SetUp() {
    ResetEngine();
    SetProfilePath(temp_.File("win.ini"));
}

void EngineTest::TearDown() {
    engine::Reset();
}

MessageBoxScript::MessageBoxScript(std::initializer_list<int> answers) : answers_(answers) {
    engine::SetMessageBoxResponder([this](const engine::MessageBoxCall& call) {
        texts_.push_back(call.text);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected message box: \"" << call.text << "\" (" << call.caption
                          << ")";
            return 0;
        }
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

MessageBoxScript::~MessageBoxScript() {
    engine::SetMessageBoxResponder(nullptr);
    if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " message box answer(s) left unused";
}
