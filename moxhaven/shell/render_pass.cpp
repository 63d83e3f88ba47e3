// The worker's render pass (see render_pass.h).
#include "render_pass.h"

#include <windows.h>

#include "../win/pixel_rect_win.h"
#include "../win/render_pair_win.h"
#include "../render/render_plant.h"
#include "desktop_checks.h"
#include "display.h"
#include "host.h"

namespace {
// Polled by the renderer before every element: a drag pauses the render
// here (the worker holds no lock at this point), and a restart or quit
// request abandons it.
bool StopRequested(void*) { return WorkerCheckpoint(); }

}  // namespace

void RenderPass() {
    Plant copy;
    RenderParams params;
    HostOrigin origin;
    {
        PlantGuard g;
        if (HostPlant.record.empty()) return;
        copy = HostPlant;
        params.screenWidth = ScreenWidth;
        params.screenHeight = ScreenHeight;
        params.pixelsPerUnit = PixelsPerUnit;
        origin = DesktopOrigin;
    }
    params.stopRequested = StopRequested;
    double scaleBefore = Get(copy, pr::plantScale);
    DisplayPair fresh;
    RenderRect rr{};
    HDC screen = GetDC(PlantWindow);
    int32_t result = RenderPlantToPair(copy, params, screen, CompatibilityMode != 0, fresh, rr);
    ReleaseDC(PlantWindow, screen);
    double scaleAfter = Get(copy, pr::plantScale);
    if (scaleAfter != scaleBefore) {
        // The clamp stays, unless the main thread has set a new scale
        // meanwhile (a resize), which the next render clamps anew.
        PlantGuard g;
        if (!HostPlant.record.empty() && Get(HostPlant, pr::plantScale) == scaleBefore)
            Put(HostPlant, pr::plantScale, scaleAfter);
    }
    if (result != kRenderDone) return;
    // The render places the plant on the primary monitor; PlantRect is in
    // the desktop view's coordinates.
    FinishRender(fresh, ToRECT(ScreenToView(rr, origin)));
}

void FinishRender(DisplayPair& fresh, const RECT& rect) {
    if (!PublishFinishedRender(WorkerMode)) {
        // Stale already: the restart pass renders anew.
        DestroyDisplayPair(fresh);
        return;
    }
    PublishDisplayPair(fresh, rect);
}
