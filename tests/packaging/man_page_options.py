"""The manual page and the help texts name the same options.

Usage: man_page_options.py TRUV MAN_PAGE

Every option `truv --help` lists must have its entry under OPTIONS of the
manual page, and every entry there must be an option the help lists; the
same for each command (`truv serve`, `truv check`, ...) between
`truv COMMAND --help` and the page's `.SS "truv COMMAND ..."` section under
COMMANDS.  Every exit status the help lists must be under EXIT STATUS.

In the help an option line is one indented by at most six spaces that
starts with a dash; its option names are the words before the first double
space.  On the page an option is the tag line of a .TP entry.  Commands are
those the help's usage lines name ("or:  truv serve ...") and those the page
has a section for.
"""

from __future__ import annotations

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_text(program: str, command: str | None) -> str:
    args = [program] + ([command] if command else []) + ["--help"]
    done = subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise SystemExit(f"FAIL: '{' '.join(args)}' ended with status {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def help_options(text: str) -> set[str]:
    found = set()
    for line in text.splitlines():
        m = re.match(r"( {1,6})-", line)
        if m:
            tag = re.split(r"\s{2,}", line.strip())[0]
            found.update(OPTION.findall(tag))
    return found


def help_commands(text: str) -> set[str]:
    return set(re.findall(r"^\s*(?:Usage:|or:)\s+truv\s+([a-z][a-z-]*)\b", text, re.M))


def help_statuses(text: str) -> set[str]:
    part = text.split("Exit status:", 1)
    if len(part) < 2:
        return set()
    return set(re.findall(r"^ {1,6}(\d+)\s", part[1], re.M))


def plain(troff: str) -> str:
    """The text of a troff line without its macro, quotes and font changes."""
    troff = re.sub(r"^\.\w+\s*", "", troff)
    troff = re.sub(r"\\f[BIRP]|\\f\(\w\w|\\&", "", troff)
    return troff.replace("\\-", "-").replace('"', "")


def page_sections(page: str) -> dict[str, list[str]]:
    """The page's lines by section: "OPTIONS", "EXIT STATUS", and
    "command NAME" for each .SS "truv NAME ..." under COMMANDS."""
    sections: dict[str, list[str]] = {}
    current = None
    top = None
    for line in page.splitlines():
        if line.startswith(".SH"):
            top = plain(line).strip()
            current = top
        elif line.startswith(".SS") and top == "COMMANDS":
            words = plain(line).split()
            current = f"command {words[1]}" if len(words) > 1 and words[0] == "truv" else None
        elif current is not None:
            sections.setdefault(current, []).append(line)
    return sections


def tags(lines: list[str]) -> list[str]:
    return [plain(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


def main() -> int:
    program, man_path = sys.argv[1], sys.argv[2]
    with open(man_path, encoding="utf-8") as f:
        page = f.read()
    sections = page_sections(page)
    problems = []

    def compare(where_help: str, help_opts: set[str], where_page: str, section: str) -> None:
        page_opts = set()
        for tag in tags(sections.get(section, [])):
            page_opts.update(OPTION.findall(tag))
        for o in sorted(help_opts - page_opts):
            problems.append(f"{o}: listed by '{where_help}' but not in {man_path} ({where_page}: "
                            f"add a .TP entry whose tag line names {o})")
        for o in sorted(page_opts - help_opts):
            problems.append(f"{o}: in {man_path} ({where_page}) but not listed by '{where_help}'")

    main_help = help_text(program, None)
    compare("truv --help", help_options(main_help), ".SH OPTIONS", "OPTIONS")

    commands = help_commands(main_help)
    documented = {s.split(" ", 1)[1] for s in sections if s.startswith("command ")}
    for c in sorted(commands - documented):
        problems.append(f"truv {c}: named by 'truv --help' but {man_path} has no "
                        f'.SS "truv {c} ..." section under .SH COMMANDS')
    for c in sorted(commands | documented):
        compare(f"truv {c} --help", help_options(help_text(program, c)),
                f'.SS "truv {c}" under .SH COMMANDS', f"command {c}")

    page_statuses = {plain(t).strip() for t in tags(sections.get("EXIT STATUS", []))}
    for s in sorted(help_statuses(main_help) - page_statuses, key=int):
        problems.append(f"exit status {s}: listed by 'truv --help' but not in {man_path} (.SH \"EXIT STATUS\")")

    if not sections.get("OPTIONS"):
        problems.append(f"{man_path} has no .SH OPTIONS section")
    for p in problems:
        print("FAIL:", p)
    if problems:
        return 1
    print(f"the manual page and the help texts agree (truv and {', '.join(sorted(commands | documented))})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
