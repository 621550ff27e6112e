// count_tool: the progress file's load and save from the command line, one source for Linux and
// Windows, so that each system's build can read and write what the other's wrote.
//
//   count_tool load FILE     prints the count stored in FILE, or the load's failure
//   count_tool save FILE N   stores the count N in FILE
//
// Ends with 0 when the load or the save succeeded, 1 when it failed (its message on stderr), 2
// when the command line is not one of the above.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "IntegerText.h"
#include "ProgressFile.h"

namespace {

int Usage() {
    std::fputs("usage: count_tool load FILE | count_tool save FILE COUNT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool load = argc == 3 && std::strcmp(argv[1], "load") == 0;
    const bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    if (!load && !save) {
        return Usage();
    }
    const std::filesystem::path file = argv[2];
    try {
        if (load) {
            std::printf("%s\n", pyramona::Int64ToStr(pyramona::LoadCount(file)).c_str());
        } else {
            pyramona::SaveCount(file, pyramona::StrToInt64(argv[3]));
        }
    } catch (const std::runtime_error& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
