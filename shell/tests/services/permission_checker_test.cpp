/*
 * Puts tables of questions to permission_authority and to normalize_path and compares both the
 * verdict and the refusal text. Operations are judged by their name and by where the call comes
 * from, paths by their resolved form against granted files and a local data folder, and URLs and
 * programs by fixed rules. The path tests need a folder on disk with files and links, and grants
 * made before the check. The other checks work on strings alone, so they build the authority with
 * folders that need not exist.
 */
#include <gtest/gtest.h>

#include "services/permission_set.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::temp_folder;
using testing::write_text;

// Every row that expects success uses this origin. The refused rows for known operations change
// either the page kind or the window names, so the change explains the refusal.
const call_origin k_main_local{"main", "main", page_kind::local};

struct call_case {
    const char* name;
    call_origin from;
    const char* operation;
    const char* error;  // nullptr when allowed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// call_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const call_case& c, std::ostream* os) {
    *os << c.name;
}

class CallCheck : public ::testing::TestWithParam<call_case> {};

TEST_P(CallCheck, DeniesByDefaultAndNamesTheOperation) {
    const auto& c = GetParam();
    permission_authority checker(permission_set::compiled("/nonexistent/local-data"));
    const auto checked = checker.check(c.operation, c.from);
    if (c.error == nullptr) {
        EXPECT_TRUE(checked.ok()) << checked.message();
    } else {
        // ASSERT ends the test here if the call was allowed, so the text below is compared only
        // for a real refusal.
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.message(), c.error);
    }
}

// Two refusals are kept apart. A name that cannot be called is "not found" from any origin, as x|y
// from a remote page shows, while a known operation from the wrong page or window is "not allowed
// on this page". The name lambda turns each row's name into part of the test name, so names must
// be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    OperationOriginWindow, CallCheck,
    ::testing::Values(
        call_case{"open_dialog_from_app_page", k_main_local, "dialog|open", nullptr},
        call_case{"save_dialog_from_app_page", k_main_local, "dialog|save", nullptr},
        call_case{"text_read_from_app_page", k_main_local, "fs|read_text_file", nullptr},
        call_case{"binary_write_from_app_page", k_main_local, "fs|write_file", nullptr},
        call_case{"key_store_write_from_app_page", k_main_local, "keystore|write", nullptr},
        call_case{"update_install_from_app_page", k_main_local, "updater|download_and_install", nullptr},
        call_case{"never_called_but_granted", k_main_local, "tray|set_tooltip", nullptr},
        call_case{"remote_page_in_main_window",
                  {"main", "main", page_kind::remote},
                  "fs|read_text_file",
                  "operation fs|read_text_file not allowed on this page"},
        call_case{"google_sign_in_from_app_page", k_main_local, "google|sign_in", nullptr},
        call_case{"remote_page_google_sign_in",
                  {"main", "main", page_kind::remote},
                  "google|sign_in",
                  "operation google|sign_in not allowed on this page"},
        call_case{"remote_page_key_store",
                  {"main", "main", page_kind::remote},
                  "keystore|read",
                  "operation keystore|read not allowed on this page"},
        call_case{"other_window",
                  {"settings", "settings", page_kind::local},
                  "dialog|open",
                  "operation dialog|open not allowed on this page"},
        call_case{"unknown_operation", k_main_local, "fs|format_disk", "operation fs|format_disk not found"},
        call_case{"path_set_entry_is_not_callable", k_main_local, "fs|scope", "operation fs|scope not found"},
        call_case{"service_name_alone", k_main_local, "fs", "operation fs not found"},
        call_case{
            "unknown_from_remote_is_not_found", {"main", "main", page_kind::remote}, "x|y", "operation x|y not found"}),
    [](const auto& info) { return std::string(info.param.name); });

struct path_case {
    const char* name;
    std::string path;  // relative to the test folder unless absolute
    bool permitted;
};

class PathScope : public ::testing::Test {
protected:
    // Only two paths are granted, both in docs. The neighbour file, the secret folder and the two
    // links into it exist so that a refusal comes from the rules and not from a missing file.
    void SetUp() override {
        write_text(m_folder / "docs/picked.json", "{}");
        write_text(m_folder / "docs/sibling.json", "{}");
        write_text(m_folder / "secret/private.txt", "x");
        write_text(m_folder / "local/direct.txt", "x");
        write_text(m_folder / "local/sub/deeper.txt", "x");
        fs::create_directory_symlink(m_folder / "secret", m_folder / "docs/link-to-secret");
        fs::create_symlink(m_folder / "secret/private.txt", m_folder / "docs/file-link.json");
        m_checker.files().add_allowed_file(normalize_path((m_folder / "docs/picked.json").string()).value());
        // Read as a pattern, this name would also match sibling.json; the table expects it to
        // match only itself. No such file is created, so normalize_path has to accept a last
        // component that does not exist.
        m_checker.files().add_allowed_file(normalize_path((m_folder / "docs/[a-z]*.json").string()).value());
    }

    // Must be declared before m_checker, whose initialiser uses it: members are built in the order
    // of their declaration.
    temp_folder m_folder;
    permission_authority m_checker{permission_set::compiled(m_folder / "local")};
};

TEST_F(PathScope, PermitsOnlyPickedFilesAndDirectChildrenOfLocalData) {
    // Paths are judged after resolving. docs/../docs/./picked.json becomes docs/picked.json and
    // passes, while docs/link-to-secret/private.txt becomes secret/private.txt, which has no
    // grant. Local data covers its direct children, even ones not yet created, but neither the
    // folder itself nor anything deeper.
    const std::vector<path_case> cases = {
        {"picked file", "docs/picked.json", true},
        {"sibling of the picked file", "docs/sibling.json", false},
        {"picked file through ..", "docs/../docs/./picked.json", true},
        {"dot-dot out of the picked file's folder", "docs/picked.json/../../secret/private.txt", false},
        {"folder link inside the picked folder", "docs/link-to-secret/private.txt", false},
        {"file link pointing elsewhere", "docs/file-link.json", false},
        {"picked name with wildcards matches only itself", "docs/sibling.json", false},
        {"the wildcard name itself", "docs/[a-z]*.json", true},
        {"file directly in local data", "local/direct.txt", true},
        {"not yet existing file directly in local data", "local/new.txt", true},
        {"file in a subfolder of local data", "local/sub/deeper.txt", false},
        {"local data folder itself", "local", false},
        {"system file", "/etc/hostname", false},
    };
    for (const auto& c : cases) {
        // Joining paths does not normalise them, so the checker receives the dots as written.
        // front() needs a non-empty path in each row.
        const std::string path = c.path.front() == '/' ? c.path : (m_folder / c.path).string();
        const auto checked = m_checker.check_path(path);
        EXPECT_EQ(checked.ok(), c.permitted) << c.name;
        if (!c.permitted && !checked.ok()) {
            // The text quotes the path as it was asked for, not its resolved form, so a refused
            // link does not show its target.
            EXPECT_EQ(checked.message(), "forbidden path: " + path) << c.name;
        }
    }
}

// A grant made from the normal form of a link therefore covers secret/private.txt and not the
// link's name. The equality also needs a test folder whose own path contains no links.
TEST_F(PathScope, AGrantedLinkResolvesToItsTargetAndTheTargetIsWhatIsGranted) {
    const auto link = normalize_path((m_folder / "docs/file-link.json").string());
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(link.value(), m_folder / "secret/private.txt");
}

// The file is a direct child of local data and would pass without the exclusion. Adding an
// explicit allowance afterwards changes nothing, so the order of the two calls does not matter.
TEST_F(PathScope, ExclusionWinsOverAllowance) {
    const fs::path state = m_folder / "local/direct.txt";
    m_checker.files().add_excluded_file(state);
    EXPECT_FALSE(m_checker.check_path(state.string()).ok());
    m_checker.files().add_allowed_file(state);
    EXPECT_FALSE(m_checker.check_path(state.string()).ok());
}

TEST(PathNormalisation, RejectsEmptyAndNulPaths) {
    EXPECT_EQ(normalize_path("").message(), "forbidden path: ");
    // The length is given because a plain literal would end at the NUL and yield the valid path
    // /tmp/a. The eight characters include the NUL and the b after it.
    EXPECT_FALSE(normalize_path(std::string("/tmp/a\0b", 8)).ok());
}

TEST(PathNormalisation, MakesRelativePathsAbsolute) {
    const auto normal = normalize_path("some/relative/../file.txt");
    ASSERT_TRUE(normal.ok());
    // weakly_canonical accepts a file that does not exist and resolves links in the current
    // folder, so both sides have the same form.
    EXPECT_EQ(normal.value(), fs::weakly_canonical(fs::current_path() / "some/file.txt"));
}

struct url_case {
    const char* url;
    bool allowed;
};

TEST(OpenUrlScope, AcceptsTheFourSchemesFollowedByAWordCharacterAndMore) {
    const std::vector<url_case> cases = {
        {"https://example.org", true},
        {"http://127.0.0.1:5050/x", true},
        {"mailto:writer@example.org", true},
        {"tel:0123", true},
        {"https://a", false},  // a word character but nothing after it
        {"https://", false},
        {"https://-x.org", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.org", false},
        {" https://example.org", false},
        {"", false},
    };
    permission_authority checker(permission_set::compiled("/nonexistent"));
    for (const auto& c : cases) {
        const auto checked = checker.check_open_url(c.url);
        EXPECT_EQ(checked.ok(), c.allowed) << c.url;
        if (!c.allowed && !checked.ok()) {
            EXPECT_NE(checked.message().find("^(mailto:|tel:|http://|https://)\\w.+"), std::string::npos);
        }
    }
}

TEST(ClosedScopes, RefuseEveryAddressButThisMachinesAndEveryProgramWithTheirTexts) {
    permission_authority checker(permission_set::compiled("/nonexistent"));
    // Most of these look close to a loopback address: a longer host name that starts with it, a
    // user part before it, an octet above 255, the short form 127.1, or text after the closing
    // bracket. The https row shows that the scheme counts as well as the host.
    for (const char* url : {"https://example.org/", "http://192.0.2.7:5050/", "file:///etc/hostname",
                            "https://127.0.0.1:5050/", "http://127.0.0.1.example.org/", "http://localhost.example.org/",
                            "http://user@127.0.0.1/", "http://127.0.0.256/", "http://127.1/", "http://[::2]:80/",
                            "http://[::1]x/", "ftp://127.0.0.1/"}) {
        EXPECT_EQ(checker.check_http_url(url).message(),
                  std::string("url not allowed on the configured scope: ") + url);
    }
    // local model servers, which refuse the page's own origin
    for (const char* url : {"http://127.0.0.1:11434/api/chat", "http://localhost:1234/v1/models", "http://127.8.0.1/",
                            "http://[::1]:11434/", "http://localhost", "http://127.0.0.1?x"}) {
        EXPECT_TRUE(checker.check_http_url(url).ok()) << url;
    }
    for (const char* program : {"firefox", "/bin/sh", "xdg-open"}) {
        EXPECT_EQ(checker.check_program(program).message(),
                  std::string("program not allowed on the configured shell scope: ") + program);
    }
}

}  // namespace
}  // namespace tolvane
