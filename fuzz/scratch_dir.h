// A directory of the process's own for the files a fuzz target writes and reads, in memory
// where the system has a memory file system: a file replaced on disk is flushed at each
// rename, which would cost more than the input. The files named through it and the
// directory itself go when it does.
#ifndef PAX_FUZZ_SCRATCH_DIR_H
#define PAX_FUZZ_SCRATCH_DIR_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

class ScratchDir {
 public:
  explicit ScratchDir(const char* tag) {
    std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pax_fuzz_" + tag + "_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~ScratchDir() {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The path of a file in the directory.
  std::string operator/(const char* name) { return *files_.insert(path_ + "/" + name).first; }

 private:
  std::string path_;
  std::set<std::string> files_;
};

#endif
