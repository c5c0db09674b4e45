/*
 * Starts the application and returns run_app's result as the exit code.
 */
#include "app/run_app.hpp"

int main() { return tolvane::run_app(); }
