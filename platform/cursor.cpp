// The standard cursors and the pointer position. There is no pointer without a view: the
// engine keeps a position that tests and views set, and the cursor last set, by its id.
#include <array>

#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace {

constexpr HCURSOR kFirstCursor = 0x5000;
constexpr std::array<int, 2> kStandard = {IDC_ARROW, IDC_WAIT}; // index + 1 + kFirstCursor

int currentCursorId = 0;
HCURSOR currentCursor = 0;
POINT pointer{0, 0};

int IdOf(HCURSOR cursor) {
    const int index = cursor - kFirstCursor - 1;
    return index >= 0 && index < static_cast<int>(kStandard.size()) ? kStandard[index] : 0;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, int id) {
    if (instance != 0) return 0;
    for (size_t i = 0; i < kStandard.size(); ++i)
        if (kStandard[i] == id) return static_cast<HCURSOR>(kFirstCursor + 1 + i);
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = currentCursor;
    currentCursor = cursor;
    currentCursorId = IdOf(cursor);
    if (engine::View* view = engine::CurrentView()) view->CursorChanged(currentCursorId);
    return old;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = pointer;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    engine::View* view = engine::CurrentView();
    return view ? view->WindowAt(point) : 0;
}

WORD GetClassWord(HWND, int) {
    return 0;
}

namespace engine {

int CurrentCursorId() {
    return currentCursorId;
}
void SetPointerPosition(POINT where) {
    pointer = where;
}

namespace detail {
void ResetCursor() {
    currentCursorId = 0;
    currentCursor = 0;
    pointer = POINT{0, 0};
}
} // namespace detail

} // namespace engine
