// The workbook's sheet names, as Excel and libxlsxwriter take them: names
// that differ only in their letters' case, that of a summary, Excel's own
// History, forbidden characters, apostrophes at either end and names past
// 31 characters of UTF-8 each get a name of their own, and the workbook is
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/sheets/table_workbook.h"
#include "run_harness.h"

namespace {

// The sheets' names in the workbook, one a line, as Python's zipfile reads
// them from xl/workbook.xml.
std::string SheetNames(const std::string& dir, const std::string& book)
{
    const std::string command = "cd '" + dir + "' && /usr/bin/python3 -c \"import re, zipfile, html; "
                                "x = zipfile.ZipFile('" + book + "').read('xl/workbook.xml').decode(); "
                                "print('\\n'.join(html.unescape(n) for n in re.findall(r'<sheet name=\\\"([^\\\"]*)\\\"', x)))\" "
                                "> names.txt";
    return std::system(command.c_str()) == 0 ? ReadFile(dir + "/names.txt") : "";
}

TEST(TableWorkbook, EverySheetGetsANameExcelTakes)
{
    if (std::system("/usr/bin/python3 -c 'import zipfile' 2>/dev/null") != 0)
        GTEST_SKIP() << "Python reads the workbook back";
    const TempDir dir;
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "\xc3\xa9";  // é, two bytes
    const std::vector<std::string> configs = {"fast", "FAST", "summary", "History", "'quoted'", "[a]:b*c?d/e\\f",
                                              longName, longName + "x"};
    CtcRows rows;
    for (const std::string& config : configs)
        rows.rows.push_back({config, std::vector<SheetValue>(std::size(kCtcColumns))});
    SummaryBlock block;
    block.config = "FAST";
    block.range = "all";
    block.method = "akima";
    block.rows = {"Overall"};
    block.columns = {{"PSNR_Y", {}}};
    block.stats = {{SummaryStats{}}};
    ASSERT_TRUE(WriteTableWorkbook(dir.path + "/table.xlsx", rows, {block}, "fast", 0));
    std::string expected = "fast\nFAST~2\nsummary~2\nHistory~2\n_quoted_\n_a__b_c_d_e_f\n";
    std::string first31;
    for (int i = 0; i < 31; ++i)
        first31 += "\xc3\xa9";
    std::string first29;
    for (int i = 0; i < 29; ++i)
        first29 += "\xc3\xa9";
    expected += first31 + "\n" + first29 + "~2\nSummary\n";
    EXPECT_EQ(SheetNames(dir.path, "table.xlsx"), expected);
}

}  // namespace
