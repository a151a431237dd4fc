#ifndef SEQMETER_CAMPAIGN_ENGINES_ENGINES_H
#define SEQMETER_CAMPAIGN_ENGINES_ENGINES_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaign/engines/progress.h"

// What seqmeter-campaign run is asked for.
struct CampaignRunSettings {
    std::string metrics = "psnr";
    std::string vmafModel;  // -V; empty: libvmaf's default
    std::string scaleFilter = "lanczos";  // -Z: how encodes of a rung are scaled up to be measured
    int threads = 1;
    std::optional<int> jobs;
    std::string engine = "local";
    std::string sbatchOptions;
    std::string manifest;
    std::string out;
};

// A run's jobs: each one the program's command with its index after it,
// its standard output and error in LOGS/INDEX.log.
struct CampaignJobs {
    std::vector<std::string> command;
    std::string logs;
    size_t count = 0;
    int cpus = 1;        // each job's
    const char* cpusOption = "-t";  // the option that asked for them
    std::string script;     // the Slurm array's script, written where it runs
    std::string sbatchLog;  // what sbatch said of it
    // The Slurm array's tasks, where not every job's (in order).
    std::optional<std::vector<size_t>> tasks;
    // Where set, a local job is this process's own work, run in a forked
    // child rather than by starting the command.
    std::function<void(size_t)> inProcess;
};

// Runs the jobs and returns once every one has ended; its status file tells
// how it went. On HUP, INT or TERM the jobs are ended first, then the run.

// Work of this process's own that may start once some of the jobs have
// ended: run in a forked child, its output and error in log, given the
// places free when it starts (its own among them).
struct FollowingJob {
    std::vector<size_t> after;  // the jobs it waits for
    std::function<void(size_t places)> work;
    std::string log;
};

// On this machine, the jobs of order one after another, -J at once (by
// default one more than the CPUs divided by each job's); once every job has
// started, a following job takes the next free place once those it waits
// for have ended.
void RunLocally(const CampaignRunSettings& settings, const CampaignJobs& jobs, const std::vector<size_t>& order,
                Progress& progress, const std::vector<FollowingJob>& following = {});

// The order jobs start in on this machine: those of the largest files
// first (each job's original), so that the longest jobs are not the last
// to start. What they write does not depend on the order.
std::vector<size_t> LargestFirst(const std::vector<std::string>& files);

// As one Slurm job array, watched until no task of it is left. Ends the
// run where sbatch fails, and cancels an array no node can ever start.
void RunOnSlurm(const CampaignRunSettings& settings, const CampaignJobs& jobs, Progress& progress);

#endif
