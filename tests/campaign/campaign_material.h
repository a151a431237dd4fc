// What the campaign's tests share: running the program, a shell for FFmpeg
// as a black box, and a small test set of real encodes.
#ifndef SEQMETER_TESTS_CAMPAIGN_MATERIAL_H
#define SEQMETER_TESTS_CAMPAIGN_MATERIAL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run_harness.h"

inline RunOutput Campaign(const std::string& dir, const std::vector<std::string>& words)
{
    RunLimits limits;
    limits.executable = SeqmeterCampaignPath();
    return RunSeqmeter(dir, words, limits);
}

inline bool Shell(const std::string& dir, const std::string& command)
{
    return std::system(("cd '" + dir + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

inline int64_t ModificationTime(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

inline const char kFfmpeg[] = "ffmpeg -nostdin -v error -y ";

// Material made once for every test of a suite, by Material::Make() in
// Dir(); the tests are skipped where FFmpeg, which makes it, is missing.
template <typename Material>
class FfmpegMaterial : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("command -v ffmpeg > /dev/null") != 0)
            return;
        dir_ = std::make_unique<TempDir>();
        Material::Make();
    }

    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override
    {
        if (dir_ == nullptr)
            GTEST_SKIP() << "FFmpeg makes this test's material";
    }

    static const std::string& Dir() { return dir_->path; }

private:
    static inline std::unique_ptr<TempDir> dir_;
};

// One original of 30 QCIF frames, orig/a.y4m, and x264 encodes of it in
// .mkv at four CRFs for two configs: enc/x_CRF.mkv (ultrafast, the anchor)
// and enc/y_CRF.mkv (medium). The manifest m.csv names them for sequence a.
class SmallTestSet : public FfmpegMaterial<SmallTestSet> {
public:
    static void Make()
    {
        ASSERT_TRUE(Shell(Dir(), "mkdir orig enc"));
        ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) +
                                     "-f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 30 -pix_fmt yuv420p orig/a.y4m"));
        std::string manifest = "sequence,config,original,encode\n";
        for (const auto& [config, preset] : {std::pair{"x", "ultrafast"}, std::pair{"y", "medium"}}) {
            for (const char* crf : {"24", "30", "36", "42"}) {
                const std::string encode = std::string("enc/") + config + "_" + crf + ".mkv";
                ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-i orig/a.y4m -c:v libx264 -threads 1 -preset " +
                                             preset + " -crf " + crf + " " + encode));
                manifest += std::string("a,") + config + ",orig/a.y4m," + encode + "\n";
            }
        }
        WriteFile(Dir() + "/m.csv", manifest);
    }
};

#endif
