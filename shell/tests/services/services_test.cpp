/*
 * Runs the service handlers for files, dialogs, opening URLs and HTTP against fakes and a local
 * server. Each test registers handlers in a registry with a shared permission_authority, sends
 * calls by operation name and inspects the answers. Dialog and file handlers meet in that
 * authority: a path chosen in a dialog is granted there, and a later read or write is checked
 * against it. The scripted dialogs, the recording opener and the recording responder show what
 * reached the outside, which proves that a refusal came early enough.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <sodium.h>

#include "bridge_fakes.hpp"
#include "loopback_http.hpp"
#include "services/call_args.hpp"
#include "services/dialogs_service.hpp"
#include "services/file_system_service.hpp"
#include "services/http_client_service.hpp"
#include "services/shell_open_service.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::inline_dispatcher;
using testing::json_call;
using testing::raw_call;
using testing::read_text;
using testing::run;
using testing::temp_folder;
using testing::write_text;

// Builds the value of the path header for raw calls. Works byte by byte, so a space becomes %20
// and é, two bytes in UTF-8, becomes %C3%A9, while slashes stay readable. The unsigned type
// matters: std::isalnum is undefined for the negative values a plain char can hold.
std::string encode_path(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating NUL.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Answers each dialog with the next scripted choice (nullopt = cancelled), and records options.
// With `hold` set, a save dialog stays open until `answer_held` is called.
class scripted_dialogs final : public platform::dialogs {
public:
    // Used up from the front, one entry for each dialog that is answered at once. A test must
    // supply as many as it expects dialogs.
    std::vector<std::optional<std::string>> choices;
    std::vector<platform::save_dialog_options> save_requests;
    std::vector<platform::open_dialog_options> open_requests;
    bool replace_answer = false;
    std::vector<std::string> replace_questions;
    // Read without the lock, so change it only while no dialog call is running on another thread.
    bool hold = false;

    // Answers inside the call, with the same reply until a test changes replace_answer.
    void confirm_replace(const std::string& path, std::function<void(bool)> done) override {
        replace_questions.push_back(path);
        done(replace_answer);
    }
    // Polled by the test thread while another thread stores the callback in pick_save, hence the
    // lock.
    bool holding() {
        std::lock_guard lock(m_mutex);
        return static_cast<bool>(m_held);
    }
    // Needs a held dialog: calling an empty std::function throws. The callback is moved out and
    // called after the lock is released, so code that it sets off may use this object again
    // without a deadlock.
    void answer_held(std::optional<std::string> path) {
        std::function<void(std::optional<std::string>)> done;
        {
            std::lock_guard lock(m_mutex);
            done = std::move(m_held);
            // A moved-from std::function may be left in any valid state, so it is emptied
            // explicitly for holding() to report false.
            m_held = nullptr;
        }
        done(std::move(path));
    }

    // Wraps the one scripted choice in a list, as the interface can return several files. An open
    // dialog ignores hold.
    void pick_open(const platform::open_dialog_options& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
        open_requests.push_back(options);
        auto next = take();
        done(next ? std::optional(std::vector<std::string>{*next}) : std::nullopt);
    }
    void pick_save(const platform::save_dialog_options& options,
                   std::function<void(std::optional<std::string>)> done) override {
        // Recorded before the hold check, so a dialog that is still open already counts as a
        // request.
        save_requests.push_back(options);
        if (hold) {
            std::lock_guard lock(m_mutex);
            m_held = std::move(done);
            return;
        }
        done(take());
    }

private:
    std::mutex m_mutex;
    std::function<void(std::optional<std::string>)> m_held;

    // Needs a non-empty list, since front() on an empty vector is undefined.
    std::optional<std::string> take() {
        auto next = choices.front();
        choices.erase(choices.begin());
        return next;
    }
};

class FileAndDialogOperations : public ::testing::Test {
protected:
    void SetUp() override {
        // Both groups of handlers get the same authority. With separate ones, a path picked in a
        // dialog would stay forbidden to the file operations.
        services::register_file_operations(m_registry, m_authority);
        services::register_dialog_operations(m_registry, m_dialogs, m_ui, m_authority);
        fs::create_directories(m_folder / "work");
    }

    // Comes before m_authority, whose initialiser takes the local data folder from it.
    temp_folder m_folder;
    std::shared_ptr<permission_authority> m_authority =
        std::make_shared<permission_authority>(permission_set::compiled(m_folder / "local"));
    std::shared_ptr<scripted_dialogs> m_dialogs = std::make_shared<scripted_dialogs>();
    inline_dispatcher m_ui;
    bridge::operation_registry m_registry;
};

TEST_F(FileAndDialogOperations, AFileNeverPickedIsRefusedEvenWhenItExists) {
    for (const char* op : {services::op_read_text_file, services::op_read_file}) {
        const auto read = run(m_registry, json_call(op, {{"path", "/etc/hostname"}, {"options", {}}}));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.message(), "forbidden path: /etc/hostname");
    }
}

TEST_F(FileAndDialogOperations, ASavePickedPathCanBeWrittenAndReadButItsSiblingCannot) {
    const std::string picked = (m_folder / "work/my novel").string();
    m_dialogs->choices = {picked};
    const auto chosen =
        run(m_registry, json_call(services::op_dialog_save,
                                  {{"options", {{"filters", {{{"name", "Project"}, {"extensions", {"json"}}}}}}}}));
    ASSERT_TRUE(chosen.ok()) << chosen.message();
    // The picked name has no extension, so the handler adds the first one of the filter and
    // returns my novel.json. The grant must cover this completed name, as the write and read below
    // use it.
    const std::string with_extension = picked + ".json";
    EXPECT_EQ(std::get<nlohmann::json>(chosen.value()), with_extension);
    ASSERT_EQ(m_dialogs->save_requests.size(), 1u);
    EXPECT_EQ(m_dialogs->save_requests[0].filters[0].extensions, std::vector<std::string>{"json"});

    // The sample holds a two-byte é, a NUL and 0xff, which is not valid UTF-8. The text write must
    // store the bytes unchanged, without treating them as a string.
    const std::vector<std::uint8_t> bytes = {'{', 0xc3, 0xa9, '}', 0x00, 0xff};
    // A write carries its path percent-encoded in a header, because the body is the file's
    // content; the read below takes the plain path from its JSON arguments.
    const auto written = run(m_registry, raw_call(services::op_write_text_file, bytes,
                                                  {{"path", encode_path(with_extension)}, {"options", "{}"}}));
    ASSERT_TRUE(written.ok()) << written.message();
    const auto read = run(m_registry, json_call(services::op_read_file, {{"path", with_extension}}));
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(std::get<bridge::bytes>(read.value()), bytes);

    const std::string sibling = (m_folder / "work/other.json").string();
    const auto refused = run(m_registry, raw_call(services::op_write_file, bytes, {{"path", encode_path(sibling)}}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), "forbidden path: " + sibling);
    // The check has to come before the file is opened for writing, or a refused call could leave
    // an empty file behind.
    EXPECT_FALSE(fs::exists(sibling));
}

TEST_F(FileAndDialogOperations, ACancelledDialogGivesNullAndGrantsNothing) {
    // One cancelled answer for each of the two dialogs in the loop.
    m_dialogs->choices = {std::nullopt, std::nullopt};
    for (const char* op : {services::op_dialog_open, services::op_dialog_save}) {
        const auto answer = run(m_registry, json_call(op, {{"options", {{"multiple", false}}}}));
        ASSERT_TRUE(answer.ok());
        EXPECT_TRUE(std::get<nlohmann::json>(answer.value()).is_null());
    }
    // Compares the authority's own list, so even a grant of an empty or default path would show.
    EXPECT_TRUE(m_authority->files().snapshot().allowed_files.empty());
}

TEST_F(FileAndDialogOperations, AnOpenPickedFileIsReadableAsIs) {
    // The extension differs from the filter's only in case. An open dialog returns an existing
    // file, so its name must come back untouched for the read to find it.
    const fs::path picked = m_folder / "work/story.JSON";
    write_text(picked, "chapter one");
    m_dialogs->choices = {picked.string()};
    const auto answer =
        run(m_registry,
            json_call(services::op_dialog_open,
                      {{"options", {{"multiple", false}, {"filters", {{{"name", "P"}, {"extensions", {"json"}}}}}}}}));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(std::get<nlohmann::json>(answer.value()), picked.string());
    const auto read = run(m_registry, json_call(services::op_read_text_file, {{"path", picked.string()}}));
    ASSERT_TRUE(read.ok()) << read.message();
    const auto& bytes = std::get<bridge::bytes>(read.value());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "chapter one");
}

TEST_F(FileAndDialogOperations, WritesMustComeAsRawBytesWithAPathHeader) {
    // The two calls fail for different reasons: the first sends its arguments as JSON, the second
    // sends raw bytes but no path header, and its message has to name that header.
    const auto json_write = run(m_registry, json_call(services::op_write_text_file, {{"path", "/tmp/x"}}));
    EXPECT_FALSE(json_write.ok());
    const auto no_header = run(m_registry, raw_call(services::op_write_file, {1, 2}, {}));
    ASSERT_FALSE(no_header.ok());
    EXPECT_NE(no_header.message().find("\"path\" header"), std::string::npos);
}

// Wraps one filter with the given extensions in the options argument that the dialog handlers
// read. Further options such as defaultPath come in through more.
nlohmann::json filter_options(const nlohmann::json& extensions, nlohmann::json more = nlohmann::json::object()) {
    more["filters"] = {{{"name", "Tolvane Project File"}, {"extensions", extensions}}};
    return {{"options", more}};
}

TEST_F(FileAndDialogOperations, RefusesFilterExtensionsThatAreNotPlainNamesBeforeAnyDialogOpens) {
    // An extension is appended to the chosen name, so it could change the folder: work/novel with
    // tolva/../../.bashrc would end up as .bashrc one level above work. One bad entry is enough to
    // refuse the list, as x/y after a valid tolva shows, and so is an entry that is not a string.
    const std::vector<nlohmann::json> refused = {
        {"tolva/../../.bashrc"}, {"../x"}, {"/etc/passwd"}, {".tolva"}, {"to lva"}, {""}, {"a*b"},
        {"tolva", "x/y"},        {"é"},    {"tolva\n"},     {5},        {"t?"},
    };
    for (const auto& extensions : refused) {
        for (const char* op : {services::op_dialog_open, services::op_dialog_save}) {
            // Refilled each time, so that a dialog opened by mistake would find an answer and the
            // checks below would report it.
            m_dialogs->choices = {(m_folder / "work/novel").string()};
            const auto answer = run(m_registry, json_call(op, filter_options(extensions)));
            ASSERT_FALSE(answer.ok()) << op << " " << extensions.dump();
            EXPECT_NE(answer.message().find("filter extension"), std::string::npos) << answer.message();
        }
    }
    EXPECT_TRUE(m_dialogs->open_requests.empty());
    EXPECT_TRUE(m_dialogs->save_requests.empty());
    EXPECT_TRUE(m_authority->files().snapshot().allowed_files.empty());

    // Letters, digits, plus, minus, underscore and a lone star are accepted. With tar+gz listed
    // first, work/novel comes back as work/novel.tar+gz; the later entries add nothing.
    for (const nlohmann::json& extensions : {nlohmann::json{"tolva"}, nlohmann::json{"tar+gz", "my-ext_2", "*"}}) {
        m_dialogs->choices = {(m_folder / "work/novel").string()};
        const auto answer = run(m_registry, json_call(services::op_dialog_save, filter_options(extensions)));
        ASSERT_TRUE(answer.ok()) << extensions.dump() << ": " << answer.message();
        const std::string expected = (m_folder / "work/novel").string() + "." + extensions[0].get<std::string>();
        EXPECT_EQ(std::get<nlohmann::json>(answer.value()), expected);
    }
}

TEST_F(FileAndDialogOperations, ProposesTheDefaultNameWithTheExtension) {
    const std::string folder = (m_folder / "work").string();
    // The comparison ignores case, so My_Novel.TOLVA is left alone. An existing folder is not a
    // file name and gets no extension, and neither does an empty default.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"My_Novel", "My_Novel.tolva"},
        {"My_Novel.TOLVA", "My_Novel.TOLVA"},
        {folder + "/draft", folder + "/draft.tolva"},
        {folder, folder},
        {"", ""},
    };
    for (const auto& [given, proposed] : cases) {
        // Cancelling is enough here, since only the recorded request is examined.
        m_dialogs->choices = {std::nullopt};
        const auto answer =
            run(m_registry, json_call(services::op_dialog_save, filter_options({"tolva"}, {{"defaultPath", given}})));
        ASSERT_TRUE(answer.ok()) << answer.message();
        EXPECT_EQ(m_dialogs->save_requests.back().default_path, proposed) << given;
    }
}

TEST_F(FileAndDialogOperations, AsksBeforeAnAddedExtensionReplacesAFileAndARefusalIsACancel) {
    struct step {
        const char* name;
        bool exists;
        bool replace;
        bool granted;
    };
    // Covers a free name, an existing file that the user keeps and an existing file that the user
    // replaces. Only the middle case must end as a cancel.
    for (const auto& c : {step{"a new name", false, false, true}, step{"an existing name, refused", true, false, false},
                          step{"an existing name, replaced", true, true, true}}) {
        // a name of its own per case, since grants are never taken back
        const fs::path typed = m_folder / "work" / c.name;
        const fs::path completed = typed.string() + ".tolva";
        if (c.exists) {
            write_text(completed, "the earlier novel");
        }
        // Cleared in each round, so that the comparison sees the questions of this case alone.
        m_dialogs->replace_questions.clear();
        m_dialogs->replace_answer = c.replace;
        m_dialogs->choices = {typed.string()};
        const auto answer = run(m_registry, json_call(services::op_dialog_save, filter_options({"tolva"})));
        ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.message();
        const auto& value = std::get<nlohmann::json>(answer.value());
        // The question must name the completed path, since that is the file that would be lost;
        // the typed name without the extension does not exist.
        EXPECT_EQ(m_dialogs->replace_questions,
                  c.exists ? std::vector<std::string>{completed.string()} : std::vector<std::string>{})
            << c.name;
        if (c.granted) {
            EXPECT_EQ(value, completed.string()) << c.name;
        } else {
            EXPECT_TRUE(value.is_null()) << c.name;
        }
        // Writing is the real proof of the grant: it succeeds exactly when the dialog gave the
        // path back, and after a refusal the earlier text must still be there.
        const auto write = run(m_registry, raw_call(services::op_write_text_file, {'n', 'e', 'w'},
                                                    {{"path", encode_path(completed.string())}, {"options", "{}"}}));
        EXPECT_EQ(write.ok(), c.granted) << c.name;
        if (c.exists && !c.granted) {
            EXPECT_EQ(read_text(completed), "the earlier novel") << c.name;
        }
    }
    // a name typed with its extension was asked about by the dialog itself
    const fs::path typed_in_full = m_folder / "work/an existing name, refused.tolva";
    // The second case above left this file on disk, so a question would be due if the handler had
    // added the extension itself. None is expected, because the name comes back from the dialog
    // complete.
    m_dialogs->replace_questions.clear();
    m_dialogs->choices = {typed_in_full.string()};
    ASSERT_TRUE(run(m_registry, json_call(services::op_dialog_save, filter_options({"tolva"}))).ok());
    EXPECT_TRUE(m_dialogs->replace_questions.empty());
}

TEST_F(FileAndDialogOperations, ASecondDialogWhileOneIsOpenIsRefusedAtOnce) {
    m_dialogs->hold = true;
    std::optional<result<bridge::answer>> first;
    // The handler does not return until its dialog is answered, so the first call needs a thread
    // of its own.
    std::thread waiting(
        [&] { first = run(m_registry, json_call(services::op_dialog_save, filter_options({"tolva"}))); });
    // Until the callback is stored, the first dialog may not have opened yet, and a call from this
    // thread could take its place.
    while (!m_dialogs->holding()) {
        std::this_thread::yield();
    }
    for (const char* op : {services::op_dialog_open, services::op_dialog_save}) {
        const auto second = run(m_registry, json_call(op, filter_options({"tolva"})));
        ASSERT_FALSE(second.ok()) << op;
        EXPECT_EQ(second.message(), "another file dialog is already open: answer it first");
    }
    // Still one request, so the refused calls never reached the dialogs object.
    EXPECT_EQ(m_dialogs->save_requests.size(), 1u);
    m_dialogs->answer_held((m_folder / "work/first").string());
    // Joining before first is read makes sure that the other thread has finished writing it.
    waiting.join();
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(std::get<nlohmann::json>(first->value()), (m_folder / "work/first.tolva").string());

    // Both kinds of dialog share one slot. This call succeeds only if the slot was given back when
    // the first dialog was answered.
    m_dialogs->hold = false;
    m_dialogs->choices = {std::nullopt};
    const auto after = run(m_registry, json_call(services::op_dialog_open, filter_options({"tolva"})));
    ASSERT_TRUE(after.ok()) << "the slot is free again once the dialog answered: " << after.message();
}

TEST(SaveExtension, AddsTheFirstFiltersExtensionOnlyWhenTheNameLacksIt) {
    const std::vector<platform::file_filter> json_first = {{"Project", {"json", "txt"}}, {"All", {"*"}}};
    // Only the first extension of the first filter counts, so novel.txt becomes novel.txt.json
    // although txt is in the list too. A file called json has no extension, and the dot in the
    // folder /w.json is not part of the file's name. A star or an empty list leaves the name as it
    // is.
    const std::vector<std::tuple<std::string, std::vector<platform::file_filter>, std::string>> cases = {
        {"/w/novel", json_first, "/w/novel.json"},      {"/w/novel.json", json_first, "/w/novel.json"},
        {"/w/novel.JSON", json_first, "/w/novel.JSON"}, {"/w/novel.txt", json_first, "/w/novel.txt.json"},
        {"/w/json", json_first, "/w/json.json"},        {"/w.json/novel", json_first, "/w.json/novel.json"},
        {"/w/novel", {{"All", {"*"}}}, "/w/novel"},     {"/w/novel", {}, "/w/novel"},
        {"/w/novel", {{"Empty", {}}}, "/w/novel"},
    };
    for (const auto& [path, filters, expected] : cases) {
        EXPECT_EQ(services::with_first_filter_extension(path, filters), expected) << path;
    }
}

TEST(PathHeader, DecodesPercentEscapes) {
    // The two escapes C3 and A9 decode to the bytes of a single é. In the next line %2F becomes a
    // real separator, so a path has its final shape only after decoding.
    EXPECT_EQ(percent_decode("/home/w/My%20Novel%C3%A9.json").value(), "/home/w/My Novelé.json");
    EXPECT_EQ(percent_decode("/a%2Fb").value(), "/a/b");
    // Escapes cut off after the percent sign or after one digit, and digits outside the hex range,
    // are errors and are not passed through as plain text.
    for (const char* broken : {"/a%", "/a%2", "/a%zz", "%G0"}) {
        EXPECT_FALSE(percent_decode(broken).ok()) << broken;
    }
}

// Reports success without starting anything, so its list is the full record of what the handler
// let through.
class recording_opener final : public platform::url_opener {
public:
    result<void> open(const std::string& url) override {
        opened.push_back(url);
        return {};
    }
    std::vector<std::string> opened;
};

TEST(ShellOpen, OpensOnlyMatchingUrlsAndNeverRunsAProgram) {
    auto authority = std::make_shared<permission_authority>(permission_set::compiled("/nonexistent"));
    auto opener = std::make_shared<recording_opener>();
    bridge::operation_registry registry;
    services::register_shell_open_operations(registry, opener, authority);

    EXPECT_TRUE(run(registry, json_call(services::op_shell_open, {{"path", "mailto:writer@example.org"}})).ok());
    EXPECT_TRUE(run(registry, json_call(services::op_shell_open, {{"path", "https://example.org/help"}})).ok());
    const auto file_url = run(registry, json_call(services::op_shell_open, {{"path", "file:///etc/passwd"}}));
    ASSERT_FALSE(file_url.ok());
    EXPECT_NE(file_url.message().find("file:///etc/passwd"), std::string::npos);
    // The address alone would be accepted; asking for a particular program to open it is what gets
    // the call refused.
    const auto with =
        run(registry, json_call(services::op_shell_open, {{"path", "https://example.org"}, {"with", "firefox"}}));
    EXPECT_EQ(with.message(), "program not allowed on the configured shell scope: firefox");
    const auto execute =
        run(registry, json_call(services::op_shell_execute, {{"program", "sh"}, {"args", {"-c", "id"}}}));
    EXPECT_EQ(execute.message(), "program not allowed on the configured shell scope: sh");

    // The exact list shows that neither the file URL nor the call that named a program reached the
    // opener.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"mailto:writer@example.org", "https://example.org/help"}));
}

TEST(HttpClient, RefusesEveryAddressNotOnThisMachine) {
    auto authority = std::make_shared<permission_authority>(permission_set::compiled("/nonexistent"));
    bridge::operation_registry registry;
    services::register_http_client_operations(registry, authority);
    const auto plain = run(registry, json_call(services::op_http_fetch, {{"url", "http://192.0.2.7:5050/x"}, {"onEvent", 1}}));
    EXPECT_EQ(plain.message(), "url not allowed on the configured scope: http://192.0.2.7:5050/x");
    // The address may also come inside clientConfig, and the same scope check has to apply to it
    // there.
    const auto nested =
        run(registry, json_call(services::op_http_fetch, {{"clientConfig", {{"url", "https://e.org/"}}}}));
    EXPECT_EQ(nested.message(), "url not allowed on the configured scope: https://e.org/");
}

// A local server's answer reaches the page's channel as the server gave it: the head first,
// then the body in pieces; a refusal of the server is an answer too, not a failure of the call.
TEST(HttpClient, StreamsAnswersOfALocalServerThroughTheChannel) {
    testing::loopback_http server;
    const std::string body(40000, 'w');
    server.set("/api/tags", {200, body});
    server.set("/forbidden", {403, "Forbidden"});
    auto authority = std::make_shared<permission_authority>(permission_set::compiled("/nonexistent"));
    bridge::operation_registry registry;
    services::register_http_client_operations(registry, authority);
    struct exchange_case {
        std::string path;
        long status;
        std::string body;
    };
    // The path /missing was never set on the server, so its row relies on the test server's own
    // 404 answer.
    for (const auto& c : std::vector<exchange_case>{{"/api/tags", 200, body}, {"/forbidden", 403, "Forbidden"},
                                                    {"/missing", 404, "not found"}}) {
        testing::recording_responder out;
        // The handler is called directly instead of through run, so that the test can supply the
        // responder and look at the messages sent to the channel.
        const auto answer =
            registry.find(services::op_http_fetch)(json_call(services::op_http_fetch,
                                                             {{"url", server.url(c.path)},
                                                              {"method", "GET"},
                                                              {"headers", nlohmann::json::array({nlohmann::json::array({"X-Probe", "yes"})})},
                                                              {"onEvent", 7}}),
                                                   out);
        ASSERT_TRUE(answer.ok()) << answer.message();
        ASSERT_FALSE(out.messages.empty());
        // Messages must carry the channel number that the call passed as onEvent, here 7.
        EXPECT_EQ(out.messages[0].first, 7u);
        EXPECT_EQ(out.messages[0].second["event"], "head");
        EXPECT_EQ(out.messages[0].second["status"], c.status);
        std::string received;
        // Starts at 1 because message 0 is the head. The pieces are joined before the comparison,
        // so the test does not depend on how the body was split.
        for (std::size_t i = 1; i < out.messages.size(); ++i) {
            EXPECT_EQ(out.messages[i].second["event"], "chunk");
            const std::string encoded = out.messages[i].second["data"];
            // Base64 turns four characters into at most three bytes, so a buffer as long as the
            // encoded text is large enough. The true size comes back in length.
            std::string bytes(encoded.size(), '\0');
            std::size_t length = 0;
            ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), encoded.data(),
                                        encoded.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
                      0);
            received.append(bytes.data(), length);
        }
        EXPECT_EQ(received, c.body) << c.path;
        // The header given in the call has to arrive at the server, which keeps the headers of its
        // last request.
        EXPECT_NE(server.last_request_headers().find("X-Probe: yes"), std::string::npos);
    }
    // nobody listens on this port: the call fails with the reason
    const auto refused = run(registry, json_call(services::op_http_fetch, {{"url", "http://127.0.0.1:9/"}, {"onEvent", 1}}));
    // The address is on this machine and passes the scope check, so the failure comes from the
    // connection and its text differs from a refusal.
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("cannot reach http://127.0.0.1:9/"), std::string::npos) << refused.message();
    // a header that would start another header of its own is refused
    const auto split = run(registry, json_call(services::op_http_fetch, {{"url", server.url("/api/tags")},
                                                                          {"headers", nlohmann::json::array({nlohmann::json::array({"X-A", "1\r\nX-B: 2"})})},
                                                                          {"onEvent", 1}}));
    // A carriage return and line feed end a header line, so the value would have added X-B. The
    // same address answered above, which leaves the header as the cause of the failure.
    EXPECT_FALSE(split.ok());
}

}  // namespace
}  // namespace tolvane
