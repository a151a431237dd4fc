#ifndef SEQMETER_INPUT_FRAME_LIST_H
#define SEQMETER_INPUT_FRAME_LIST_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Opens the frame-number list; nullptr when listfile is empty. Ends the run
// with "Can't open file <name>" when it cannot be opened.
FILE* OpenFrameList(const std::string& listfile);

// Longest text one read takes from the list; a longer line takes several
// reads, each of them standing for one frame position.
constexpr int kListReadLength = 255;

// Reads the text for the next position and scans a frame number from it.
// Returns false when the text holds no number, or the list has ended; number
// is then untouched, so the previous number stays in force. Ends the run on a
// read error.
bool ReadListNumber(FILE* list, const std::string& listfile, int32_t& number);

// The number the list gives its first position, read on its own before the
// run opens anything for writing; none where the list cannot be opened or
// read, or its first read holds no number, which the run tells in its turn,
// and where it is no regular file: a pipe's lines are read once, by the run.
std::optional<int32_t> FirstListNumber(const std::string& listfile);

#endif
