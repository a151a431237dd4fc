#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_PROGRESS_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_PROGRESS_H

#include <chrono>
#include <string>
#include <vector>

#include "campaign/manifest.h"

// A run's progress, on one line of standard error that updates, where that
// is a terminal: how many encodes have their report of how many, and the
// time left at the pace so far. Nothing where it is not, so that logs stay
// clean.
struct Progress {
    bool shown = false;
    std::vector<std::string> reports;  // every encode's report path
    size_t atStart = 0;                // reports there when the run began
    std::chrono::steady_clock::time_point start;
};

Progress StartProgress(const std::string& out, const Manifest& manifest);
void ShowProgress(Progress& progress);
// Clears the line.
void EndProgress(Progress& progress);

#endif
