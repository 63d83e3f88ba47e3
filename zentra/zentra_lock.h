// The registration lock of the shared block, as every process that takes it
// takes it: the library's hosts (zentra_library.cpp), and the plant manager
// and the setup helper, which read the registrations and ask the hosts for
// their plants.  The names, the lock values and the holder record are those
// of zentra.h; this header holds the steps on them.  Header-only: the
// manager and the setup helper do not link the library.
//
// Every taker holds the named mutex ZENTRA_REGISTER_MUTEX_NAME while it
// holds the lock word, and takes the word by compare-and-exchange from 0
// (no holder, no paint under way).  It clears only its own value, never
// the painting bit.
//
// The library's own waiters may clear the word of a holder that is gone
// (its process ended, it stalled, or nobody recorded it: see ZentraLockHolder
// in zentra.h); they record themselves in the holder record.  The manager
// and the setup helper (ZentraOutsiderLock) never clear another process's
// lock word, since its holder may be a host that went on without the mutex:
// they wait their own limit and give up.
#pragma once

#include "zentra/zentra.h"

// The part of a lock word that names its holder's value (without the
// painting bit); 0 when nobody holds the lock.
inline LONG ZentraLockValueOf(LONG word) { return word & ~ZentraLockPainting; }

// Takes the free lock word (0: no holder and no paint) with `value`.
inline bool ZentraTakeFreeLockWord(SharedBlock* block, LONG value) {
    return InterlockedCompareExchange(&block->lock, value, 0) == 0;
}

// Clears `value` from the lock word while the word still holds it, keeping
// the painting bit the desktop may have set meanwhile.
inline void ZentraClearOwnLockWord(SharedBlock* block, LONG value) {
    for (;;) {
        const LONG cur = block->lock;
        if (ZentraLockValueOf(cur) != value) break;
        if (InterlockedCompareExchange(&block->lock, cur & ZentraLockPainting, cur) == cur) break;
    }
}

// The library's waiters only: clears the value of a holder found gone, if
// the word still reads `seen` (keeping its painting bit).
inline void ZentraClearGoneHolderWord(SharedBlock* block, LONG seen) {
    InterlockedCompareExchange(&block->lock, seen & ZentraLockPainting, seen);
}

// The holder record (ZENTRA_LOCK_HOLDER_NAME), written by the library's
// hosts right after they take the lock word.
inline void ZentraRecordHolder(ZentraLockHolder* record, LONG value) {
    if (!record) return;
    record->beat = static_cast<LONG>(GetTickCount());
    record->value = value;
    __atomic_store_n(&record->pid, static_cast<LONG>(GetCurrentProcessId()), __ATOMIC_SEQ_CST);
}

// Clears the record if this process wrote it.
inline void ZentraClearHolder(ZentraLockHolder* record) {
    if (!record) return;
    LONG own = static_cast<LONG>(GetCurrentProcessId());
    __atomic_compare_exchange_n(&record->pid, &own, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Whether the record names this process holding `value` (no record: yes,
// nobody else can be named either).
inline bool ZentraHolderIsThisProcess(const ZentraLockHolder* record, LONG value) {
    return !record || (record->pid == static_cast<LONG>(GetCurrentProcessId()) && record->value == value);
}

// How long the plant manager and the setup helper wait for the mutex, and
// then for the lock word, before they give up: they rather show old news
// than hang.
constexpr DWORD ZentraOutsiderLockWaitMs = 2000;

// The existing shared block, mapped for reading and writing while this
// lives: a process outside the library never keeps the block alive by
// itself.  `mapping` null and GetLastError ERROR_FILE_NOT_FOUND right after
// the construction: there is no block (no host has run since the last one
// ended).
struct ZentraBlockView {
    HANDLE mapping = nullptr;
    SharedBlock* block = nullptr;
    ZentraBlockView() {
        mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, ZENTRA_MAPPING_NAME);
        if (mapping)
            block = static_cast<SharedBlock*>(
                MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedBlock)));
    }
    ~ZentraBlockView() {
        if (block) UnmapViewOfFile(block);
        if (mapping) CloseHandle(mapping);
    }
    ZentraBlockView(const ZentraBlockView&) = delete;
    ZentraBlockView& operator=(const ZentraBlockView&) = delete;
};

// The registration lock as the plant manager and the setup helper take it
// (see above): the mutex within `limitMs`, then the free lock word within
// `limitMs` more, never clearing another process's word.  `held` tells
// whether it was taken; asking a host for its plant writes the block's
// fileName, which belongs to whoever holds the lock.
struct ZentraOutsiderLock {
    SharedBlock* block;
    HANDLE mutex = nullptr;
    bool held = false;
    explicit ZentraOutsiderLock(SharedBlock* b, DWORD limitMs = ZentraOutsiderLockWaitMs) : block(b) {
        if (!block) return;
        mutex = CreateMutexA(nullptr, FALSE, ZENTRA_REGISTER_MUTEX_NAME);
        if (!mutex) return;
        const DWORD r = WaitForSingleObject(mutex, limitMs);
        if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
            CloseHandle(mutex);
            mutex = nullptr;
            return;
        }
        const DWORD start = GetTickCount();
        for (;;) {
            if (block->lock == 0 && ZentraTakeFreeLockWord(block, ZentraLockRegister)) {
                held = true;
                return;
            }
            if (GetTickCount() - start > limitMs) return;
            Sleep(10);  // a paint or another holder
        }
    }
    ~ZentraOutsiderLock() {
        if (held) ZentraClearOwnLockWord(block, ZentraLockRegister);
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    ZentraOutsiderLock(const ZentraOutsiderLock&) = delete;
    ZentraOutsiderLock& operator=(const ZentraOutsiderLock&) = delete;
};
