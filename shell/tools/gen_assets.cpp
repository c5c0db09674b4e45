// Build-time generator.
//   gen_assets table <symbol> <input-dir> <output-dir> [quality]
//     every file under input-dir, Brotli-compressed into <symbol>.blob, with <symbol>.cpp holding the
//     perfect-hash index and the SHA-256 hashes of the scripts
//   gen_assets embed <symbol> <file> <output.cpp>
//     one small file as a byte array (the injected script, the window icon)
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <atomic>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_index.hpp"

namespace fs = std::filesystem;
using tolvane::assets::path_hash;

namespace {

std::vector<unsigned char> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + p.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes only when the content differs, so that unchanged tables do not trigger a rebuild.
void write_if_changed(const fs::path& p, const std::string& content) {
    if (fs::exists(p)) {
        const auto old = read_file(p);
        if (old.size() == content.size() && std::equal(old.begin(), old.end(), content.begin())) {
            return;
        }
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + p.string());
    }
}

std::string cpp_string(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string byte_array(const std::vector<unsigned char>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << static_cast<unsigned>(bytes[i]) << ',';
        if (i % 24 == 23) {
            out << '\n';
        }
    }
    return out.str();
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& in, int quality) {
    std::size_t out_size = BrotliEncoderMaxCompressedSize(in.size());
    if (out_size == 0) {
        out_size = in.size() + 1024;
    }
    std::vector<unsigned char> out(out_size);
    if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(), in.data(),
                              &out_size, out.data()) != BROTLI_TRUE) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(out_size);
    return out;
}

std::string script_hash(const std::vector<unsigned char>& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

struct perfect_hash {
    std::vector<std::uint32_t> displacements;
    std::vector<std::int32_t> slots;
};

perfect_hash build_perfect_hash(const std::vector<std::string>& keys) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = std::max<std::size_t>(1, n / 2 + 1);
    const std::size_t slot_count = std::max<std::size_t>(1, n + n / 4 + 1);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) {
        buckets[path_hash(0, keys[i]) % bucket_count].push_back(i);
    }
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t i = 0; i < bucket_count; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    perfect_hash ph{std::vector<std::uint32_t>(bucket_count, 0), std::vector<std::int32_t>(slot_count, -1)};
    for (const std::size_t b : order) {
        if (buckets[b].empty()) {
            continue;
        }
        for (std::uint32_t d = 1;; ++d) {
            if (d == 0xffffffffU) {
                throw std::runtime_error("no perfect hash found");
            }
            std::set<std::size_t> taken;
            bool fits = true;
            for (const std::size_t k : buckets[b]) {
                const std::size_t s = path_hash(d, keys[k]) % slot_count;
                if (ph.slots[s] != -1 || !taken.insert(s).second) {
                    fits = false;
                    break;
                }
            }
            if (!fits) {
                continue;
            }
            for (const std::size_t k : buckets[b]) {
                ph.slots[path_hash(d, keys[k]) % slot_count] = static_cast<std::int32_t>(k);
            }
            ph.displacements[b] = d;
            break;
        }
    }
    return ph;
}

int generate_table(const std::string& symbol, const fs::path& input, const fs::path& output, int quality) {
    if (!fs::is_directory(input)) {
        std::cerr << "gen_assets: " << input << " is not a folder (build the web application first)\n";
        return 1;
    }
    std::vector<std::string> keys;
    for (const auto& e : fs::recursive_directory_iterator(input)) {
        if (e.is_regular_file()) {
            keys.push_back("/" + fs::relative(e.path(), input).generic_string());
        }
    }
    std::sort(keys.begin(), keys.end());

    // compress in parallel; large files at a lower quality, which costs little size on media
    // that is already compressed and keeps the build short
    constexpr std::size_t large_file = 1U << 20U;
    std::vector<std::vector<unsigned char>> originals(keys.size());
    std::vector<std::vector<unsigned char>> packed(keys.size());
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::string failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < keys.size(); i = next++) {
            try {
                originals[i] = read_file(input / keys[i].substr(1));
                const int q = originals[i].size() > large_file ? std::min(quality, 9) : quality;
                packed[i] = compress(originals[i], q);
            } catch (const std::exception& e) {
                const std::lock_guard lock(failure_mutex);
                failure = e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned n_threads = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < n_threads; ++t) {
        threads.emplace_back(work);
    }
    for (auto& t : threads) {
        t.join();
    }
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }

    std::string blob;
    std::ostringstream entries;
    std::ostringstream hashes;
    std::size_t script_count = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        entries << "    {" << cpp_string(key) << "sv, " << blob.size() << "ULL, " << packed[i].size() << "ULL, "
                << originals[i].size() << "ULL},\n";
        blob.append(reinterpret_cast<const char*>(packed[i].data()), packed[i].size());
        if (key.ends_with(".js") || key.ends_with(".mjs")) {
            hashes << "    " << cpp_string(script_hash(originals[i])) << "sv,\n";
            ++script_count;
        }
    }
    const auto ph = build_perfect_hash(keys);

    fs::create_directories(output);
    const fs::path blob_path = fs::absolute(output / (symbol + ".blob"));
    write_if_changed(blob_path, blob);

    std::ostringstream cpp;
    cpp << "// Generated by gen_assets from " << input.generic_string() << "; do not edit.\n"
        << "#include \"assets/asset_index.hpp\"\n\n"
        << "using namespace std::string_view_literals;\n\n"
        << "__asm__(\".section .rodata\\n.balign 16\\n" << symbol << "_blob:\\n.incbin \\\""
        << blob_path.generic_string() << "\\\"\\n.byte 0\\n.previous\\n\");\n"
        << "extern \"C\" const unsigned char " << symbol << "_blob[];\n\n"
        << "namespace {\n"
        << "constexpr tolvane::assets::asset_entry entries[] = {\n"
        << entries.str() << "};\n"
        << "constexpr std::uint32_t displacements[] = {" << [&] {
               std::ostringstream s;
               for (const auto d : ph.displacements) {
                   s << d << "U,";
               }
               return s.str();
           }() << "};\n"
        << "constexpr std::int32_t slots[] = {" << [&] {
               std::ostringstream s;
               for (const auto v : ph.slots) {
                   s << v << ',';
               }
               return s.str();
           }() << "};\n"
        << "constexpr std::string_view script_hashes[] = {\n"
        << hashes.str() << "    \"\"sv,\n};\n"
        << "}  // namespace\n\n"
        << "namespace tolvane::assets {\n"
        << "extern const asset_index " << symbol << ";\n"
        << "const asset_index " << symbol << "{entries, " << keys.size() << ", displacements, "
        << ph.displacements.size() << ", slots, " << ph.slots.size() << ", " << symbol << "_blob, script_hashes, "
        << script_count << "};\n"
        << "}  // namespace tolvane::assets\n";
    // an empty folder still needs an array with one element
    std::string text = cpp.str();
    if (keys.empty()) {
        const std::string marker = "entries[] = {\n";
        text.insert(text.find(marker) + marker.size(), "    {\"\"sv, 0ULL, 0ULL, 0ULL},\n");
    }
    write_if_changed(output / (symbol + ".cpp"), text);
    return 0;
}

int generate_embed(const std::string& symbol, const fs::path& file, const fs::path& output) {
    auto bytes = read_file(file);
    std::ostringstream cpp;
    cpp << "// Generated by gen_assets from " << file.filename().generic_string() << "; do not edit.\n"
        << "#include <cstddef>\n\n"
        << "namespace tolvane::embedded {\n"
        << "extern const unsigned char " << symbol << "[];\n"
        << "extern const std::size_t " << symbol << "_size;\n"
        << "const unsigned char " << symbol << "[] = {\n"
        << byte_array(bytes) << "0};\n"
        << "const std::size_t " << symbol << "_size = " << bytes.size() << ";\n"
        << "}  // namespace tolvane::embedded\n";
    fs::create_directories(output.parent_path());
    write_if_changed(output, cpp.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0) {
            std::cerr << "gen_assets: libsodium failed to initialise\n";
            return 1;
        }
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() >= 4 && args[0] == "table") {
            const int quality = args.size() >= 5 ? std::stoi(args[4]) : BROTLI_MAX_QUALITY;
            return generate_table(args[1], args[2], args[3], quality);
        }
        if (args.size() == 4 && args[0] == "embed") {
            return generate_embed(args[1], args[2], args[3]);
        }
        std::cerr << "usage: gen_assets table <symbol> <input-dir> <output-dir> [quality]\n"
                     "       gen_assets embed <symbol> <file> <output.cpp>\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "gen_assets: " << e.what() << '\n';
        return 1;
    }
}
