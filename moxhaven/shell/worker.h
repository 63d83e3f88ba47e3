// The growth worker's protocol (worker.cpp): how the main thread asks it for
// work and pauses it, the safe points where the worker lets go of what the
// main thread may need, and how it retries a save that failed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host_logic.h"

// WorkerModeValue (host_logic.h) gives the values of WorkerMode.
extern volatile LONG DueSteps;       // interlocked add / subtract only
extern volatile LONG WorkerMode;     // WorkerModeValue; the latest SignalWorker wins
extern volatile LONG WorkerWaiting;  // 1 while the worker waits for the event
extern HANDLE WorkerEvent;           // "VerdaluxEvent_<file name>", manual reset
extern HANDLE WorkerThread;
extern DWORD WorkerThreadId;         // set by the worker when it starts

// DueSteps += steps; WorkerMode = mode; sets the WorkerEvent.
void SignalWorker(int32_t steps, int32_t mode);

// Pauses the worker at its next safe point (code 12, a drag begins) and lets
// it go on (code 13).  Pausing does not wait for the worker to arrive.
void PauseWorker();
void ResumeWorker();

// The worker's safe point between growth steps (it holds the plant lock):
// gives the lock to a waiting main thread, and waits there while paused.
void WorkerYieldPlant();
// The worker's safe point outside the plant lock (between rendered
// elements, before a pass): waits while paused; returns true when the work
// under way is stale (WorkerMode is not 0).
bool WorkerCheckpoint();

// True while a thread other than the worker waits for the plant lock
// (host_state.cpp counts them); the worker then lets the lock go at its
// next safe point.
bool PlantLockWanted();

// When a save fails the worker tries again after growing pauses, also when
// no growth step is due; after a minute of failures it posts
// kMsgSaveFailing to the plant window once (wParam: the FileCall that
// failed, lParam: the system error code).  Tests shorten the pauses.
extern SaveRetryPolicy WorkerSaveRetryPolicy;
constexpr UINT kMsgSaveFailing = WM_USER + 3;

// The worker's thread procedure (created by the start-up): exit code 0
// after a quit, 1 when waiting for its event failed.
DWORD WINAPI GrowthWorkerProc(void*);
