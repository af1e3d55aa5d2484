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

inline constexpr uint32_t rt_version = 16;
inline constexpr uint32_t rt_manifest = 24;

// A type, name or language of the tree: a number, or a name (then `name` is its UTF-8 text).
struct resource_label {
    bool named = false;
    uint32_t id = 0;
    std::string name;
};

struct resource_entry {
    resource_label type;
    resource_label name;
    resource_label language;
    std::string data;
};

std::vector<resource_entry> resources(std::string_view image);

bool is_number(const resource_label& label, uint32_t id);

struct file_version_info {
    std::array<uint32_t, 4> file_version;
    std::array<uint32_t, 4> product_version;
    std::map<std::string, std::string> strings; // of every string table
};

file_version_info version_info(std::string_view block);
