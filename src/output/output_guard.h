#ifndef SEQMETER_OUTPUT_OUTPUT_GUARD_H
#define SEQMETER_OUTPUT_OUTPUT_GUARD_H

#include <string>
#include <vector>

// A file a run writes, by the option that names it.
struct NamedOutput {
    std::string option;  // "-o", "-j", "-p"
    std::string name;    // empty: not written
};

// True where writing name would replace or empty a file: a regular file, or
// nothing yet. "-", FIFOs and devices are written into and lose nothing.
bool OutputTakesFilePlace(const std::string& name);

// Ends the run, before anything is created, emptied or written, where an
// output is one file with an input ("File F is an input of this run") or
// with an output before it ("Options -o and -j name one file F"): the same
// device and inode, links followed, or the same resolved path where there
// is no file yet. Inputs named "-" are standard input.
void CheckOutputsSpareInputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs);

#endif
