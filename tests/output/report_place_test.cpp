// Where the report goes (-j), judged by what its name leads to: standard
// output, a file behind links, a FIFO or a device, or nowhere. Every link,
// FIFO and device node is made here, in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "output/atomic_file.h"
#include "run_harness.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Four bytes a side that differ by 1, so each position has a squared error sum of 4 * 1 = 4 and an
// MSE of 1.
const Files kFrames = {{"o", Flat(4, 1)}, {"r", Flat(4, 2)}};
// The names hold no number pattern, so positions 0 and 1 both read o and r. The result file is
// always asked for, so the value lines can be checked even when standard output carries the
// report.
const std::vector<std::string> kRun = {"-a", "0", "-b", "1", "-s", "o", "-r", "r", "-o", "out.txt"};

std::vector<std::string> WithReport(const std::string& report)
{
    std::vector<std::string> words = kRun;
    words.push_back("-j");
    words.push_back(report);
    return words;
}

// A report of the run above: two frames, MSE 1 each.
void ExpectReportOfRun(const std::string& text)
{
    // The whole text must be one JSON document: an empty file, a cut report or value lines mixed
    // into it make parse throw, which fails the test.
    const json report = json::parse(text);
    // Guards the index 1 below. A failed ASSERT leaves only this helper, so the calling test goes
    // on with its own checks.
    ASSERT_EQ(report["frames"].size(), 2u);
    EXPECT_EQ(report["summary"]["frames"], 2);
    EXPECT_EQ(report["frames"][1]["sse"]["all"], 4);
}

// Each case names a place where no report can be created. The run must find that out before it
// prints a value line, not after the work is done.
TEST(ReportPlace, RefusedBeforeTheFirstPosition)
{
    // The result file is opened first and stays empty.
    struct Case {
        const char* name;
        const char* report;
    } const cases[] = {
        {"a folder", "sub"},
        {"a missing folder", "missing/r.json"},
        {"a link to a folder", "folder-link"},
        {"a dangling link into a missing folder", "dangling-far"},
        {"a file below a file", "o/r.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFiles(dir.path, kFrames);
        // Every round builds the same folder and links, and the case picks the one that is used.
        fs::create_directory(dir.path + "/sub");
        fs::create_directory_symlink("sub", dir.path + "/folder-link");
        // The link itself can be read, but the folder its target lies in doesn't exist, so the
        // file can't be created through it either.
        fs::create_symlink("missing/r.json", dir.path + "/dangling-far");
        const RunOutput output = RunSeqmeter(dir.path, WithReport(c.report));
        EXPECT_EQ(output.out, "");
        // The error quotes the name given to -j, not the place a link leads to.
        EXPECT_EQ(output.err, std::string("Error: Can't write file ") + c.report + "\n");
        EXPECT_EQ(output.status, 255);
        EXPECT_EQ(ReadFile(dir.path + "/out.txt"), "");
        // For the folder and the link to it, this also shows that no temporary file was left
        // inside.
        EXPECT_TRUE(fs::is_empty(dir.path + "/sub"));
    }
}

TEST(ReportPlace, UnwritableFolderIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    WriteFiles(dir.path, kFrames);
    fs::create_directory(dir.path + "/locked");
    // Read and execute without write: names in the folder can be looked up, but no file can be
    // created there.
    fs::permissions(dir.path + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    const RunOutput output = RunSeqmeter(dir.path, WithReport("locked/r.json"));
    // Given back straight after the run, before the checks, so that the folder isn't left locked
    // whatever they find.
    fs::permissions(dir.path + "/locked", fs::perms::owner_all);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "Error: Can't write file locked/r.json\n");
    EXPECT_EQ(output.status, 255);
}

TEST(ReportPlace, StandardOutputHoldsTheReportAlone)
{
    // Any name of the file standard output is: the value lines then go to
    // the result file only.
    for (const char* report : {"-", "/proc/self/fd/1", "seen.json", "seen-link"}) {
        SCOPED_TRACE(report);
        TempDir dir;
        WriteFiles(dir.path, kFrames);
        // The file exists before the run, so seen-link leads to a real file.
        WriteFile(dir.path + "/seen.json", "");
        fs::create_symlink("seen.json", dir.path + "/seen-link");
        RunLimits limits;
        // Standard output is this file in every round; only the name passed to -j changes, and all
        // four must be recognised as the same place.
        limits.stdoutPath = dir.path + "/seen.json";
        const RunOutput output = RunSeqmeter(dir.path, WithReport(report), limits);
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.err, "");
        ExpectReportOfRun(ReadFile(dir.path + "/seen.json"));
        EXPECT_EQ(ReadFile(dir.path + "/out.txt"), kOffByOne + kOffByOne);
        // Putting a new file in place under the given name would have turned the link into a
        // regular file.
        EXPECT_TRUE(fs::is_symlink(dir.path + "/seen-link"));
    }
}

TEST(ReportPlace, StandardOutputGetsNothingFromAFailedRun)
{
    TempDir dir;
    // Only position 0 has its pair. The run asks for 0 and 1, so o1 is missing and the run fails.
    WriteFiles(dir.path, {{"o0", Flat(4, 1)}, {"r0", Flat(4, 1)}});
    const RunOutput output = RunSeqmeter(dir.path, {"-a", "0", "-b", "1", "-s", "o%d", "-r", "r%d", "-j", "-"});
    // Neither the opening of a report nor a value line may appear: a reader of standard output
    // gets a whole report or nothing.
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "Error: Can't find file o1\n");
    EXPECT_EQ(output.status, 255);
}

// The report must land in the file at the end of the links, while every link keeps its own name
// and kind.
TEST(ReportPlace, FileBehindLinksIsReplacedAndTheLinksStay)
{
    struct Case {
        const char* name;
        const char* report;
        const char* target;  // where the report must be found afterwards
    } const cases[] = {
        {"one link", "link", "sub/r.json"},
        {"a chain of links, one relative to its own folder", "chain", "sub/r.json"},
        {"a dangling link creates its target", "dangling", "sub/new.json"},
        {"a plain name", "plain.json", "plain.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFiles(dir.path, kFrames);
        fs::create_directory(dir.path + "/sub");
        // The old text isn't JSON, so finding a report there afterwards proves that the contents
        // were replaced.
        WriteFile(dir.path + "/sub/r.json", "old\n");
        WriteFile(dir.path + "/plain.json", "old\n");
        fs::create_symlink("sub/r.json", dir.path + "/link");
        // This target is relative to sub, not to the run's folder: chain leads to sub/inner, which
        // leads to sub/r.json. Resolving r.json from the run's folder would put the report in the
        // wrong place.
        fs::create_symlink("r.json", dir.path + "/sub/inner");
        fs::create_symlink("sub/inner", dir.path + "/chain");
        fs::create_symlink("sub/new.json", dir.path + "/dangling");
        const RunOutput output = RunSeqmeter(dir.path, WithReport(c.report));
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, kOffByOne + kOffByOne);
        ExpectReportOfRun(ReadFile(dir.path + "/" + c.target));
        // All four links are checked in each round, including those the case doesn't use.
        for (const char* link : {"link", "chain", "dangling", "sub/inner"})
            EXPECT_TRUE(fs::is_symlink(dir.path + "/" + link)) << link;
        // sub starts with r.json and inner, which makes 2; the dangling case adds new.json for 3.
        // Any other count means a temporary file stayed behind or the target was never made.
        EXPECT_EQ(Entries(dir.path + "/sub").size(), std::string(c.target) == "sub/new.json" ? 3u : 2u);
    }
}

// A reader that copies a FIFO into a file, started and waiting in its open
// for a writer: a run that fails must let it see the end. A reader that
// comes only after the run has ended cannot be told anything.
pid_t StartFifoReader(const std::string& dir, const std::string& fifo, const std::string& copy)
{
    const pid_t reader = fork();
    if (reader == 0) {
        // The copy becomes standard output before cat starts, so it exists, empty, even if nothing
        // ever comes through the FIFO.
        const int out = open((dir + "/" + copy).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0 && dup2(out, 1) == 1 && chdir(dir.c_str()) == 0)
            execlp("cat", "cat", fifo.c_str(), static_cast<char*>(nullptr));
        // Reached only when a step above failed. _exit keeps the child from running the test
        // program's exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // On Linux this file names the kernel function a process sleeps in; wait_for_partner is the
    // one where an open of a FIFO waits for the other end.
    const std::string wchan = "/proc/" + std::to_string(reader) + "/wchan";
    // At most 1000 waits of 10 ms, about 10 seconds.
    for (int waited = 0; waited < 1000 && ReadFile(wchan) != "wait_for_partner"; ++waited)
        usleep(10000);
    // Does not return early on failure, so the caller still gets the process id and can end the
    // reader.
    EXPECT_EQ(ReadFile(wchan), "wait_for_partner") << "the reader never opened the FIFO";
    return reader;
}

// Waits up to about 10 seconds for the reader to end by itself. True says only that it ended, not
// how, so callers check the copy it made.
bool ReaderEnds(pid_t reader)
{
    for (int waited = 0; waited < 1000; ++waited) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the reader still runs; its id comes back once, when
        // it has ended and been collected.
        if (waitpid(reader, &status, WNOHANG) == reader)
            return true;
        usleep(10000);
    }
    // A reader that is still waiting is killed and then collected, so that neither it nor a zombie
    // outlives the test.
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    return false;
}

TEST(ReportPlace, FifoIsWrittenIntoAndStays)
{
    TempDir dir;
    WriteFiles(dir.path, kFrames);
    const std::string fifo = dir.path + "/report.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader copies the FIFO into a file; the run's open waits for it.
    const pid_t reader = StartFifoReader(dir.path, "report.fifo", "got.json");
    const RunOutput output = RunSeqmeter(dir.path, WithReport("report.fifo"));
    // Comes before got.json is read, because cat may still be copying when the run has already
    // ended. It also comes before the status check, so a failed run leaves no reader behind.
    ASSERT_TRUE(ReaderEnds(reader));
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, kOffByOne + kOffByOne);
    ExpectReportOfRun(ReadFile(dir.path + "/got.json"));
    // A report moved into place by a rename would have left a regular file under this name.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(ReportPlace, CharacterDeviceIsWrittenIntoAndStays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root makes device nodes";
    TempDir dir;
    WriteFiles(dir.path, kFrames);
    // A node of the null device, made here and reached through a link too.
    const std::string node = dir.path + "/null";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
    fs::create_symlink("null", dir.path + "/null-link");
    // Both rounds share one folder, so the second one also depends on the first having left the
    // node usable.
    for (const char* report : {"null", "null-link"}) {
        SCOPED_TRACE(report);
        const RunOutput output = RunSeqmeter(dir.path, WithReport(report));
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(output.out, kOffByOne + kOffByOne);
        EXPECT_TRUE(fs::is_character_file(node));
        EXPECT_TRUE(fs::is_symlink(dir.path + "/null-link"));
    }
}

// A run ended by a signal leaves no named temporary file behind, and dies of
// that signal as it would have without one.
TEST(ReportPlace, NamedTemporaryFileIsRemovedWhenASignalEndsTheRun)
{
    // The default action of each of these signals ends the process. Each gets a fresh folder and a
    // fresh child.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGXFSZ, SIGUSR1, SIGUSR2,
                                   SIGVTALRM, SIGPROF, SIGRTMIN}) {
        SCOPED_TRACE(signalNumber);
        TempDir dir;
        WriteFile(dir.path + "/r.json", "old\n");
        // The child reports through this pipe that its temporary file exists; a signal sent
        // earlier could hit it before there was anything to remove.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGQUIT and SIGXFSZ dump core by default. A limit of 0 prevents the core file and
            // leaves the signal that ends the child the same.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            AtomicFile file;
            // Leaving here closes the pipe without a byte, so the parent's read gets 0 instead of
            // 1 and the test fails at once.
            if (!CreateNamedAtomicFile(dir.path + "/r.json", file))
                _exit(3);
            // The file is left open and uncommitted, as in a run that is stopped halfway through
            // its report.
            std::fputs("{\"partial\":", file.stream);
            (void)!write(ready[1], "x", 1);
            // Returns only if a signal was handled and the process lived on; the exit with 4 then
            // fails the WIFSIGNALED check.
            pause();
            _exit(4);
        }
        // The parent must drop its own writing end first. Otherwise a child that died early would
        // leave the read below waiting for ever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Two entries: r.json and the temporary file beside it.
        EXPECT_EQ(Entries(dir.path).size(), 2u) << "the hidden name is there while the run goes on";
        kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of the signal itself. A handler that cleaned up and then called exit
        // would give a normal exit status and fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"r.json"});
        // The earlier report stays whole, since the partial text never went into r.json.
        EXPECT_EQ(ReadFile(dir.path + "/r.json"), "old\n");
    }
}

TEST(ReportPlace, NamedTemporaryFileIsPutInPlace)
{
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(CreateNamedAtomicFile(dir.path + "/r.json", file));
    std::fputs("new\n", file.stream);
    // Until this call the text is under the temporary name. Afterwards r.json, which didn't exist
    // before, must be the only entry in the folder.
    ASSERT_TRUE(CommitAtomicFile(file));
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"r.json"});
    EXPECT_EQ(ReadFile(dir.path + "/r.json"), "new\n");
}

// The documents of every program of the family go where their names lead,
// through the same code: seqmeter's report, seqmeter-bd's JSON and chart,
// seqmeter-align's map.
struct DocumentProgram {
    const char* name;
    std::string executable;  // empty: seqmeter
    Files files;
    // Builds the command line around the document's name, so one test body can send each program's
    // output to any place.
    std::function<std::vector<std::string>(const std::string& document)> words;
    std::function<void(const std::string& bytes)> expectDocument;
    std::string otherOutput;  // standard output where the document goes elsewhere
    // Written over the files of the same name in files, which turns a run that works into one that
    // fails with the line in failure.
    Files failing;            // files that make the run fail once the document is open
    std::string failure;      // its error line
    // N in the tests below appends it: link stays link for the JSON programs and becomes link.png
    // for the chart, whose name must end in a known format.
    std::string suffix = "";  // of every name the document is given: a chart's format
};

const std::string kPoints = "100 30\n1000 40\n10000 50\n";
// One higher than kPoints at each of the same three rates, so the two curves differ.
const std::string kBetterPoints = "100 31\n1000 41\n10000 51\n";

std::vector<DocumentProgram> DocumentPrograms()
{
    const Files frames = {{"o", Flat(4, 1)}, {"r", Flat(4, 2)}};
    const Files curves = {{"a.txt", kPoints}, {"b.txt", kBetterPoints}};
    const Files sequences = {{"org.yuv", Flat(32, 0)}, {"rec.yuv", Flat(32, 0)}};
    // Called on the spot, once for each list built: seqmeter-bd runs without a document option,
    // and what it prints is the text expected beside a document that goes elsewhere.
    const auto bdText = [] {
        TempDir dir;
        WriteFiles(dir.path, {{"a.txt", kPoints}, {"b.txt", kBetterPoints}});
        RunLimits limits;
        limits.executable = SeqmeterBdPath();
        return RunSeqmeter(dir.path, {"a.txt", "b.txt"}, limits).out;
    }();
    return {
        {"seqmeter -j", "", frames, [](const std::string& d) { return WithReport(d); }, ExpectReportOfRun,
         kOffByOne + kOffByOne, {{"r", Flat(5, 2)}}, "Error: Two files o and r have different length!\n"},
        {"seqmeter-bd -j", SeqmeterBdPath(), curves,
         [](const std::string& d) { return std::vector<std::string>{"-j", d, "a.txt", "b.txt"}; },
         [](const std::string& bytes) { EXPECT_TRUE(json::parse(bytes).contains("bd_rate")) << bytes; }, bdText,
         {{"b.txt", "100 31\nnot-a-rate 31\n"}},
         "Error: Bad rate not-a-rate in file b.txt line 2: a rate is a decimal number above 0\n"},
        {"seqmeter-bd -p", SeqmeterBdPath(), curves,
         [](const std::string& d) { return std::vector<std::string>{"-p", d, "a.txt", "b.txt"}; },
         [](const std::string& bytes) { EXPECT_EQ(bytes.substr(0, 4), "\x89PNG"); }, bdText,
         {{"b.txt", "100 31\nnot-a-rate 31\n"}},
         "Error: Bad rate not-a-rate in file b.txt line 2: a rate is a decimal number above 0\n", ".png"},
        {"seqmeter-align -j", SeqmeterAlignPath(), sequences,
         [](const std::string& d) { return std::vector<std::string>{"-f", "4x4:gray", "-j", d, "org.yuv", "rec.yuv"}; },
         [](const std::string& bytes) { EXPECT_EQ(json::parse(bytes)["offset"], 0) << bytes; }, "0\n1\n",
         {{"rec.yuv", Flat(31, 0)}},
         "Error: File rec.yuv holds 31 bytes, not a whole number of frames of 16 bytes (4x4:gray)\n"},
    };
}

// limits is a copy, so setting the executable doesn't reach the caller; one already set there is
// overwritten by the program's own.
RunOutput RunProgram(const DocumentProgram& program, const std::string& dir, const std::string& document,
                     RunLimits limits = {})
{
    limits.executable = program.executable;
    return RunSeqmeter(dir, program.words(document), limits);
}

TEST(DocumentPlace, EveryProgramPutsItsDocumentWhereItsNameLeads)
{
    for (const DocumentProgram& program : DocumentPrograms()) {
        SCOPED_TRACE(program.name);
        const auto N = [&program](const char* base) { return base + program.suffix; };
        {
            SCOPED_TRACE("standard output, by - and by the name of its file");
            // "-" is passed bare, without the suffix, so the chart program must accept it although
            // it has no format ending.
            for (const std::string& name : {std::string("-"), N("seen"), N("seen-link")}) {
                TempDir dir;
                WriteFiles(dir.path, program.files);
                fs::create_symlink(N("seen"), dir.path + "/" + N("seen-link"));
                RunLimits limits;
                limits.stdoutPath = dir.path + "/" + N("seen");
                const RunOutput output = RunProgram(program, dir.path, name, limits);
                ASSERT_EQ(output.status, 0) << output.err;
                program.expectDocument(ReadFile(dir.path + "/" + N("seen")));
                EXPECT_TRUE(fs::is_symlink(dir.path + "/" + N("seen-link")));
                // "-" must be understood as standard output and not be created as a file of that
                // name.
                EXPECT_FALSE(fs::exists(dir.path + "/-"));
            }
        }
        {
            SCOPED_TRACE("a file behind a link: the target replaced, the link kept");
            TempDir dir;
            WriteFiles(dir.path, program.files);
            WriteFile(dir.path + "/" + N("target"), "old\n");
            fs::create_symlink(N("target"), dir.path + "/" + N("link"));
            const RunOutput output = RunProgram(program, dir.path, N("link"));
            ASSERT_EQ(output.status, 0) << output.err;
            // With the document in a file, standard output carries what the program normally
            // prints, unchanged.
            EXPECT_EQ(output.out, program.otherOutput);
            EXPECT_TRUE(fs::is_symlink(dir.path + "/" + N("link")));
            program.expectDocument(ReadFile(dir.path + "/" + N("target")));
        }
        {
            SCOPED_TRACE("a FIFO: written into, kept, and ended when the run fails");
            for (const bool fails : {false, true}) {
                TempDir dir;
                WriteFiles(dir.path, program.files);
                // Must follow the line above, as it overwrites one of the good inputs just
                // written.
                if (fails)
                    WriteFiles(dir.path, program.failing);
                ASSERT_EQ(mkfifo((dir.path + "/" + N("fifo")).c_str(), 0600), 0);
                // Started before the run, because opening a FIFO for writing normally waits until
                // someone has it open for reading.
                const pid_t reader = StartFifoReader(dir.path, N("fifo"), "got");
                const RunOutput output = RunProgram(program, dir.path, N("fifo"));
                EXPECT_TRUE(ReaderEnds(reader)) << "the reader waits for ever";
                EXPECT_TRUE(fs::is_fifo(dir.path + "/" + N("fifo")));
                if (fails) {
                    EXPECT_EQ(output.err, program.failure);
                    EXPECT_EQ(output.status, 255);
                    // The reader ended with an empty copy: it saw the FIFO open and close with no
                    // part of a document in between.
                    EXPECT_EQ(ReadFile(dir.path + "/got"), "");
                } else {
                    ASSERT_EQ(output.status, 0) << output.err;
                    program.expectDocument(ReadFile(dir.path + "/got"));
                }
            }
        }
        {
            SCOPED_TRACE("a folder and a missing folder: refused before any work");
            for (const std::string& name : {N("folder"), N("missing/doc")}) {
                TempDir dir;
                // The program's input files are deliberately not written. An error about the
                // document, rather than about a missing input, shows that its place is checked
                // first.
                fs::create_directory(dir.path + "/" + N("folder"));
                const RunOutput output = RunProgram(program, dir.path, name);
                EXPECT_EQ(output.out, "");
                EXPECT_EQ(output.err, "Error: Can't write file " + name + "\n");
                EXPECT_EQ(output.status, 255);
            }
        }
    }
}

// A replaced document keeps the mode and owner of the file it replaces; a
// new one gets the usual mode under the umask.
TEST(DocumentPlace, ReplacedFileKeepsItsModeAndOwner)
{
    const bool root = geteuid() == 0;
    for (const DocumentProgram& program : DocumentPrograms()) {
        SCOPED_TRACE(program.name);
        const auto N = [&program](const char* base) { return base + program.suffix; };
        TempDir dir;
        WriteFiles(dir.path, program.files);
        WriteFile(dir.path + "/" + N("private"), "old\n");
        // chmod sets the mode regardless of the umask, and 0640 differs from the 0644 a new file
        // gets under the common umask 022.
        ASSERT_EQ(chmod((dir.path + "/" + N("private")).c_str(), 0640), 0);
        if (root) {
            // Only root may give a file away. The ids differ from root's 0, so a new file left
            // with the runner's owner would be noticed.
            ASSERT_EQ(chown((dir.path + "/" + N("private")).c_str(), 65534, 65534), 0);
        }
        const RunOutput output = RunProgram(program, dir.path, N("private"));
        ASSERT_EQ(output.status, 0) << output.err;
        program.expectDocument(ReadFile(dir.path + "/" + N("private")));
        struct stat status;
        ASSERT_EQ(stat((dir.path + "/" + N("private")).c_str(), &status), 0);
        // The mask drops the file type bits from st_mode and keeps the permission, set-id and
        // sticky bits.
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(status.st_uid, 65534u);
            EXPECT_EQ(status.st_gid, 65534u);
        }
        // The umask can be read only by setting it, so it is set to 0 and put back on the next
        // line, before the run that inherits it.
        const mode_t mask = umask(0);
        umask(mask);
        ASSERT_EQ(RunProgram(program, dir.path, N("new")).status, 0);
        ASSERT_EQ(stat((dir.path + "/" + N("new")).c_str(), &status), 0);
        // With a umask of 022 this expects 0666 & ~022 = 0644, the mode of any ordinarily created
        // file; a temporary file's tighter mode must not remain.
        EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    }
}

}  // namespace
