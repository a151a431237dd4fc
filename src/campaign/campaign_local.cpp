#include <algorithm>
#include <vector>

#include "campaign/campaign_engines.h"
#include "campaign/child_processes.h"
#include "common/settings.h"
#include "run/run_checks.h"

void RunLocally(const CampaignRunSettings& settings, size_t count, Progress& progress)
{
    const std::string self = OwnProgramPath();
    const size_t most =
        static_cast<size_t>(settings.jobs.value_or(std::max(1, AvailableCpuCount() / settings.threads)));
    std::vector<pid_t> running;
    size_t next = 0;
    while (next < count || !running.empty()) {
        for (; next < count && running.size() < most; ++next) {
            const pid_t pid = StartChild({self, "job", "-m", settings.metrics, "-t", std::to_string(settings.threads),
                                          settings.manifest, settings.out, std::to_string(next)},
                                         settings.out + "/logs/" + std::to_string(next) + ".log");
            if (pid < 0) {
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
