#!/usr/bin/env python3
"""Names in comments are the code's own: every name a comment cites in backticks (`play_index`,
`ShowModule::build`, `set_mode()`) under the code folders must appear in the tree outside comments, so a
reader who searches for it finds the code, not only the comment.

  comment_names.py SOURCE_DIR [--plant FILE=TEXT]

--plant reads FILE as if it ended with the comment line "// TEXT", so a test can show a planted name is caught.
Each unknown name is printed as FILE:LINE: `name`; the exit status is 1 if there is one."""
import os
import re
import sys

CODE_DIRS = ["app", "analysis", "controller", "core", "engine", "mapping", "native", "net", "platform", "ui"]
SOURCE_EXT = (".h", ".hpp", ".c", ".cpp", ".inl", ".glsl", ".vert", ".frag")
SKIP_DIRS = {".git", "build", "demo_clips", "fonts"}
NAME = r"[A-Za-z_][A-Za-z0-9_]*"
PATH_OF_NAMES = re.compile(rf"^~?({NAME})((?:(?:::|\.|->)~?{NAME})*)(\(.*\))?$")


def split_comments(text):
    """(code, comments): the text with comments blanked, and the comments as (line, text) blocks, where a
    run of // lines is one block so that a name wrapped across lines stays whole."""
    code, comments = [], []
    i, n, line = 0, len(text), 1
    block, block_line, last_line = None, 0, -2
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            body = text[i + 2:j]
            if block is not None and last_line == line - 1:
                block += " " + body.strip()
            else:
                if block is not None:
                    comments.append((block_line, block))
                block, block_line = body.strip(), line
            last_line = line
            i = j
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            body = text[i:j]
            comments.append((line, body))
            line += body.count("\n")
            code.append("\n" * body.count("\n"))
            i = j
            continue
        if c == '"' or c == "'":
            if c == '"' and i > 0 and text[i - 1] == "R":  # raw string: R"delim( ... )delim"
                k = text.find("(", i)
                delim = text[i + 1:k]
                j = text.find(")" + delim + '"', k)
                j = n if j < 0 else j + len(delim) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j += 1
            code.append(text[i:j])
            line += text[i:j].count("\n")
            i = j
            continue
        if c == "\n":
            line += 1
        code.append(c)
        i += 1
    if block is not None:
        comments.append((block_line, block))
    return "".join(code), comments


def cited_names(comment):
    """The names a comment cites: each backticked span that reads as a name or a path of names."""
    for span in re.findall(r"`([^`\n]+)`", comment):
        m = PATH_OF_NAMES.match(span.strip())
        if not m:
            continue
        yield span.strip(), re.findall(NAME, m.group(1) + m.group(2))


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    plant_file, plant_text = None, None
    if len(argv) == 4 and argv[2] == "--plant":
        plant_file, _, plant_text = argv[3].partition("=")
    known = set()
    cited = []  # (file, line, span, names)
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build")]
        for name in filenames:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if name.endswith((".md", ".cmake")) or name == "CMakeLists.txt":
                continue  # prose and build files, where a test's planted name would count as known
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except (UnicodeDecodeError, OSError):
                continue
            if rel == plant_file:
                text += "\n// " + plant_text + "\n"
            if not name.endswith(SOURCE_EXT):
                known.update(re.findall(NAME, text))
                continue
            code, comments = split_comments(text)
            known.update(re.findall(NAME, code))
            if rel.split(os.sep)[0] in CODE_DIRS:
                for line, comment in comments:
                    for span, names in cited_names(comment):
                        cited.append((rel, line, span, names))
    unknown = [(f, l, s) for f, l, s, names in cited if any(x not in known for x in names)]
    for f, l, s in sorted(unknown):
        print(f"{f}:{l}: `{s}` is named in a comment but nowhere in the code")
    names = {s for _, _, s in unknown}
    print(f"comment_names: {len(cited)} names cited in comments, {len(names)} distinct ones unknown to the code")
    return 1 if unknown else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
