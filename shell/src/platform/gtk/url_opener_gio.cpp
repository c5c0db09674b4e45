// URLs go to the default handler through GIO, never through a shell command line.
#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/url_opener.hpp"

namespace tolvane::platform {

namespace {

class gio_url_opener final : public url_opener {
public:
    result<void> open(const std::string& url) override {
        GError* raw_error = nullptr;
        const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error);
        const gtk::g_error_ptr error(raw_error);
        if (opened) {
            return {};
        }
        return fail(error ? error->message : "the URL could not be opened");
    }
};

}  // namespace

std::unique_ptr<url_opener> make_default_url_opener() {
    return std::make_unique<gio_url_opener>();
}

}  // namespace tolvane::platform
