/*
 * Maps the existing named shared memory into the test process and sends codes of the registered
 * message with a time-out. WaitOpen repeats Open until the mapping is there, and the destructor
 * releases the view before its handle.
 */
#include "tests/support/win/shared_block.h"

#include "tests/support/win/wait.h"

namespace wintest {

SharedBlockView::~SharedBlockView() {
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
}

bool SharedBlockView::Open() {
    if (block_) return true;
    mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ZENTRA_MAPPING_NAME);
    if (!mapping_) return false;
    block_ = static_cast<SharedBlock*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedBlock)));
    if (!block_) {
        // Dropping the handle lets the next Open start afresh and keeps repeated polls from
        // leaking one each.
        CloseHandle(mapping_);
        mapping_ = nullptr;
    }
    return block_ != nullptr;
}

bool SharedBlockView::WaitOpen(DWORD ms) {
    return WaitUntil([&] { return Open(); }, ms, SleepFor, 50);
}

LRESULT SendZentraCode(HWND to, WPARAM code, LPARAM lParam, DWORD ms, LRESULT failed) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(to, ZentraMessageNumber(), code, lParam, SMTO_NORMAL, ms, &answer)) return failed;
    return static_cast<LRESULT>(answer);
}

}  // namespace wintest
