// The decoding module is loaded only from beside the program or its
// installed library folder, and a program without a sound one refuses an
// encoded file, saying why, and still measures what needs no decoding.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "run_harness.h"

namespace {

#ifdef SEQMETER_DECODING

const char kDecodeFirst[] =
    "): decode x.mkv first (ffmpeg -i x.mkv -map 0:v:0 -fps_mode passthrough -f yuv4mpegpipe -strict -1 x.mkv.y4m)\n";

TEST(DecodeModule, AMissingBrokenOrForeignModuleIsRefused)
{
    TempDir dir;
    const RunLimits limits = LoneProgram(dir.path);
    WriteFile(dir.path + "/org.y4m", ExampleFile("org.y4m"));
    WriteFile(dir.path + "/x.mkv", "any bytes: the module is looked for first");
    const std::string module = dir.path + "/bin/libseqmeter-decode.so";
    struct Case {
        const char* name;
        std::string moduleBytes;  // empty: no module
        std::string errStart;
        std::string errEnd;
    };
    const Case cases[] = {
        {"no module", "", "Error: seqmeter can't load its decoding module (libseqmeter-decode.so: not beside the program, nor in " +
                              dir.path + "/bin/",
         kDecodeFirst},
        {"not a module", std::string(4096, 'x'),
         "Error: seqmeter can't load its decoding module (" + module + ": invalid ELF header", kDecodeFirst},
        {"another build's", ReadFile(SEQMETER_OTHER_BUILD_MODULE),
         "Error: seqmeter's decoding module " + module + " belongs to another build: reinstall seqmeter\n", ""},
    };
    const RunOutput plain = RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "org.y4m"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(module.c_str());
        if (!c.moduleBytes.empty())
            WriteFile(module, c.moduleBytes);
        const RunOutput refused = RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "x.mkv"}, limits);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.status, 255);
        EXPECT_EQ(refused.err.rfind(c.errStart, 0), 0u) << refused.err;
        EXPECT_TRUE(refused.err.size() >= c.errEnd.size() &&
                    refused.err.compare(refused.err.size() - c.errEnd.size(), c.errEnd.size(), c.errEnd) == 0)
            << refused.err;
        // What needs no decoding is measured as ever.
        const RunOutput measured = RunSeqmeter(dir.path, {"-a", "0", "-b", "-1", "-s", "org.y4m", "-r", "org.y4m"}, limits);
        EXPECT_EQ(measured.status, 0) << measured.err;
        EXPECT_EQ(measured.out, plain.out);
    }
}

#endif  // the build decodes

}  // namespace
