// URLs go to the default handler through GIO, never through a shell command line.
#include <gio/gio.h>

#include "platform/url_opener.hpp"

namespace tolvane::platform {

namespace {

class gio_url_opener final : public url_opener {
public:
    result<void> open(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
        std::string message = error != nullptr ? error->message : "the URL could not be opened";
        if (error != nullptr) g_error_free(error);
        return fail(message);
    }
};

}  // namespace

std::unique_ptr<url_opener> make_default_url_opener() { return std::make_unique<gio_url_opener>(); }

}  // namespace tolvane::platform
