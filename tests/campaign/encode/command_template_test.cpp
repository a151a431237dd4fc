// Encoder command templates: split as a shell splits words and quotes,
// nothing expanded, placeholders filled inside their words.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "campaign/encode/command_template.h"

namespace {

// Only these names may stand in braces in the templates below; a well-formed lowercase name
// outside the list, such as {qp}, is an error and not literal text.
const std::vector<std::string> kKnown = {"original", "output", "point", "fps"};

TEST(CommandTemplate, SplitsAsAShellSplitsWordsAndQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Inside double quotes a backslash is dropped only before a character it escapes: \" becomes "
    // and \$ becomes $, but \x keeps its backslash. A backslash before a line break vanishes
    // outside quotes and in double quotes, and stays in single quotes. Empty quotes still make a
    // word, and braces around nothing or around a capital are plain text.
    const std::vector<Case> cases = {
        {"x265 --input {original} --crf {point} -o {output}",
         {"x265", "--input", "{original}", "--crf", "{point}", "-o", "{output}"}},
        {"  enc\t-a   b\n", {"enc", "-a", "b"}},
        {"enc 'two words' \"and three words\"", {"enc", "two words", "and three words"}},
        {"enc a'b c'd", {"enc", "ab cd"}},
        {"enc '' \"\"", {"enc", "", ""}},
        {"enc \"a \\\"quoted\\\" \\\\ \\$HOME \\x\"", {"enc", "a \"quoted\" \\ $HOME \\x"}},
        {"enc a\\ b \\'", {"enc", "a b", "'"}},
        {"enc $HOME * ~ 'a|b' \"x>y\"", {"enc", "$HOME", "*", "~", "a|b", "x>y"}},
        {"enc --params=\"fps={fps}:keyint=30\"", {"enc", "--params=fps={fps}:keyint=30"}},
        {"enc {notaplaceholder {} {A}", {"enc", "{notaplaceholder", "{}", "{A}"}},
        // Line continuations: between words, inside one, and in quotes.
        {"enc a \\\n b", {"enc", "a", "b"}},
        {"enc a\\\nb \"c\\\nd\" 'e\\\nf'", {"enc", "ab", "cd", "e\\\nf"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string why;
        EXPECT_TRUE(SplitCommandTemplate(c.text, kKnown, words, why)) << c.text << ": " << why;
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(CommandTemplate, RefusesWhatItWouldNotRunAsWritten)
{
    // Quotes protect shell operators but not placeholders, so '{bitrate}' is still refused. In
    // 2>/dev/null the operator is what gets named, not the digit before it. A template of blanks
    // alone splits without error into no words, which is a refusal of its own.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"enc 'open", "a single quote that does not end"},
        {"enc \"open", "a double quote that does not end"},
        {"enc {original} | tee log", "an unquoted |: commands run without a shell (name a script for pipes or "
                                     "redirections, or quote it)"},
        {"enc 2>/dev/null", "an unquoted >: commands run without a shell (name a script for pipes or redirections, "
                            "or quote it)"},
        {"enc; rm x", "an unquoted ;: commands run without a shell (name a script for pipes or redirections, or "
                      "quote it)"},
        {"enc -q {qp}", "unknown placeholder {qp}"},
        {"enc '{bitrate}'", "unknown placeholder {bitrate}"},
        {"   ", "no command"},
    };
    for (const auto& [text, reason] : cases) {
        std::vector<std::string> words;
        std::string why;
        EXPECT_FALSE(SplitCommandTemplate(text, kKnown, words, why)) << text;
        EXPECT_EQ(why, reason) << text;
    }
}

TEST(CommandTemplate, FillsEachPlaceholderInsideItsWord)
{
    std::vector<std::string> words;
    std::string why;
    // Splitting leaves the placeholders in their words, even the single-quoted {output}; values
    // come in only afterwards.
    ASSERT_TRUE(SplitCommandTemplate("enc -i {original} --fps={fps} -o '{output}' {point}{point}", kKnown, words, why));
    // The values hold what would go wrong if filled text were read again: a space and quotes,
    // which must not split the word, and {point} inside the output path, which must stay as it is.
    const std::map<std::string, std::string> values = {
        {"original", "/a folder/it's \"here\".y4m"}, {"output", "/out/{point}.mkv"}, {"point", "22"}, {"fps", "30/1"}};
    // Each value stays within its one word, and {point}{point} joins to 2222.
    EXPECT_EQ(FillCommandTemplate(words, values),
              (std::vector<std::string>{"enc", "-i", "/a folder/it's \"here\".y4m", "--fps=30/1", "-o",
                                        "/out/{point}.mkv", "2222"}));
}

}  // namespace
