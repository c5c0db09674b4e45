// The configuration compiled into the executable; read-only after start-up.
#pragma once

#include <string>

#include "app/result.hpp"

namespace tolvane {

struct semantic_version {
    int major = 0;
    int minor = 0;
    int patch = 0;
    friend auto operator<=>(const semantic_version&, const semantic_version&) = default;
};

// "1.2.3" with an optional pre-release or build suffix after the patch number.
result<semantic_version> parse_semantic_version(const std::string& text);

struct window_config {
    std::string label;
    std::string url;
    std::string title;
    int width = 0;
    int height = 0;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool file_drop_enabled = false;
};

struct updater_config {
    std::string endpoint;
    std::string public_key;  // Base64 of the two-line minisign public key
    std::string install_mode;
};

// Google sign-in as native applications do it: the system browser on the authorisation endpoint,
// the code exchanged at the token endpoint.
struct google_sign_in_config {
    std::string client_id;
    std::string client_secret;  // empty unless the provider asks for one (not confidential in a desktop app)
    std::string authorization_endpoint;
    std::string token_endpoint;
};

// Exactly as written in the configuration file (generated code).
struct raw_app_config {
    const char* product_name = nullptr;
    const char* version = nullptr;
    const char* identifier = nullptr;
    window_config window;
    updater_config updater;
    google_sign_in_config google_sign_in;
};

const raw_app_config& compiled_config();

struct app_config {
    std::string product_name;
    std::string version;
    semantic_version parsed_version;
    std::string identifier;
    window_config window;
    updater_config updater;
    google_sign_in_config google_sign_in;
};

// Validates the compiled-in values (the version must be a semantic version).
result<app_config> load_app_config(const raw_app_config& raw);

}  // namespace tolvane
