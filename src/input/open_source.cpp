/*
 * Tells stream sides from file sides by asking the system about the path, and picks the file
 * reader by testing formatted first, then the conversion, then the y4m name.
 */
#include "input/open_source.h"

#include <sys/stat.h>

#include "format/y4m_header.h"
#include "input/frame_file_source.h"
#include "input/raw_file_source.h"
#include "input/y4m_file_source.h"

bool NamesStream(const std::string& patternText, const NamePattern& pattern)
{
    if (patternText == "-")
        return true;
    struct stat status;
    return !pattern.hasConversion && stat(patternText.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

bool SameStream(const std::string& orgText, const std::string& recText)
{
    struct stat org;
    struct stat rec;
    const auto identify = [](const std::string& text, struct stat& status) {
        return text == "-" ? fstat(0, &status) == 0 : stat(text.c_str(), &status) == 0;
    };
    // Device and inode together identify a file, so two spellings of one FIFO match, as does "-"
    // when standard input is that FIFO. A side that can't be examined makes the answer false.
    return identify(orgText, org) && identify(recText, rec) && org.st_dev == rec.st_dev && org.st_ino == rec.st_ino;
}

std::unique_ptr<FrameSource> MakeFileSource(const std::string& patternText, const NamePattern& pattern,
                                            const std::optional<FrameFormat>& givenFormat, bool formatted)
{
    const bool y4m = NamesY4mFile(patternText);
    if (!formatted)
        return std::make_unique<FrameFileSource>(pattern, FrameFileKind::Bytes, std::nullopt);
    if (pattern.hasConversion)
        return std::make_unique<FrameFileSource>(pattern, y4m ? FrameFileKind::Y4m : FrameFileKind::Raw, givenFormat);
    // Without a conversion the pattern names one file; "%%" still reads as "%".
    const std::string name = FormatName(pattern, 0);
    if (y4m)
        return std::make_unique<Y4mFileSource>(name, givenFormat);
    // Raw samples have no header to give their size, so givenFormat must hold a value on this
    // path.
    return std::make_unique<RawFileSource>(name, *givenFormat);
}
