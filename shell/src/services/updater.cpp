/*
 * Finds, downloads and installs an update in two steps joined by a handle. check() fetches the
 * manifest and keeps a newer offer under a fresh rid; download_and_install() takes that rid,
 * settles key, signature, version and address, then streams the package to a staged file and the
 * verifier side by side. The installer gets the file only after the signature holds. One mutex
 * guards the offers, the running downloads and the next rid; it is not held during a fetch, so
 * cancel() can get in from another thread.
 */
#include "services/updater.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/minisign.hpp"

namespace tolvane::update {

namespace fs = std::filesystem;

namespace {

// Shared by create() and remove_abandoned_downloads(); if the two differed, leftovers would not be
// found.
constexpr std::string_view k_staging_prefix = ".tolvane-update-";

// The staging file: removed on every way out unless the installer took it. It stays locked while
// it is written, so that a later start tells an abandoned one from one still downloading.
class staged_file {
public:
    // mkostemp replaces the X characters in name with a unique suffix and creates the file, so
    // name must be a writable string and holds the real path afterwards.
    static result<std::unique_ptr<staged_file>> create(const fs::path& folder) {
        std::string name = (folder / (std::string(k_staging_prefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return fail("cannot stage the update in " + folder.string() + ": " + std::strerror(errno));
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        return std::unique_ptr<staged_file>(new staged_file(fd, name));
    }
    // Closing comes first; after a successful seal() it does nothing, as the descriptor is already
    // gone.
    ~staged_file() {
        close();
        if (!m_kept) {
            ::unlink(m_path.c_str());
        }
    }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    // One write may take only part of the bytes, so it loops until all are written, and a signal
    // merely repeats the call. On false, errno holds the reason.
    bool write(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // mkostemp creates the file for its owner only, so it needs mode 0755 to run as a program.
    // fsync puts the contents on disk before the installer can swap the file in, and closing
    // matters because Linux will not execute a file still open for writing. No write() may follow.
    result<void> seal() {
        if (::fchmod(m_fd, 0755) != 0 || ::fsync(m_fd) != 0) {
            return fail(std::string("cannot stage the update: ") + std::strerror(errno));
        }
        if (close() != 0) {
            return fail(std::string("cannot stage the update: ") + std::strerror(errno));
        }
        return {};
    }
    void keep() { m_kept = true; }
    const fs::path& path() const { return m_path; }

private:
    staged_file(int fd, fs::path path) : m_fd(fd), m_path(std::move(path)) {}
    // Safe to call twice: m_fd becomes -1 even when closing fails, so the destructor cannot close
    // a descriptor number that has since been reused.
    int close() {
        int rc = 0;
        if (m_fd >= 0) {
            rc = ::close(m_fd);
        }
        m_fd = -1;
        return rc;
    }
    int m_fd;
    fs::path m_path;
    bool m_kept = false;
};

}  // namespace

updater::updater(updater_settings settings, std::shared_ptr<installer> installer)
    : m_settings(std::move(settings)), m_installer(std::move(installer)) {}

void updater::remove_abandoned_downloads() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_settings.staging_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(k_staging_prefix, 0) != 0 || !entry.is_regular_file(error)) {
            continue;
        }
        // O_NOFOLLOW skips symbolic links, which is_regular_file would follow. A read-only
        // descriptor is enough for flock.
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // The kernel drops a lock when its process ends, so getting it without waiting means
        // nobody is writing the file any more. A refused lock leaves the file alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.path().c_str());
        }
        ::close(fd);
    }
}

// Only sets the flag and returns at once; the download notices it and ends on its own thread.
// False for an unknown rid or one whose download is over.
bool updater::cancel(std::uint32_t rid) {
    std::lock_guard lock(m_mutex);
    const auto running = m_running.find(rid);
    if (running == m_running.end()) {
        return false;
    }
    running->second->store(true);
    return true;
}

result<nlohmann::json> updater::check(const std::map<std::string, std::string>& request_headers) {
    auto current = semantic_version::parse(m_settings.current_version);
    if (!current) {
        return fail("the application version is " + current.message());
    }
    if (auto address = check_update_address(m_settings.endpoint, m_settings.allow_loopback_http); !address) {
        return fail(address.message());
    }
    fetch_limits limits = m_settings.limits;
    // A limit already set to https only is never loosened; otherwise it is turned on unless
    // loopback http is allowed.
    limits.https_only = limits.https_only || !m_settings.allow_loopback_http;
    auto manifest = fetch_text(m_settings.endpoint, request_headers, limits);
    if (!manifest) {
        return fail(manifest.message());
    }
    auto offer = read_update_manifest(manifest.value(), current.value(), m_settings.platform);
    if (!offer) {
        return fail(offer.message());
    }
    if (!offer.value()) {
        // A JSON null is a success that means nothing newer, distinct from a failed check.
        return nlohmann::json(nullptr);
    }

    const update_offer& found = *offer.value();
    nlohmann::json update = {{"available", true},
                             {"currentVersion", m_settings.current_version},
                             {"version", found.version},
                             {"date", found.pub_date ? nlohmann::json(*found.pub_date) : nlohmann::json(nullptr)},
                             {"body", found.notes}};
    // Locked only after the fetch. Each newer version found gets its own rid, even if the same
    // version was found before, and the offer stays stored, so a failed download can be tried
    // again with the same rid.
    std::lock_guard lock(m_mutex);
    const std::uint32_t rid = m_next_rid++;
    m_offers.emplace(rid, found);
    update["rid"] = rid;
    return update;
}

result<void> updater::download_and_install(std::uint32_t rid, const progress_sink& progress) {
    update_offer offer;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_offers.find(rid);
        if (found == m_offers.end()) {
            return fail("no such update: check for updates first");
        }
        // Copied so that the lock can be released before the slow work.
        offer = found->second;
    }
    // Key and signature are read before anything is downloaded, so a bad one costs nothing.
    auto key = minisign_public_key::parse_base64(m_settings.public_key_base64);
    if (!key) {
        return fail("the configured update key is unusable: " + key.message());
    }
    auto signature = minisign_signature::parse(offer.signature);
    if (!signature) {
        return fail("the update's signature is unusable: " + signature.message());
    }
    // the signed version is known before the download: a rollback costs nothing
    if (auto comment = verify_trusted_comment(key.value(), signature.value()); !comment) {
        return fail("the update was refused: " + comment.message());
    }
    auto current = semantic_version::parse(m_settings.current_version);
    if (!current) {
        return fail("the application version is " + current.message());
    }
    if (auto bound = check_signed_version(signature.value().trusted_comment, offer.version, current.value()); !bound) {
        return fail("the update was refused: " + bound.message());
    }
    if (auto address = check_update_address(offer.url, m_settings.allow_loopback_http); !address) {
        return fail("the update was refused: " + address.message());
    }

    // Shared between the map, where cancel() finds it, and this call, which keeps it alive for the
    // whole fetch.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(m_mutex);
        // emplace does not replace an existing entry, so a second call with the same rid fails and
        // the first keeps its flag. The guard is created only after this, or the refused call
        // would erase the first one's entry.
        if (!m_running.emplace(rid, stop).second) {
            return fail("this update is already being downloaded");
        }
    }
    // Clears the entry on every way out. It is declared before the staged file and so destroyed
    // after it: once the rid is free again, the staging file has been dealt with.
    struct running_guard {
        updater& self;
        std::uint32_t rid;
        ~running_guard() {
            std::lock_guard lock(self.m_mutex);
            self.m_running.erase(rid);
        }
    } running{*this, rid};

    auto staged = staged_file::create(m_settings.staging_folder);
    if (!staged) {
        return fail(staged.message());
    }
    minisign_verifier verifier(key.value(), signature.value());
    bool write_failed = false;
    fetch_limits limits = m_settings.limits;
    limits.https_only = limits.https_only || !m_settings.allow_loopback_http;
    auto fetched = fetch_stream(
        offer.url,
        [&](std::optional<std::uint64_t> length) {
            progress({{"event", "Started"},
                      {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}}}});
        },
        [&](std::span<const std::uint8_t> chunk) {
            // A chunk reaches the verifier only after it is fully written, so file and signature
            // check see the same bytes in the same order. The flag carries a disk failure out of
            // the callback.
            if (!staged.value()->write(chunk)) {
                write_failed = true;
                return false;
            }
            verifier.update(chunk);
            progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return true;
        },
        limits, stop.get());
    // Tested before the fetch result, so that a full disk is reported as such and not as a network
    // failure.
    if (write_failed) {
        return fail("cannot stage the update: " + std::string(std::strerror(errno)));
    }
    if (!fetched) {
        // A cancel is told apart from other failures by its message text alone, so the fetch must
        // return exactly this constant.
        if (fetched.message() == fetch_cancelled_message) {
            return fail("the update download was cancelled");
        }
        return fail(fetched.message());
    }
    // Marks the end of the download only; the signature check and the installation can still fail
    // after it.
    progress({{"event", "Finished"}});

    // Must come before seal() and install(): until now the bytes on disk are unproven, and
    // returning here deletes them.
    if (auto verified = verifier.finish(); !verified) {
        return fail("the update was refused: " + verified.message());
    }
    if (auto sealed = staged.value()->seal(); !sealed) {
        return sealed;
    }
    auto installed = m_installer->install(staged.value()->path());
    // On success the staging path is no longer ours to delete. On failure the destructor removes
    // whatever is still there.
    if (installed) {
        staged.value()->keep();
    }
    return installed;
}

}  // namespace tolvane::update
