#include "atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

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

result<void> write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_holder file(::mkstemp(temp.data()));
    if (file.get() < 0) {
        return errno_error("cannot create a temporary file beside", target);
    }

    auto give_up = [&](const std::string& what) {
        error e = errno_error(what, target);
        file.close_now();
        ::unlink(temp.c_str());
        return e;
    };

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat old_stat {};
    const mode_t mode = ::stat(target.c_str(), &old_stat) == 0 ? (old_stat.st_mode & 07777) : new_file_mode();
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
    if (file.close_now() != 0) {
        error e = errno_error("cannot close", target);
        ::unlink(temp.c_str());
        return e;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error e = errno_error("cannot replace", target);
        ::unlink(temp.c_str());
        return e;
    }
    fd_holder dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) {
        return errno_error("cannot flush the folder of", target);
    }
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
