/*
 * Looks up a pair's measured squared error by linear search over parallel lists of originals and
 * errors, the short list before the later one; a miss leaves sse as it was.
 */
#include "align/align_matches.h"

namespace {

bool Find(const std::vector<int64_t>& orgs, const std::vector<Uint128>& sses, int64_t org, Uint128& sse)
{
    for (size_t i = 0; i < orgs.size(); ++i) {
        if (orgs[i] == org) {
            sse = sses[i];
            return true;
        }
    }
    return false;
}

}  // namespace

bool ExactSse(const RecMatches& matches, int64_t org, Uint128& sse)
{
    return Find(matches.exactOrg, matches.exactSse, org, sse);
}

bool MeasuredSse(const RecMatches& matches, int64_t org, Uint128& sse)
{
    return ExactSse(matches, org, sse) || Find(matches.laterOrg, matches.laterSse, org, sse);
}
