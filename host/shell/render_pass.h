// The worker's render: a new image of the plant, published as the host's
// display pair.
#pragma once

#include <windows.h>

#include "platform/win/display_bitmaps_win.h"

// Renders the plant from a private copy taken under the plant lock (so the
// renderer never reads a value the UI thread is writing), writes the
// clamped plantScale back, and publishes the new pair unless the render was
// abandoned (gHost.workerMode not kWorkerRun before its last element), found
// nothing to draw, or a restart was asked for or the plant was moved after its copy.
// Nothing is rendered while a move has not reached the record.  A quit asked
// for then does not discard it.  Worker thread only.
void RenderPass();

// The end of a render that drew every element: `fresh` and `rect` become
// the display pair and gHost.plantRect, unless a restart asked meanwhile, or
// a move of the plant since the copy of generation `placementGeneration`
// (gHost.placementGeneration; -1: not looked at), makes them stale (then
// `fresh` is destroyed).  `fresh` is emptied either way.
void FinishRender(DisplayPair& fresh, const RECT& rect, LONG placementGeneration = -1);

// The worker runs gHost.workerRender after its growth steps: RenderPass, or
// a stand-in that a test of the worker protocol puts there before the
// worker starts.
