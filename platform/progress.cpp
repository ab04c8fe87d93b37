// The progress reports go to the one hook a window installed, or nowhere.
#include "platform/progress.h"

namespace {
ProgressHook progressHook = nullptr;
}

void ShowProgress(const char* operation, int row, int rows) {
    if (progressHook) progressHook(operation, row, rows);
}

void EndProgress() {
    if (progressHook) progressHook(nullptr, 0, 0);
}

void SetProgressHook(ProgressHook hook) {
    progressHook = hook;
}

ProgressHook CurrentProgressHook() {
    return progressHook;
}
