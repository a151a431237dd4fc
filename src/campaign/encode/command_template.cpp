/*
 * Turns a command written as one line of text into a list of words, and later puts values into
 * those words. Splitting strips quotes and backslashes first and looks for placeholders afterwards
 * in the finished words, so a quoted {name} counts as a placeholder too. Both halves find
 * placeholders through the same helper, so what is checked when a template is read is what gets
 * replaced when it is filled. Filling expects words that came from a successful split and keeps
 * their number and order.
 */
#include "campaign/encode/command_template.h"

#include <algorithm>
#include <cctype>

namespace {

// The placeholder at text[at] ("{name}"), empty where there is none.
std::string PlaceholderAt(const std::string& text, size_t at)
{
    if (text[at] != '{')
        return "";
    size_t end = at + 1;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_'))
        ++end;
    // Braces around nothing, an unclosed brace, or a character other than a lower-case letter or
    // underscore make it ordinary text: {}, {fps and {A1} stay as written and are not refused.
    if (end == at + 1 || end >= text.size() || text[end] != '}')
        return "";
    return text.substr(at + 1, end - at - 1);
}

bool CheckPlaceholders(const std::string& word, const std::vector<std::string>& known, std::string& why)
{
    for (size_t at = 0; at < word.size(); ++at) {
        const std::string name = PlaceholderAt(word, at);
        if (name.empty())
            continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            why = "unknown placeholder {" + name + "}";
            return false;
        }
        // Lands on the closing brace, and the loop's own step passes it: for {fps} at 0, at
        // becomes 4 and the scan goes on at 5.
        at += name.size() + 1;
    }
    return true;
}

// A double-quoted part, from after its opening quote; false where it does
// not end.
bool TakeDoubleQuoted(const std::string& text, size_t& at, std::string& word)
{
    // The caller's index is moved along, and on success it rests on the closing quote, which the
    // caller's loop then steps over.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"')
            return true;
        // Inside double quotes a backslash escapes just these five characters; before others it
        // stays, so "\d" gives both characters. An escaped newline is dropped together with its
        // backslash.
        if (c == '\\' && at + 1 < text.size() && std::string("$`\"\\\n").find(text[at + 1]) != std::string::npos) {
            if (text[++at] != '\n')
                word += text[at];
            continue;
        }
        word += c;
    }
    return false;
}

}  // namespace

bool SplitCommandTemplate(const std::string& text, const std::vector<std::string>& known,
                          std::vector<std::string>& words, std::string& why)
{
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Tests inWord and not whether word is empty, so that '' or "" still yields an empty
            // argument.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // A line continuation is gone, as a shell takes it: it neither
        // starts a word nor ends one.
        if (c == '\\' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = text.find('\'', at + 1);
            if (end == std::string::npos) {
                why = "a single quote that does not end";
                return false;
            }
            word += text.substr(at + 1, end - at - 1);
            at = end;
        } else if (c == '"') {
            ++at;
            if (!TakeDoubleQuoted(text, at, word)) {
                why = "a double quote that does not end";
                return false;
            }
        } else if (c == '\\') {
            if (at + 1 < text.size())
                word += text[at + 1];
            ++at;
        } else if (std::string("|&;<>()`").find(c) != std::string::npos) {
            why = std::string("an unquoted ") + c + ": commands run without a shell (name a script for pipes or "
                                                    "redirections, or quote it)";
            return false;
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    if (words.empty()) {
        why = "no command";
        return false;
    }
    for (const std::string& each : words)
        if (!CheckPlaceholders(each, known, why))
            return false;
    // By now words holds the whole split, also where a placeholder check returned false, so
    // callers must go by the result and not by words.
    return true;
}

std::vector<std::string> FillCommandTemplate(const std::vector<std::string>& words,
                                             const std::map<std::string, std::string>& values)
{
    std::vector<std::string> filled;
    for (const std::string& word : words) {
        std::string result;
        for (size_t at = 0; at < word.size(); ++at) {
            const std::string name = PlaceholderAt(word, at);
            const auto value = name.empty() ? values.end() : values.find(name);
            // A brace that opens no placeholder, or one whose name has no value, is copied as a
            // plain character.
            if (value == values.end()) {
                result += word[at];
                continue;
            }
            // The value goes to result while the scan stays on word, so braces, spaces or quotes
            // in a value are never read again and cannot split the argument.
            result += value->second;
            at += name.size() + 1;
        }
        filled.push_back(result);
    }
    return filled;
}
