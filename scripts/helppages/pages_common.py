"""Small helpers for writing help pages."""
import html


def q(text):
    """A text exactly as the program shows it, in double quotes."""
    return '<span class="ui">&quot;%s&quot;</span>' % html.escape(text, quote=False)


def p(*parts):
    return "<p>%s</p>" % " ".join(parts)


def ul(*items):
    return "<ul>%s</ul>" % "".join("<li>%s</li>" % i for i in items)


def ol(*items):
    return "<ol>%s</ol>" % "".join("<li>%s</li>" % i for i in items)


def note(*parts):
    return '<p class="note">%s</p>' % " ".join(parts)


def link(href, text):
    return '<a href="%s">%s</a>' % (href, html.escape(text))


def table(head, *rows):
    out = "<table><tr>%s</tr>" % "".join("<th>%s</th>" % h for h in head)
    for r in rows:
        out += "<tr>%s</tr>" % "".join("<td>%s</td>" % c for c in r)
    return out + "</table>"


def messages(*pairs):
    """Messages a user may see and what to do about each."""
    return table(["Message", "What to do"], *[(q(m), what) for m, what in pairs])
