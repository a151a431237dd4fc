#ifndef SEQMETER_CAMPAIGN_FILES_CAMPAIGN_LOCKS_H
#define SEQMETER_CAMPAIGN_FILES_CAMPAIGN_LOCKS_H

#include <string>

#include "campaign/files/out_layout.h"

// Who may work on a campaign's OUT at once. Each lock goes with the
// process that holds it, which ends its jobs before it ends.

// One run on one OUT at a time: returns the lock's descriptor.
int HoldCampaignLock(const OutLayout& layout);

// A run holds OUT's lock while its reports change: a table then would show
// a part as if it were the whole. The shared lock is held to the end.
void HoldTableLock(const OutLayout& layout);

// One job of a sequence at a time: a second one, by hand or by another run,
// would write the same reports.
// path: the lock file, the sequence's index's or an encode's own.
void HoldSequenceLock(const OutLayout& layout, const std::string& path, const std::string& name);

#endif
