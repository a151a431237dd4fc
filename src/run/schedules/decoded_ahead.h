#ifndef SEQMETER_RUN_SCHEDULES_DECODED_AHEAD_H
#define SEQMETER_RUN_SCHEDULES_DECODED_AHEAD_H

#include "common/settings.h"
#include "run/position/run_sides.h"

// For a run that takes the reconstruction's frames in order on one thread
// (into one libvmaf context, whose own threads outrun one decoder, or
// beside an original read in order): where the reconstruction is an
// encoded file with places to cut, its side becomes one that gives the
// same frames in the same order, decoded stretches ahead by workers of
// their own. The first stretch's frames are taken as its decoder, which
// starts at the file's start, gives them; any other stretch's once it is
// decoded whole without trouble and its first frames equal those the
// decoder before it gave past its end. Trouble, or a stretch longer than
// is held at once, sends the rest of the run to one decoder through the
// whole file, from the frame not yet taken. Otherwise the side stays as
// it is. workers < 2 leaves it as it is.
void DecodeReconstructionAhead(const RunSettings& settings, RunSides& sides, int workers);

#endif
