// The credential store on the Secret Service (libsecret). The entry is one password item whose
// schema and label are the entry name (the application identifier).
#include <libsecret/secret.h>

#include "platform/credential_store.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tolvane::platform {

namespace {

std::string text_of(const gtk::g_error_ptr& error, const char* fallback) {
    return error ? error->message : fallback;
}

struct schema_holder {
    SecretSchema* schema;
    explicit schema_holder(const std::string& entry)
        : schema(secret_schema_new(entry.c_str(), SECRET_SCHEMA_NONE, "application", SECRET_SCHEMA_ATTRIBUTE_STRING,
                                   nullptr)) {}
    ~schema_holder() { secret_schema_unref(schema); }
    schema_holder(const schema_holder&) = delete;
    schema_holder& operator=(const schema_holder&) = delete;
};

class secret_service_store final : public credential_store {
public:
    result<std::optional<std::string>> read(const std::string& entry) override {
        schema_holder schema(entry);
        GError* raw_error = nullptr;
        // the binary form keeps every byte, a NUL included; text items read back the same way
        SecretValue* secret = secret_password_lookup_binary_sync(schema.schema, nullptr, &raw_error, "application",
                                                                 entry.c_str(), nullptr);
        const gtk::g_error_ptr error(raw_error);
        if (error) {
            if (secret != nullptr) {
                secret_value_unref(secret);
            }
            return fail(text_of(error, "the key store could not be read"));
        }
        if (secret == nullptr) {
            return std::optional<std::string>();
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret, &length);
        std::string text(bytes, length);
        secret_value_unref(secret);  // libsecret wipes the memory before freeing it
        return std::optional<std::string>(std::move(text));
    }

    result<void> write(const std::string& entry, const std::string& text) override {
        schema_holder schema(entry);
        GError* raw_error = nullptr;
        // the whole text with its length: a C string would end at the first NUL
        SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
        const gboolean stored =
            secret_password_store_binary_sync(schema.schema, SECRET_COLLECTION_DEFAULT, entry.c_str(), value, nullptr,
                                              &raw_error, "application", entry.c_str(), nullptr);
        secret_value_unref(value);
        const gtk::g_error_ptr error(raw_error);
        if (!stored || error) {
            return fail(text_of(error, "the key store could not be written"));
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<credential_store> make_secret_service_store() {
    return std::make_unique<secret_service_store>();
}

}  // namespace tolvane::platform
