/*
 * Turns names and job numbers into paths under the campaign's folder by joining strings, and makes
 * folders. The path methods rest on out_ and their arguments alone, so a writer and a later reader
 * that ask with the same names arrive at the same file. MeasuringFolders and EncodingFolders list
 * the fixed folders in an order MakeFolders can follow. The folders per sequence and configuration
 * are not in those lists; MakeParentFolders can make them from a file's path.
 */
#include "campaign/files/out_layout.h"

#include <cerrno>
#include <sys/stat.h>

#include "common/file_path.h"
#include "common/settings.h"

namespace {

// SEQ/CONFIG/POINT, the place of an encode's files in each of their folders.
std::string EncodePlace(const EncodeNames& names)
{
    return names.sequence + "/" + names.config + "/" + names.point;
}

}  // namespace

std::string OutLayout::AbsoluteWithin(const std::string& name) const
{
    return AbsolutePath(out_) + "/" + name;
}

std::vector<std::string> OutLayout::MeasuringFolders() const
{
    return {Within("logs"), Within("status"), Within("reports")};
}

// ReadManifest refuses a second row with the same sequence, config and report name, the three
// parts joined here. A change to this path has to be matched there, or two encodes could share one
// report.
std::string OutLayout::ReportWithin(const CampaignSequence& sequence, const CampaignEncode& encode)
{
    return "reports/" + sequence.name + "/" + encode.config + "/" + encode.ReportName();
}

std::string OutLayout::Report(const CampaignSequence& sequence, const CampaignEncode& encode) const
{
    return Within(ReportWithin(sequence, encode));
}

std::string OutLayout::JobStatus(size_t index) const
{
    return Within("status/" + std::to_string(index) + ".json");
}

std::string OutLayout::JobLock(size_t index) const
{
    return Within("status/" + std::to_string(index) + ".lock");
}

std::string OutLayout::JobLog(size_t index) const
{
    return JobLogs() + "/" + std::to_string(index) + ".log";
}

std::vector<std::string> OutLayout::EncodingFolders() const
{
    // The order matters: mkdir makes one level at a time, so logs has to come before the folders
    // inside it.
    return {Within("encodes"),     Within("work"),   Within("logs"),  Within("logs/encode"), Within("logs/decode"),
            EncodeJobLogs(), Within("status")};
}

std::string OutLayout::EncodeWithin(const EncodeNames& names)
{
    return "encodes/" + EncodePlace(names) + names.extension;
}

std::string OutLayout::EncodeOutput(const EncodeNames& names) const
{
    return AbsoluteWithin(EncodeWithin(names));
}

std::string OutLayout::RungOriginalWithin(const std::string& sequence, const std::string& rung,
                                          const std::string& extension)
{
    return "rungs/" + sequence + "/" + rung + extension;
}

std::string OutLayout::RungOriginal(const std::string& sequence, const std::string& rung,
                                    const std::string& extension) const
{
    return AbsoluteWithin(RungOriginalWithin(sequence, rung, extension));
}

std::string OutLayout::RungRecord(const std::string& sequence, const std::string& rung) const
{
    return AbsoluteWithin("rungs/" + sequence + "/" + rung + ".json");
}

std::string OutLayout::EncodeRecord(const EncodeNames& names) const
{
    return Within("encodes/" + EncodePlace(names) + ".json");
}

std::optional<std::string> OutLayout::RecordOfEncode(const std::string& encodeWithin) const
{
    // The last dot is taken, so a point with a dot in it keeps its name: encodes/A/c/q30.5.mkv
    // gives encodes/A/c/q30.5.json, the file EncodeRecord names for that encode.
    const size_t dot = encodeWithin.rfind('.');
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (encodeWithin.rfind("encodes/", 0) != 0 || dot == std::string::npos)
        return std::nullopt;
    return Within(encodeWithin.substr(0, dot) + ".json");
}

std::string OutLayout::EncodeWork(const EncodeNames& names) const
{
    return AbsoluteWithin("work/" + EncodePlace(names));
}

std::string OutLayout::EncoderLog(const EncodeNames& names) const
{
    return Within("logs/encode/" + EncodePlace(names) + ".log");
}

std::string OutLayout::DecoderLog(const EncodeNames& names) const
{
    return Within("logs/decode/" + EncodePlace(names) + ".log");
}

std::string OutLayout::EncodeStatus(size_t index) const
{
    // The prefix keeps encoding job 3 (encode-3.json) apart from measuring job 3 (3.json), as both
    // lie in status.
    return Within("status/encode-" + std::to_string(index) + ".json");
}

std::string OutLayout::EncodeMeasureManifest(size_t index) const
{
    return Within("status/measure-" + std::to_string(index) + ".csv");
}

std::string OutLayout::EncodeMeasureStatus(size_t index) const
{
    return Within("status/measure-" + std::to_string(index) + ".json");
}

std::string OutLayout::EncodeMeasureLock(size_t index) const
{
    return Within("status/measure-" + std::to_string(index) + ".lock");
}

std::string OutLayout::EncodeMeasureLog(size_t index) const
{
    return JobLogs() + "/measure-" + std::to_string(index) + ".log";
}

std::string OutLayout::EncodeJobLog(size_t index) const
{
    return EncodeJobLogs() + "/" + std::to_string(index) + ".log";
}

bool MakeFolder(const std::string& path)
{
    // EEXIST counts as success, so a repeated run, or another process that made the folder first,
    // does no harm.
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

void MakeFolders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (!MakeFolder(folder))
            ErrorExit("Can't make folder " + folder);
}

bool MakeParentFolders(const std::string& path)
{
    // The search starts at 1 because the slash of an absolute path would give an empty folder
    // name, which mkdir refuses. For out/reports/A/x.json it makes out, out/reports and
    // out/reports/A in turn; a path without a slash makes nothing and succeeds.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
