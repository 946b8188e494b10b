// Reading a component state's records by field, so that a failed round trip can say which setting
// came back different, and a saved state that holds a value no setting may hold is found.
#pragma once

#include "CSoakStateBlocks.h"

#include <string>

// Empty when the two component states are the same, but for what a restore leaves at the loaded
// file's values; otherwise where they first differ, named by record and field, with both values ("instrument
// record: gain (offset 48): saved -6, restored 0").
std::string CSoakDescribeDifference(const CSoakBytes& saved, const CSoakBytes& restored);

// Empty when every floating-point setting in the state's records is finite; otherwise the first
// that is not ("group 2 record: tune (offset 92) is nan").
std::string CSoakFindNonFinite(const CSoakBytes& component);
