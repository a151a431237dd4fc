/*
 * Holds the text ParseOptions prints when the command line has too few words.
 */
#include "cli/options.h"

// Printed with fputs, so %02d comes out as typed; as a printf format it would ask for arguments.
const char kUsageText[] =
    "Usage:\n"
    "seqmeter -a nStart -b nEnd -s orgcfile -r recfile [-d nStartRec] [-o psnrfile] [-l listfile]\n"
    "   nStart:       start org frame number\n"
    "   nEnd:         end org frame number\n"
    "   orgfile:      org file name format, eg, test%02d.y\n"
    "   recfile:      recon file name format, eg, testdst%02d.y\n"
    "   [nStartRec]:  start recon frame number, same as nStart if not specified\n"
    "   [psnrfile]:   optional, output PSNR file name\n"
    "   [listfile]:   optional, source file number list\n";
