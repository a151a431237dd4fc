#ifndef SEQMETER_CLI_OPTION_WORDS_H
#define SEQMETER_CLI_OPTION_WORDS_H

#include <functional>
#include <string>
#include <vector>

// The words of seqmeter-bd and seqmeter-align, the program name first:
// "-x VALUE" for each letter x of letters, handed to take in order, and every
// other word (a lone "-" too) a file, returned in order. "--help", "-h" or
// "--version" where an option could stand print program's help or version
// and end with status 0. Ends the run with "Unknown option W" or "Option W
// needs a value".
std::vector<std::string> ReadOptionWords(int argc, const char* const argv[], const char* program, const char* help,
                                         const char* letters,
                                         const std::function<void(char letter, const std::string& value)>& take);

#endif
