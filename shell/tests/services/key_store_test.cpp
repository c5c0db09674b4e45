// Runs against the real Secret Service: scripts/test-shell.sh starts a private D-Bus session
// with an unlocked gnome-keyring.
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <future>
#include <mutex>

#include "services/key_store.hpp"

namespace tolvane {
namespace {

// Process id and test name together keep tests, and runs side by side, on entries of their own.
// current_test_info() is null outside a running test, so this may only be called while one runs.
std::string unique_identifier() {
    return "org.example.tolvane-test-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Removes the test's entry, so repeated runs on one keyring start clean.
void clear_entry(const std::string& identifier) {
    // With SECRET_SCHEMA_NONE the schema name takes part in the match, so only items carrying this
    // identifier both as schema name and as "application" attribute are removed.
    SecretSchema* schema = secret_schema_new(identifier.c_str(), SECRET_SCHEMA_NONE, "application",
                                             SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    // Finding nothing to remove is the normal case on a first run, so neither the return value nor
    // an error is looked at. The attribute list must end with a null.
    secret_password_clear_sync(schema, nullptr, nullptr, "application", identifier.c_str(), nullptr);
    secret_schema_unref(schema);
}

// Turns the callback interface into a blocking call. The callback holds the promise by reference,
// which works because get() keeps this frame alive until the answer is set. It must be called
// exactly once: without a call this waits forever, and a second set_value would throw.
result<std::optional<std::string>> read_now(protected_key_store& store) {
    std::promise<result<std::optional<std::string>>> answer;
    store.read([&](result<std::optional<std::string>> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
}

// Waits in the same way as read_now, so when it returns the store has reported the outcome and a
// following read comes after the write.
result<void> write_now(protected_key_store& store, const std::string& text) {
    std::promise<result<void>> answer;
    store.write(text, [&](result<void> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
}

class SecretServiceKeyStore : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test goes on without a
        // session bus to reach.
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "needs a Secret Service: run through scripts/test-shell.sh";
        // Cleared before as well as after, because a killed run never reaches TearDown and process
        // ids are reused.
        clear_entry(m_identifier);
    }
    void TearDown() override { clear_entry(m_identifier); }

    // Initialised with the fixture object, which gtest creates after it has set the current test,
    // so the test name is already there.
    std::string m_identifier = unique_identifier();
};

TEST_F(SecretServiceKeyStore, GivesNothingUntilWrittenThenTheLatestText) {
    protected_key_store store(platform::make_secret_service_store(), m_identifier);
    // A missing entry must come back as success holding an empty optional, which callers can tell
    // apart from a failed read.
    const auto empty = read_now(store);
    ASSERT_TRUE(empty.ok()) << empty.message();
    EXPECT_FALSE(empty.value().has_value());

    // Non-ASCII letters and escaped quotes show that the text is kept as it is, not parsed and
    // written out again.
    const std::string keys = R"({"OpenAI API Key":"sk-tëst \"quoted\"","model-7":"k2"})";
    ASSERT_TRUE(write_now(store, keys).ok());
    EXPECT_EQ(read_now(store).value(), keys);
    ASSERT_TRUE(write_now(store, "{}").ok());
    EXPECT_EQ(read_now(store).value(), "{}");
}

TEST_F(SecretServiceKeyStore, TheEntryOutlivesTheStoreObject) {
    {
        protected_key_store store(platform::make_secret_service_store(), m_identifier);
        ASSERT_TRUE(write_now(store, "kept").ok());
    }
    // The first store is gone by now, so the new object cannot answer from anything the old one
    // kept in its members.
    protected_key_store again(platform::make_secret_service_store(), m_identifier);
    EXPECT_EQ(read_now(again).value(), "kept");
}

TEST_F(SecretServiceKeyStore, WritesLandInTheOrderTheyWereSent) {
    protected_key_store store(platform::make_secret_service_store(), m_identifier);
    std::mutex mutex;
    std::vector<int> finished;
    std::promise<void> all_done;
    constexpr int k_writes = 12;
    for (int i = 0; i < k_writes; ++i) {
        // Sent without waiting, so several writes can be pending at once. The index is captured by
        // value because the loop moves on before the callback may run; the rest is captured by
        // reference and must outlive all twelve callbacks.
        store.write("version " + std::to_string(i), [&, i](result<void> r) {
            EXPECT_TRUE(r.ok()) << r.message();
            // Callbacks may run on another thread than the test's, so the list is only appended to
            // under the mutex.
            std::lock_guard lock(mutex);
            finished.push_back(i);
            if (finished.size() == k_writes) {
                all_done.set_value();
            }
        });
    }
    // A read sent after the writes sees the last of them.
    const auto last = read_now(store);
    // Waits for the twelfth callback before any fatal assertion can leave the function and destroy
    // what the callbacks refer to. After it the list can be read without the mutex.
    all_done.get_future().wait();
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.value(), "version " + std::to_string(k_writes - 1));
    std::vector<int> expected(k_writes);
    for (int i = 0; i < k_writes; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(finished, expected);
}

// What the page writes is JSON text, but the store takes any text: a NUL inside must neither cut
// the text short nor be reported as written when it was not.
TEST_F(SecretServiceKeyStore, KeepsTextsWithNulByteForByte) {
    using namespace std::string_literals;
    // The s suffix keeps the full length, where a plain literal turned into a string would end at
    // its first NUL. A raw literal does not know \0 as an escape, so that NUL is joined on
    // separately.
    const std::vector<std::string> texts = {
        "sk-before\0after"s,
        "\0"s,
        "trailing\0"s,
        "\0\0leading"s,
        R"([{"name":"OpenAI API Key","key":"sk-)"s + "\0"s + R"(x"}])"s,
        ""s,
    };
    protected_key_store store(platform::make_secret_service_store(), m_identifier);
    for (const auto& text : texts) {
        const auto written = write_now(store, text);
        ASSERT_TRUE(written.ok()) << written.message();
        const auto back = read_now(store);
        ASSERT_TRUE(back.ok()) << back.message();
        // Matters most for the empty text: once written it must read back as a present, empty
        // value and not as a missing entry.
        ASSERT_TRUE(back.value().has_value());
        EXPECT_EQ(*back.value(), text) << "length " << text.size();
    }
}

// The same through the shell's own operations, as the page calls them.
TEST_F(SecretServiceKeyStore, TheOperationsCarryANulBothWays) {
    bridge::operation_registry registry;
    register_key_store_operations(registry,
                                  std::make_shared<protected_key_store>(platform::make_secret_service_store(), m_identifier));
    struct quiet final : bridge::responder {
        void emit(std::uint32_t, const nlohmann::json&) override {}
    } responder;
    // The NUL is added as a character of its own, since "\0" directly followed by the digit 2 in a
    // literal would be read as the single octal escape \02.
    const std::string text = std::string("{\"model-1\":\"k") + '\0' + "2\"}";
    bridge::call write;
    write.operation = op_keystore_write;
    write.args = {{"text", text}};
    ASSERT_TRUE(registry.find(op_keystore_write)(write, responder).ok());
    bridge::call read;
    read.operation = op_keystore_read;
    const auto answer = registry.find(op_keystore_read)(read, responder);
    ASSERT_TRUE(answer.ok()) << answer.message();
    // The answer is the text as one JSON string value, not the document parsed from it. std::get
    // throws if the operation answers with another alternative.
    EXPECT_EQ(std::get<nlohmann::json>(answer.value()), nlohmann::json(text));
}

// Fails both ways without a keyring, so the test below needs neither the fixture nor a session
// bus.
class failing_store final : public platform::credential_store {
public:
    result<std::optional<std::string>> read(const std::string&) override {
        return fail("Cannot create an item in a locked collection");
    }
    result<void> write(const std::string&, const std::string&) override {
        return fail("Cannot create an item in a locked collection");
    }
};

TEST(KeyStoreFailure, RejectsWithTheStoresOwnErrorText) {
    protected_key_store store(std::make_unique<failing_store>(), "org.example.any");
    EXPECT_EQ(write_now(store, "x").message(), "Cannot create an item in a locked collection");
    // A failed read must stay an error; an empty optional would look like an entry that was never
    // written.
    EXPECT_EQ(read_now(store).message(), "Cannot create an item in a locked collection");
}

}  // namespace
}  // namespace tolvane
