#include "path_persistence.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "atomic_write.hpp"
#include "path_text.hpp"

namespace tolvane {

namespace fs = std::filesystem;

fs::path path_persistence::state_file_in(const fs::path& local_data_folder) {
    return local_data_folder / "permitted-paths.json";
}

path_persistence::path_persistence(file_scope& scope, fs::path state_file)
    : m_scope(scope), m_state_file(std::move(state_file)) {}

result<void> path_persistence::start() {
    if (auto normal = normalize_path(m_state_file.string())) {
        m_state_file = normal.value();
    }
    m_scope.add_excluded_file(m_state_file);
    auto restored = restore();
    // Even after a failed restore, new paths are recorded (and replace the unreadable file).
    m_scope.on_allowed_file_added([this](const scope_snapshot& snapshot) { return write(snapshot); });
    return restored;
}

result<void> path_persistence::restore() {
    std::error_code ec;
    if (!fs::exists(m_state_file, ec)) {
        return {};
    }
    auto bytes = read_whole_file(m_state_file);
    if (!bytes) {
        return fail("cannot restore the permitted paths: " + bytes.message());
    }
    auto state = nlohmann::json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
    if (state.is_discarded() || !state.is_object()) {
        return fail("cannot restore the permitted paths: " + m_state_file.string() + " is not valid JSON");
    }
    for (const char* key : {"allowed", "excluded"}) {
        if (state.contains(key) && !state[key].is_array()) {
            return fail("cannot restore the permitted paths: \"" + std::string(key) + "\" is not a list");
        }
    }
    // Saved paths were normalised when granted; they are taken as they are, so a path that has
    // since become a link grants nothing new.
    for (const char* key : {"excluded", "allowed"}) {
        for (const auto& text : state.value(key, nlohmann::json::array())) {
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
    nlohmann::json state = {{"allowed", nlohmann::json::array()}, {"excluded", nlohmann::json::array()}};
    for (const auto& path : snapshot.allowed_files) {
        state["allowed"].push_back(path_for_page(path));
    }
    for (const auto& path : snapshot.excluded_files) {
        state["excluded"].push_back(path_for_page(path));
    }
    std::error_code ec;
    fs::create_directories(m_state_file.parent_path(), ec);
    auto written = write_file_atomically(m_state_file, state.dump(2) + "\n");
    std::lock_guard lock(m_mutex);
    m_last_write_error = written ? std::string() : written.message();
    if (!written) {
        std::cerr << "[PathPersistence] " << written.message() << '\n';
        return fail("the picked file could not be remembered: " + written.message());
    }
    return {};
}

std::string path_persistence::last_write_error() const {
    std::lock_guard lock(m_mutex);
    return m_last_write_error;
}

}  // namespace tolvane
