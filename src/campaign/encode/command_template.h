#ifndef SEQMETER_CAMPAIGN_ENCODE_COMMAND_TEMPLATE_H
#define SEQMETER_CAMPAIGN_ENCODE_COMMAND_TEMPLATE_H

#include <map>
#include <string>
#include <vector>

// An encoder's or decoder's command as a configurations file writes it:
// split into words as a POSIX shell splits plain words, single quotes,
// double quotes and backslashes, with nothing expanded, globbed, piped or
// redirected; each {name} a placeholder, its value put in as it is,
// inside the word it stands in. Run with execvp: no shell ever reads it.

// Splits text into words; false, with the reason, for a quote that does not
// end, an unquoted | & ; < > ( ) or ` (which a shell would take for what is
// not run here), a placeholder not in known, or no word at all.
bool SplitCommandTemplate(const std::string& text, const std::vector<std::string>& known,
                          std::vector<std::string>& words, std::string& why);

// The words with every placeholder replaced by its value.
std::vector<std::string> FillCommandTemplate(const std::vector<std::string>& words,
                                             const std::map<std::string, std::string>& values);

#endif
