// The campaign's sheets as teams exchange them: table.xlsx, ctc.csv and
// summary.md of a campaign of 4 sequences in 2 classes x 2 configurations x
// 6 points, one of whose sequences has no overlap, read back by Python's
// openpyxl and python-markdown and recomputed with numpy and scipy
// (tests/campaign/sheets_yardstick.py), once with seqmeter's own metrics
// and once with libvmaf's ctc set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "campaign/campaign_material.h"

namespace {

#ifdef SEQMETER_DECODING

class CampaignSheets : public FfmpegMaterial<CampaignSheets> {
public:
    static void Make()
    {
        ASSERT_TRUE(Shell(Dir(), "mkdir orig"));
        const char* const graphs[][2] = {{"bars", "testsrc2=size=320x180:rate=30"},
                                         {"mandel", "mandelbrot=size=320x180:rate=30"},
                                         {"noise", "testsrc2=size=320x180:rate=30,noise=alls=30:allf=t"},
                                         {"far", "testsrc=size=320x180:rate=30"}};
        for (const auto& [name, graph] : graphs)
            ASSERT_TRUE(Shell(Dir(), std::string(kFfmpeg) + "-f lavfi -i " + graph +
                                         " -frames:v 20 -pix_fmt yuv420p orig/" + name + ".y4m"));
        WriteFile(Dir() + "/seqs.csv", "sequence,original,category\nbars,orig/bars.y4m,A\nnoise,orig/noise.y4m,B\n"
                                       "mandel,orig/mandel.y4m,A\nfar,orig/far.y4m,B\n");
        // The tested config encodes sequence far 12 CRF steps coarser: its
        // curve and the anchor's do not overlap.
        WriteFile(Dir() + "/x264.sh", "#!/bin/sh\ncrf=$2\n[ \"$1\" = far ] && [ \"$5\" = medium ] && crf=$(($2 + 12))\n"
                                      "exec ffmpeg -nostdin -v error -i \"$3\" -c:v libx264 -preset \"$5\" -crf \"$crf\" "
                                      "-threads 1 -y \"$4\"\n");
        const std::string encoder = "sh " + Dir() + "/x264.sh {sequence} {point} {original} {output} ";
        // The sheets' names of a config, as AWCY's importer selects rows by.
        WriteFile(Dir() + "/configs.csv", "config,encoder,points,testcfg,method,preset\nfast," + encoder +
                                              "ultrafast,20 22 24 26 28 30,RA,2,ultrafast\n"
                                              "slow," + encoder + "medium,20 22 24 26 28 30,RA,2,medium\n");
    }

    static bool HavePython()
    {
        return std::system("/usr/bin/python3 -c 'import openpyxl, markdown, scipy' 2>/dev/null") == 0;
    }

    static void Check(const std::string& out, const std::string& source)
    {
        const std::string yardstick = std::string(SEQMETER_SOURCE_DIR) + "/tests/campaign/sheets_yardstick.py";
        const std::string command = "cd '" + Dir() + "' && /usr/bin/python3 '" + yardstick + "' " + out + " fast " +
                                    source + " > " + out + ".check 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(Dir() + "/" + out + ".check");
        const std::string said = ReadFile(Dir() + "/" + out + ".check");
        EXPECT_NE(said.find("; 0 faults"), std::string::npos) << said;
        std::printf("%s", said.c_str());
    }
};

TEST_F(CampaignSheets, SeqmetersOwnMetricsReadBackAndRecomputed)
{
    if (!HavePython())
        GTEST_SKIP() << "python3-openpyxl, python3-markdown and python3-scipy read the sheets back";
    const RunOutput run = Campaign(Dir(), {"encode", "-m", "psnr,ssim", "-J", "8", "seqs.csv", "configs.csv", "own"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A class whose one sequence has no overlap: 1 of 2, over the one.
    EXPECT_NE(run.err.find("far"), std::string::npos) << run.err;
    ASSERT_TRUE(Shell(Dir(), "file own/table.xlsx | grep -q 'Microsoft Excel 2007+'"));
    Check("own", "own");
    const std::string markdown = ReadFile(Dir() + "/own/summary.md");
    EXPECT_NE(markdown.find("- far (slow): no overlap\n"), std::string::npos) << markdown;
    EXPECT_NE(run.out.find("] 1/2"), std::string::npos) << run.out;
    const std::string ctc = ReadFile(Dir() + "/own/ctc.csv");
    EXPECT_NE(ctc.find("\nRA,2,fast,ultrafast,A,bars,"), std::string::npos) << ctc;
    EXPECT_NE(ctc.find("\nRA,2,slow,medium,B,far,"), std::string::npos) << ctc;
}

#ifdef SEQMETER_VMAF_FOUND
TEST_F(CampaignSheets, LibvmafsCtcSetReadBackAndRecomputed)
{
    if (!HavePython())
        GTEST_SKIP() << "python3-openpyxl, python3-markdown and python3-scipy read the sheets back";
    if (!FileExists(Dir() + "/own/manifest.csv")) {
        ASSERT_EQ(Campaign(Dir(), {"encode", "-J", "8", "seqs.csv", "configs.csv", "own"}).status, 0);
    }
    const RunOutput run = Campaign(Dir(), {"run", "-m", "ctc", "-J", "8", "own/manifest.csv", "ctc"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Campaign(Dir(), {"table", "ctc"}).status, 0);
    Check("ctc", "ctc");
}
#endif

#endif

}  // namespace
