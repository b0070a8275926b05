#!/usr/bin/python3
"""The functions of the web page's program that ASYNCIFY must instrument: those
on a call chain that reaches a wait for the page (an import that gives the
browser control back), and no others.

Read from the program as linked and optimised without ASYNCIFY (wasm-dis text,
with names): a function is on such a chain if it calls a waiting import or a
function on one; if it calls a virtual function (through the table, the
index loaded from an object's table of virtual functions at an offset, at
the call or into a local before it) that may be one of those at that offset of some table of virtual functions in the
program's data; or if it calls through any other function pointer of the
type of one of those that is in the table. The program has no C++ exceptions: a call through
their invoke_* imports would be a chain this reading does not follow.

A function whose name starts with a prefix given after --never-in is on no
chain, whatever it calls: for code that is known never to wait, whose calls
through a pointer would otherwise be taken for calls to one.

  asyncify_list.py PROGRAM.wat LIST WAIT_IMPORT... [--never-in PREFIX...]
"""
import re
import sys


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def signature(text):
    params = tuple(re.findall(r"\(param (?:\$\S+ )?([^()]+)\)", text))
    params = tuple(t for group in params for t in group.split())
    results = tuple(t for group in re.findall(r"\(result ([^()]+)\)", text) for t in group.split())
    return params, results


def tokens(text):
    return re.findall(r'\(|\)|"(?:[^"\\]|\\.)*"|[^\s()]+', text)


def tree(items):
    """The s-expressions of a token list, as nested lists."""
    stack = [[]]
    for item in items:
        if item == "(":
            stack.append([])
        elif item == ")":
            if len(stack) == 1:
                break  # the module's own end, after its last function
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(item)
    return stack[0]


def data_bytes(literal):
    out, i, text = bytearray(), 0, literal[1:-1]
    escapes = {"t": 9, "n": 10, "r": 13, '"': 34, "'": 39, "\\": 92}
    while i < len(text):
        if text[i] == "\\":
            if text[i + 1] in escapes:
                out.append(escapes[text[i + 1]])
                i += 2
            else:
                out.append(int(text[i + 1:i + 3], 16))
                i += 3
        else:
            out += text[i].encode()
            i += 1
    return bytes(out)


def read(path):
    types, funcs, table, imports, data = {}, {}, [], {}, []
    current = None
    with open(path) as wat:
        for line in wat:
            if line.startswith(" (type "):
                name = line.split()[1]
                types[name] = signature(line[line.index("(func"):])
            elif line.startswith(" (import ") and "(func $" in line:
                name = re.search(r"\(func (\$[^\s()]+)", line).group(1)
                imports[name] = signature(line[line.index("(func"):])
            elif line.startswith(" (func "):
                name = line.split()[1]
                current = funcs[name] = {"sig": signature(line[len(" (func ") + len(name):]), "text": [line]}
            elif line.startswith(" (elem "):
                offset = int(re.search(r"\(i32\.const (\d+)\)", line).group(1))
                names = re.findall(r" (\$[^\s()]+)", line.split(")", 1)[1])
                table = [None] * offset + names
                current = None
            elif line.startswith(" (data "):
                at = int(re.search(r"\(i32\.const (\d+)\)", line).group(1))
                data.append((at, data_bytes(re.search(r'"(?:[^"\\]|\\.)*"', line).group(0))))
                current = None
            elif line.startswith(" ("):
                current = None
            elif current is not None:
                current["text"].append(line)
    for f in funcs.values():
        f["tree"] = tree(tokens("".join(f.pop("text"))))[0]
    return types, funcs, table, imports, data


def load_offset(node):
    """K where the node loads a virtual function's index: (i32.load offset=K (i32.load ...))."""
    if not isinstance(node, list) or not node or node[0] != "i32.load":
        return None
    offset = next((int(a[len("offset="):]) for a in node[1:] if isinstance(a, str) and a.startswith("offset=")), 0)
    inner = node[-1]
    return offset if isinstance(inner, list) and inner and inner[0] == "i32.load" else None


def slot_locals(node, found=None):
    """For each local the function sets, the offsets of the virtual functions'
    indices it is set to; None among them where it is set to anything else."""
    found = {} if found is None else found
    if isinstance(node, list) and node:
        if node[0] in ("local.set", "local.tee") and len(node) == 3:
            found.setdefault(node[1], set()).add(load_offset(node[2]))
        for child in node[1:]:
            slot_locals(child, found)
    return found


def calls(node, slots):
    """Each call under the node: ("call", name), ("virtual", type, offset), ("pointer", type).
    A virtual function's index may come straight from its load, or through a
    local that holds only such indices (`slots`, from slot_locals)."""
    if not isinstance(node, list) or not node:
        return
    head = node[0]
    if head == "call_indirect":
        kind = next(a[1] for a in node[1:] if isinstance(a, list) and a and a[0] == "type")
        index = node[-1]
        offsets = {load_offset(index)}
        if isinstance(index, list) and index[0] == "local.get":
            offsets = slots.get(index[1], {None})
        if None in offsets:
            yield ("pointer", kind)
        else:
            yield from (("virtual", kind, offset) for offset in sorted(offsets))
    elif head == "call":
        yield ("call", node[1])
    for child in node[1:]:
        yield from calls(child, slots)


def virtual_slots(table, data):
    """For each function in the program's tables of virtual functions, the offsets
    at which it stands from the start of a table: a run of words that are all
    function indices, after a word that is not (the type information's address)."""
    slots = {}
    for _, bytes_ in data:
        words = [int.from_bytes(bytes_[i:i + 4], "little") for i in range(0, len(bytes_) - 3, 4)]
        for start in range(4):  # tables are aligned to 4 in memory; segments may not start so
            words = [int.from_bytes(bytes_[i:i + 4], "little") for i in range(start, len(bytes_) - 3, 4)]
            run = None
            for n, word in enumerate(words):
                if 0 < word < len(table) and table[word]:
                    if run is None:
                        run = n
                    slots.setdefault(table[word], set()).add(4 * (n - run))
                else:
                    run = None
    return slots


def chains(types, funcs, table, waits, slots, never):
    calls_of = {name: list(calls(f["tree"], slot_locals(f["tree"]))) for name, f in funcs.items()}
    in_table = set(table)  # a call through a pointer reaches only these
    found = set()
    changed = True
    while changed:
        changed = False
        waiting_sigs = {funcs[name]["sig"] for name in found & in_table}
        waiting_slots = {(funcs[name]["sig"], offset) for name in found for offset in slots.get(name, ())}
        for name, made in calls_of.items():
            if name in found or name in never:
                continue
            for call in made:
                if call[0] == "call":
                    hit = call[1] in waits or call[1] in found
                elif call[0] == "virtual":
                    hit = (types[call[1]], call[2]) in waiting_slots
                else:
                    hit = types[call[1]] in waiting_sigs
                if hit:
                    found.add(name)
                    changed = True
                    break
    return found


def main():
    wat, out, *rest = sys.argv[1:]
    wait_names, prefixes = (rest[:rest.index("--never-in")], rest[rest.index("--never-in") + 1:]) if "--never-in" in rest else (rest, [])
    types, funcs, table, imports, data = read(wat)
    waits = {f"${name}" for name in wait_names}
    missing = waits - set(imports)
    if missing:
        sys.exit(f"asyncify_list.py: the program imports no {', '.join(sorted(missing))}: the list would be empty")
    if any(name.startswith("$invoke_") for name in imports):
        sys.exit("asyncify_list.py: the program is built with C++ exceptions, whose calls this reading does not follow")
    never = {name for name in funcs if unescape(name[1:]).startswith(tuple(prefixes))} if prefixes else set()
    for prefix in prefixes:
        if not any(unescape(name[1:]).startswith(prefix) for name in funcs):
            sys.exit(f"asyncify_list.py: no function of the program starts with {prefix}, said never to wait")
    found = chains(types, funcs, table, waits, virtual_slots(table, data), never)
    if "$main" not in found:
        sys.exit("asyncify_list.py: main reaches no wait: the analysis lost the chain")
    names = sorted(unescape(name[1:]) for name in found)
    with open(out, "w") as listing:
        listing.write("\n".join(names) + "\n")
    print(f"asyncify_list.py: {len(found)} of {len(funcs)} functions on a chain to a wait")


main()
