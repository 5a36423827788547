"""The Wayland protocol as the program speaks it, read from the log that libwayland writes under
WAYLAND_DEBUG=client: the program's windows (xdg_toplevel) with their surfaces, its popups (the
menus), the full screen asked for, and which surface has the compositor's keyboard.

Object ids come back for new objects once the old ones are gone, so the log is read in order,
line by line, and every fact keeps the number of the line that told it.

Only the Python standard library is used.
"""
import dataclasses
import re

REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+-> (\w+)@(\d+)\.(\w+)\((.*)\)$")
EVENT = re.compile(r"^\[\s*[\d.]+\]\s+(\w+)@(\d+)\.(\w+)\((.*)\)$")
NEW_ID = re.compile(r"new id \w+@(\d+)")
SURFACE = re.compile(r"wl_surface@(\d+)")


@dataclasses.dataclass
class Toplevel:
    """A window of the program's own: the line that made it and the one that ended it."""
    surface: int
    made: int
    ended: int = 0


@dataclasses.dataclass
class Protocol:
    toplevels: list = dataclasses.field(default_factory=list)
    popups_made: list = dataclasses.field(default_factory=list)  # the lines
    popups_ended: list = dataclasses.field(default_factory=list)  # the lines
    fullscreen_asked: list = dataclasses.field(default_factory=list)  # the lines
    keyboard_surface: int = 0  # 0 while no surface of the program's has it
    keyboard_left: list = dataclasses.field(default_factory=list)  # the lines

    def open_windows(self):
        return [toplevel for toplevel in self.toplevels if not toplevel.ended]

    def frame(self):
        return self.toplevels[0] if self.toplevels else None


def read(path):
    """The protocol so far, from the log at the path."""
    protocol = Protocol()
    xdg_surfaces = {}  # xdg_surface id -> wl_surface id
    toplevels = {}  # xdg_toplevel id -> Toplevel, while it lives
    with open(path, errors="replace") as log:
        for number, line in enumerate(log, start=1):
            line = line.rstrip("\n")
            request = REQUEST.match(line)
            if request:
                interface, object_id, message, arguments = request.groups()
                new_id = NEW_ID.search(arguments)
                if message == "get_xdg_surface" and new_id:
                    xdg_surfaces[int(new_id.group(1))] = int(SURFACE.search(arguments).group(1))
                elif message == "get_toplevel" and new_id:
                    toplevel = Toplevel(xdg_surfaces.get(int(object_id), 0), number)
                    toplevels[int(new_id.group(1))] = toplevel
                    protocol.toplevels.append(toplevel)
                elif message == "get_popup":
                    protocol.popups_made.append(number)
                elif interface == "xdg_popup" and message == "destroy":
                    protocol.popups_ended.append(number)
                elif interface == "xdg_toplevel" and message == "destroy":
                    ended = toplevels.pop(int(object_id), None)
                    if ended:
                        ended.ended = number
                elif interface == "xdg_toplevel" and message == "set_fullscreen":
                    protocol.fullscreen_asked.append(number)
                continue
            event = EVENT.match(line)
            if event and event.group(1) == "wl_keyboard":
                surface = SURFACE.search(event.group(4))
                if event.group(3) == "enter" and surface:
                    protocol.keyboard_surface = int(surface.group(1))
                elif event.group(3) == "leave":
                    protocol.keyboard_surface = 0
                    protocol.keyboard_left.append(number)
    return protocol
