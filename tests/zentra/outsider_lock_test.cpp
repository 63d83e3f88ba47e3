// The registration lock as the plant manager and the setup helper take it
// (ZentraOutsiderLock, zentra_lock.h), on a block of the test's own: a free
// lock word is taken and given back with the painting bit kept; a word held
// by anybody else, a paint under way or a mutex held elsewhere make it give
// up after its limit, and it never clears a word it did not take.
#include <windows.h>

#include <doctest.h>

#include "zentra/zentra_lock.h"

namespace {

constexpr DWORD kLimitMs = 200;

SharedBlock Block;

// Holds the registration mutex on a thread of its own until told to stop.
struct MutexHolder {
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    static DWORD WINAPI Run(void* self) {
        auto* h = static_cast<MutexHolder*>(self);
        HANDLE m = CreateMutexA(nullptr, FALSE, ZENTRA_REGISTER_MUTEX_NAME);
        if (m && WaitForSingleObject(m, 10000) == WAIT_OBJECT_0) {
            SetEvent(h->taken);
            WaitForSingleObject(h->stop, 10000);
            ReleaseMutex(m);
        }
        if (m) CloseHandle(m);
        return 0;
    }
    MutexHolder() {
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        REQUIRE(thread);
        REQUIRE(WaitForSingleObject(taken, 10000) == WAIT_OBJECT_0);
    }
    ~MutexHolder() {
        SetEvent(stop);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(stop);
        CloseHandle(taken);
    }
};

}  // namespace

TEST_CASE("a free lock word is taken and given back; a paint that began meanwhile keeps its bit") {
    Block.lock = ZentraLockFree;
    {
        ZentraOutsiderLock lock(&Block, kLimitMs);
        REQUIRE(lock.held);
        CHECK(Block.lock == ZentraLockRegister);
    }
    CHECK(Block.lock == ZentraLockFree);
    {
        ZentraOutsiderLock lock(&Block, kLimitMs);
        REQUIRE(lock.held);
        __atomic_fetch_or(&Block.lock, ZentraLockPainting, __ATOMIC_SEQ_CST);  // the desktop starts a paint
    }
    CHECK(Block.lock == ZentraLockPainting);
}

TEST_CASE("a lock word it did not take is waited for up to the limit and never cleared") {
    const LONG words[] = {ZentraLockRegister, ZentraLockUnregister, ZentraLockPainting,
                          ZentraLockRegister | ZentraLockPainting, 0x7fff};
    for (LONG word : words) {
        CAPTURE(word);
        Block.lock = word;
        const DWORD start = GetTickCount();
        {
            ZentraOutsiderLock lock(&Block, kLimitMs);
            CHECK_FALSE(lock.held);
            CHECK(GetTickCount() - start >= kLimitMs);
        }
        CHECK(Block.lock == word);
    }
}

TEST_CASE("a registration mutex held elsewhere makes it give up, the lock word untouched") {
    Block.lock = ZentraLockFree;
    MutexHolder other;
    const DWORD start = GetTickCount();
    {
        ZentraOutsiderLock lock(&Block, kLimitMs);
        CHECK_FALSE(lock.held);
        CHECK(GetTickCount() - start >= kLimitMs - 20);  // the wait's own clock is coarser
    }
    CHECK(Block.lock == ZentraLockFree);
}

TEST_CASE("no block: nothing is taken") {
    ZentraOutsiderLock lock(nullptr, kLimitMs);
    CHECK_FALSE(lock.held);
    CHECK(lock.mutex == nullptr);
}
