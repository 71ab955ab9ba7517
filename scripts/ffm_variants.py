#!/usr/bin/env python3
"""Generate the FindForcedMate variant table and the node's instances from the member tables.

Developer tool, not used by the build:

    scripts/ffm_variants.py DOCS_DIR [-o src/search/ffm_variant_table.inc] [--check]

Besides the variant table the script writes, next to it, the node's instance
files: ffm_node_instances.h (the node template's declaration and one extern
template declaration per variant, so that each instance is compiled in one
file only), ffm_node_instances_NN.cpp (the explicit instantiations, spread
over INSTANCE_FILES files so the build stays parallel) and ffm_node_table.inc
(the instances' addresses, indexed as the variant rows are). With --check
nothing is written: the script tells whether the checked-in files equal what
it would write. The root variants get the same: ffm_root_instances.h,
ffm_root_instances_NN.cpp and ffm_root_table.inc.

DOCS_DIR holds the design text (*.md). The script reads every instance block's
member table (search variants, root variants), checks that the variants form
one set without duplicates, derives each variant's runner copy, kind-3
partner, heuristics-fallback target and child variant, cross-checks them with
the targets the tables name, marks which variants a root reaches, and writes
the checked-in table.
"""
import argparse
import collections
import glob
import os
import re
import sys

SIX = r'(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)'
RE_SEARCH = re.compile(r'(?<![A-Za-z])FindMateFFM<' + SIX + '>')
RE_RUNNER = re.compile(r'FindMateMultithreadingLevelFFM<' + SIX + '>')
RE_ROOT = re.compile(r'FindMateFFMRoot<(\d+),\s*(-?\d+),\s*(\d+),\s*(on|off)>')
# A numbered section heading: '# <word> 17.105: <title>'.
RE_HEAD = re.compile(r'^# \w+ (\d+)\.(\d+):')
# The owner line under a heading: '<word>: <owner>. Builds on: ...'.
RE_OWNER = re.compile(r'^[A-Z]\w+: ')

# The template's own sections hold the instances of search block 1 and of
# root block 1; their owner lines name no block.
SEARCH_SECTIONS = {17: 1}
ROOT_SECTIONS = {18: 1}


def load_sections(docs):
    """{(major, minor): [owner line, [lines]]} of every numbered section."""
    sections = {}
    for path in sorted(glob.glob(os.path.join(docs, '*.md'))):
        cur = None
        with open(path, encoding='utf-8') as f:
            for line in f:
                line = line.rstrip('\n')
                m = RE_HEAD.match(line)
                if m:
                    cur = (int(m[1]), int(m[2]))
                    sections[cur] = ['', []]
                    continue
                if cur is None:
                    continue
                if RE_OWNER.match(line) and not sections[cur][0]:
                    sections[cur][0] = line
                sections[cur][1].append(line)
    return sections


def block_of(key, owner_line, kind):
    """Instance block number of a section, or None when it is not one of kind."""
    if kind == 'search':
        if key[0] in SEARCH_SECTIONS and 105 <= key[1] <= 299 and key[1] != 109:
            return SEARCH_SECTIONS[key[0]]
        m = re.search(r'FindForcedMate search instances, block (\d+)', owner_line)
    else:
        if key[0] in ROOT_SECTIONS and key[1] >= 104:
            return ROOT_SECTIONS[key[0]]
        m = re.search(r'FindForcedMate root instances, block (\d+)', owner_line)
    return int(m[1]) if m else None


def tables(lines):
    """Yield (index, header cells, rows of cells, text line before the table)."""
    i = 0
    while i < len(lines):
        if lines[i].startswith('|') and i + 1 < len(lines) and lines[i + 1].startswith('|---'):
            head = cells(lines[i])
            rows = []
            j = i + 2
            while j < len(lines) and lines[j].startswith('|'):
                rows.append(cells(lines[j]))
                j += 1
            before = next((lines[k] for k in range(i - 1, -1, -1) if lines[k].strip()), '')
            yield i, head, rows, before
            i = j
        else:
            i += 1


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def norm(cell):
    return cell.replace('`', '').strip().lower()


def six(m):
    return tuple(int(x) for x in m)


def ints(cell):
    cell = norm(cell)
    if cell in ('on', 'yes'):
        return [1]
    if cell in ('off', 'no'):
        return [0]
    return [int(x) for x in re.findall(r'-?\d+', cell)]


PARAM_COLUMNS = [
    (0, r'^kind$'),
    (1, r'^(verifyheuristics|m_nverifyheuristics)$'),
    (2, r'^(logmoves|log|m_blogmoves)$'),
    (3, r'^(temporary register|register)$'),
    (4, r'^queen cap$'),
    (5, r'^(qmd|m_shlookforquickermatedepth|quicker-mate depth|bound)$'),
]


def param_columns(head):
    cols = {}
    for idx, h in enumerate(head):
        for p, pat in PARAM_COLUMNS:
            if re.match(pat, norm(h)):
                cols[p] = idx
    return cols


def product(values):
    out = [()]
    for vs in values:
        out = [o + (v,) for o in out for v in vs]
    return out


INSTANCE_COLUMN = re.compile(r'^(instance|member|relative|members of this block.*)$')


def search_members(key, lines, block, fixed):
    """Members that one section's member tables list, in their order."""
    found = []
    tbls = list(tables(lines))
    # Tables that name the members in an instance column.
    for _, head, rows, _ in tbls:
        col = next((i for i, h in enumerate(head) if INSTANCE_COLUMN.match(norm(h))), None)
        if col is None:
            continue
        for r in rows:
            if col < len(r):
                found += [six(m) for m in RE_SEARCH.findall(r[col])]
    # Tables that give the members by their values.
    for _, head, rows, before in tbls:
        if any(INSTANCE_COLUMN.match(norm(h)) for h in head):
            continue
        cols = param_columns(head)
        matrix = [i for i, h in enumerate(head)
                  if re.match(r'^register (on|off), queen cap (on|off)$', norm(h))]
        if matrix and 0 in cols:
            for r in rows:
                base = [ints(r[cols[p]]) for p in (0, 1, 2)]
                for i in matrix:
                    reg, qc = re.findall(r'(on|off)', norm(head[i]))
                    for v in product(base + [[reg == 'on'], [qc == 'on'], ints(r[i])]):
                        found.append(tuple(int(x) for x in v))
            continue
        if len(cols) < 3:
            continue
        given = set(cols)
        missing = [p for p in range(6) if p not in given]
        if any(p not in fixed for p in missing):
            continue
        for r in rows:
            vals = [ints(r[cols[p]]) if p in cols else fixed[p] for p in range(6)]
            found += product(vals)
    # Lists of members written out group by group.
    if fixed.get('lists'):
        for l in lines:
            if re.match(r'^- [^:]*: `FindMateFFM<', l):
                found += [six(m) for m in RE_SEARCH.findall(l)]
    return found


# Values that a block fixes in its text rather than in its table columns,
# and blocks whose member set is the product of two of its tables.
FIXED = {
    (31, 101): {'lists': True},
    (32, 101): {0: [2], 1: [-1, 0]},
}


def product_tables(key, lines):
    """Blocks that give groups (one table) times combinations (another)."""
    tbls = list(tables(lines))
    groups = combos = None
    for _, head, rows, before in tbls:
        cols = param_columns(head)
        if set(cols) == {1, 2} and norm(before).startswith('table a'):
            groups = [(ints(r[cols[1]])[0], ints(r[cols[2]])[0]) for r in rows]
        if set(cols) == {3, 4, 5} and norm(before).startswith('table b'):
            combos = [tuple(ints(r[cols[p]])[0] for p in (3, 4, 5)) for r in rows]
    if groups is None or combos is None:
        return []
    # The block's kind: that of the first member the section names.
    first = RE_SEARCH.search(' '.join(lines))
    if first is None:
        return []
    kind = int(first[1])
    return [(kind, v, l) + c for v, l in groups for c in combos]


def root_members(lines):
    """(root, search variant, row cells) of one section's root tables."""
    out = []
    for _, head, rows, _ in tables(lines):
        if not head or not re.match(r'^(root|instance|root instance)$', norm(head[0])):
            continue
        scol = next((i for i, h in enumerate(head)
                     if re.match(r'^(own |per-reply )?search instance', norm(h))), None)
        if scol is None:
            continue
        for r in rows:
            m = RE_ROOT.search(r[0])
            s = RE_SEARCH.search(r[scol])
            if m and s:
                root = (int(m[1]), int(m[2]), int(m[3]), 1 if m[4] == 'on' else 0)
                out.append((root, six(s.groups()), r))
    return out


def runner_block_of(key, owner_line):
    if key == (15, 104):
        return 1
    m = re.search(r'runner copies, block (\d+)', owner_line)
    return int(m[1]) if m else None


def runner_members(key, lines):
    """Runner copies that one runner block lists, by name or by value tables."""
    found = []
    tbls = list(tables(lines))
    named = [six(m) for l in lines for m in RE_RUNNER.findall(l)]
    # Matrices: rows of kind, verify and log; columns of register, queen cap
    # (and depth), cells with the depths or yes/no.
    for _, head, rows, _ in tbls:
        cols = param_columns(head)
        if not {0, 1, 2} <= set(cols):
            continue
        for r in rows:
            base = [ints(r[cols[p]]) for p in (0, 1, 2)]
            for i, h in enumerate(head):
                hn = norm(h)
                m = re.match(r'^register (\d), queen cap (\d)$', hn)
                if m:
                    found += product(base + [[int(m[1])], [int(m[2])], ints(r[i])])
                m = re.match(r'^(\d)/(\d)/(\d+)$', hn)
                if m and norm(r[i]) == 'yes':
                    found += product(base + [[int(m[1])], [int(m[2])], [int(m[3])]])
    # Groups (kind, verify, log) times combinations (register, queen cap, depth).
    groups = combos = None
    for _, head, rows, _ in tbls:
        cols = param_columns(head)
        if set(cols) == {0, 1, 2} and not any('/' in h for h in head):
            groups = [tuple(ints(r[cols[p]])[0] for p in (0, 1, 2)) for r in rows]
        if set(cols) == {3, 4, 5}:
            combos = [tuple(ints(r[cols[p]])[0] for p in (3, 4, 5)) for r in rows]
    if combos and not groups:
        m = re.search(r'kind (\d) \S+ `VerifyHeuristics` ([-0-9, and]+) \S+ search-tree log on and off',
                      ' '.join(lines))
        if m:
            groups = [(int(m[1]), v, l) for v in ints(m[2]) for l in (1, 0)]
    if groups and combos and not found:
        found += [g + c for g in groups for c in combos]
    return found if found else named


def partner_of(v):
    kind, verify, log, reg, qc, bound = v
    if kind > 2:
        return None
    return (3, verify, log, reg, qc, abs(bound))


def fallback_of(v):
    kind, verify, log, reg, qc, bound = v
    if kind < 7:
        return None
    return (2, verify, 0, reg, 0, bound)


def child_of(v):
    kind, verify, log, reg, qc, bound = v
    return (kind, verify, log, reg, qc, abs(bound))


def root_search(root):
    kind, verify, log, lfqm = root
    return (kind, verify, log, 1, 0, 32767 if lfqm else (11 if kind >= 7 else 9))


def root_relative(root):
    kind, verify, log, lfqm = root
    if kind < 7:
        return None
    return (2, verify, 0, 1, 0, -32767 if lfqm else -11)


INSTANCE_FILES = 16
ROOT_INSTANCE_FILES = 4
NODE_ARGS = '(TChessboard&, uint16_t, const TFFMNodeRules&)'


def template_args(v):
    kind, verify, log, reg, qcap, bound = v
    tf = lambda x: 'true' if x else 'false'
    return '%d, %d, %s, %s, %s, %d' % (kind, verify, tf(log), tf(reg), tf(qcap), bound)


def generated_head(what):
    return ['// Generated by scripts/ffm_variants.py from the instance blocks\' member',
            '// tables. Do not edit by hand; run the script again instead.',
            '//'] + ['// ' + line if line else '//' for line in what]


def root_template_args(r):
    return '%d, %d, %s, %s' % (r[0], r[1], 'true' if r[2] else 'false', 'true' if r[3] else 'false')


def root_instance_files(roots):
    """{file name: text} of the root's instance files."""
    files = {}
    out = generated_head(['The root node template and its instances, one per root row. Each',
                          'instance is compiled in one of the ffm_root_instances_NN.cpp files only.'])
    out += ['#pragma once', '', '#include <cstdint>', '', '#include "board/chessboard.h"', '',
            'namespace ffm_node {', '',
            'template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>',
            'uint8_t FindMateFFMRoot(TChessboard& position);', '',
            'using TRootInstance = uint8_t (*)(TChessboard&);', '']
    for i, r in enumerate(roots):
        out.append('extern template uint8_t FindMateFFMRoot<%s>(TChessboard&); // %d' % (root_template_args(r), i))
    out += ['', '} // namespace ffm_node']
    files['ffm_root_instances.h'] = out
    n = len(roots)
    for f in range(ROOT_INSTANCE_FILES):
        lo, hi = f * n // ROOT_INSTANCE_FILES, (f + 1) * n // ROOT_INSTANCE_FILES
        out = generated_head(['Instances of the root rows %d to %d.' % (lo, hi - 1)])
        out += ['#include "search/ffm_root_impl.h"', '', 'namespace ffm_node {', '']
        for i in range(lo, hi):
            out.append('template uint8_t FindMateFFMRoot<%s>(TChessboard&); // %d %s' % (root_template_args(roots[i]), i,
                                                                           root_name(roots[i])))
        out += ['', '} // namespace ffm_node']
        files['ffm_root_instances_%02d.cpp' % f] = out
    out = generated_head(['The root instances, indexed as the root rows are.'])
    out.append('constexpr ffm_node::TRootInstance kFFMRootInstances[] = {')
    for i, r in enumerate(roots):
        out.append('    &ffm_node::FindMateFFMRoot<%s>, // %d' % (root_template_args(r), i))
    out.append('};')
    files['ffm_root_table.inc'] = out
    return files


def instance_files(every):
    """{file name: text} of the node's instance files."""
    files = {}
    out = generated_head(['The search node template and its instances, one per variant row. Each',
                          'instance is compiled in one of the ffm_node_instances_NN.cpp files only.'])
    out += ['#pragma once', '', '#include <cstdint>', '', '#include "board/chessboard.h"',
            '#include "search/ffm_search_node.h"', '', 'namespace ffm_node {', '',
            'template <uint8_t Kind, int8_t Verify, bool Log, bool Register, bool QueenCap, int16_t Bound>',
            'uint8_t FindMateFFM(TChessboard& position, uint16_t moveCap, const TFFMNodeRules& rules);', '',
            'using TInstance = uint8_t (*)%s;' % NODE_ARGS, '']
    for i, v in enumerate(every):
        out.append('extern template uint8_t FindMateFFM<%s>%s; // %d' % (template_args(v), NODE_ARGS, i))
    out += ['', '} // namespace ffm_node']
    files['ffm_node_instances.h'] = out
    n = len(every)
    for f in range(INSTANCE_FILES):
        lo, hi = f * n // INSTANCE_FILES, (f + 1) * n // INSTANCE_FILES
        out = generated_head(['Instances of the variant rows %d to %d.' % (lo, hi - 1)])
        out += ['#include "search/ffm_search_node_impl.h"', '', 'namespace ffm_node {', '']
        for i in range(lo, hi):
            out.append('template uint8_t FindMateFFM<%s>%s; // %d %s' % (template_args(every[i]), NODE_ARGS, i,
                                                                       name(every[i])))
        out += ['', '} // namespace ffm_node']
        files['ffm_node_instances_%02d.cpp' % f] = out
    out = generated_head(['The instances, indexed as the variant rows are.'])
    out.append('constexpr ffm_node::TInstance kFFMNodeInstances[] = {')
    for i, v in enumerate(every):
        out.append('    &ffm_node::FindMateFFM<%s>, // %d' % (template_args(v), i))
    out.append('};')
    files['ffm_node_table.inc'] = out
    return files


def name(v):
    return 'FindMateFFM<%s>' % ','.join(str(x) for x in v)


def root_name(r):
    return 'FindMateFFMRoot<%d,%d,%d,%s>' % (r[0], r[1], r[2], 'on' if r[3] else 'off')


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('docs')
    ap.add_argument('-o', '--output', default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'search', 'ffm_variant_table.inc'))
    ap.add_argument('--force', action='store_true', help='write the table even when checks fail')
    ap.add_argument('--check', action='store_true',
                    help='write nothing; exit 1 when a checked-in file differs from what would be written')
    args = ap.parse_args()
    if not glob.glob(os.path.join(args.docs, '*.md')):
        ap.error('no *.md files in %s' % args.docs)
    sections = load_sections(args.docs)
    problems = []

    # Search variants by block.
    blocks = collections.OrderedDict()
    owner = {}
    for key in sorted(sections):
        owner_line, lines = sections[key]
        block = block_of(key, owner_line, 'search')
        if block is None:
            continue
        found = search_members(key, lines, block, FIXED.get(key, {}))
        found += product_tables(key, lines)
        for v in found:
            if v in owner and owner[v] != block:
                problems.append('%s listed by blocks %d and %d' % (name(v), owner[v], block))
                continue
            if v not in owner:
                owner[v] = block
                blocks.setdefault(block, []).append(v)

    # Names a member row gives for its partner and fallback: cross-check.
    for key in sorted(sections):
        owner_line, lines = sections[key]
        if block_of(key, owner_line, 'search') is None:
            continue
        for _, head, rows, _ in tables(lines):
            col = next((i for i, h in enumerate(head) if INSTANCE_COLUMN.match(norm(h))), None)
            if col is None:
                continue
            for r in rows:
                ms = [six(m) for m in RE_SEARCH.findall(r[col])]
                if len(ms) != 1:
                    continue
                v = ms[0]
                for c, h in zip(r, head):
                    hn = norm(h)
                    for rm in RE_RUNNER.findall(c):
                        if six(rm) != v and 'runner' in hn:
                            problems.append('%s: runner %s' % (name(v), six(rm)))
                    for t in [six(m) for m in RE_SEARCH.findall(c)]:
                        if t == v or 'called by' in hn or 'reached' in hn or 'entered' in hn \
                                or 'caller' in hn or hn.startswith('also'):
                            continue
                        if t[0] == 3 and v[0] <= 2 and t != partner_of(v):
                            problems.append('%s: re-check %s' % (name(v), name(t)))
                        if t[0] == 2 and v[0] >= 7 and t != fallback_of(v):
                            problems.append('%s: fallback %s' % (name(v), name(t)))

    # Root variants.
    roots = collections.OrderedDict()
    checked = 0
    for key in sorted(sections):
        owner_line, lines = sections[key]
        block = block_of(key, owner_line, 'root')
        if block is None:
            continue
        for root, search, row in root_members(lines):
            if search != root_search(root):
                problems.append('%s: search %s' % (root_name(root), name(search)))
            for t in [six(m) for c in row[1:] for m in RE_SEARCH.findall(c)]:
                if t == search:
                    continue
                if t[0] == 3:
                    ok = t == partner_of(search)
                elif t[0] == 2 and t[5] < 0:
                    ok = t == root_relative(root)
                else:
                    ok = False
                checked += 1
                if not ok:
                    problems.append('%s: calls %s' % (root_name(root), name(t)))
            if root not in roots:
                roots[root] = block

    # Runner copies by runner block.
    runner_owner = {}
    runner_extra = []
    for key in sorted(sections):
        owner_line, lines = sections[key]
        block = runner_block_of(key, owner_line)
        if block is None:
            continue
        for v in runner_members(key, lines):
            if v in runner_owner and runner_owner[v] != block:
                problems.append('runner %s listed by runner blocks %d and %d' % (name(v), runner_owner[v], block))
            elif v not in runner_owner:
                runner_owner[v] = block
                if v not in owner:
                    runner_extra.append(v)
    for v in owner:
        if v not in runner_owner:
            problems.append('%s has no runner copy in a runner block' % name(v))

    every = [v for b in blocks for v in blocks[b]]
    index = {v: i for i, v in enumerate(every)}
    for v in every:
        for t in (partner_of(v), fallback_of(v), child_of(v)):
            if t is not None and t not in index:
                problems.append('%s: target %s is no variant' % (name(v), name(t)))
    for r in roots:
        for t in (root_search(r), root_relative(r), partner_of(root_search(r))):
            if t is not None and t not in index:
                problems.append('%s: target %s is no variant' % (root_name(r), name(t)))

    # Variants a root reaches: its search variant, its re-check and its
    # relative, then everything these call (the runner copy leads back to
    # the same variant).
    reach = set()
    todo = []
    for r in roots:
        todo += [t for t in (root_search(r), partner_of(root_search(r)), root_relative(r)) if t]
    while todo:
        v = todo.pop()
        if v in reach or v not in index:
            continue
        reach.add(v)
        todo += [t for t in (partner_of(v), fallback_of(v), child_of(v)) if t]

    if len(every) != 726:
        problems.append('%d search variants, expected 726' % len(every))
    if len(roots) != 120:
        problems.append('%d root variants, expected 120' % len(roots))
    for p in problems:
        print('problem:', p, file=sys.stderr)

    out = []
    out.append('// Generated by scripts/ffm_variants.py from the instance blocks\' member')
    out.append('// tables. Do not edit by hand; run the script again instead.')
    out.append('//')
    out.append('// Search rows: {kind, verify, log, register, queen cap, bound}, owning block,')
    out.append('// block of its runner copy (which carries the same six values), kind-3')
    out.append('// partner row, heuristics-fallback row, child row (-1: none), reached from')
    out.append('// a root.')
    out.append('')
    out.append('constexpr TFFMVariantRow kFFMVariantRows[] = {')
    for i, v in enumerate(every):
        p, f = partner_of(v), fallback_of(v)
        out.append('    {{%d, %d, %d, %d, %d, %d}, %d, %d, %d, %d, %d, %d}, // %d %s' % (
            v + (owner[v], runner_owner.get(v, 0), index[p] if p else -1, index[f] if f else -1, index[child_of(v)],
                 1 if v in reach else 0, i, name(v))))
    out.append('};')
    out.append('')
    out.append('// Root rows: {kind, verify, log, quicker-mate}, owning block, search row,')
    out.append('// kind-3 re-check row, heuristics-fallback relative row (-1: none).')
    out.append('constexpr TFFMRootRow kFFMRootRows[] = {')
    for r in roots:
        s = root_search(r)
        p, rel = partner_of(s), root_relative(r)
        out.append('    {{%d, %d, %d, %d}, %d, %d, %d, %d}, // %s' % (
            r + (roots[r], index[s], index[p] if p else -1, index[rel] if rel else -1, root_name(r))))
    out.append('};')
    out.append('')
    out.append('// Runner copies of search nodes that no dispatcher names (entered with a')
    out.append('// small move cap only, so they never split): six values, runner block.')
    out.append('constexpr TFFMRunnerOnlyRow kFFMRunnerOnlyRows[] = {')
    for v in runner_extra:
        out.append('    {{%d, %d, %d, %d, %d, %d}, %d}, // %s' % (v + (runner_owner[v], name(v))))
    out.append('};')
    out.append('')
    counts = collections.Counter(owner[v] for v in every)
    out.append('// Variants per block, as the blocks count them.')
    out.append('constexpr TFFMBlockCount kFFMBlockCounts[] = {')
    for b in sorted(counts):
        out.append('    {%d, %d},' % (b, counts[b]))
    out.append('};')
    print('%d names in root rows checked' % checked)
    print('%d search variants in %d blocks, %d roots, %d reached from a root; %d problems' % (
        len(every), len(counts), len(roots), len(reach), len(problems)))
    for b in sorted(counts):
        print('  block %2d: %d' % (b, counts[b]))
    rcounts = collections.Counter(runner_owner.values())
    print('runner copies: %d, %d of them of no table variant: %s' % (
        len(runner_owner), len(runner_extra), ' '.join(name(v) for v in runner_extra)))
    for b in sorted(rcounts):
        print('  runner block %2d: %d' % (b, rcounts[b]))
    files = {args.output: out}
    outdir = os.path.dirname(os.path.abspath(args.output))
    for fname, text in list(instance_files(every).items()) + list(root_instance_files(list(roots)).items()):
        files[os.path.join(outdir, fname)] = text
    if args.check:
        differ = 0
        for path, text in files.items():
            try:
                with open(path, encoding='utf-8') as f:
                    same = f.read() == '\n'.join(text) + '\n'
            except OSError:
                same = False
            if not same:
                differ += 1
                print('differs: %s' % path, file=sys.stderr)
        print('%d generated files, %d differ' % (len(files), differ))
        return 1 if differ or problems else 0
    if problems and not args.force:
        print('table not written (use --force to write it anyway)', file=sys.stderr)
        return 1
    for path, text in files.items():
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(text) + '\n')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
