// The Zentra shared block read from a test, on the constants of zentra.h:
// the mapping name, the registered message and its codes.  A view of its
// own, so that the test needs no copy of the library loaded.
#pragma once

#include <windows.h>

#include "zentra/zentra.h"

namespace wintest {

class SharedBlockView {
public:
    SharedBlockView() = default;
    SharedBlockView(const SharedBlockView&) = delete;
    SharedBlockView& operator=(const SharedBlockView&) = delete;
    ~SharedBlockView();

    // Opens the existing mapping (false while no process has made it).
    bool Open();
    // Waits up to `ms` for the mapping to exist.
    bool WaitOpen(DWORD ms);
    SharedBlock* operator->() const { return block_; }
    SharedBlock* Get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    HANDLE mapping_ = nullptr;
    SharedBlock* block_ = nullptr;
};

// Sends a code of the registered message to `to` as the library does (with
// a time-out of `ms`); the answer, or `failed` when the send failed.
LRESULT SendZentraCode(HWND to, WPARAM code, LPARAM lParam = 0, DWORD ms = 10000, LRESULT failed = -1);

}  // namespace wintest
