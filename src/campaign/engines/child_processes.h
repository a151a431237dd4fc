#ifndef SEQMETER_CAMPAIGN_ENGINES_CHILD_PROCESSES_H
#define SEQMETER_CAMPAIGN_ENGINES_CHILD_PROCESSES_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A run's children and the signals that end it: HUP (its terminal closed),
// INT and TERM. The run blocks them, and SIGCHLD, in its one thread and
// takes them only in WaitForSignal, so that it can end its children before
// it ends and its lock goes; the children start with every signal at its
// default, unblocked.
void BlockRunSignals();

// Starts a program with these words, no shell between, in a process group
// of its own that what it starts shares, its input empty; its standard
// output and error go to log where given, else stay the run's. -1 where it
// cannot be started.
pid_t StartChild(const std::vector<std::string>& words, const std::string& log);

// Runs work in a child process of this one, as StartChild runs a program:
// in a group of its own, its output and error to log, every signal at its
// default; the child ends
// with status 0 when work returns (ErrorExit ends it with 255). No exec, so
// no start-up: for jobs of this program's own on this machine.
pid_t StartForked(const std::function<void()>& work, const std::string& log);

// Runs a program to its end, its standard output and error in output.
// Returns its status as a shell gives it; -1 where it cannot be started.
int RunCaptured(const std::vector<std::string>& words, std::string& output);

// Waits for a child to end: its exit status, or 128 + the signal that
// ended it; -1 where it is no child.
int WaitForChild(pid_t pid);

// Waits up to milliseconds for a signal: the ending signal taken, or 0
// where the time passed or a child ended.
int WaitForSignal(int milliseconds);

// Makes this process the parent of the orphans its descendants leave, so
// that an encoder whose job ended is still its to wait for.
void AdoptOrphans();

// Takes every child that has ended, without waiting, adopted orphans
// included, and leaves in running the jobs whose group still has a process.
// Returns the children taken.
std::vector<pid_t> ReapEnded(std::vector<pid_t>& running);

// Ends the process group of every child of running (TERM, then KILL for
// what is left after 10 s) and waits until every child, adopted orphans
// included, is gone.
void EndChildren(std::vector<pid_t>& running);

// This program's own file, for the jobs it starts.
std::string OwnProgramPath();

// Ends the run after an ending signal, with 128 + the signal, once what it
// started is gone: "Stopped by SIGTERM: ...; run again to resume".
[[noreturn]] void ExitOnSignal(int signal, const std::string& what);

#endif
