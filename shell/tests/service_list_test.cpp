/*
 * Checks how service_list orders, replaces and freezes its entries, and pins the set that
 * register_default_services puts in. The tests add small named_service objects and read the result
 * back through names() for the order and find_as() for the object behind a name. The tag tells
 * apart two services that share a name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/default_services.hpp"
#include "app/service_list.hpp"

namespace tolvane {
namespace {

class named_service final : public service {
public:
    named_service(std::string name, int tag, std::vector<std::string>* log = nullptr, bool fails = false)
        : m_name(std::move(name)), m_tag(tag), m_log(log), m_fails(fails) {}
    [[nodiscard]] std::string name() const override { return m_name; }
    result<void> initialise(service_context& /*ctx*/) override {
        if (m_log) {
            m_log->push_back(m_name);
        }
        if (m_fails) {
            return fail("boom");
        }
        return {};
    }
    [[nodiscard]] int tag() const { return m_tag; }

private:
    std::string m_name;
    int m_tag;
    std::vector<std::string>* m_log;
    bool m_fails;
};

TEST(ServiceList, KeepsRegistrationOrder) {
    service_list list;
    list.add(std::make_unique<named_service>("a", 1));
    list.add(std::make_unique<named_service>("b", 2));
    list.add(std::make_unique<named_service>("c", 3));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"a", "b", "c"}));
}

// Adding a, b, c and then a again gives b, c, a: the newcomer takes the last place, not the one it
// replaces, and tag 4 shows that the later object won.
TEST(ServiceList, SameNameReplacesEarlierAndMovesToEnd) {
    service_list list;
    list.add(std::make_unique<named_service>("a", 1));
    list.add(std::make_unique<named_service>("b", 2));
    list.add(std::make_unique<named_service>("c", 3));
    list.add(std::make_unique<named_service>("a", 4));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"b", "c", "a"}));
    ASSERT_NE(list.find_as<named_service>("a"), nullptr);
    EXPECT_EQ(list.find_as<named_service>("a")->tag(), 4);
}

TEST(ServiceList, FixedListIgnoresLaterRegistrations) {
    service_list list;
    list.add(std::make_unique<named_service>("a", 1));
    list.fix();
    // After fix() both kinds of add are dropped: a repeat of a known name, so tag 1 remains, and a
    // new name.
    list.add(std::make_unique<named_service>("a", 2));
    list.add(std::make_unique<named_service>("z", 3));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(list.find_as<named_service>("a")->tag(), 1);
}

TEST(DefaultServices, ElevenServicesInTheirFixedOrder) {
    service_list list;
    register_default_services(list);
    // The whole vector is compared, so adding, removing or moving a default service means changing
    // this list too.
    const std::vector<std::string> expected{
        "updater",        "http-client",   "global-shortcuts", "os-information",
        "dialogs",        "process-control", "notifications",  "file-system",
        "path-persistence", "clipboard",   "shell-open"};
    EXPECT_EQ(list.names(), expected);
}

}  // namespace
}  // namespace tolvane
