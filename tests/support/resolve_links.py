#!/usr/bin/python3
"""Reads each tag's link as a browser does and resolves it from its page's address.

Usage: resolve_links.py CASES.json
CASES.json holds a list of {"name", "tag", "page", "movie"}: the tag's text, the address of
the page that carries it and the address its link must reach. The tag is parsed by html5lib
inside a page's body; its object element's data attribute is resolved against the page's
address and compared with the movie's, both decoded (so that a link may carry Japanese
names as the page does and a browser escapes them). A link must also carry no character
that an address escapes (a blank, a quote, "<", ">") nor an escape of its own escapes
("%25" where "%" was meant). Prints one line per link that does not arrive, and a count.
"""
import json
import sys
from urllib.parse import unquote, urljoin

import html5lib

UNSAFE = set(' "<>`\\\t\r\n')


def data_of(tag):
    tree = html5lib.parse("<!DOCTYPE html><html><body>" + tag, namespaceHTMLElements=False)
    objects = list(tree.iter("object"))
    if len(objects) != 1:
        return None, "%d object elements" % len(objects)
    data = objects[0].get("data")
    if data is None:
        return None, "no data attribute"
    return data, None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    failed = 0
    for case in cases:
        data, why = data_of(case["tag"])
        if data is None:
            print("%s: %s" % (case["name"], why))
            failed += 1
            continue
        reached = urljoin(case["page"], data)
        if UNSAFE & set(data):
            print("%s: the link %r holds characters an address escapes" % (case["name"], data))
            failed += 1
        elif unquote(reached) != unquote(case["movie"]):
            print("%s: the link %r from %s reaches %s, not %s"
                  % (case["name"], data, case["page"], reached, case["movie"]))
            failed += 1
    print("%d of %d links reach their movie" % (len(cases) - failed, len(cases)))
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
