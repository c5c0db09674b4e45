// WebKitGTK API differences between releases, in one place.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ptr.hpp"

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

// Runs a script in the main frame and calls `answered` once the page has run it (never when the
// page is stuck or gone).
inline void run_script_answered(WebKitWebView* view, const std::string& script, std::function<void()> answered) {
    auto* held = new std::function<void()>(std::move(answered));
    const GAsyncReadyCallback done = [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::function<void()>> callback(static_cast<std::function<void()>*>(data));
        GError* raw_error = nullptr;
#if WEBKIT_CHECK_VERSION(2, 40, 0)
        const g_object_ptr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
#else
        const std::unique_ptr<WebKitJavascriptResult, decltype(&webkit_javascript_result_unref)> value(
            webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error),
            &webkit_javascript_result_unref);
#endif
        const g_error_ptr error(raw_error);
        if (!error) {
            (*callback)();
        }
    };
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, done, held);
#else
    webkit_web_view_run_javascript(view, script.c_str(), nullptr, done, held);
#endif
}

#if !WEBKIT_CHECK_VERSION(2, 36, 0)
#error "WebKitGTK 2.36 or newer is needed: scheme requests with methods, headers, bodies and responses"
#endif

}  // namespace tolvane::platform::gtk
