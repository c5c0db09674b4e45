#!/usr/bin/python3
"""Records the areas of an X window that are drawn anew, as the X server's damage extension
reports them, until standard input closes; then prints them as one JSON list of
{t, x, y, width, height} (t in milliseconds from the start, x and y within the window). Says
"ready" on standard error once recording, so that a caller starts what it watches only then.

    damage.py <window id>
"""
import ctypes
import json
import select
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

RAW_RECTANGLES = 0


class Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class DamageNotify(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("drawable", ctypes.c_ulong),
        ("damage", ctypes.c_ulong),
        ("level", ctypes.c_int),
        ("more", ctypes.c_int),
        ("timestamp", ctypes.c_ulong),
        ("area", Rectangle),
        ("geometry", Rectangle),
    ]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", DamageNotify), ("pad", ctypes.c_long * 24)]


def main():
    window = int(sys.argv[1], 0)
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("the X server has no damage extension")
    xdamage.XDamageCreate(display, window, RAW_RECTANGLES)
    x11.XSync(display, 0)
    event = Event()
    # a new damage object first reports the whole window, which nothing drew
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(event))
    fd = x11.XConnectionNumber(display)
    start = time.monotonic()
    areas = []
    print("ready", file=sys.stderr, flush=True)
    watching = True
    while watching:
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == event_base.value:
                area = event.damage.area
                t = round((time.monotonic() - start) * 1000)
                areas.append({"t": t, "x": area.x, "y": area.y, "width": area.width, "height": area.height})
        readable, _, _ = select.select([fd, sys.stdin], [], [])
        if sys.stdin in readable and not sys.stdin.buffer.read1(4096):
            watching = False
    print(json.dumps(areas))


main()
