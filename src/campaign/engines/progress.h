#ifndef SEQMETER_CAMPAIGN_ENGINES_PROGRESS_H
#define SEQMETER_CAMPAIGN_ENGINES_PROGRESS_H

#include <chrono>
#include <string>
#include <vector>

// A run's progress, on one line of standard error that updates, where that
// is a terminal: how many encodes have their report of how many, and the
// time left at the pace so far. Nothing where it is not, so that logs stay
// clean.
struct Progress {
    bool shown = false;
    std::string verb = "Measured";
    std::vector<std::string> reports;  // every encode's report path, or another file it leaves when done
    size_t atStart = 0;                // reports there when the run began
    std::chrono::steady_clock::time_point start;
};

// Over the files an encode leaves when done (its report, its record),
// "VERB N of M encodes".
Progress StartFileProgress(const std::string& verb, const std::vector<std::string>& files);
void ShowProgress(Progress& progress);
// Clears the line.
void EndProgress(Progress& progress);

#endif
