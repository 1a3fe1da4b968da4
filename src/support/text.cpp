// ASCII text routines (case folding, comparison, copying, splitting) and the
// replace-through-a-temporary-file writer.
#include "support/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// umask() can only be read by setting it, which races other threads creating
// files, so the mask is taken from the process status instead.
mode_t new_file_mode() noexcept {
    mode_t mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Writing through a link keeps the link; renaming over it would replace it.
std::string resolve_target(const char *path) {
    struct stat st {};
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(path, nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

bool write_all(int fd, std::string_view data) noexcept {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What the replacement takes over from the file it replaces.
struct Keep {
    mode_t mode = 0;
    bool owner = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

bool target_keep(const std::string &target, Keep &keep) noexcept {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        // Devices, directories and pipes are never replaced by a regular file.
        if (!S_ISREG(st.st_mode)) return false;
        keep = {st.st_mode & 07777, true, st.st_uid, st.st_gid};
        return true;
    }
    if (errno != ENOENT) return false;
    keep.mode = new_file_mode();
    return true;
}

// Owner before mode: a change of owner may clear set-id bits. Only a
// privileged writer can hand the file back to another owner; for anyone else
// it becomes their own, as with any editor.
bool apply_keep(int fd, const Keep &keep) noexcept {
    if (keep.owner) {
        [[maybe_unused]] int refused = fchown(fd, keep.uid, keep.gid);
    }
    return fchmod(fd, keep.mode) == 0;
}

}  // namespace

namespace pax {

bool replace_file(const char *path, std::string_view data, bool *write_failed) noexcept {
    if (write_failed) *write_failed = false;
    if (!path || !*path) return false;
    try {
        std::string target = resolve_target(path);
        Keep keep;
        if (!target_keep(target, keep)) return false;
        std::string temp = target + ".XXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = write_all(fd, data) && apply_keep(fd, keep);
        ok = ::close(fd) == 0 && ok;
        if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return true;
        ::unlink(temp.c_str());
        // The file could be created; what failed is writing or placing it.
        if (write_failed) *write_failed = true;
        return false;
    } catch (...) {
        return false;
    }
}

void copy_bounded(char *buf, int size, std::string_view text) noexcept {
    if (!buf || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

}  // namespace pax

extern "C" {

PAX_API int my_stricmp(const char *a, const char *b) {
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    return pax::text_compare(a, b);
}

PAX_API char *my_strdup(const char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

PAX_API char *my_strlower(char *text) {
    if (text)
        for (char *p = text; *p; ++p) *p = pax::ascii_lower(*p);
    return text;
}

PAX_API char *my_strupper(char *text) {
    if (text)
        for (char *p = text; *p; ++p) *p = pax::ascii_upper(*p);
    return text;
}

PAX_API char *my_strtok_r(char *text, const char *delimiters, char **cursor) {
    if (!cursor) return nullptr;
    if (!text) text = *cursor;
    if (!text) return nullptr;
    if (!*text) {
        *cursor = text;
        return nullptr;
    }
    char *cut = text + std::strcspn(text, delimiters ? delimiters : "");
    if (*cut) {
        *cut = '\0';
        *cursor = cut + 1;
    } else {
        *cursor = cut;
    }
    return text;
}

}  // extern "C"
