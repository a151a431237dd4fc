#ifndef SEQMETER_INPUT_FRAME_LIST_H
#define SEQMETER_INPUT_FRAME_LIST_H

#include <cstdint>
#include <cstdio>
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

#endif
