// The growth worker's protocol (worker.cpp): how the UI thread asks it for
// work and pauses it, the safe points where the worker lets go of what the
// UI thread may need, and how it retries a save that failed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/host/host_rules.h"

// The protocol's words and handles are fields of gHost (host.h):
// dueSteps, workerMode (a WorkerModeValue, core/host/host_rules.h), workerWaiting,
// pauseRequested, workerEvent, resumeEvent, workerThread, workerThreadId,
// workerRender and saveRetryPolicy.

// gHost.dueSteps += steps; gHost.workerMode = mode; sets gHost.workerEvent.
void SignalWorker(int32_t steps, int32_t mode);

// Pauses the worker at its next safe point (ZentraCodeDragBegin) and lets
// it go on (ZentraCodeDragEnd).  Pausing does not wait for the worker to
// arrive.
void PauseWorker();
void ResumeWorker();

// The worker's safe point between growth steps (it holds the plant lock):
// gives the lock to a waiting UI thread, and waits there while paused.
void WorkerYieldPlant();
// The worker's safe point outside the plant lock (between rendered
// elements, before a pass): waits while paused; returns true when the work
// under way is stale (gHost.workerMode is not kWorkerRun).
bool WorkerCheckpoint();

// True while a thread other than the worker waits for the plant lock
// (host_state.cpp counts them); the worker then lets the lock go at its
// next safe point.
bool PlantLockWanted();

// When a save fails the worker tries again after growing pauses, also when
// no growth step is due; after a minute of failures it posts
// kMsgSaveFailing to the plant window once (wParam: the FileCall that
// failed, lParam: the system error code).  Tests shorten the pauses
// (gHost.saveRetryPolicy).
constexpr UINT kMsgSaveFailing = WM_USER + 3;

// The worker's thread procedure (created by the start-up): exit code 0
// after a quit, 1 when waiting for its event failed.
DWORD WINAPI GrowthWorkerProc(void*);
