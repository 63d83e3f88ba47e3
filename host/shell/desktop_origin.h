// Where the primary monitor lies in the desktop icon view (core/host/host_rules.h
// draws it), and the plant following it when the view's origin moves.
#pragma once

#include "core/host/host_rules.h"

// gHost.desktopOrigin as the view now lies (ClientToScreen of its client
// origin); the old value when the view cannot be asked.  UI thread.
HostOrigin ReadDesktopOrigin();

// The view's origin moved (a monitor left of or above the primary one came
// or went): gHost.desktopOrigin follows, and the plant keeps its place on the
// primary monitor (gHost.plantRect, and the shared block's activeRect while
// the care dialog is open, move with the view; a render under way is
// restarted).  Nothing happens while the origin stays.  UI thread.
void FollowDesktopOrigin();
