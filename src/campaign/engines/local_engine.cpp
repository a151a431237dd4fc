#include <algorithm>
#include <sys/stat.h>
#include <vector>

#include "campaign/engines/engines.h"
#include "campaign/engines/child_processes.h"
#include "common/settings.h"
#include "run/position/run_checks.h"

namespace {

size_t JobsAtOnce(const CampaignRunSettings& settings, int cpus)
{
    // One job more than the CPUs hold: while a job's last encodes leave
    // some of its threads idle, the next one takes them.
    return static_cast<size_t>(settings.jobs.value_or(AvailableCpuCount() / cpus + 1));
}

}  // namespace

std::vector<size_t> LargestFirst(const std::vector<std::string>& files)
{
    std::vector<std::pair<off_t, size_t>> sizes;
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat file;
        sizes.push_back({stat(files[i].c_str(), &file) == 0 ? -file.st_size : 0, i});
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<size_t> order;
    for (const auto& [size, index] : sizes)
        order.push_back(index);
    return order;
}

void RunLocally(const CampaignRunSettings& settings, const CampaignJobs& jobs, const std::vector<size_t>& order,
                Progress& progress)
{
    const size_t most = JobsAtOnce(settings, jobs.cpus);
    const size_t count = order.size();
    AdoptOrphans();
    std::vector<pid_t> running;
    size_t next = 0;
    while (next < count || !running.empty()) {
        for (; next < count && running.size() < most; ++next) {
            const std::string index = std::to_string(order[next]);
            const std::string log = jobs.logs + "/" + index + ".log";
            std::vector<std::string> words = jobs.command;
            words.push_back(index);
            const size_t job = order[next];
            const pid_t pid = jobs.inProcess ? StartForked([&jobs, job] { jobs.inProcess(job); }, log)
                                             : StartChild(words, log);
            if (pid < 0) {
                EndChildren(running);
                ErrorExit("Can't start a job of " + jobs.command[0]);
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
