// The growth worker: runs the due growth steps, saves the plant, tells an
// open care dialog to refresh, and renders a new image, at idle priority.
// The UI thread talks to it only through SignalWorker (gHost.dueSteps,
// gHost.workerMode and gHost.workerEvent) and pauses it around a drag of the
// plant with PauseWorker/ResumeWorker.
//
// Pausing: the worker is never suspended from outside.  PauseWorker raises
// a flag; the worker stops at its next safe point, where it holds neither
// lock nor heap: before it takes a pass, between two growth steps (after it
// has let the plant lock go), and between two elements of a render (which
// works on its own copy of the plant).  So a drag stops growth and
// rendering at once, and the UI thread can still paint, hit test, and
// take the plant lock while the worker is paused.
#include <windows.h>

#include "core/growth/growth.h"
#include "host/shell/display.h"
#include "host/ui/ui.h"
#include "host/shell/host.h"
#include "host/shell/worker.h"

namespace {
void WaitWhilePaused() {
    while (gHost.pauseRequested) WaitForSingleObject(gHost.resumeEvent, INFINITE);
}

// GrowthStep calls this after every step of a batch, with the plant lock
// held by this thread.
void OnStepDone(void*, uint32_t, uint32_t) { WorkerYieldPlant(); }

// Saves the plant and plans the next attempt when that failed.  Returns
// the time to wait for the event before trying again (INFINITE when the
// save worked).  The user hears of it once, after a minute of failures, from
// the UI thread (a notice of the plant window).
DWORD SaveAndPlanRetry(SaveRetry& retry) {
    FileFailure failure;
    const bool saved = SavePlantFile(&failure) == kSaveOk;
    const SaveRetryStep step = NoteSaveResult(retry, gHost.saveRetryPolicy, saved, GetTickCount());
    if (step.tellUser && gHost.plantWindow)
        PostMessageA(gHost.plantWindow, kMsgSaveFailing, static_cast<WPARAM>(failure.call),
                     static_cast<LPARAM>(failure.systemError));
    return step.retryInMs != 0 ? step.retryInMs : INFINITE;
}
}  // namespace

void PauseWorker() {
    ResetEvent(gHost.resumeEvent);
    InterlockedExchange(&gHost.pauseRequested, 1);
}

void ResumeWorker() {
    InterlockedExchange(&gHost.pauseRequested, 0);
    SetEvent(gHost.resumeEvent);
}

void WorkerYieldPlant() {
    if (!gHost.pauseRequested && !PlantLockWanted()) return;
    UnlockPlant();
    WaitWhilePaused();
    // Let a waiting thread take the lock before this one takes it again.
    for (int i = 0; i < 200 && PlantLockWanted(); ++i) Sleep(1);
    LockPlant();
}

bool WorkerCheckpoint() {
    WaitWhilePaused();
    return gHost.workerMode != kWorkerRun;
}

void SignalWorker(int32_t steps, int32_t mode) {
    InterlockedExchangeAdd(&gHost.dueSteps, steps);
    InterlockedExchange(&gHost.workerMode, mode);
    if (gHost.workerEvent) SetEvent(gHost.workerEvent);
}

DWORD WINAPI GrowthWorkerProc(void*) {
    gHost.workerThreadId = GetCurrentThreadId();
    SaveRetry retry;
    DWORD retryIn = INFINITE;
    while (gHost.workerMode != kWorkerQuit) {
        InterlockedExchange(&gHost.workerWaiting, 1);
        const DWORD woke = WaitForSingleObject(gHost.workerEvent, retryIn);
        if (woke == WAIT_TIMEOUT) {
            // Nothing was asked for, but the last save failed: try it again.
            WaitWhilePaused();
            retryIn = SaveAndPlanRetry(retry);
            continue;
        }
        if (woke != WAIT_OBJECT_0) return 1;
        WaitWhilePaused();
        LONG n = gHost.dueSteps;
        if (n < 0) n = 0;
        InterlockedExchange(&gHost.workerWaiting, 0);
        // Back to "run", except that a quit request stays: the shutdown
        // must not depend on its next signal landing inside this pass.
        for (;;) {
            LONG m = gHost.workerMode;
            if (m == kWorkerQuit || InterlockedCompareExchange(&gHost.workerMode, kWorkerRun, m) == m) break;
        }
        {
            PlantGuard g;
            GrowthStep(gHost.plant, gHost.random, static_cast<uint32_t>(n), OnStepDone, nullptr);
        }
        InterlockedExchangeAdd(&gHost.dueSteps, -n);
        retryIn = SaveAndPlanRetry(retry);
        // Sent and waited for: the care dialog folds the consumption into its
        // working copy.  The worker holds no lock here, and the UI thread
        // keeps handling sent messages while it waits for the worker.
        if (HWND dlg = CareDialogWindow()) SendMessageA(dlg, kMsgCareRefresh, 0, 0);
        if (gHost.workerMode == kWorkerRun) gHost.workerRender();
        if (gHost.workerMode != kWorkerRestart) ResetEvent(gHost.workerEvent);
    }
    // The shutdown saves once more after this, and keeps trying a while.
    SavePlantFile();
    return 0;
}
