// Linux executables carry no version resource; the file version lives in a section of its own,
// readable with `readelf -p .tolvane.version tolvane`.
#ifndef TOLVANE_FILE_VERSION
#error "TOLVANE_FILE_VERSION is set by the build"
#endif

extern "C" {
extern const char tolvane_file_version[];
[[gnu::used, gnu::section(".tolvane.version")]] const char tolvane_file_version[] = "Tolvane " TOLVANE_FILE_VERSION;
}
