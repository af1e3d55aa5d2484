// The resources of a 32-bit Windows program, read from the file as Windows reads them: only what
// the package checks need, the resource tree of a PE32 image and the version resource
// (VS_VERSIONINFO) taken apart into its fixed part and its strings. A malformed file throws
// std::runtime_error.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wine_tests {

inline constexpr uint32_t rt_version = 16;
inline constexpr uint32_t rt_manifest = 24;

// A type, name or language of the tree: a number, or a name (then `name` is its UTF-8 text).
struct ResourceLabel {
    bool named = false;
    uint32_t id = 0;
    std::string name;
};

struct Resource {
    ResourceLabel type;
    ResourceLabel name;
    ResourceLabel language;
    std::string data;
};

std::vector<Resource> resources(std::string_view image);

bool is_number(const ResourceLabel& label, uint32_t id);

struct VersionInfo {
    std::array<uint32_t, 4> file_version;
    std::array<uint32_t, 4> product_version;
    std::map<std::string, std::string> strings; // of every string table
};

VersionInfo version_info(std::string_view block);

} // namespace wine_tests
