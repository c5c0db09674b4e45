// Where a navigation of the main view may go. The view shows the application and nothing else:
// anything outside its origin that the system can open goes to the system browser (or mail and
// phone programs), and the rest goes nowhere. Any thread.
#pragma once

#include <array>
#include <string_view>

namespace tolvane::platform {

enum class navigation_verdict {
    stay,          // the application's own pages
    open_outside,  // handed to the system's default handler
    refuse,
};

inline bool is_outside_address(std::string_view url) {
    constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "mailto:", "tel:"};
    for (const auto scheme : schemes) {
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) {
            return true;
        }
    }
    return false;
}

// A navigation of the top document (a link, a form, `location` set by the page or a pop-up).
inline navigation_verdict main_view_navigation(std::string_view url, std::string_view app_origin) {
    if (url == app_origin ||
        (url.size() > app_origin.size() && url.substr(0, app_origin.size()) == app_origin &&
         url[app_origin.size()] == '/')) {
        return navigation_verdict::stay;
    }
    return is_outside_address(url) ? navigation_verdict::open_outside : navigation_verdict::refuse;
}

// On the navigation action, where the engine does not say which frame it is for: mail and phone
// addresses never load in any frame, and local files never load at all. An "about:" page gets no
// answer to decide on and would replace the application at once, so it is refused in every frame
// too (a frame's own inline document, "about:srcdoc", stays).
inline navigation_verdict any_frame_navigation(std::string_view url) {
    if (url.starts_with("mailto:") || url.starts_with("tel:")) {
        return navigation_verdict::open_outside;
    }
    if (url.starts_with("file:") || (url.starts_with("about:") && url != "about:srcdoc")) {
        return navigation_verdict::refuse;
    }
    return navigation_verdict::stay;
}

}  // namespace tolvane::platform
