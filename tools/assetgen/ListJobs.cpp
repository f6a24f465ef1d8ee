// Prints the generator's jobs and files; compiled and run while the build is configured.
#include "Jobs.h"

#include <cstdio>

int main() {
    std::fputs(jobListing().c_str(), stdout);
    return 0;
}
