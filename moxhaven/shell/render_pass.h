// The worker's render: a new image of the plant, published as the host's
// display pair.
#pragma once

// Renders the plant from a private copy taken under the plant lock (so the
// renderer never reads a value the main thread is writing), writes the
// clamped plantScale back, and publishes the new pair unless the render was
// abandoned (WorkerMode not 0) or found nothing to draw.  Worker thread only.
void RenderPass();

// The render the worker runs after its growth steps: RenderPass, or a
// stand-in that a test of the worker protocol puts here before the worker
// starts.
extern void (*WorkerRender)();
