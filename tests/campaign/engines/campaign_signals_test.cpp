// An ending signal to seqmeter-campaign run ends its jobs before the run
// ends and its lock goes, so that no job works on beside the next run; and
// a job holds a lock of its sequence. Stopping encode ends its encoders and
// what they started, those that ignore TERM too.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <sstream>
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

// Encoders that start a child of their own and wait: a sequence of 3
// points, encoded 3 at once. Each writes its own and its child's pid.
class CampaignStop : public testing::Test {
protected:
    void SetUp() override
    {
        std::string y4m = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n";
        for (int frame = 0; frame < 2; ++frame)
            y4m += "FRAME\n" + std::string(16 * 16 * 3 / 2, '\x50');
        WriteFile(dir_.path + "/a.y4m", y4m);
        WriteFile(dir_.path + "/seqs.csv", "sequence,original\ns,a.y4m\n");
        WriteFile(dir_.path + "/enc.sh", "[ \"$1\" = ignore ] && trap '' TERM\nsleep 300 &\necho $! >> " +
                                             dir_.path + "/pids\necho $$ >> " + dir_.path + "/pids\nwait\nwait\n");
    }

    std::vector<pid_t> Pids() const
    {
        std::istringstream lines(ReadFile(dir_.path + "/pids"));
        std::vector<pid_t> pids;
        for (pid_t pid; lines >> pid;)
            pids.push_back(pid);
        return pids;
    }

    TempDir dir_;
};

TEST_F(CampaignStop, StoppingEncodeEndsEveryEncoderAndItsChildrenBeforeTheLockGoes)
{
    struct Case {
        const char* name;
        const char* encoderWord;  // "ignore": the encoder and its child ignore TERM
        int signal;
        bool toTheGroup;  // as a terminal's Ctrl-C sends it: to the run's process group
    };
    for (const Case& stop : {Case{"TERM to the run", "go", SIGTERM, false},
                             Case{"Ctrl-C", "go", SIGINT, true},
                             Case{"TERM to encoders that ignore it", "ignore", SIGTERM, false}}) {
        SCOPED_TRACE(stop.name);
        std::remove((dir_.path + "/pids").c_str());
        WriteFile(dir_.path + "/configs.csv", std::string("config,encoder,points,extension\nx,sh ") + dir_.path +
                                                  "/enc.sh " + stop.encoderWord + " {output},1 2 3,.mkv\n");
        RunLimits limits;
        limits.executable = "/usr/bin/setsid";  // the run leads a process group, as a terminal's job does
        TempDir outputs;
        const StartedRun run = StartSeqmeter(
            dir_.path, outputs.path, {SeqmeterCampaignPath(), "encode", "-J", "3", "seqs.csv", "configs.csv", "out"},
            limits);
        for (int i = 0; i < 400 && Pids().size() < 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(Pids().size(), 6u);

        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(stop.toTheGroup ? -run.pid : run.pid, stop.signal), 0);
        const RunOutput ended = FinishSeqmeter(run, limits);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(ended.status, 128 + stop.signal);
        EXPECT_EQ(ended.err, std::string("Error: Stopped by ") + (stop.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": its jobs were ended; run again to resume\n");
        for (const pid_t pid : Pids())
            EXPECT_NE(kill(pid, 0), 0) << "process " << pid << " is gone when the run ends";
        const int lock = open((dir_.path + "/out/.lock").c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is free";
        close(lock);
        if (std::string(stop.encoderWord) == "ignore")
            EXPECT_GE(took.count(), 9.5) << "KILL comes 10 s after TERM";
        else
            EXPECT_LT(took.count(), 9.5) << "TERM was enough";
    }
}

}  // namespace
