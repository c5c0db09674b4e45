// Everything built once on the start-up thread and read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/result.hpp"
#include "assets/asset_table.hpp"
#include "bridge/permission_checker.hpp"

namespace tolvane {

struct app_context {
    app_config config;
    assets::web_asset_table assets{assets::web_assets};
    std::vector<std::string> script_hashes;
    std::string content_security_policy;
    // PNG bytes of the default window icon, decoded by the window
    const unsigned char* window_icon_png = nullptr;
    std::size_t window_icon_png_size = 0;
    // The permission set; until one is wired in, only the shell's own operations are allowed.
    std::shared_ptr<const bridge::permission_checker> permissions;
};

// From the compiled-in configuration and asset table. Runs on the start-up thread.
result<app_context> build_app_context();
result<app_context> build_app_context_from(const raw_app_config& raw, const assets::asset_index& table);

}  // namespace tolvane
