#!/usr/bin/env python3
"""Fails on a co_await whose result g++ 12 may destroy twice.

g++ 12 frees the result of a co_await that stands inside a braced or designated initializer a second
time (a heap-use-after-free under the sanitizers, an abort in a release build); the same compiler has
mishandled awaits inside argument lists and conditional operators too. The house rule is to await into a
local first. This check reads every C++ file under the folders it is given and names each co_await that
stands in a braced initializer, an argument list, a subscript or lambda capture, or an operand of ?:.

Usage: check_co_await_placement.py FOLDER… ; exits 1 and prints file:line for every finding.
"""

import pathlib
import re
import sys

# Words before "(" that open a condition or a loop head rather than an argument list.
CONDITION_WORDS = {"if", "while", "switch", "for", "catch", "constexpr"}
# Words and marks before "{" that open a statement block rather than an initializer.
BLOCK_OPENERS = {")", ";", "{", "}", "]", ":", "else", "do", "try", "mutable", "noexcept", "const",
                 "override", "final", "namespace"}
TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<word>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>\d[\w.']*)
  | (?P<mark>->|::|\S)
""", re.VERBOSE | re.DOTALL)


def tokens(text):
    """Yields (kind, text, line) for the code's tokens; comments and literals become one token each."""
    line = 1
    counted = 0
    for match in TOKEN.finditer(text):
        line += text.count("\n", counted, match.start())
        counted = match.start()
        kind = match.lastgroup if match.lastgroup != "delim" else "raw"
        if kind != "comment":
            yield ("literal" if kind in ("raw", "string", "char", "number") else kind), match.group(), line


def opens_block(code, brace):
    """Whether the "{" at index brace opens a statement block (a body) rather than an initializer."""
    before = code[brace - 1][1] if brace > 0 else ";"
    if before in BLOCK_OPENERS:
        return True
    # A trailing return type: "-> QCoro::Task<> {" or "-> Task<std::invoke_result_t<F &, A &>> {". An
    # unbalanced "(" on the way means the brace stands inside an argument list.
    depth = 0
    index = brace - 1
    while index >= 0 and code[index][1] not in (";", "{", "}", "=", "return", "co_return"):
        value = code[index][1]
        if value == ")":
            depth += 1
        elif value == "(":
            if depth == 0:
                return False
            depth -= 1
        elif value == "->" and depth == 0:
            return True
        index -= 1
    return False


def findings(text):
    code = list(tokens(text))
    stack = []  # indices of the open brackets
    # For every bracket level: whether a "?" has been seen in the current expression.
    for index, (kind, value, line) in enumerate(code):
        if value in ("(", "{", "["):
            stack.append(index)
        elif value in (")", "}", "]"):
            if stack:
                stack.pop()
        elif value == "co_await" and kind == "word" and code[index - 1][1] != "operator":
            reason = placement(code, stack, index)
            if reason:
                yield line, reason


def groups(code, opener):
    """Whether the "(" at index opener only groups an expression, as in "(co_await f()).size()"."""
    return code[opener][1] == "(" and code[opener - 1][0] != "word" and code[opener - 1][1] not in (">", ")", "]")


def placement(code, stack, index):
    if stack:
        # A grouping parenthesis hides nothing: "CO_VERIFY(!(co_await f()))" is still an argument list.
        level = len(stack) - 1
        while level > 0 and groups(code, stack[level]):
            level -= 1
        opener = stack[level]
        mark = code[opener][1]
        before = code[opener - 1][1] if opener > 0 else ""
        if mark == "[":
            return "inside a subscript or a lambda capture"
        if mark == "{" and not opens_block(code, opener):
            return "inside a braced initializer"
        if mark == "(" and before not in CONDITION_WORDS:
            if code[opener - 1][0] == "word" or before in (">", ")", "]"):
                if before not in ("return", "co_return", "co_await", "co_yield", "throw"):
                    return "inside an argument list"
    if in_conditional(code, stack, index):
        return "in an operand of the conditional operator"
    return None


def in_conditional(code, stack, index):
    """Whether the expression around code[index], at its bracket level, holds a "?"."""
    floor = stack[-1] if stack else -1
    depth = 0
    start = index - 1
    while start > floor:
        value = code[start][1]
        if value in (")", "}", "]"):
            depth += 1
        elif value in ("(", "{", "["):
            depth -= 1
        elif depth == 0 and value in (";", ","):
            break
        elif depth == 0 and value == "?":
            return True
        start -= 1
    depth = 0
    end = index + 1
    while end < len(code):
        value = code[end][1]
        if value in ("(", "{", "["):
            depth += 1
        elif value in (")", "}", "]"):
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and value in (";", ","):
            break
        elif depth == 0 and value == "?":
            return True
        end += 1
    return False


def main(folders):
    failed = False
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            for line, reason in findings(path.read_text(encoding="utf-8")):
                print(f"{path}:{line}: co_await {reason}: await into a local first")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
