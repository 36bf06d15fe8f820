#!/usr/bin/python3
"""What a screen reader sees of one program over AT-SPI.

Usage: atspi_probe.py PID [BUTTON]
Prints one line per node that matters: "window <name>", "text <name>|<text>"
and "button <name>|<actions>", then presses BUTTON (its first action) when
given and prints "pressed <name>". Waits up to 30 s for the program to
appear on the accessibility bus. Exit status 2 when it never does, 3 when
the button is not there.
"""
import sys
import time

import pyatspi

pid = int(sys.argv[1])
press = sys.argv[2] if len(sys.argv) > 2 else None


def find_application():
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def actions_of(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        return []


deadline = time.time() + 30
app = None
nodes = []
while time.time() < deadline:
    app = find_application()
    if app is not None:
        nodes = list(walk(app))
        if any(n.getRole() == pyatspi.ROLE_PUSH_BUTTON for n in nodes):
            break
    time.sleep(0.2)
if app is None:
    print("no application with pid %d" % pid, flush=True)
    sys.exit(2)

target = None
for node in nodes:
    role = node.getRole()
    if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG):
        print("window %s" % node.name)
    elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        print("text %s|%s" % (node.name, text_of(node).replace("\n", "\\n")))
    elif role == pyatspi.ROLE_PUSH_BUTTON:
        print("button %s|%s" % (node.name, ",".join(actions_of(node))))
        if press is not None and node.name == press and target is None:
            target = node
sys.stdout.flush()

if press is not None:
    if target is None:
        sys.exit(3)
    target.queryAction().doAction(0)
    print("pressed %s" % press, flush=True)
