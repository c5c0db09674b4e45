#pragma once
// The application's per-user folders, named by the identifier (XDG base directories on Linux).
#include <filesystem>
#include <string_view>

namespace tolvane {

struct user_folders {
    std::filesystem::path local_data;  // $XDG_DATA_HOME/<identifier>
    std::filesystem::path config;      // $XDG_CONFIG_HOME/<identifier>
};

// Reads XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at the time of the call.
user_folders user_folders_for(std::string_view identifier);

}  // namespace tolvane
