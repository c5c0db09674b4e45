// Layout of a generated asset table: Brotli-compressed entries in one read-only blob, found by a
// two-level (hash and displace) perfect hash. Shared by the generator and the lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane::assets {

struct asset_entry {
    std::string_view path;
    std::uint64_t offset;       // into the blob
    std::uint64_t stored_size;  // compressed
    std::uint64_t size;         // decompressed
};

struct asset_index {
    const asset_entry* entries;
    std::size_t entry_count;
    const std::uint32_t* displacements;  // per bucket; 0 marks an empty bucket
    std::size_t bucket_count;
    const std::int32_t* slots;  // entry index per slot, -1 when free
    std::size_t slot_count;
    const unsigned char* blob;
    const std::string_view* script_hashes;
    std::size_t script_hash_count;
};

// FNV-1a with a seed, then a 64-bit finaliser so that nearby seeds scatter well.
constexpr std::uint64_t path_hash(std::uint64_t seed, std::string_view key) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    for (const char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace tolvane::assets
