#include "atomic_write.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_temp_prefix = ".tolvane-";
constexpr std::string_view k_temp_suffix = ".tmp";

class fd_holder {
public:
    explicit fd_holder(int fd) : m_fd(fd) {}
    ~fd_holder() { close_now(); }
    fd_holder(const fd_holder&) = delete;
    fd_holder& operator=(const fd_holder&) = delete;
    int get() const { return m_fd; }
    int close_now() {
        int rc = 0;
        if (m_fd >= 0) {
            rc = ::close(m_fd);
        }
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

error errno_error(const std::string& what, const fs::path& path) {
    return fail(what + " " + path.string() + ": " + std::strerror(errno));
}

// What ls and a file manager show as writable: the write bit of the owner, group or others,
// whichever applies, and the system's own answer (root passes access() on any file).
bool may_write(const fs::path& path, const struct stat& st) {
    mode_t bit = S_IWOTH;
    if (st.st_uid == ::geteuid()) {
        bit = S_IWUSR;
    } else if (st.st_gid == ::getegid()) {
        bit = S_IWGRP;
    }
    return (st.st_mode & bit) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool is_temp_name(std::string_view name) {
    return name.size() == k_temp_prefix.size() + 6 + k_temp_suffix.size() && name.starts_with(k_temp_prefix) &&
           name.ends_with(k_temp_suffix);
}

// Earlier versions wrote ".<name>.XXXXXX" (six letters or digits) beside the file.
bool is_earlier_temp_name(std::string_view name, std::string_view target_name) {
    if (target_name.empty() || name.size() != target_name.size() + 8 || !name.starts_with('.') ||
        name.substr(1, target_name.size()) != target_name || name[target_name.size() + 1] != '.') {
        return false;
    }
    const std::string_view suffix = name.substr(target_name.size() + 2);
    return std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool same_file(int fd, const std::string& path) {
    struct stat by_fd {};
    struct stat by_name {};
    return ::fstat(fd, &by_fd) == 0 && ::lstat(path.c_str(), &by_name) == 0 && by_fd.st_dev == by_name.st_dev &&
           by_fd.st_ino == by_name.st_ino;
}

// Saves of this process and the clean-up take turns, so a clean-up never sees a temporary file
// between its creation and its lock.
std::mutex& temp_mutex() {
    static std::mutex mutex;
    return mutex;
}

// A short name, so that a target name near the 255-byte limit still has room beside it. The file
// is locked while its save runs; an unlocked one is left over from a save that was killed.
result<std::pair<int, std::string>> create_temp_beside(const fs::path& folder) {
    const std::lock_guard lock(temp_mutex());
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string temp = (folder / (std::string(k_temp_prefix) + "XXXXXX" + std::string(k_temp_suffix))).string();
        const int fd = ::mkstemps(temp.data(), static_cast<int>(k_temp_suffix.size()));
        if (fd < 0) {
            return fail(std::string("cannot create a temporary file: ") + std::strerror(errno));
        }
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        // another program's clean-up may have taken the name before the lock was held
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, temp)) {
            return std::pair<int, std::string>(fd, std::move(temp));
        }
        ::close(fd);
    }
    return fail("cannot create a temporary file: the folder keeps removing it");
}

mode_t new_file_mode() {
    // umask can only be read by setting it; do that once, before other threads write files.
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

void remove_stale_temp_files(const fs::path& folder, const std::string& target_name) {
    const std::lock_guard lock(temp_mutex());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temp_name(name) && !is_earlier_temp_name(name, target_name)) {
            continue;
        }
        const std::string path = it->path().string();
        fd_holder candidate(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (candidate.get() < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(candidate.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // a save in progress holds the lock; only what nobody holds is left over
        if (::flock(candidate.get(), LOCK_EX | LOCK_NB) == 0 && same_file(candidate.get(), path)) {
            ::unlink(path.c_str());
        }
    }
}

result<void> write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // The rename would replace a file the writer made read-only; refuse instead and keep it.
    struct stat old_stat {};
    const bool replacing = ::stat(target.c_str(), &old_stat) == 0;
    if (replacing && !may_write(target, old_stat)) {
        return fail("cannot save " + target.string() + ": the file is read-only");
    }

    auto made = create_temp_beside(folder);
    if (!made) {
        return fail(made.message() + " beside " + target.string());
    }
    fd_holder file(made.value().first);
    const std::string temp = made.value().second;

    auto give_up = [&](const std::string& what) {
        error e = errno_error(what, target);
        ::unlink(temp.c_str());
        file.close_now();
        return e;
    };

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    const mode_t mode = replacing ? (old_stat.st_mode & 07777) : new_file_mode();
    if (::fchmod(file.get(), mode) != 0) {
        return give_up("cannot set permissions for");
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return give_up("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0) {
        return give_up("cannot flush");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return give_up("cannot replace");
    }
    // the lock goes with the descriptor, after the temporary name is gone
    if (file.close_now() != 0) {
        return errno_error("cannot close", target);
    }
    fd_holder dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) {
        return errno_error("cannot flush the folder of", target);
    }
    remove_stale_temp_files(folder, target.filename().string());
    return {};
}

result<void> write_file_atomically(const fs::path& target, const std::string& text) {
    return write_file_atomically(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

result<std::vector<std::uint8_t>> read_whole_file(const fs::path& path) {
    fd_holder file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return errno_error("cannot open", path);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno_error("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

}  // namespace tolvane
