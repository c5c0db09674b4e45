// WebKitGTK API differences between releases, in one place.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tolvane::platform::gtk {

// Runs a script in the main frame; the result is not needed.
inline void run_script(WebKitWebView* view, const std::string& script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
#else
    webkit_web_view_run_javascript(view, script.c_str(), nullptr, nullptr, nullptr);
#endif
}

#if !WEBKIT_CHECK_VERSION(2, 36, 0)
#error "WebKitGTK 2.36 or newer is needed: scheme requests with methods, headers, bodies and responses"
#endif

}  // namespace tolvane::platform::gtk
