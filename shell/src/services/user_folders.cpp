/*
 * Composes an application's data and config paths from the environment, using the home folder as
 * the base when an XDG variable is unset or not absolute. Nothing is created or checked on disk.
 */
#include "user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    // Reached when HOME is unset, empty or relative.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

// A relative XDG value is invalid by the XDG rules and is ignored.
fs::path xdg_folder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    return home_folder() / fallback;
}

}  // namespace

user_folders user_folders_for(std::string_view identifier) {
    const std::string id(identifier);
    // With HOME=/home/a and neither XDG variable set, "x" gives /home/a/.local/share/x and
    // /home/a/.config/x.
    return {xdg_folder("XDG_DATA_HOME", ".local/share") / id, xdg_folder("XDG_CONFIG_HOME", ".config") / id};
}

}  // namespace tolvane
