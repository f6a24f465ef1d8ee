/*
 * Writes the data to a temporary file beside the target, syncs it to disk and only then gives it
 * the final name, so readers never see a half-written file under that name. With replace the new
 * file takes over an existing one; without it an existing file makes the call fail. Failures
 * return false with the system's message in error.
 */
#include "platform/services/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// A bare name such as "save.json" has an empty parent, which open would reject, so "." stands for
// the current folder.
std::string folderOf(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool writeAtomically(const std::string& path, std::string_view data, std::string& error, bool replace,
                     bool* existed) {
    std::error_code ec;
    // The result in ec is not examined; if the folder could not be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(folderOf(path), ec);
    // Kept in the target's folder because rename and link cannot cross file systems. The process
    // id keeps processes apart: "a/b.json" in process 42 uses "a/b.json.tmp.42".
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);  // an older temporary file may have kept other bits
    size_t done = 0;
    while (done < data.size()) {
        // write may accept only part of the data, so the loop goes on from done; a call
        // interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    // Must come before the rename or link; otherwise a crash could leave the final name pointing
    // at contents that never reached the disk.
    if (::fsync(fd) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    ::close(fd);
    if (replace) {
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            error = std::strerror(errno);
            ::unlink(tmp.c_str());
            return false;
        }
    } else {
        int rc = ::link(tmp.c_str(), path.c_str());  // fails rather than replace
        // Saved at once, since the unlink that follows may overwrite errno.
        int linkErrno = errno;
        ::unlink(tmp.c_str());
        if (rc != 0) {
            // Set only when link fails: true if the target was already there, false for other
            // causes. On every other path it is untouched, so the caller should initialise it.
            if (existed) *existed = linkErrno == EEXIST;
            error = std::strerror(linkErrno);
            return false;
        }
    }
    // Syncing the folder makes the new name itself survive a crash. The file is already in place,
    // so a failure here does not change the result.
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
