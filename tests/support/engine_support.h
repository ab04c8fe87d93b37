// Test support for everything that runs on the dialog engine without a view.
//
//   class DerivedTest : public EngineTest { ... };
//     SetUp: engine::Reset(); any unanswered modal call (a dialog, message box or file
//     dialog that meets no responder) becomes a test failure with its text; the profile
//     is the file win.ini in a fresh temporary directory, temp().File("win.ini").
//     TearDown: engine::Reset(). A derived fixture that overrides SetUp/TearDown calls
//     EngineTest::SetUp()/TearDown() first/last.
//   ResetEngine();                   a fresh engine inside one test, for a table of cases:
//                                    unanswered modal calls still fail the test
//
//   TempDir dir;                     a fresh directory, removed with all it holds
//   dir.Path()                       its path;  dir.File("a.jed"): a path inside it
//   WriteFileBytes(path, bytes)      ReadFileBytes(path): whole files as std::string
//
//   MessageBoxScript boxes{IDYES, IDOK};   the answers, in order, of the next message boxes
//   boxes.Push(IDNO);                       one more answer
//   boxes.Texts()                           the texts of the boxes answered so far
//     A box that comes when no answer is left fails the test (and gets 0). The script is
//     the message-box responder from construction until its destruction; answers left
//     unused at destruction fail the test too. Captions and flags: engine::MessageBoxLog().
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/engine.h"

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
void ResetEngine();
std::string ReadFileBytes(const std::string& path); // "" when the file cannot be read

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    const TempDir& temp() const { return temp_; }

  private:
    TempDir temp_;
};

class MessageBoxScript {
  public:
    MessageBoxScript(std::initializer_list<int> answers = {});
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;
    void Push(int answer) { answers_.push_back(answer); }
    const std::vector<std::string>& Texts() const { return texts_; }

  private:
    std::deque<int> answers_;
    std::vector<std::string> texts_;
};
