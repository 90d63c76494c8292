#!/usr/bin/env python3
"""Writes the help pages of Cutvane6, its programming help and the emulated controls' key help:
data/help/<help file>/<page>.html, installed with the rest of the data folder.

Run it from anywhere (python3 scripts/helppages/make_pages.py); it rewrites those folders (the
companion tools' own pages beside them are written by hand). The pages are committed with this
script. Every help file gets a contents page and an index page built from the
pages' sections. The page names and anchors are the ones the program's help table opens
(platform/app/HelpTopics.cpp); the help tests check that every one of them exists.
"""
import html
import os
import re
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "data", "help")
sys.path.insert(0, HERE)

from pages_main import MAIN  # noqa: E402
from pages_mill import MILL  # noqa: E402
from pages_fanuc import FANUC21, FANUCOM  # noqa: E402

STYLE = """body { font-family: sans-serif; margin: 1.2em 2em; max-width: 52em; line-height: 1.4; }
h1 { font-size: 1.5em; border-bottom: 2px solid #36c; padding-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.4em; color: #134; }
.nav { font-size: 0.9em; margin-bottom: 1em; }
.ui { font-weight: bold; }
.note { background: #ffffe1; border: 1px solid #cc9; padding: 0.4em 0.8em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #aaa; padding: 0.2em 0.5em; vertical-align: top; text-align: left; }
"""

# A help file: its folder, its title, and its pages in contents order. A page is
# (name, title, intro html, [(anchor, heading, html), ...]).


def tidy(text):
    """No blank between a quoted text and the punctuation after it, nor after an opening bracket."""
    text = re.sub(r"(</span>) ([,.;:)])", r"\1\2", text)
    return re.sub(r"\( (<span)", r"(\1", text)


def page_html(book_title, name, title, intro, sections):
    out = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
           "<title>%s</title>" % html.escape(title), '<link rel="stylesheet" href="help.css">', "</head>",
           "<body>",
           '<p class="nav"><a href="contents.html">Contents</a> | <a href="index.html">Index</a> | %s</p>'
           % html.escape(book_title),
           "<h1>%s</h1>" % html.escape(title), tidy(intro)]
    for anchor, heading, body in sections:
        out.append('<h2 id="%s"><a name="%s"></a>%s</h2>' % (anchor, anchor, html.escape(heading)))
        out.append(tidy(body))
    out += ["</body>", "</html>", ""]
    return "\n".join(out)


def contents_html(book):
    folder, title, about, pages = book
    items = []
    for name, ptitle, _, sections in pages:
        sub = "".join('<li><a href="%s.html#%s">%s</a></li>' % (name, a, html.escape(h)) for a, h, _ in sections)
        items.append('<li><a href="%s.html">%s</a>%s</li>' % (name, html.escape(ptitle),
                                                               "<ul>%s</ul>" % sub if sub else ""))
    body = about + "<ul>%s</ul>" % "".join(items)
    return page_html(title, "contents", title + ": Contents", body, [])


def index_html(book):
    folder, title, _, pages = book
    entries = []
    for name, ptitle, _, sections in pages:
        entries.append((ptitle, "%s.html" % name))
        for a, h, _ in sections:
            entries.append((h, "%s.html#%s" % (name, a)))
    entries.sort(key=lambda e: e[0].lower().lstrip('"'))
    rows = "".join('<li><a href="%s">%s</a></li>' % (link, html.escape(text)) for text, link in entries)
    body = "<p>Every page and every section of this help, in alphabetical order.</p><ul>%s</ul>" % rows
    return page_html(title, "index", title + ": Index", body, [])


def write_book(book):
    folder, title, _, pages = book
    path = os.path.join(OUT, folder)
    os.makedirs(path, exist_ok=True)
    written = {"help.css": STYLE, "contents.html": contents_html(book), "index.html": index_html(book)}
    for name, ptitle, intro, sections in pages:
        assert name not in ("contents", "index"), name
        written[name + ".html"] = page_html(title, name, ptitle, intro, sections)
    for old in os.listdir(path):
        if old not in written:
            os.remove(os.path.join(path, old))
    for name, text in written.items():
        with open(os.path.join(path, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    for book in (MAIN, MILL, FANUC21, FANUCOM):
        write_book(book)
