#ifndef SEQMETER_CLI_HELP_H
#define SEQMETER_CLI_HELP_H

// The help texts and the version line of the programs, which print them on
// standard output and end with status 0. None of them is a usage text: a
// command line that is wrong still gets its usage text on its own stream.

// The family's version, as --version prints it after a program's name.
extern const char kVersion[];

extern const char kSeqmeterHelp[];
extern const char kBdHelp[];
extern const char kAlignHelp[];

// seqmeter: only a command line of exactly "--help" or "--version", so that
// every other short command line keeps its usage text.
void AnswerSeqmeterHelp(int argc, const char* const argv[]);

// seqmeter-bd and seqmeter-align: "--help", "-h" or "--version" in the place
// of an option, wherever it stands.
void AnswerHelp(int argc, const char* const argv[], const char* program, const char* help,
                const char* valueLetters);

#endif
