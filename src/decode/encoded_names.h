#ifndef SEQMETER_DECODE_ENCODED_NAMES_H
#define SEQMETER_DECODE_ENCODED_NAMES_H

#include <string>

#include "format/name_pattern.h"

// The endings (any case) of the names of encoded files, decoded inside:
// containers, and raw elementary streams, which have no timing of their own.
// Every other name keeps its meaning.
extern const char* const kContainerEndings[];
extern const char* const kElementaryStreamEndings[];

// ".mkv .webm ... .hevc", as --help lists them.
std::string EncodedEndingsText();

// True for a name without a frame number whose ending is one of the above.
bool NamesEncodedFile(const std::string& patternText, const NamePattern& pattern);

// True where that ending is a raw elementary stream's.
bool NamesElementaryStream(const std::string& name);

// "decode F first (ffmpeg -i F ...)": the command that decodes F to a
// sequence file seqmeter reads without decoding.
std::string DecodeFirst(const std::string& name);

// The refusal of a build without decoding, with that command.
std::string BuiltWithoutDecoding(const std::string& name);

#endif
