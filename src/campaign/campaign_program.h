#ifndef SEQMETER_CAMPAIGN_CAMPAIGN_PROGRAM_H
#define SEQMETER_CAMPAIGN_CAMPAIGN_PROGRAM_H

// seqmeter-campaign's commands: run, job, jobs, encode, encode-job, page
// and table, each given its words.
void RunCampaignProgram(int argc, const char* const argv[]);

#endif
