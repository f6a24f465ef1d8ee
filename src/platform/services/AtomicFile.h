// Files that a crash leaves whole: the old content or all of the new.
#pragma once

#include <string>
#include <string_view>

// Writes `data` so that `path` holds either its old content or all of `data`,
// whatever moment the process or machine stops: temporary file, fsync, rename,
// fsync of the folder. The temporary name is this process's own, so two
// processes sharing a folder never write into one temporary file. With
// `replace` false an existing file is kept (and `existed` set) instead. The
// file is readable by its owner only. On failure `error` says why.
bool writeAtomically(const std::string& path, std::string_view data, std::string& error, bool replace = true,
                     bool* existed = nullptr);
