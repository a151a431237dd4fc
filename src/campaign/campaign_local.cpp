/*
 * Runs the jobs of a campaign on this machine, as child processes of this very program. RunLocally
 * starts children until JobsAtOnce's limit is reached, looks for a signal, reaps the jobs that
 * have ended and refreshes the progress line, round after round, until the order is used up and no
 * child is left.
 */
#include <algorithm>
#include <vector>

#include "campaign/campaign_engines.h"
#include "campaign/child_processes.h"
#include "common/settings.h"
#include "run/run_checks.h"

// With 16 CPUs and 4 threads a job, 16 / 4 + 1 makes 5 jobs. With more threads than CPUs the
// division gives 0 and one job still runs.
size_t JobsAtOnce(const CampaignRunSettings& settings)
{
    // One job more than the CPUs hold: while a job's last encodes leave
    // some of its threads idle, the next one takes them.
    return static_cast<size_t>(settings.jobs.value_or(AvailableCpuCount() / settings.threads + 1));
}

void RunLocally(const CampaignRunSettings& settings, const std::vector<size_t>& order, Progress& progress)
{
    const std::string self = OwnProgramPath();
    const size_t most = JobsAtOnce(settings);
    const size_t count = order.size();
    std::vector<pid_t> running;
    size_t next = 0;
    while (next < count || !running.empty()) {
        for (; next < count && running.size() < most; ++next) {
            // The value from order, not the position in it, is the job's INDEX and names its log:
            // order {2, 0} starts job 2 first, with logs/2.log.
            const std::string index = std::to_string(order[next]);
            const pid_t pid = StartChild({self, "job", "-m", settings.metrics, "-V", settings.vmafModel, "-t",
                                          std::to_string(settings.threads), settings.manifest, settings.out, index},
                                         settings.out + "/logs/" + index + ".log");
            if (pid < 0) {
                // The jobs already started are ended first, since nobody would wait for them after
                // the exit.
                EndChildren(running);
                ErrorExit("Can't start a job of " + self);
            }
            running.push_back(pid);
        }
        const int signal = WaitForSignal(500);
        if (signal != 0) {
            EndProgress(progress);
            EndChildren(running);
            ExitOnSignal(signal, "its jobs were ended");
        }
        ReapEnded(running);
        ShowProgress(progress);
    }
}
