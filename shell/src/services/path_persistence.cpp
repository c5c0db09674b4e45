/*
 * Keeps the allowed and excluded files of a file scope in a JSON file, so that they outlast a run.
 * start() restores the saved entries and then subscribes to newly allowed files. Each such event
 * passes a snapshot through write() to merge_and_write(), which joins it with the lists on disk
 * under a file lock and writes the result. The lock protects the file between processes, while
 * m_mutex guards only the text of the last error.
 */
#include "path_persistence.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "atomic_write.hpp"
#include "path_text.hpp"

namespace tolvane {

namespace fs = std::filesystem;

namespace {

// The order matters: merge_and_write() uses these positions as indexes, 0 for allowed and 1 for
// excluded.
constexpr std::array<const char*, 2> k_lists = {"allowed", "excluded"};

// The state file's two lists as the page writes paths; what is not a list of texts is an error.
result<nlohmann::json> read_state(const fs::path& file) {
    auto bytes = read_whole_file(file);
    if (!bytes) {
        return fail(bytes.message());
    }
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
    auto state = nlohmann::json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
    if (state.is_discarded() || !state.is_object()) {
        return fail(file.string() + " is not valid JSON");
    }
    for (const char* key : k_lists) {
        // A missing list is accepted, and readers use an empty one in its place.
        if (state.contains(key) && !state[key].is_array()) {
            return fail("\"" + std::string(key) + "\" is not a list");
        }
    }
    return state;
}

// Held for the read, merge and write of the state file; other copies of the program wait.
class state_lock {
public:
    explicit state_lock(const fs::path& file) : m_fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        } else {
            m_error = std::string("cannot open ") + file.string() + ": " + std::strerror(errno);
        }
    }
    ~state_lock() {
        if (m_fd >= 0) {
            ::close(m_fd);  // the lock goes with it
        }
    }
    state_lock(const state_lock&) = delete;
    state_lock& operator=(const state_lock&) = delete;
    const std::string& error() const { return m_error; }

private:
    int m_fd;
    std::string m_error;
};

}  // namespace

fs::path path_persistence::state_file_in(const fs::path& local_data_folder) {
    return local_data_folder / "permitted-paths.json";
}

path_persistence::path_persistence(file_scope& scope, fs::path state_file)
    : m_scope(scope), m_state_file(std::move(state_file)) {}

result<void> path_persistence::start() {
    // A path that cannot be normalised is kept as it was given.
    if (auto normal = normalize_path(m_state_file.string())) {
        m_state_file = normal.value();
    }
    m_scope.add_excluded_file(m_state_file);
    m_scope.add_excluded_file(lock_file());
    // Restoring comes before subscribing, so the entries read back do not each cause a write. The
    // subscription holds `this`, so this object must still exist whenever the scope reports a new
    // file.
    auto restored = restore();
    // Even after a failed restore, new paths are recorded (and replace the unreadable file).
    m_scope.on_allowed_file_added([this](const scope_snapshot& snapshot) { return write(snapshot); });
    return restored;
}

// The lock has a file of its own beside the state file, so replacing the state file does not
// replace what other processes are waiting on.
fs::path path_persistence::lock_file() const {
    return m_state_file.parent_path() / (m_state_file.filename().string() + ".lock");
}

result<void> path_persistence::restore() {
    std::error_code ec;
    // No file yet, as on a first run, counts as success.
    if (!fs::exists(m_state_file, ec)) {
        return {};
    }
    auto state = read_state(m_state_file);
    if (!state) {
        return fail("cannot restore the permitted paths: " + state.message());
    }
    // Saved paths were normalised when granted; they are taken as they are, so a path that has
    // since become a link grants nothing new.
    for (const char* key : {"excluded", "allowed"}) {
        for (const auto& text : state.value().value(key, nlohmann::json::array())) {
            // An entry that is not text or not a usable path is skipped by itself; the rest of the
            // list still applies.
            if (!text.is_string()) {
                continue;
            }
            auto path = path_from_page(text.get<std::string>());
            if (!path) {
                continue;
            }
            if (std::string_view(key) == "excluded") {
                m_scope.add_excluded_file(path.value());
            } else {
                m_scope.add_allowed_file(path.value());
            }
        }
    }
    return {};
}

result<void> path_persistence::write(const scope_snapshot& snapshot) {
    // The file work is done before the mutex is taken, so last_write_error() does not have to wait
    // while another process holds the file lock.
    auto written = merge_and_write(snapshot);
    std::lock_guard lock(m_mutex);
    m_last_write_error = written ? std::string() : written.message();
    if (!written) {
        std::cerr << "[PathPersistence] " << written.message() << '\n';
        return fail("the picked file could not be remembered: " + written.message());
    }
    return {};
}

result<void> path_persistence::merge_and_write(const scope_snapshot& snapshot) {
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, opening the lock file fails next
    // and supplies the message.
    fs::create_directories(m_state_file.parent_path(), ec);
    // Held until the function returns. Released between the read and the write, it would let
    // another copy's entries be lost.
    const state_lock held(lock_file());
    if (!held.error().empty()) {
        return fail(held.error());
    }
    // this run's set in its order, then what other copies recorded meanwhile; an unreadable file
    // is replaced
    nlohmann::json lists[2] = {nlohmann::json::array(), nlohmann::json::array()};
    std::set<std::string> seen[2];
    // Keeps the first occurrence of each text: a snapshot of A, B and a file with B, C give A, B,
    // C. Nothing is taken out, so an entry on disk stays even when the snapshot lacks it.
    const auto add = [&](std::size_t list, std::string text) {
        if (seen[list].insert(text).second) {
            lists[list].push_back(std::move(text));
        }
    };
    for (const auto& path : snapshot.allowed_files) {
        // Converted to the form used in the file, so that the same path from both sources compares
        // equal.
        add(0, path_for_page(path));
    }
    for (const auto& path : snapshot.excluded_files) {
        add(1, path_for_page(path));
    }
    if (fs::exists(m_state_file, ec)) {
        if (auto on_disk = read_state(m_state_file)) {
            for (std::size_t i = 0; i < k_lists.size(); ++i) {
                for (const auto& text : on_disk.value().value(k_lists[i], nlohmann::json::array())) {
                    if (text.is_string()) {
                        add(i, text.get<std::string>());
                    }
                }
            }
        }
    }
    nlohmann::json state = {{"allowed", lists[0]}, {"excluded", lists[1]}};
    return write_file_atomically(m_state_file, state.dump(2) + "\n");
}

void path_persistence::remove_leftover_saves(const std::vector<std::string>& files) {
    for (const auto& text : files) {
        const fs::path file(text);
        // A bare name such as "a.txt" has no folder part and is passed over.
        if (file.has_parent_path()) {
            remove_stale_temp_files(file.parent_path(), file.filename().string());
        }
    }
}

// Empty until a write fails, and again once a later one succeeds.
std::string path_persistence::last_write_error() const {
    std::lock_guard lock(m_mutex);
    return m_last_write_error;
}

}  // namespace tolvane
