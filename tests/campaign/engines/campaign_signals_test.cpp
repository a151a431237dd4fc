// An ending signal to seqmeter-campaign run ends its jobs before the run
// ends and its lock goes, so that no job works on beside the next run; and
// a job holds a lock of its sequence.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "campaign/campaign_material.h"

namespace {

// Processes whose command line names word: the jobs of one OUT.
int ProcessesNaming(const std::string& word)
{
    int count = 0;
    DIR* processes = opendir("/proc");
    while (const dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::string line = ReadFile(std::string("/proc/") + entry->d_name + "/cmdline");
        for (char& c : line)
            c = c == '\0' ? ' ' : c;
        if (line.find(" job ") != std::string::npos && line.find(word) != std::string::npos)
            ++count;
    }
    closedir(processes);
    return count;
}

bool WaitFor(const std::string& path)
{
    for (int i = 0; i < 200 && !FileExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return FileExists(path);
}

// A sequence whose job takes minutes: a sparse 1080p original of 2000 frames
// and a second file of the same, measured with MS-SSIM.
class CampaignSignals : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string bytes = std::to_string(int64_t{1920} * 1080 * 3 / 2 * 2000);
        WriteFile(dir_.path + "/a.yuv", "");
        WriteFile(dir_.path + "/b.yuv", "");
        ASSERT_EQ(truncate((dir_.path + "/a.yuv").c_str(), std::stoll(bytes)), 0);
        ASSERT_EQ(truncate((dir_.path + "/b.yuv").c_str(), std::stoll(bytes)), 0);
        WriteFile(dir_.path + "/m.csv", "sequence,config,original,encode,rate,format\ns,x,a.yuv,b.yuv,100,1920x1080\n");
    }
    TempDir dir_;
};

TEST_F(CampaignSignals, EndingSignalsEndTheJobsFirst)
{
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const std::string out = std::string("out-") + name;
        RunLimits limits;
        limits.executable = SeqmeterCampaignPath();
        TempDir outputs;
        const StartedRun run = StartSeqmeter(dir_.path, outputs.path, {"run", "-m", "msssim", "m.csv", out}, limits);
        ASSERT_TRUE(WaitFor(dir_.path + "/" + out + "/status/0.lock"));
        ASSERT_EQ(ProcessesNaming(out), 1);

        // A job of the same sequence by hand is refused while one works.
        const RunOutput second = Campaign(dir_.path, {"job", "m.csv", out, "0"});
        EXPECT_EQ(second.err, "Error: Sequence s of campaign " + out + " is being measured already\n");
        EXPECT_EQ(second.status, 255);

        ASSERT_EQ(kill(run.pid, signal), 0);
        const RunOutput ended = FinishSeqmeter(run, limits);
        EXPECT_EQ(ended.status, 128 + signal);
        EXPECT_EQ(ended.err, std::string("Error: Stopped by ") + name + ": its jobs were ended; run again to resume\n");
        EXPECT_EQ(ProcessesNaming(out), 0) << "no job is left running";
        const int lock = open((dir_.path + "/" + out + "/.lock").c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is free";
        close(lock);
    }
}

}  // namespace
