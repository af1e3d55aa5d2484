/*
 * Takes a PE32 image apart by offsets, with reads of its fields checked against the end of the
 * data. One path goes from the headers through the section table to the resource tree, which is
 * walked recursively into a flat list of entries that own their bytes. The other parses the data
 * of a version resource into a tree of nodes and picks the version numbers and strings from it.
 * Both share the little-endian readers, which throw when a field is cut off.
 */
#include "pe_resources.h"

#include "text.h"

#include <stdexcept>

namespace {

void need(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

uint32_t u16(std::string_view data, size_t at) {
    need(at + 2 <= data.size(), "a field past the end of the data");
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}

uint32_t u32(std::string_view data, size_t at) {
    return u16(data, at) | u16(data, at + 2) << 16;
}

struct pe_section {
    uint32_t virtual_size;
    uint32_t address;
    uint32_t raw_size;
    uint32_t raw;
};

struct pe_image {
    std::string_view data;
    std::vector<pe_section> sections;
    size_t base; // of the resource tree in the file

    // Maps an address in the loaded image to a place in the file: with a section at address 0x3000
    // and raw offset 0x1800, RVA 0x3010 gives 0x1810. The larger of the two sizes bounds the
    // section, since either may exceed the other.
    size_t offset(uint32_t rva) const {
        for (const auto& s : sections)
            if (s.address <= rva && rva < s.address + std::max(s.virtual_size, s.raw_size))
                return s.raw + (rva - s.address);
        throw std::runtime_error("an RVA outside every section");
    }

    // The high bit tells a name from a number: 0x80000120 means a name at base + 0x120, where a
    // 16-bit count of UTF-16 units comes first, hence the doubling.
    resource_label label(uint32_t field) const {
        if ((field & 0x80000000) == 0)
            return {false, field, {}};
        size_t at = base + (field & 0x7fffffff);
        size_t length = u16(data, at);
        need(at + 2 + 2 * length <= data.size(), "a resource name past the end of the file");
        return {true, 0, from_utf16le(data.substr(at + 2, 2 * length))};
    }

    // `at` is relative to `base`, as are the offsets stored in the tree. A directory has a 16-byte
    // header, with its two entry counts at 12 and 14, then entries of 8 bytes.
    void walk(size_t at, std::vector<resource_label> path, std::vector<resource_entry>& found,
              int depth) const {
        // Also ends the recursion when a directory points back to itself or to a parent.
        need(depth < 8, "a resource tree deeper than Windows reads");
        uint32_t named = u16(data, base + at + 12);
        uint32_t numbered = u16(data, base + at + 14);
        for (uint32_t i = 0; i < named + numbered; ++i) {
            uint32_t name = u32(data, base + at + 16 + 8 * i);
            uint32_t target = u32(data, base + at + 16 + 8 * i + 4);
            std::vector<resource_label> key = path;
            key.push_back(label(name));
            if (target & 0x80000000) {
                walk(target & 0x7fffffff, key, found, depth + 1);
                continue;
            }
            // Without the high bit the target is a data entry, whose first field is an RVA, not an
            // offset in the tree, so it has to go through the sections.
            uint32_t rva = u32(data, base + target);
            uint32_t size = u32(data, base + target + 4);
            size_t from = offset(rva);
            need(from <= data.size(), "a resource past the end of the file");
            // The three levels are type, name and language; a shallower path is filled up with
            // default labels and a deeper one is cut.
            key.resize(3);
            found.push_back({key[0], key[1], key[2], std::string(data.substr(from, size))});
        }
    }
};

// Rounds up to a multiple of 4, counted from the start of the block: 5 gives 8, and 8 stays 8.
size_t aligned(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

struct resource_node {
    std::string key;
    std::string value; // text (type 1) as UTF-8 without its terminator, else the bytes
    std::vector<resource_node> children;
};

// One node of the version tree at `at`; `end` is set to the offset after it.
resource_node node(std::string_view block, size_t at, size_t& end) {
    size_t length = u16(block, at);
    size_t value_length = u16(block, at + 2);
    uint32_t kind = u16(block, at + 4);
    need(length >= 6, "a version node shorter than its header");
    end = at + length;
    size_t key_end = at + 6;
    // A key without its terminator ends in the exception of u16 at the end of the block.
    while (u16(block, key_end) != 0)
        key_end += 2;
    resource_node n;
    n.key = from_utf16le(block.substr(at + 6, key_end - at - 6));
    size_t value_at = aligned(key_end + 2);
    // The value length counts UTF-16 units for text but bytes for binary data: 5 means 10 bytes of
    // text.
    size_t value_end = value_at + (kind == 1 ? 2 * value_length : value_length);
    need(value_end <= block.size(), "a version value past the end of the block");
    if (kind == 1) {
        n.value = from_utf16le(block.substr(value_at, 2 * value_length));
        while (!n.value.empty() && n.value.back() == '\0')
            n.value.pop_back();
    } else {
        n.value = std::string(block.substr(value_at, value_length));
    }
    size_t child = aligned(value_end);
    // Children fill the rest of the node's length, each starting on a 4-byte boundary, so the
    // padding is skipped before the next is read.
    while (child < end) {
        size_t after = 0;
        n.children.push_back(node(block, child, after));
        need(after > child, "a version node that does not advance");
        child = aligned(after);
    }
    return n;
}

// Each word holds two 16-bit parts, high part first: 0x00010002 and 0x00030004 give 1, 2, 3, 4.
std::array<uint32_t, 4> split(uint32_t ms, uint32_t ls) {
    return {ms >> 16, ms & 0xffff, ls >> 16, ls & 0xffff};
}

} // namespace

std::vector<resource_entry> resources(std::string_view image) {
    size_t pe = u32(image, 0x3c);
    // The minimum keeps substr from throwing its own exception for an offset past the end; the
    // empty result then fails the comparison.
    need(image.substr(std::min(pe, image.size()), 4) == std::string_view("PE\0\0", 4),
         "not a PE file");
    uint32_t section_count = u16(image, pe + 6);
    uint32_t optional_size = u16(image, pe + 20);
    size_t optional = pe + 24;
    // The directory offsets below hold for PE32 only; in a 64-bit image the directories start at
    // 112, not 96.
    need(u16(image, optional) == 0x10b, "not a 32-bit (PE32) image");
    uint32_t tree_rva = u32(image, optional + 96 + 2 * 8);
    uint32_t tree_size = u32(image, optional + 96 + 2 * 8 + 4);
    if (tree_size == 0)
        return {};
    pe_image img{image, {}, 0};
    size_t table = optional + optional_size;
    for (uint32_t i = 0; i < section_count; ++i) {
        size_t at = table + 40 * i + 8;
        img.sections.push_back(
            {u32(image, at), u32(image, at + 4), u32(image, at + 8), u32(image, at + 12)});
    }
    // Needs the sections filled in first, as offset() searches them.
    img.base = img.offset(tree_rva);
    std::vector<resource_entry> found;
    img.walk(0, {}, found, 0);
    return found;
}

bool is_number(const resource_label& label, uint32_t id) {
    return !label.named && label.id == id;
}

file_version_info version_info(std::string_view block) {
    size_t end = 0;
    resource_node root = node(block, 0, end);
    // The fixed part is 52 bytes long, so the reads below stay inside it.
    need(root.key == "VS_VERSION_INFO" && root.value.size() >= 52, "not a version resource");
    need(u32(root.value, 0) == 0xfeef04bd, "fixed file information without its signature");
    file_version_info info;
    info.file_version = split(u32(root.value, 8), u32(root.value, 12));
    info.product_version = split(u32(root.value, 16), u32(root.value, 20));
    // Tables are merged into one map, so a key found in several tables keeps the value of the
    // last.
    for (const auto& child : root.children)
        if (child.key == "StringFileInfo")
            for (const auto& table : child.children)
                for (const auto& entry : table.children)
                    info.strings[entry.key] = entry.value;
    return info;
}
