#!/usr/bin/env python3
"""The layers keep to the table in CONTRIBUTING.md.

Reads every #include of the program's folders and fails on an include of one of our folders that
the table's "may include" column does not allow, on a Qt module outside its "Qt" column, on a
folder the table does not list, and on any cycle between folders.
Usage: layers_test.py SOURCE_DIR
"""
import glob
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
root = os.path.abspath(root)
# Folders that are no layer: they may use any layer.
# Build folders (build, build-asan, build-arm64, build-arm64-all, …) are no layer either.
outside = {'tests', 'bench', 'fuzz', 'tools', 'docs', 'packaging', '.git', '.ci'}

table = {}  # folder -> (allowed folders, allowed Qt modules or None for any Qt but none)
text = open(os.path.join(root, 'CONTRIBUTING.md'), encoding='utf-8').read()
section = text.split('## The layers and what each may include', 1)[1].split('\n## ', 1)[0]
for line in section.splitlines():
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    if len(cells) != 4 or cells[0] in ('layer', '') or set(cells[0]) <= set('-'):
        continue
    folders = re.findall(r'`([a-z_]+(?:/[a-z_]+)*)/`', cells[1])
    if len(folders) != 1:
        sys.exit(f'layers: the row "{line.strip()}" names no single folder')
    may = set(re.findall(r'`([a-z_]+(?:/[a-z_]+)*)/`', cells[2]))
    qt = cells[3]
    modules = set() if qt.lower().startswith('none') else set(re.findall(r'[A-Z][A-Za-z]+', qt))
    table[folders[0]] = (may, modules)

def layer_of(path):
    """The table's folder a source path belongs to (the longest listed prefix)."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best

qt_dirs = glob.glob('/usr/include/*/qt6') + glob.glob('/usr/include/qt6')
def qt_module(header):
    """The Qt module whose include folder holds HEADER (QLabel -> Widgets), or None."""
    if '/' in header:
        m = re.match(r'Qt([A-Za-z]+)/', header)
        return m.group(1) if m else None
    for d in qt_dirs:
        for path in glob.glob(os.path.join(d, 'Qt*', header)):
            return os.path.basename(os.path.dirname(path))[2:]
    return None

problems = []
edges = {}
for dirpath, dirnames, filenames in os.walk(root):
    rel_dir = os.path.relpath(dirpath, root)
    top = rel_dir.split(os.sep)[0]
    if rel_dir != '.' and (top in outside or top.startswith('.') or top.startswith('build')):
        dirnames[:] = []
        continue
    for name in filenames:
        if not name.endswith(('.cpp', '.hpp', '.h', '.cc')):
            continue
        rel = os.path.normpath(os.path.join(rel_dir, name))
        if rel_dir == '.':
            continue
        layer = layer_of(rel)
        if layer is None:
            problems.append(f'{rel}: its folder is in no row of the table')
            continue
        may, modules = table[layer]
        for n, line in enumerate(open(os.path.join(root, rel), encoding='utf-8'), 1):
            m = re.match(r'\s*#\s*include\s*([<"])([^>"]+)[>"]', line)
            if not m:
                continue
            header = m.group(2)
            if m.group(1) == '"' and '/' in header:
                target = layer_of(header)
                if target is None or target == layer:
                    continue
                edges.setdefault(layer, set()).add(target)
                if target not in may:
                    problems.append(f'{rel}:{n}: {layer}/ may not include {header}')
            elif m.group(1) == '<' and re.match(r'Q[A-Za-z]', header):
                module = qt_module(header)
                if module is None:
                    continue
                if module != 'Core' and module not in modules or not modules:
                    problems.append(f'{rel}:{n}: {layer}/ may not use Qt {module} ({header})')

# A cycle between folders, even through allowed edges.
state = {}
def visit(node, path):
    state[node] = 1
    for nxt in sorted(edges.get(node, ())):
        if state.get(nxt) == 1:
            problems.append('cycle: ' + ' -> '.join(path[path.index(nxt):] + [nxt]))
        elif nxt not in state:
            visit(nxt, path + [nxt])
    state[node] = 2
for node in sorted(edges):
    if node not in state:
        visit(node, [node])

for p in problems:
    print(p)
print(f'layers: {len(table)} folders, {sum(len(v) for v in edges.values())} dependencies, '
      f'{len(problems)} problems')
sys.exit(1 if problems else 0)
