/*
 * Runs jobs as child processes, a limited number at once, and then the work that follows on them.
 * One loop fills the free places, waits for a signal or a child's end, takes the ended children
 * and redraws the progress. The child's pid leads through jobOf to its index in ended, which
 * decides when following work may start. Exit statuses are not looked at: a failed job counts as
 * ended too.
 */
#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <vector>

#include "campaign/engines/engines.h"
#include "campaign/engines/child_processes.h"
#include "common/settings.h"
#include "run/position/run_checks.h"

namespace {

// A -J given wins. Else 16 CPUs with 4 a job give 16 / 4 + 1 = 5 jobs; where a job asks for more
// CPUs than there are, the division gives 0 and one job still runs.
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
        // Sizes are negated so that an ascending sort puts the largest first, equal ones by index:
        // sizes 300, 900, 300 give the order 1, 0, 2. A file that stat cannot find counts as 0.
        sizes.push_back({stat(files[i].c_str(), &file) == 0 ? -file.st_size : 0, i});
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<size_t> order;
    for (const auto& [size, index] : sizes)
        order.push_back(index);
    return order;
}

void RunLocally(const CampaignRunSettings& settings, const CampaignJobs& jobs, const std::vector<size_t>& order,
                Progress& progress, const std::vector<FollowingJob>& following)
{
    const size_t most = JobsAtOnce(settings, jobs.cpus);
    const size_t count = order.size();
    AdoptOrphans();
    std::vector<pid_t> running;
    std::map<pid_t, size_t> jobOf;  // a job's child: its index
    // Indexed by job, not by place in order, so the indexes in order and in each after list must
    // be below jobs.count.
    std::vector<bool> ended(jobs.count, false);
    std::vector<bool> followed(following.size(), false);
    size_t followingLeft = following.size();
    const auto ready = [&](const FollowingJob& job) {
        return std::all_of(job.after.begin(), job.after.end(), [&](size_t after) { return ended[after]; });
    };
    size_t next = 0;
    while (next < count || followingLeft > 0 || !running.empty()) {
        for (; next < count && running.size() < most; ++next) {
            const std::string index = std::to_string(order[next]);
            const std::string log = jobs.logs + "/" + index + ".log";
            std::vector<std::string> words = jobs.command;
            words.push_back(index);
            const size_t job = order[next];
            const pid_t pid = jobs.inProcess ? StartForked([&jobs, job] { jobs.inProcess(job); }, log)
                                             : StartChild(words, log);
            if (pid < 0) {
                // ErrorExit does not return, so the jobs already started are ended first.
                EndChildren(running);
                ErrorExit("Can't start a job of " + jobs.command[0]);
            }
            running.push_back(pid);
            jobOf[pid] = job;
        }
        for (size_t f = 0; f < following.size() && next >= count && running.size() < most; ++f) {
            if (followed[f] || !ready(following[f]))
                continue;
            // Taken before this child joins running, so its own place counts: with 5 at most and 3
            // running it gets 2.
            const size_t places = most - running.size();
            const pid_t pid = StartForked([&following, f, places] { following[f].work(places); }, following[f].log);
            if (pid < 0) {
                EndChildren(running);
                ErrorExit("Can't start a job of " + jobs.command[0]);
            }
            // Not entered in jobOf: its end marks no job as ended, so following work can wait for
            // jobs only.
            running.push_back(pid);
            followed[f] = true;
            --followingLeft;
        }
        const int signal = WaitForSignal(500);
        if (signal != 0) {
            EndProgress(progress);
            EndChildren(running);
            ExitOnSignal(signal, "its jobs were ended");
        }
        for (const pid_t child : ReapEnded(running))
            if (const auto found = jobOf.find(child); found != jobOf.end())
                ended[found->second] = true;
        // A following job whose jobs all ended but could not start waits
        // only for a free place.
        if (running.empty() && next >= count && followingLeft > 0 &&
            std::none_of(following.begin(), following.end(), ready))
            break;
        ShowProgress(progress);
    }
}
