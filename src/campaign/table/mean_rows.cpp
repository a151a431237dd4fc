/*
 * Builds the names of pooled rows from a pool and a category, with PoolRowName as the common base,
 * so that the test for least and greatest rows matches the names made.
 */
#include "campaign/table/mean_rows.h"

#include "campaign/files/manifest.h"

namespace {

const char* PoolName(Pool pool)
{
    switch (pool) {
    case Pool::Least: return "min";
    case Pool::Greatest: return "max";
    case Pool::Mean: break;
    }
    return "mean";
}

}  // namespace

std::string PoolRowName(Pool pool, const std::string& category)
{
    return category.empty() ? PoolName(pool) : PoolName(pool) + (":" + category);
}

std::string CommonMeanRowName()
{
    return PoolRowName(Pool::Mean) + ":" + kCommonSequencesWord;
}

bool IsLeastOrGreatestRow(const std::string& name)
{
    for (const Pool pool : {Pool::Least, Pool::Greatest}) {
        const std::string set = PoolRowName(pool);
        // The colon is part of the prefix: min and min:sport match, a sequence called minor does
        // not.
        if (name == set || name.rfind(set + ":", 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> PrintedMeanRows(const std::vector<std::string>& categories)
{
    std::vector<std::string> rows = {PoolRowName(Pool::Mean), CommonMeanRowName()};
    for (const std::string& category : categories)
        rows.push_back(PoolRowName(Pool::Mean, category));
    return rows;
}
