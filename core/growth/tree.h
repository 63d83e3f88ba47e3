// The element tree: array growth, births and removal of whole subtrees with
// every index renumbered.
#pragma once

#include <string>

#include "core/plant/plant_record.h"
#include "core/growth/growth.h"

// Adds a child of parentIndex made by child rule ruleIndex; returns the new
// element's index (elementCount - 1 afterwards).  The array may move.
// Returns -1 and changes nothing when the array cannot grow (no memory, or
// the array would pass 1 GiB), the tree holds kMaxElements already, or the
// arguments name no element or no counter of the parent; callers then make
// no child.  A capacityStep of 0 or less grows the array by one slot.
int32_t AddChild(Plant& p, int32_t parentIndex, int ruleIndex);

// Sets growth to -1.0 in the element and all its descendants.
void MarkDead(Plant& p, int32_t index);

// Removes the element and its subtree, updates the parent's counters and
// renumbers parent, orientRef and twistRef everywhere.
void RemoveElement(Plant& p, int32_t index);

// Checks the tree invariants (used by tests and tools): root, parents before
// children, references to ancestors, child counters, zero slots.
bool CheckTreeInvariants(const Plant& p, std::string* reason = nullptr);
