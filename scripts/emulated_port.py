"""What the demo's device emulators share: a raw pseudo-terminal mapped to a port name of the
program folder's CFG/cfg.ini for as long as the emulator runs.

    folder, port, cfg = demo_arguments("COM1")
    with mapped_port(cfg, port, extra=[("Balanca", "Simulada", "0")]) as (master, device):
        ...   # read requests from master, write answers to it

On leaving (q, Ctrl+C or an error) cfg.ini is written back as it was.
"""
import contextlib
import os
import pty
import sys
import termios
import tty


def set_key(lines, section, key, value):
    """Sets key=value in [section] of the INI lines, adding the section or key when missing."""
    out, in_section, done = [], False, False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if in_section and not done:
                blanks = []
                while out and not out[-1].strip():
                    blanks.append(out.pop())
                out.append(f"{key}={value}\n")
                out.extend(blanks)
                done = True
            in_section = stripped[1:-1].strip().lower() == section.lower()
        elif in_section and "=" in stripped and stripped.split("=", 1)[0].strip().lower() == key.lower():
            if not done:
                out.append(f"{key}={value}\n")
                done = True
            continue
        out.append(line)
    if not done:
        if not in_section:
            out.append(f"\n[{section}]\n")
        out.append(f"{key}={value}\n")
    return out


def demo_arguments(default_port):
    """The program folder and port name from the command line (defaults: the staged demo and
    default_port), and the folder's cfg.ini, which must exist."""
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build", "demo", "PDV")
    port = sys.argv[2] if len(sys.argv) > 2 else default_port
    cfg = os.path.join(folder, "CFG", "cfg.ini")
    if not os.path.isfile(cfg):
        sys.exit(f"{cfg} not found: run scripts/run.sh once first")
    return folder, port, cfg


@contextlib.contextmanager
def mapped_port(cfg, port, extra=()):
    """Opens a raw, echo-less pseudo-terminal, maps [Portas] port to its device in cfg (plus the
    (section, key, value) entries of extra) and yields (master, device); restores cfg on exit."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    device = os.ttyname(slave)

    with open(cfg, encoding="utf-8") as f:
        original = f.readlines()
    lines = set_key(original, "Portas", port, device)
    for section, key, value in extra:
        lines = set_key(lines, section, key, value)
    with open(cfg, "w", encoding="utf-8") as f:
        f.writelines(lines)
    try:
        yield master, device
    finally:
        with open(cfg, "w", encoding="utf-8") as f:
            f.writelines(original)
