/*
 * Sorts a command line into options and files: help words are answered first, then one pass hands
 * over the option values and gathers the files.
 */
#include "cli/option_words.h"

#include <cstring>

#include "cli/help.h"
#include "common/settings.h"

std::vector<std::string> ReadOptionWords(int argc, const char* const argv[], const char* program, const char* help,
                                         const char* letters,
                                         const std::function<void(char letter, const std::string& value)>& take)
{
    AnswerHelp(argc, argv, program, help, letters);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == '\0') {
            files.emplace_back(word);
            continue;
        }
        // A value has to be a word of its own: "-x5" is refused here even where x is a letter.
        if (std::strlen(word) != 2 || std::strchr(letters, word[1]) == nullptr)
            ErrorExit(std::string("Unknown option ") + word);
        if (i + 1 >= argc)
            ErrorExit(std::string("Option ") + word + " needs a value");
        // The value may itself begin with "-".
        take(word[1], argv[++i]);
    }
    return files;
}
