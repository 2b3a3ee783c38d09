#!/usr/bin/env python3
"""Every program and shared library under the given folders finds its libraries only in
absolute folders or in folders named from its own ($ORIGIN): no RUNPATH or RPATH entry is
empty or relative, which the loader would read from the current folder (a library placed
in the folder a statement is opened from would run inside the program).

    check_runpath.py FOLDER...   fails, naming file and entry, on such an entry
    check_runpath.py --self-test shows that it catches them
"""
import mmap
import os
import struct
import sys

DT_RPATH, DT_RUNPATH, DT_STRTAB, DT_NULL = 15, 29, 5, 0


def search_paths(path):
    """The RPATH and RUNPATH strings of an ELF file (64-bit little-endian), or None."""
    with open(path, 'rb') as f:
        if f.read(6) != b'\x7fELF\x02\x01':
            return None
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
            return elf_search_paths(data)


def elf_search_paths(data):
    e_phoff, = struct.unpack_from('<Q', data, 0x20)
    e_phentsize, e_phnum = struct.unpack_from('<HH', data, 0x36)
    loads, dynamic = [], None
    for i in range(e_phnum):
        p_type, _, p_offset, p_vaddr, _, p_filesz, _, _ = struct.unpack_from('<IIQQQQQQ', data, e_phoff + i * e_phentsize)
        if p_type == 1:
            loads.append((p_vaddr, p_offset, p_filesz))
        elif p_type == 2:
            dynamic = (p_offset, p_filesz)
    if dynamic is None:
        return []
    entries, strtab = [], None
    for at in range(dynamic[0], dynamic[0] + dynamic[1], 16):
        tag, value = struct.unpack_from('<qQ', data, at)
        if tag == DT_NULL:
            break
        if tag == DT_STRTAB:
            strtab = value
        elif tag in (DT_RPATH, DT_RUNPATH):
            entries.append(value)
    if not entries:
        return []
    base = next(offset + strtab - vaddr for vaddr, offset, size in loads if vaddr <= strtab < vaddr + size)
    found = []
    for value in entries:
        end = data.find(b'\0', base + value)
        found.append(data[base + value:end].decode('utf-8', 'replace'))
    return found


def faults(text):
    """The entries of one search path that the loader would take from the current folder."""
    return [entry for entry in text.split(':') if not entry.startswith('/') and not entry.startswith('$ORIGIN')
            and not entry.startswith('${ORIGIN}')]


def check(folders):
    failures, checked = [], 0
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d != 'CMakeFiles']
            for name in files:
                path = os.path.join(root, name)
                if os.path.islink(path) or not (name.endswith('.so') or '.so.' in name or os.access(path, os.X_OK)):
                    continue
                try:
                    paths = search_paths(path)
                except (OSError, struct.error, StopIteration, ValueError):
                    continue
                if paths is None:
                    continue
                checked += 1
                for text in paths:
                    for entry in faults(text):
                        failures.append(f"{path}: search path '{text}' holds the entry '{entry}'")
    return failures, checked


def self_test():
    assert faults('/a/b:') == ['']
    assert faults(':::::::') == [''] * 8
    assert faults('lib:/a') == ['lib']
    assert faults('$ORIGIN:$ORIGIN/../lib/tillwise:/abs') == []
    assert faults('${ORIGIN}/x') == []
    print('check_runpath self-test passed')


def main(argv):
    if argv[1:] == ['--self-test']:
        self_test()
        return 0
    failures, checked = check(argv[1:])
    for failure in failures:
        print('FAIL: ' + failure)
    if checked == 0:
        print('FAIL: no program or library found under ' + ' '.join(argv[1:]))
        return 1
    print(f'{checked} programs and libraries checked')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
