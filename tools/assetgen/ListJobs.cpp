// Prints the generator's jobs and files; compiled and run while the build is configured.
#include <cstdio>

#include "Jobs.h"

int main() {
    std::fputs(jobListing().c_str(), stdout);
    return 0;
}
