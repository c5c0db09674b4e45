/*
 * Checks two table-driven decisions about where a web view may go: main_view_navigation, which is
 * given the application's origin, and any_frame_navigation, which gets the URL alone. Each table
 * pairs a URL with a verdict of stay, open_outside or refuse, and the loops print the URL with a
 * mismatch. An ordinary web address shows the difference: the first rule opens it outside, the
 * second lets it stay because the frame is not known yet.
 */
#include <gtest/gtest.h>

#include "platform/navigation_rule.hpp"

namespace tolvane::platform {
namespace {

constexpr const char* k_origin = "tolvane://localhost";

TEST(NavigationRule, TheMainViewStaysOnTheApplicationsOwnOrigin) {
    struct nav_case {
        const char* url;
        navigation_verdict verdict;
    };
    const nav_case cases[] = {
        {"tolvane://localhost/index.html", navigation_verdict::stay},
        {"tolvane://localhost/", navigation_verdict::stay},
        {"tolvane://localhost", navigation_verdict::stay},
        {"tolvane://localhost/index.html#/project", navigation_verdict::stay},
        {"tolvane://localhost.example.org/index.html", navigation_verdict::refuse},
        {"tolvane://localhostile/", navigation_verdict::refuse},
        {"https://example.org/news", navigation_verdict::open_outside},
        {"http://127.0.0.1:8080/taken", navigation_verdict::open_outside},
        {"mailto:writer@example.org", navigation_verdict::open_outside},
        {"tel:+4912345", navigation_verdict::open_outside},
        {"https://", navigation_verdict::refuse},
        {"file:///etc/hostname", navigation_verdict::refuse},
        {"data:text/html,<p>x</p>", navigation_verdict::refuse},
        {"about:blank", navigation_verdict::refuse},
        {"ftp://example.org/", navigation_verdict::refuse},
        {"", navigation_verdict::refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main_view_navigation(c.url, k_origin), c.verdict) << c.url;
    }
}

TEST(NavigationRule, BeforeTheFrameIsKnownOnlyMailPhoneFilesAndBlankPagesAreDecided) {
    struct nav_case {
        const char* url;
        navigation_verdict verdict;
    };
    // about:blank is refused with a fragment too, while about:srcdoc stays, so the about: scheme
    // alone does not decide.
    const nav_case cases[] = {
        {"mailto:a@b.c", navigation_verdict::open_outside},
        {"tel:123", navigation_verdict::open_outside},
        {"file:///etc/passwd", navigation_verdict::refuse},
        {"about:blank", navigation_verdict::refuse},
        {"about:blank#x", navigation_verdict::refuse},
        {"about:srcdoc", navigation_verdict::stay},
        {"https://example.org/", navigation_verdict::stay},
        {"tolvane://localhost/index.html", navigation_verdict::stay},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(any_frame_navigation(c.url), c.verdict) << c.url;
    }
}

}  // namespace
}  // namespace tolvane::platform
