/*
 * Starts a POSIX thread with the requested stack size, runs the function on it and joins it. The
 * function and name travel in a heap object whose ownership passes to the new thread once creation
 * succeeds.
 */
#include "app/startup_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace tolvane {

namespace {

struct thread_start {
    std::function<void()> fn;
    std::string name;
};

void* thread_main(void* arg) {
    // Takes ownership first, so the object is freed when the thread function returns.
    const std::unique_ptr<thread_start> start(static_cast<thread_start*>(arg));
    // thread names are limited to 15 characters on Linux
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->fn();
    return nullptr;
}

}  // namespace

result<void> run_on_thread(std::size_t stack_size, const char* name, std::function<void()> fn) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) {
        return fail(std::strerror(rc));
    }
    if (const int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) {
        pthread_attr_destroy(&attr);
        return fail(std::strerror(rc));
    }
    auto start = std::make_unique<thread_start>(thread_start{std::move(fn), name});
    pthread_t thread{};
    const int rc = pthread_create(&thread, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return fail(std::strerror(rc));
    }
    // The thread may already have freed the object, so the pointer is only let go here, not read.
    // After a failed creation the unique_ptr still frees it.
    static_cast<void>(start.release());  // owned by the thread now
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace tolvane
