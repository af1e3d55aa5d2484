"""The resources of a 32-bit Windows program, read from the file as Windows reads them.

Only what the package checks need: the resource tree of a PE32 file, and the version resource
(VS_VERSIONINFO) taken apart into its fixed part and its strings.
"""

import struct

RT_VERSION = 16
RT_MANIFEST = 24


def resources(data):
    """{(type, name, language): bytes} of every resource in the PE32 image `data`; names and
    types given by number are ints, by name str."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x10B:
        raise ValueError("not a 32-bit (PE32) image")
    tree_rva, tree_size = struct.unpack_from("<II", data, optional + 96 + 2 * 8)
    if tree_size == 0:
        return {}
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} outside every section")

    base = offset(tree_rva)

    def label(field):
        if field & 0x80000000 == 0:
            return field
        at = base + (field & 0x7FFFFFFF)
        length = struct.unpack_from("<H", data, at)[0]
        return data[at + 2:at + 2 + 2 * length].decode("utf-16-le")

    def walk(at, path, found):
        named, numbered = struct.unpack_from("<12xHH", data, base + at)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            key = path + (label(name),)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, key, found)
            else:
                rva, size = struct.unpack_from("<II", data, base + target)
                found[key] = data[offset(rva):offset(rva) + size]
        return found

    return walk(0, (), {})


def version_info(block):
    """The VS_VERSIONINFO resource `block`: (file version, product version, {string: value}),
    the versions as 4-tuples from the fixed part, the strings from every string table."""
    key, value, children = _node(block, 0)[0]
    if key != "VS_VERSION_INFO" or len(value) < 52:
        raise ValueError("not a version resource")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", value)
    if signature != 0xFEEF04BD:
        raise ValueError("fixed file information without its signature")
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, text, _ in entries:
                    strings[name] = text
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return split(file_ms, file_ls), split(product_ms, product_ls), strings


def _node(block, at):
    """One node of the version tree at `at`: ((key, value, children), offset after it). A text
    value (type 1) is returned as str without its terminator, a binary one as bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2)
    if kind == 1:
        value = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = block[value_at:value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = _align(value_end)
    while child < end:
        node, child = _node(block, child)
        children.append(node)
        child = _align(child)
    return (key, value, children), end


def _align(offset):
    return (offset + 3) & ~3
