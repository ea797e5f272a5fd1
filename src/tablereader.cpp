// The reader program beside the program: parses one imported file (a
// workbook or an Access database) in a process of its own, under the limits
// its caller gives, and hands the table back on its standard output (see
// platform/files/TableSource.h).
#include "platform/files/TableSource.h"

int main(int argc, char** argv)
{
    return files::runTableReader(argc, argv);
}
