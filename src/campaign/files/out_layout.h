#ifndef SEQMETER_CAMPAIGN_FILES_OUT_LAYOUT_H
#define SEQMETER_CAMPAIGN_FILES_OUT_LAYOUT_H

#include <optional>
#include <string>
#include <vector>

#include "campaign/files/manifest.h"

// The names an encode that the campaign makes gives its files.
struct EncodeNames {
    std::string sequence;
    std::string config;
    std::string point;
    std::string extension;  // the encode's own: ".mkv"
};

// Where everything a campaign keeps lies under its folder OUT: every part
// that names a path under OUT asks this, so that the tree is told here
// alone. Paths start with OUT as it was given, but for the few that a
// command in another working folder is given, which are absolute.
//
//   .lock  manifest.csv  campaign.json  failed.json
//   reports/SEQ/CONFIG/ENCODE.json     each encode's report
//   status/INDEX.json, INDEX.lock      each measuring job's outcome, its lock
//   status/encode-INDEX.json           each encoding job's outcome
//   status/measure-INDEX.csv, .json    an encode measured as it is made: its row, its job's status
//   logs/INDEX.log                     each measuring job's output
//   logs/encode-jobs/INDEX.log         each encoding job's output
//   logs/encode/SEQ/CONFIG/POINT.log   each encoder's output, logs/decode/ each decoder's
//   encodes/SEQ/CONFIG/POINT.EXT       each encode made, its record beside it as POINT.json
//   rungs/SEQ/WxH.EXT, WxH.json        each original scaled to a rung of the ladder, its record
//   work/SEQ/CONFIG/POINT/             each encoder's working folder
//   slurm/                             the job arrays' scripts and what sbatch said
//   table.csv  table.json  times.csv  ctc.csv  table.xlsx  summary.md  index.html
class OutLayout {
public:
    explicit OutLayout(std::string out) : out_(std::move(out)) {}

    const std::string& Out() const { return out_; }

    // The campaign's own files.
    std::string Lock() const { return Within(".lock"); }
    std::string ManifestCopy() const { return Within("manifest.csv"); }
    std::string CampaignRecord() const { return Within("campaign.json"); }
    std::string Failures() const { return Within("failed.json"); }

    // What measuring keeps, and the folders it needs.
    std::vector<std::string> MeasuringFolders() const;
    std::string Report(const CampaignSequence& sequence, const CampaignEncode& encode) const;
    // The same within OUT: two encodes that give one are refused.
    static std::string ReportWithin(const CampaignSequence& sequence, const CampaignEncode& encode);
    std::string JobStatus(size_t index) const;
    std::string JobLock(size_t index) const;
    std::string JobLogs() const { return Within("logs"); }
    std::string JobLog(size_t index) const;
    std::string MeasuringScript() const { return Within("slurm/job.sh"); }
    std::string MeasuringSbatchLog() const { return Within("slurm/sbatch.log"); }

    // What encoding keeps, and the folders it needs.
    std::vector<std::string> EncodingFolders() const;
    // The encode as its manifest row names it: relative to OUT.
    static std::string EncodeWithin(const EncodeNames& names);
    // The encode's file, absolute, as its encoder is told it.
    std::string EncodeOutput(const EncodeNames& names) const;
    // A sequence's original scaled to a rung of the ladder (WxH), with the
    // original's extension, and its record beside it: relative to OUT,
    // and absolute, as the encoders are given it.
    static std::string RungOriginalWithin(const std::string& sequence, const std::string& rung,
                                          const std::string& extension);
    std::string RungOriginal(const std::string& sequence, const std::string& rung, const std::string& extension) const;
    std::string RungRecord(const std::string& sequence, const std::string& rung) const;
    std::string EncodeRecord(const EncodeNames& names) const;
    // The record of an encode a manifest names, where it names one of
    // OUT's encodes (encodes/...): its file's name with ".json".
    std::optional<std::string> RecordOfEncode(const std::string& encodeWithin) const;
    // Absolute: the commands run in it.
    std::string EncodeWork(const EncodeNames& names) const;
    std::string EncoderLog(const EncodeNames& names) const;
    std::string DecoderLog(const EncodeNames& names) const;
    std::string EncodeStatus(size_t index) const;
    // An encode measured as soon as it is made: its manifest's row, its
    // job's status and lock, and its log.
    std::string EncodeMeasureManifest(size_t index) const;
    std::string EncodeMeasureStatus(size_t index) const;
    std::string EncodeMeasureLock(size_t index) const;
    std::string EncodeMeasureLog(size_t index) const;
    std::string EncodeJobLogs() const { return Within("logs/encode-jobs"); }
    std::string EncodeJobLog(size_t index) const;
    std::string EncodingScript() const { return Within("slurm/encode.sh"); }
    std::string EncodingSbatchLog() const { return Within("slurm/encode-sbatch.log"); }

    // What the table and the page write.
    std::string TableCsv() const { return Within("table.csv"); }
    std::string TableJson() const { return Within("table.json"); }
    std::string TimesCsv() const { return Within("times.csv"); }
    std::string CtcCsv() const { return Within("ctc.csv"); }
    std::string Workbook() const { return Within("table.xlsx"); }
    std::string SummaryMarkdown() const { return Within("summary.md"); }
    std::string Page() const { return Within("index.html"); }

private:
    std::string Within(const std::string& name) const { return out_ + "/" + name; }
    std::string AbsoluteWithin(const std::string& name) const;

    std::string out_;
};

// Makes a folder, or finds it there; false where neither.
bool MakeFolder(const std::string& path);

// Makes each folder in turn, or finds it there; ends the run at the first
// that can be neither.
void MakeFolders(const std::vector<std::string>& folders);

// Makes the folders that hold path (not path itself); false where one
// cannot be made.
bool MakeParentFolders(const std::string& path);

#endif
