"""The accessibility bus as a screen reader meets it: a session bus of the run's own, the AT-SPI
bus that at-spi-bus-launcher starts on it, and the program's tree and events read from there with
libatspi through python3-gi (gi.repository.Atspi), as Orca reads them.

Import it only once the session bus is up (start_buses), since libatspi finds the AT-SPI bus
through the session bus that it sees when it is first used.
"""
import os
import signal
import subprocess

from program_driver import StepFailed, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"  # at-spi2-core

# The environment that has a Qt program speak on the bus: Qt's bridge on, whether or not the
# desktop's settings say that a screen reader runs.
QT_ACCESSIBILITY = {"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

# The events that the run listens to: focus, checked states, values, names and descriptions.
EVENTS = ("object:state-changed:focused", "object:state-changed:checked",
          "object:property-change:accessible-value", "object:property-change:accessible-name",
          "object:property-change:accessible-description")


class Buses:
    """A session bus of the run's own (dbus-daemon), and the AT-SPI bus on it."""

    def __init__(self):
        self.session = None
        self.launcher = None

    def start(self):
        # Each in a process group of its own, so that stopping it also stops what it started: the
        # AT-SPI bus's own dbus-daemon and the registry.
        self.session = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        address = self.session.stdout.readline().strip()
        if not address:
            raise StepFailed("dbus-daemon --session gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        wait_for(self.answers, 15, "the AT-SPI bus to answer on the session bus")

    @staticmethod
    def answers():
        out = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             capture_output=True, text=True)
        return out.returncode == 0 and "unix:" in out.stdout

    def stop(self):
        for process in (self.launcher, self.session):
            if process and process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                process.wait(5)


class Reader:
    """The program's accessible tree and events, as a screen reader gets them from the bus."""

    def __init__(self, pid=None):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.atspi = Atspi
        self.context = GLib.MainContext.default()
        self.pid = pid
        self.events = []
        self.listener = Atspi.EventListener.new(self.heard)
        for event in EVENTS:
            self.listener.register(event)

    def heard(self, event):
        try:
            source = event.source
            self.events.append((event.type, source.get_role_name(), source.get_name(),
                                event.detail1))
        except Exception:  # an object already gone from the bus, such as a closed menu
            pass

    def pump(self):
        """Takes in the events that came since the last look."""
        while self.context.iteration(False):
            pass

    def application(self):
        self.pump()
        desktop = self.atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(index)
            try:
                if child is not None and child.get_process_id() == self.pid:
                    return child
            except Exception:
                continue
        return None

    def find(self, role, name=None, below=None):
        """The first object of the role (and the name) in the tree, depth first, or None."""
        return self.find_where(lambda node: node.get_role_name() == role and
                               (name is None or node.get_name() == name), below)

    def find_where(self, matches, below=None):
        root = below or self.application()
        if root is None:
            return None
        for node in self.walk(root):
            if matches(node):
                return node
        return None

    def wait_for_object(self, role, name=None, timeout=15):
        return wait_for(lambda: self.find(role, name), timeout, f"the {role} {name!r} on the bus")

    @staticmethod
    def walk(node):
        yield node
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            if child is not None:
                yield from Reader.walk(child)

    def heard_focus(self):
        """The objects that the program said took the focus, as (role, name), in order."""
        self.pump()
        return [(role, name) for kind, role, name, gained in self.events
                if kind == "object:state-changed:focused" and gained == 1]

    def wait_for_focus(self, role, name, timeout=10):
        """Waits until the last object announced with the focus has the name, and checks that
        it has the role too."""
        def named():
            heard = self.heard_focus()
            return heard[-1] if heard and heard[-1][1] == name else None

        try:
            heard_role, _ = wait_for(named, timeout, f"the focus on {name!r}")
        except StepFailed:
            raise StepFailed(f"the focus was not announced on the {role} {name!r}; the last "
                             f"announced: {self.heard_focus()[-4:]}")
        if heard_role != role:
            raise StepFailed(f"the focus was announced on {name!r} as a {heard_role}, not as a "
                             f"{role}")

    def wait_for_event(self, kind, role, name, timeout=10):
        def heard():
            self.pump()
            return any(k == kind and r == role and n == name for k, r, n, _ in self.events)

        wait_for(heard, timeout, f"{kind} from the {role} {name!r}")

    def forget_events(self):
        self.pump()
        self.events.clear()


# ---------------------------------------------------------------------------------------------
# Reading one object as a reader does.

def relation_targets(node, nick):
    """The names of the objects that the node's relations of the kind ("labelled-by",
    "label-for", …) name, in order."""
    names = []
    for relation in node.get_relation_set() or []:
        if relation.get_relation_type().value_nick == nick:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def states(node):
    return {state.value_nick for state in node.get_state_set().get_states()}


def value_of(node):
    """(current, lowest, highest) of an object with a value, or None."""
    from gi.repository import Atspi
    if "Value" not in node.get_interfaces():
        return None
    return (Atspi.Value.get_current_value(node), Atspi.Value.get_minimum_value(node),
            Atspi.Value.get_maximum_value(node))


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def tree_text(node, depth=0):
    """The tree below the node, one object a line: role, name, description, value, relations and
    the states that a reader tells."""
    line = f"{'  ' * depth}[{node.get_role_name()}] {node.get_name()!r}"
    if node.get_description():
        line += f" description={node.get_description()!r}"
    value = value_of(node)
    if value is not None:
        line += " value={:g} of {:g}..{:g}".format(*value)
    for nick in ("labelled-by", "label-for"):
        targets = relation_targets(node, nick)
        if targets:
            line += f" {nick}={targets}"
    told = sorted(states(node) & {"checked", "focused"})
    if told:
        line += " " + ",".join(told)
    lines = [line]
    for child in children(node):
        if child is not None:
            lines.append(tree_text(child, depth + 1))
    return "\n".join(lines)
