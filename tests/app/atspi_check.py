#!/usr/bin/python3
"""Reads the running program's windows over AT-SPI, as a screen reader does,
and checks what it is told: the main window a frame, every field an entry
with the name of its label and a description with its unit, the results
read-only, the buttons named by their captions; then, pressing buttons
through AT-SPI's actions, the About box and the error box as dialogs.

  atspi_check.py <application name> <main window title>

Needs Debian's python3-pyatspi (GObject introspection, hence the system
Python) and an accessibility bus (at-spi2-core) in the session.
"""
import sys
import time

import pyatspi

APP, TITLE = sys.argv[1], sys.argv[2]

# name, description, read-only: every field as a screen reader announces it
FIELDS = [
    ('Phi_L', 'latitude on system A, arc-seconds', False),
    ('Lam_L', 'longitude on system A, arc-seconds', False),
    ('Height_L', 'height on system A, meters', False),
    ('d X', 'geocentric shift in X from system A to system B, meters', False),
    ('d Y', 'geocentric shift in Y from system A to system B, meters', False),
    ('d Z', 'geocentric shift in Z from system A to system B, meters', False),
    ('Equator radius', 'equator radius of reference system A, meters', False),
    ('Inverse Flattening', 'inverse flattening of reference system A', False),
    ('Equator radius', 'equator radius of reference system B, meters', False),
    ('Inverse Flattening', 'inverse flattening of reference system B', False),
    ('Phi_W', 'result: latitude on system B, arc-seconds', True),
    ('Lam_W', 'result: longitude on system B, arc-seconds', True),
    ('Height_W', 'result: height on system B, meters', True),
]
BUTTONS = ['Calculate', 'Close', 'About']

failures = []


def check(ok, what, detail=''):
    print(('ok: ' if ok else 'FAIL: ') + what + ('' if ok or not detail else '\n' + detail))
    if not ok:
        failures.append(what)


def wait_for(find, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP:
            return app
    return None


def window(app, role, name):
    for w in app:
        if w is not None and w.getRole() == role and w.name == name and \
                w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def descendants(node, role):
    return pyatspi.findAllDescendants(node, lambda n: n.getRole() == role)


def press(button):
    """Runs the button's press action, the way a screen reader's user
    activates it."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index('Press') if 'Press' in names else 0)


app = wait_for(application)
check(app is not None, 'application %r on the accessibility bus' % APP)
if app is None:
    sys.exit(1)
main = wait_for(lambda: window(app, pyatspi.ROLE_FRAME, TITLE))
check(main is not None, 'main window %r is a frame (roles seen: %s)'
      % (TITLE, [(w.getRoleName(), w.name) for w in app]))
if main is None:
    sys.exit(1)

entries = descendants(main, pyatspi.ROLE_TEXT) + descendants(main, pyatspi.ROLE_ENTRY)
seen = sorted((e.name, e.description, e.getState().contains(pyatspi.STATE_READ_ONLY)) for e in entries)
check(seen == sorted(FIELDS), 'fields: names, descriptions, read-only',
      '  got  %s\n  want %s' % (seen, sorted(FIELDS)))
for e in entries:
    labelled = [r for r in e.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    names = [r.getTarget(0).name for r in labelled]
    check(names == [e.name], '%r labelled by its label (%s)' % (e.name, names))
    check(e.getState().contains(pyatspi.STATE_FOCUSABLE), '%r focusable' % e.name)
buttons = {b.name: b for b in descendants(main, pyatspi.ROLE_PUSH_BUTTON)}
check(sorted(buttons) == sorted(BUTTONS), 'buttons %s' % sorted(buttons))

# The About box, opened as the user would, through the button's action.
press(buttons['About'])
about = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, 'Aboutfrm'))
check(about is not None, 'About box is a dialog (windows: %s)' % [(w.getRoleName(), w.name) for w in app])
if about is not None:
    check(about.description == 'Kestrano Tranformation, Version 1.0, December 1999, Designer: Vandrelo',
          'About box description %r' % about.description)
    labels = sorted(l.name for l in descendants(about, pyatspi.ROLE_LABEL))
    check(labels == sorted(['Kestrano Tranformation', 'Version 1.0', 'December 1999', 'Designer: Vandrelo']),
          'About box texts %s' % labels)
    ok = [b for b in descendants(about, pyatspi.ROLE_PUSH_BUTTON) if b.name == 'OK']
    check(len(ok) == 1, 'About box OK button')
    if ok:
        press(ok[0])
        check(wait_for(lambda: None if window(app, pyatspi.ROLE_DIALOG, 'Aboutfrm') else True) is not None,
              'About box closed')

# The error box: Calculate with empty fields.
press(buttons['Calculate'])
box = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, APP))
check(box is not None, 'error box is a dialog named %r (windows: %s)'
      % (APP, [(w.getRoleName(), w.name) for w in app]))
if box is not None:
    check(box.description == "'' is not a valid floating point value.",
          'error box description %r' % box.description)
    ok = [b for b in descendants(box, pyatspi.ROLE_PUSH_BUTTON)]
    if ok:
        press(ok[0])

sys.exit(1 if failures else 0)
