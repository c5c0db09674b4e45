// The content security policy sent with every HTML page of the asset table.
#pragma once

#include <string>
#include <vector>

namespace tolvane::assets {

// Scripts only from the app's own origin or with a listed hash; no plugins, no <base> elsewhere.
// Connections, images and media stay open: the writer may point AI engines at any address.
std::string build_content_security_policy(const std::vector<std::string>& script_hashes);

}  // namespace tolvane::assets
